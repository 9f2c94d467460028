#include "cli/SessionRunner.h"

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/Json.h"
#include "cli/TerminalSinks.h"
#include "engine/Handshake.h"
#include "platform/PortList.h"
#include "platform/SerialPort.h"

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
  settings.port = resolved->devicePath;
  settings.language = ctx.global.language();
  settings.silent = !ctx.global.beep;
  settings.debugMode = ctx.global.debug;
  settings.handshakeTimeoutMs = static_cast<int32_t>(ctx.global.timeoutS * 1000);
  settings.modelIndex = table.indexOf(&model);
  settings.acceptedMagics.fill(model.magic);
  settings.modelName = model.name;
  settings.defaultClockHz = (settings.optionRecord[15] & 0x01) ? kClockFastHz : kClockNormalHz;
  if (settings.debug.ispFrequency != 0) {
    settings.defaultClockHz = settings.debug.ispFrequency;
    settings.clockForced = true;
  }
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
                         const DownloadSettings& settings) {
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
    result = session.run();
  }
  std::fputs("\n", stdout);
  int status = exitStatusFor(result, session.portOpenFailed());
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
