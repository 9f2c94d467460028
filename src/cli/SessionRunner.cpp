#include "cli/SessionRunner.h"

#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli/TerminalSinks.h"
#include "engine/Handshake.h"
#include "engine/RepeatLoop.h"
#include "options/OptionItems.h"
#include "platform/PortList.h"
#include "platform/SerialPort.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

std::atomic<DownloadSession*> gActiveSession{nullptr};

extern "C" void onInterrupt(int) {
  if (DownloadSession* s = gActiveSession.load()) s->stop();
}

// Ctrl-C stops the session as the Stop button does; a second Ctrl-C ends the program.
class InterruptScope {
 public:
  explicit InterruptScope(DownloadSession& session) {
    gActiveSession.store(&session);
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previous_);
    sigaction(SIGTERM, &sa, nullptr);
  }
  ~InterruptScope() {
    sigaction(SIGINT, &previous_, nullptr);
    gActiveSession.store(nullptr);
  }

 private:
  struct sigaction previous_ {};
};

size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string firmwareText(const TargetInfo& t) {
  char buf[32];
  if (t.firmwareThird != 0)
    std::snprintf(buf, sizeof buf, "%d.%d.%d%c", t.firmwareMajor(), t.firmwareMinor(),
                  t.firmwareThird, t.firmwareLetter);
  else
    std::snprintf(buf, sizeof buf, "%d.%d%c", t.firmwareMajor(), t.firmwareMinor(),
                  t.firmwareLetter);
  return buf;
}

}  // namespace

void addSessionOptions(CLI::App& cmd, SessionArgs& args) {
  cmd.add_option("-p,--port", args.port, "Serial port: /dev/ttyUSB0 or a name from 'vorisp ports'")
      ->required();
  cmd.add_option("-m,--model", args.model, "The chip model (see 'vorisp models')")->required();
  cmd.add_option("--min-baud", args.minBaud, "Handshake baud rate")
      ->capture_default_str()
      ->check(CLI::Range(1200, 921600));
  cmd.add_option("--max-baud", args.maxBaud, "Highest baud rate to switch to")
      ->capture_default_str()
      ->check(CLI::Range(1200, 921600));
}

const ModelRecord* findModelOrSuggest(const ModelTable& table, const std::string& name) {
  if (const ModelRecord* row = table.findByName(name)) return row;
  std::string wanted = lower(name);
  std::vector<std::pair<size_t, std::string>> ranked;
  auto names = table.lowerNames();
  for (size_t i = 0; i < table.size(); ++i) {
    // A name that contains what was typed is as near as it gets.
    size_t d = names[i].find(wanted) != std::string::npos ? 0 : editDistance(wanted, names[i]);
    ranked.emplace_back(d, table.rows()[i].name);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::cerr << "vorisp: unknown model \"" << name << "\"";
  if (!ranked.empty()) {
    std::cerr << "; nearest:";
    for (size_t i = 0; i < std::min<size_t>(5, ranked.size()); ++i)
      std::cerr << " " << ranked[i].second;
  }
  std::cerr << "\n(vorisp models TEXT lists the models whose names contain TEXT)\n";
  return nullptr;
}

bool prepareSettings(const CommandContext& ctx, const ModelTable& table, const ModelRecord& model,
                     const std::string& port, DownloadSettings& settings) {
  auto resolved = resolvePortArgument(port);
  if (!resolved || resolved->devicePath.empty()) {
    std::cerr << "vorisp: \"" << port << "\" names no serial port (try: vorisp ports)\n";
    return false;
  }
  struct stat info {};
  if (::stat(resolved->devicePath.c_str(), &info) == 0 && !S_ISCHR(info.st_mode)) {
    std::cerr << "vorisp: " << resolved->devicePath
              << " is not a serial device (try: vorisp ports)\n";
    return false;
  }
  settings.port = resolved->devicePath;
  settings.language = ctx.global.language();
  settings.silent = !ctx.global.beep;
  settings.debugMode = ctx.global.debug;
  settings.handshakeTimeoutMs = static_cast<int32_t>(ctx.global.timeoutS * 1000);
  settings.modelIndex = table.indexOf(&model);
  settings.acceptedMagics.fill(model.magic);
  settings.modelName = model.name;
  settings.assumeDefaultClock();
  return true;
}

int exitStatusFor(StepResult result, bool portOpenFailed) {
  switch (result) {
    case StepResult::Success:
    case StepResult::CheckOnlyDone:
      return kExitSuccess;
    case StepResult::Terminated:
      return kExitTerminated;
    case StepResult::WrongModel:
      return kExitWrongModel;
    default:
      return portOpenFailed ? kExitPortFailed : kExitFailed;
  }
}

int runSessionOnTerminal(const CommandContext& ctx, const ModelTable& table,
                         const DownloadSettings& settings, bool repeat, int delayChoice) {
  TerminalLog log;
  TerminalProgress progress(!ctx.global.quiet);
  TerminalSound sound(ctx.global.beep);
  TerminalNotice notice;
  Language lang = settings.language;
  PortOpener openPort = [lang](const std::string& path, std::string& error) {
    SerialOpenResult r = SerialPort::open(path);
    if (!r) error = r.error.message.in(lang);
    return std::unique_ptr<SerialDevice>(std::move(r.port));
  };
  DownloadSession session(settings, table, {log, &progress, &sound, &notice},
                          SystemClock::instance(), openPort);
  auto started = std::chrono::steady_clock::now();
  StepResult result;
  {
    InterruptScope interrupt(session);
    TraceLog loopLog(log, SystemClock::instance(), settings.language);
    loopLog.setDebugMode(settings.debugMode);
    result =
        runDownloadLoop(session, loopLog, SystemClock::instance(), repeat, delayChoice, {}).last;
  }
  std::fputs("\n", stdout);
  int status = exitStatusFor(result, session.portOpenFailed());
  // The code is in the chip, but the oscillator is off by more than the tolerance: a failure.
  if (result == StepResult::Success && session.target().trimFailed()) status = kExitFailed;
  if (ctx.global.json) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    const TargetInfo& t = session.target();
    JsonObject o;
    o.add("result", toString(result)).add("code", static_cast<int>(result)).add("exit", status);
    if (t.model) {
      JsonObject chip;
      chip.add("model", t.modelName).add("magic", hex4(t.magic)).add("firmware", firmwareText(t));
      chip.add("clockHz", static_cast<long long>(t.clockHz));
      o.addObject("chip", chip);
    }
    JsonObject timings;
    timings.add("totalMs", static_cast<long long>(ms));
    o.addObject("timings", timings);
    std::printf("%s\n", o.str().c_str());
  }
  std::fflush(stdout);
  return status;
}

}  // namespace vor::cli

