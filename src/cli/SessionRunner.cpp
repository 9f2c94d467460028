/*
 * Turns command-line input into a programming session, runs it and reports the outcome.
 * prepareSettings and applyOptionArguments fill the DownloadSettings, and runSessionOnTerminal
 * wires them to sinks that print, then hands the session to runDownloadLoop. What the loop returns
 * is merged with the session's own report by completedReport, and that merged report feeds the
 * exit status, the closing text, the JSON object and the per-chip record. The terminal sinks share
 * one TerminalLine, so text printed between progress updates clears the bar first. Interrupt
 * signals reach the session through a single process-wide pointer, which allows one interruptible
 * session at a time.
 */
#include "cli/SessionRunner.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "board/BoardLink.h"
#include "cli/TerminalSinks.h"
#include "engine/RepeatLoop.h"
#include "options/OptionItems.h"
#include "options/StatusOptions.h"
#include "platform/PortList.h"
#include "platform/SerialPort.h"
#include "support/Format.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

constexpr MessagePair kUnknownModel{"unknown model", "未知型号"};
constexpr MessagePair kNearest{"nearest:", "最接近的:"};
constexpr MessagePair kModelsHint{"(vorisp models TEXT lists the models whose names contain TEXT)",
                                  "(vorisp models 文字 列出名称中含有该文字的型号)"};
constexpr MessagePair kNoPort{"names no serial port (try: vorisp ports)",
                              "不是串口 (请试用: vorisp ports)"};
constexpr MessagePair kNotSerial{"is not a serial device (try: vorisp ports)",
                                 "不是串口设备 (请试用: vorisp ports)"};
constexpr MessagePair kChipCounter{"chip %d: complete", "第 %d 片: 操作成功"};
constexpr MessagePair kRepeatSummary{"%d chips programmed in %.1f s", "共烧录 %d 片, 用时 %.1f 秒"};

// A signal handler gets no context argument, so the session to stop is found here. Null outside an
// InterruptScope. Atomic because the handler can run between any two instructions.
std::atomic<DownloadSession*> gActiveSession{nullptr};

extern "C" void onInterrupt(int) {
  if (DownloadSession* s = gActiveSession.load()) s->stop();
}

// Ctrl-C stops the session as the Stop button does; a second Ctrl-C ends the program.
class InterruptScope {
 public:
  explicit InterruptScope(DownloadSession& session) {
    // Stored before the handlers go in, so the first signal they catch already finds the session.
    gActiveSession.store(&session);
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    // The kernel restores the default action as the handler is entered, which is what makes the
    // second Ctrl-C fatal. SIGINT and SIGTERM are reset separately. SA_RESTART is not set, so a
    // blocking system call may return early with EINTR.
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previous_);
    sigaction(SIGTERM, &sa, nullptr);
  }
  ~InterruptScope() {
    // The old SIGINT action comes back before the pointer is cleared, so a late Ctrl-C gets the
    // caller's behaviour instead of a handler with nothing to stop.
    sigaction(SIGINT, &previous_, nullptr);
    gActiveSession.store(nullptr);
  }

 private:
  struct sigaction previous_ {};
};

// Levenshtein distance in bytes, keeping one row of the table instead of the whole. For "ab"
// against "b" the row goes from 0 1 to 1 1 and then 2 1, so the answer is 1: one deletion.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value at j - 1, which row[j - 1] has lost by the time column j
    // needs it for a match or substitution.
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
  // The cast matters: tolower is undefined for negative values, which bytes above 0x7F would be
  // where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A character device the kernel files under another class than tty (/dev/null, /dev/zero)
// is no serial port. Pseudo-terminals have no class entry and pass.
bool isSerialDevice(const struct stat& info) {
  // Regular files, directories and block devices stop here. For the rest the subsystem link in
  // sysfs decides: /dev/ttyUSB0 as 188:0 leads to a target ending in "tty", /dev/null as 1:3 to
  // one ending in "mem".
  if (!S_ISCHR(info.st_mode)) return false;
  std::error_code error;
  const std::filesystem::path link = "/sys/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                                     std::to_string(minor(info.st_rdev)) + "/subsystem";
  const auto target = std::filesystem::read_symlink(link, error);
  // A link that cannot be read counts as serial; that is how pseudo-terminals pass.
  return error || target.filename() == "tty";
}