namespace vor::cli {

namespace {

// Letters and digits only, lower case: "Power-on reset, use the extra delay" ->
// "poweronresetuse..."
std::string normalized(std::string_view s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int> parseItemValue(const OptionItem& item, const OptionModel& model,
                                  const std::string& text) {
  std::string v = normalized(text);
  if (item.kind == ItemKind::Check) {
    if (v == "1" || v == "yes" || v == "on" || v == "true") return 1;
    if (v == "0" || v == "no" || v == "off" || v == "false") return 0;
    return std::nullopt;
  }
  auto entries = listEntries(item, model);
  for (size_t i = 0; i < entries.size(); ++i)
    if (normalized(entries[i].text) == v) return static_cast<int>(i);
  if (!v.empty() && std::all_of(v.begin(), v.end(), ::isdigit)) {
    int index = std::stoi(v);
    if (index >= 0 && static_cast<size_t>(index) < entries.size()) return index;
  }
  return std::nullopt;
}

}  // namespace

bool applyOptionArguments(const ModelRecord& row, const std::vector<std::string>& args,
                          HardwareOptions& options) {
  OptionModel model = optionModelOf(row);
  options = defaultOptions(model);
  auto items = itemsFor(model);
  for (const std::string& arg : args) {
    auto eq = arg.find('=');
    std::string name = normalized(arg.substr(0, eq));
    const OptionItem* found = nullptr;
    int matches = 0;
    for (const OptionItem* item : items) {
      if (!item->ownsBits()) continue;
      std::string label = normalized(item->label.en);
      if (label == name) {
        found = item;
        matches = 1;
        break;
      }
      // A short alias: the beginning of the label, as long as it names one item only.
      if (name.size() >= 3 && label.rfind(name, 0) == 0) {
        found = item;
        ++matches;
      }
    }
    if (eq == std::string::npos || matches != 1) {
      std::cerr << "vorisp: --option " << arg << ": "
                << (eq == std::string::npos ? "expected NAME=VALUE"
                    : matches == 0          ? "no such option for " + row.name
                                            : std::string("names more than one option"))
                << "\nOptions of " << row.name << ":\n";
      for (const OptionItem* item : items)
        if (item->ownsBits()) std::cerr << "  " << item->label.en << "\n";
      return false;
    }
    auto value = parseItemValue(*found, model, arg.substr(eq + 1));
    if (!value) {
      std::cerr << "vorisp: --option " << arg << ": the value must be "
                << (found->kind == ItemKind::Check ? "on or off" : "one of:");
      if (found->kind != ItemKind::Check)
        for (const auto& e : listEntries(*found, model)) std::cerr << " \"" << e.text << "\"";
      std::cerr << "\n";
      return false;
    }
    setItemValue(*found, *value, options);
  }
  return true;
}

}  // namespace vor::cli