// The clock the log names: the trimmed frequency, or what the option report shows from the
// status frame (the IRC frequency of the newest layouts, 0 while it is unadjusted).
long long shownClockHz(const DownloadSettings& settings, const TargetInfo& t) {
  // t.model must not be null, as it is dereferenced below; the JSON code tests it before calling.
  if (t.frequencyAdjusted && t.adjustedFrequencyHz != 0) return t.adjustedFrequencyHz;
  const OptionModel m = optionModelOf(*t.model);
  const auto layout = layoutOf(m);
  const ChipOptions c =
      readStatusOptions(m, {{t.status.data(), t.statusPayloadSize},
                            {t.firmwareVersion, t.firmwareLetter, t.firmwareThird},
                            settings.minBaud});
  if (c.identifiedHz) return *c.identifiedHz;
  // Layout G counts as internal whatever its bytes say; for the others bit 0 of the first option
  // byte decides.
  const bool internal = layout == OptionLayout::G || (c.bytes[0] & 0x01) != 0;
  if (layout == OptionLayout::G || layout == OptionLayout::H) {
    // All ones stands for no value and is reported as 0, here and for the 16-bit external count.
    if (internal) return c.ircHz == 0xFFFFFFFF ? 0 : c.ircHz;
    // The external count is in units of the handshake baud rate: 4608 at 2400 baud gives 11059200
    // Hz. The cast comes before the product so that it is computed in 64 bits.
    return c.externalCount == 0xFFFF ? 0
                                     : static_cast<long long>(c.externalCount) * settings.minBaud;
  }
  return t.clockHz;
}

void printFailure(const SessionReport& report, Language lang) {
  std::string line = "vorisp: " + failureLine(report, true).in(lang);
  std::fprintf(stderr, "%s\n", coloured(stderr, line, false).c_str());
  std::fflush(stderr);
}

}  // namespace

std::string firmwareText(const TargetInfo& t) {
  char buf[32];
  // The third number is left out when it is 0: 7, 2, 5 and S give "7.2.5S", while 7, 2, 0 and S
  // give "7.2S".
  if (t.firmwareThird != 0)
    std::snprintf(buf, sizeof buf, "%d.%d.%d%c", t.firmwareMajor(), t.firmwareMinor(),
                  t.firmwareThird, t.firmwareLetter);
  else
    std::snprintf(buf, sizeof buf, "%d.%d%c", t.firmwareMajor(), t.firmwareMinor(),
                  t.firmwareLetter);
  return buf;
}

// Hands one finished chip, good or bad, to the caller's hook; without a hook nothing is computed.
// The time spent waiting for the handshake is taken off: 12.5 s elapsed with waitedMs at 9000 is
// recorded as 3.5 s. A negative difference is recorded as 0.
void recordChip(const ChipHooks& hooks, const DownloadSession& session, StepResult result,
                const DownloadSettings& settings,
                std::chrono::steady_clock::time_point chipStarted) {
  if (!hooks.recordChip) return;
  const SessionReport report = completedReport(session.report(), result, session.portOpenFailed(),
                                               settings, session.target());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - chipStarted).count() -
      report.waitedMs / 1000.0;
  hooks.recordChip({report, session.target(), settings, seconds > 0 ? seconds : 0,
                    hooks.serialValues ? hooks.serialValues() : std::string()});
}

// CLI11 keeps references to the fields of args and writes them while parsing, so args must outlive
// the command. Both baud rates are range-checked at that point, but not against each other.
void addSessionOptions(CLI::App& cmd, SessionArgs& args, Language lang) {
  const bool zh = lang == Language::Chinese;
  cmd.add_option("-p,--port", args.port,
                 zh ? "串口: /dev/ttyUSB0 或 'vorisp ports' 列出的名称"
                    : "Serial port: /dev/ttyUSB0 or a name from 'vorisp ports'")
      ->required();
  cmd.add_option("-m,--model", args.model,
                 zh ? "芯片型号 (见 'vorisp models')" : "The chip model (see 'vorisp models')")
      ->required();
  cmd.add_option("--min-baud", args.minBaud, zh ? "握手波特率" : "Handshake baud rate")
      ->capture_default_str()
      ->check(CLI::Range(1200, 921600));
  cmd.add_option("--max-baud", args.maxBaud,
                 zh ? "切换到的最高波特率" : "Highest baud rate to switch to")
      ->capture_default_str()
      ->check(CLI::Range(1200, 921600));
}

// Tries the table's own lookup, then a match that ignores case. Failing both, it prints up to five
// near names and returns null. The result points into the table, so the table must outlive it.
const ModelRecord* findModelOrSuggest(const ModelTable& table, const std::string& name,
                                      Language lang) {
  if (const ModelRecord* row = table.findByName(name)) return row;
  std::string wanted = lower(name);
  auto names = table.lowerNames();
  const ModelRecord* only = nullptr;
  int matches = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (names[i] == wanted) {
      only = &table.rows()[i];
      ++matches;
    }
  }
  // Names that differ just in case are ambiguous, so with two or more matches the user gets
  // suggestions instead of a guess.
  if (matches == 1) return only;
  std::vector<std::pair<size_t, std::string>> ranked;
  for (size_t i = 0; i < table.size(); ++i) {
    // A name that contains what was typed is as near as it gets.
    size_t d = names[i].find(wanted) != std::string::npos ? 0 : editDistance(wanted, names[i]);
    ranked.emplace_back(d, table.rows()[i].name);
  }
  // Stable, so names at equal distance stay in table order; this matters most for the many that
  // can share distance 0.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::cerr << "vorisp: " << kUnknownModel.in(lang) << " \"" << name << "\"";
  if (!ranked.empty()) {
    std::cerr << "; " << kNearest.in(lang);
    for (size_t i = 0; i < std::min<size_t>(5, ranked.size()); ++i)
      std::cerr << " " << ranked[i].second;
  }
  std::cerr << " " << kModelsHint.in(lang) << "\n";
  return nullptr;
}

// Fills the port, language, timeout and model fields of settings and leaves others, such as the
// code image, as they were. On false a message has gone to stderr and settings is untouched.
bool prepareSettings(const CommandContext& ctx, const ModelTable& table, const ModelRecord& model,
                     const std::string& port, DownloadSettings& settings) {
  const Language lang = ctx.global.language();
  auto resolved = resolvePortArgument(port);
  if (!resolved || (resolved->devicePath.empty() && resolved->usbLink == 0)) {
    std::cerr << "vorisp: \"" << port << "\" " << kNoPort.in(lang) << "\n";
    return false;
  }
  struct stat info {};
  // A USB writer has no device path to examine. A path that stat cannot reach is let through, so
  // its error comes from opening the port instead.
  if (resolved->usbLink == 0 && ::stat(resolved->devicePath.c_str(), &info) == 0 &&
      !isSerialDevice(info)) {
    std::cerr << "vorisp: " << resolved->devicePath << " " << kNotSerial.in(lang) << "\n";
    return false;
  }
  // "USBn" runs the session over the n-th USB writer.
  settings.port =
      resolved->usbLink > 0 ? "USB" + std::to_string(resolved->usbLink) : resolved->devicePath;
  settings.language = lang;
  settings.silent = !ctx.global.beep;
  settings.debugMode = ctx.global.debug;
  settings.keepLogInDebug = true;
  // Capped before the conversion, so a huge timeout cannot go beyond kMaxTimeoutS in milliseconds
  // and overflow the 32-bit field.
  settings.handshakeTimeoutMs =
      static_cast<int32_t>(std::min(ctx.global.timeoutS, kMaxTimeoutS) * 1000);
  settings.modelIndex = table.indexOf(&model);
  settings.acceptedMagics.fill(model.magic);
  settings.modelName = model.name;
  settings.assumeDefaultClock();
  return true;
}

// A cause in the report outranks the step result, which is consulted just when the cause is None.
// For example, Refused gives kExitBadInput whatever result says.
int exitStatusFor(const SessionReport& report, StepResult result, bool portOpenFailed) {
  switch (report.cause) {
    case FailureCause::None:
      break;
    case FailureCause::Refused:
      return kExitBadInput;
    case FailureCause::WrongModel:
      return kExitWrongModel;
    case FailureCause::Stopped:
      return kExitTerminated;
    case FailureCause::PortOpen:
      return kExitPortFailed;
    default:
      return kExitFailed;
  }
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

// Works on a copy and fills in what the session left open. Model names already present are kept,
// and so is a cause already set, together with its result and stage.
SessionReport completedReport(const SessionReport& report, StepResult result, bool portOpenFailed,
                              const DownloadSettings& settings, const TargetInfo& target) {
  SessionReport r = report;
  if (r.chosenModel.empty()) r.chosenModel = settings.modelName;
  if (r.detectedModel.empty()) r.detectedModel = target.modelName;
  if (r.cause != FailureCause::None) return r;
  r.result = result;
  // A port that did not open outranks the step result, and the stage is corrected to match.
  if (portOpenFailed) {
    r.cause = FailureCause::PortOpen;
    r.stage = SessionStage::OpenPort;
    return r;
  }
  r.cause = causeOfResult(result);
  // The result stays Success while the cause says the trim missed, so callers must look at the
  // cause as well; exitStatusFor turns it into kExitFailed.
  if (result == StepResult::Success && target.trimFailed())
    r.cause = FailureCause::TrimOutOfTolerance;
  return r;
}

// Runs one chip, or a series when repeat is set, and returns the process exit status. Standard
// output carries results and standard error carries failures and hints.
int runSessionOnTerminal(const CommandContext& ctx, const ModelTable& table,
                         const DownloadSettings& settings, bool repeat, int delayChoice,
                         const ChipHooks& hooks) {
  const GlobalOptions& g = ctx.global;
  const Language lang = settings.language;
  const bool download = !settings.codeImage.empty();
  TerminalLine line;
  TerminalLog log(line, g.quiet, g.verbose);
  TerminalProgress progress(line, !g.quiet, settings.codeImage.size());
  log.setProgress(&progress);
  TerminalSound sound(g.beep);
  TerminalNotice notice;
  // Gives the session a serial port on request; the reason for a failure is passed back in the
  // session's language.
  PortOpener openPort = [lang](const std::string& path, std::string& error) {
    SerialOpenResult r = SerialPort::open(path);
    if (!r) error = r.error.message.in(lang);
    return std::unique_ptr<SerialDevice>(std::move(r.port));
  };
  SessionSinks sinks{log, &progress, &sound, &notice};
  sinks.waitingHint = [&line, lang](const MessagePair& hint) {
    line.clearBar();
    std::fprintf(stderr, "vorisp: %s\n", std::string(hint.in(lang)).c_str());
    std::fflush(stderr);
  };
  sinks.reserveSerials = hooks.reserveSerials;
  DownloadSession session(settings, table, sinks, SystemClock::instance(), openPort);
  BoardLinkConfig boardConfig;
  boardConfig.notice = &notice;
  BoardLink anyBoard(boardConfig);
  // A board supplied by the caller takes precedence over the local one.
  session.setBoardBridge(hooks.board ? hooks.board : &anyBoard);
  auto started = std::chrono::steady_clock::now();
  auto chipStarted = started;
  int chips = 0;
  // Success path of the loop: counts the chip, announces it in repeat mode and records it. Failed
  // chips are handled after the loop, so chips counts successes.
  auto counted = [&] {
    ++chips;
    if (repeat && !g.quiet) {
      line.clearBar();
      std::printf("\n%s\n", formatPrintf(kChipCounter.in(lang), chips).c_str());
      std::fflush(stdout);
    }
    recordChip(hooks, session, StepResult::Success, settings, chipStarted);
    if (hooks.afterChip) hooks.afterChip(true, true);
  };
  // Restarts the per-chip clock. Without it, the second chip's recorded time would include the
  // first chip's.
  auto nextChip = [&] {
    chipStarted = std::chrono::steady_clock::now();
    return true;
  };
  LoopOutcome outcome;
  {
    // Confined to this block so that Ctrl-C has its former effect again while the results are
    // printed.
    InterruptScope interrupt(session);
    TraceLog loopLog(log, SystemClock::instance(), settings.language);
    loopLog.setDebugMode(settings.debugMode);
    loopLog.setKeepLog(settings.keepLogInDebug);
    outcome = runDownloadLoop(session, loopLog, SystemClock::instance(), repeat, delayChoice,
                              counted, nextChip);
  }
  line.clearBar();
  // The last chip failed (a stop in the countdown comes after a success, already counted).
  if (!outcome.stoppedInCountdown && (outcome.last != StepResult::Success || outcome.trimFailed)) {
    // A chip whose trim failed can arrive with outcome.last at Success; completedReport then
    // supplies the cause. The hook is also told whether blocks were sent, since a failure after
    // that point may have changed the chip.
    recordChip(hooks, session, outcome.last, settings, chipStarted);
    if (hooks.afterChip) hooks.afterChip(false, session.report().blocksSent);
  }
  const StepResult result = outcome.last;
  if (!g.quiet) std::fputs("\n", stdout);
  const SessionReport report = completedReport(session.report(), result, session.portOpenFailed(),
                                               settings, session.target());
  int status = exitStatusFor(report, result, session.portOpenFailed());
  if (status == kExitSuccess && report.cause != FailureCause::None) status = kExitFailed;
  const double totalS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (status == kExitSuccess) {
    std::string text = failureText(report).in(lang);
    // A negative transferSeconds means no transfer was timed, so the plain result text is kept.
    // Otherwise the transfer summary replaces it, and in quiet mode the result text is appended to
    // the summary.
    if (download && progress.transferSeconds() >= 0)
      text = transferSummary(settings.codeImage.size(), progress.transferSeconds()) +
             (g.quiet ? " - " + text : std::string());
    // A quiet series prints no success line here; its total follows below.
    if (!g.quiet || !repeat) std::printf("%s\n", coloured(stdout, text, true).c_str());
  } else {
    printFailure(report, lang);
  }
  // A series that fails on its first chip prints no total, but one stopped by the user does, even
  // with 0 chips.
  if (repeat && (chips > 0 || status == kExitTerminated))
    std::printf("%s\n", formatPrintf(kRepeatSummary.in(lang), chips, totalS).c_str());
  if (g.verbose)
    std::printf("total %.3f s, handshake waited %u ms, last rate %u baud\n", totalS,
                report.waitedMs, report.baud);

  // Printed last, on one line, with message and hint in English whatever the language, so scripts
  // need not depend on it. In a series the object describes the last session state, while chips
  // and totalMs cover the whole run.
  if (g.json) {
    const TargetInfo& t = session.target();
    JsonObject o;
    o.add("result", toString(result)).add("code", static_cast<int>(result)).add("exit", status);
    o.add("ok", status == kExitSuccess);
    o.add("stage", stageKey(report.stage)).add("cause", causeKey(report.cause));
    o.add("answerCode", report.answerCode);
    o.add("message", failureText(report).en).add("hint", failureHint(report, true).en);
    o.add("chosenModel", report.chosenModel).add("detectedModel", report.detectedModel);
    if (report.baud != 0) o.add("baud", static_cast<long long>(report.baud));
    if (!report.detail.empty()) o.add("detail", report.detail);
    // Without an identified model there is no chip object, which also protects shownClockHz from a
    // null model.
    if (t.model) {
      JsonObject chip;
      chip.add("model", t.modelName).add("magic", hex4(t.magic)).add("firmware", firmwareText(t));
      chip.add("clockHz", shownClockHz(settings, t));
      o.addObject("chip", chip);
    }
    if (repeat) o.add("chips", chips);
    JsonObject timings;
    timings.add("totalMs", static_cast<long long>(totalS * 1000));
    if (progress.transferSeconds() >= 0)
      timings.add("programmingMs", static_cast<long long>(progress.transferSeconds() * 1000));
    o.addObject("timings", timings);
    std::printf("%s\n", o.str().c_str());
  }
  std::fflush(stdout);
  return status;
}

// Starts from the model's defaults and applies the arguments in order, discarding earlier options
// and edits. It stops at the first bad argument and returns false with the preceding ones already
// applied, so settings should not be used then.
bool applyOptionArguments(const ModelRecord& row, const std::vector<std::string>& args,
                          DownloadSettings& settings, Language lang) {
  static constexpr MessagePair kExpected{"expected NAME=VALUE", "应为 名称=值"};
  static constexpr MessagePair kNoSuch{"no such option for", "此型号没有这个选项:"};
  static constexpr MessagePair kMoreThanOne{"names more than one option", "对应多个选项"};
  static constexpr MessagePair kOptionsOf{"options of %s (vorisp options -m %s):",
                                          "%s 的选项 (vorisp options -m %s):"};
  static constexpr MessagePair kOnOff{"the value must be on or off", "值必须是 on 或 off"};
  static constexpr MessagePair kOneOf{"the value must be one of:", "值必须是以下之一:"};
  OptionModel model = optionModelOf(row);
  settings.options = defaultOptions(model);
  settings.optionEdits.clear();
  auto items = itemsFor(model);
  for (const std::string& arg : args) {
    // Splits at the first equals sign, so a value may itself contain one.
    auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionItem* found = eq == std::string::npos ? nullptr : findItem(model, name);
    int matches = found ? 1 : 0;
    if (!found && eq != std::string::npos) {
      // A short alias: the beginning of a key or label, as long as it names one item only.
      std::string typed = lower(name);
      for (const OptionItem* item : items) {
        // Fewer than three letters are not tried as an alias. An item whose key and label both
        // begin with the typed text counts once, so that is not ambiguous.
        if (!item->ownsBits() || typed.size() < 3) continue;
        if (std::string(item->key).rfind(typed, 0) == 0 ||
            lower(item->label.en).rfind(typed, 0) == 0) {
          found = item;
          ++matches;
        }
      }
    }
    // Reached with no equals sign, no match or several matches; the message tells the three apart
    // and then lists the options that own bits.
    if (eq == std::string::npos || matches != 1) {
      std::cerr << "vorisp: --option " << arg << ": "
                << (eq == std::string::npos ? kExpected.in(lang)
                    : matches == 0          ? std::string(kNoSuch.in(lang)) + " " + row.name
                                            : std::string(kMoreThanOne.in(lang)))
                << "\n"
                << formatPrintf(kOptionsOf.in(lang), row.name.c_str(), row.name.c_str()) << "\n";
      for (const OptionItem* item : items)
        if (item->ownsBits())
          std::cerr << "  " << item->key << "  (" << item->label.in(lang) << ")\n";
      return false;
    }
    auto value = parseItemValue(*found, model, arg.substr(eq + 1));
    if (!value) {
      std::cerr << "vorisp: --option " << arg << ": "
                << (found->kind == ItemKind::Check ? kOnOff.in(lang) : kOneOf.in(lang));
      if (found->kind != ItemKind::Check)
        for (const auto& e : listEntries(*found, model)) std::cerr << " \"" << e.text << "\"";
      std::cerr << "\n";
      return false;
    }
    setItemValue(*found, *value, settings.options);
    // Each edit is kept beside the updated options. An option given twice leaves two entries, in
    // the order typed.
    settings.optionEdits.push_back({static_cast<uint16_t>(found->id), *value});
  }
  return true;
}

}  // namespace vor::cli
