/*
 * Runs one port, once or chip after chip, with the terminal as its front end, and turns the
 * outcome into text, JSON and an exit status. runSessionOnTerminal builds the sinks around one
 * shared TerminalLine, hands them to a PortRun and blocks in its run. While that lasts, a
 * process-wide pointer lets the signal handler reach the port, so one run at a time can be
 * interrupted. Afterwards the outcome, the session's target and the measured transfer time feed
 * the printed lines and the JSON object.
 */
#include "cli/SessionRunner.h"

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "cli/TerminalSinks.h"
#include "options/OptionItems.h"
#include "options/StatusOptions.h"
#include "run/MachineOutput.h"
#include "support/Format.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

constexpr MessagePair kChipCounter{"chip %d: complete", "第 %d 片: 操作成功"};
constexpr MessagePair kRepeatSummary{"%d chips programmed in %.1f s", "共烧录 %d 片, 用时 %.1f 秒"};

// A signal handler receives no context of its own, so the port reaches it through this global.
// Null means no run is in progress, and the handler then does nothing.
std::atomic<PortRun*> gActivePort{nullptr};

extern "C" void onInterrupt(int) {
  if (PortRun* p = gActivePort.load()) p->stop();
}

// Ctrl-C stops the session as the Stop button does; a second Ctrl-C ends the program.
class InterruptScope {
 public:
  explicit InterruptScope(PortRun& port) {
    // Stored before the handlers are installed, so a signal that arrives right after sigaction
    // already finds its port.
    gActivePort.store(&port);
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    // The system puts the default action back as the handler is entered; this is what lets a
    // second Ctrl-C end a program that is slow to stop.
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previous_);
    sigaction(SIGTERM, &sa, nullptr);
  }
  ~InterruptScope() {
    sigaction(SIGINT, &previous_, nullptr);
    gActivePort.store(nullptr);
  }

 private:
  struct sigaction previous_ {};
};

// The clock the log names: the trimmed frequency, or what the option report shows from the
// status frame (the IRC frequency of the newest layouts, 0 while it is unadjusted).
long long shownClockHz(const DownloadSettings& settings, const TargetInfo& t) {
  // A trimmed frequency wins over everything the status frame says; a value of 0 counts as unknown
  // and falls through.
  if (t.frequencyAdjusted && t.adjustedFrequencyHz != 0) return t.adjustedFrequencyHz;
  const OptionModel m = optionModelOf(*t.model);
  const auto layout = layoutOf(m);
  const ChipOptions c =
      readStatusOptions(m, {{t.status.data(), t.statusPayloadSize},
                            {t.firmwareVersion, t.firmwareLetter, t.firmwareThird},
                            settings.minBaud});
  if (c.identifiedHz) return *c.identifiedHz;
  // Layout G counts as internally clocked whatever the bit says; for the others, bit 0 of the
  // first option byte decides.
  const bool internal = layout == OptionLayout::G || (c.bytes[0] & 0x01) != 0;
  if (layout == OptionLayout::G || layout == OptionLayout::H) {
    if (internal) return c.ircHz == 0xFFFFFFFF ? 0 : c.ircHz;
    // The external clock is counted in units of the handshake baud rate: a count of 5000 at 2400
    // baud gives 12000000 Hz. 0xFFFF means no measurement and shows as 0. The cast comes before
    // the product because 65534 x 921600 does not fit in 32 bits.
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

int runSessionOnTerminal(const CommandContext& ctx, const ModelTable& table,
                         const DownloadSettings& settings, bool repeat, int delayChoice,
                         const ChipHooks& hooks, const BoardTarget& board, const RunRules& rules) {
  const GlobalOptions& g = ctx.global;
  const Language lang = settings.language;
  // An empty code image marks a command that transfers no code, which then gets no bytes-and-rate
  // summary.
  const bool download = !settings.codeImage.empty();
  // Declared before the sinks because log and progress keep references to it, and the destructor
  // of progress still calls clearBar on it.
  TerminalLine line;
  TerminalLog log(line, g.quiet, g.verbose);
  TerminalProgress progress(line, !g.quiet, settings.codeImage.size());
  log.setProgress(&progress);
  TerminalSound sound(g.beep);
  TerminalNotice notice;
  PortFrontEnd frontEnd;
  frontEnd.log = &log;
  frontEnd.progress = &progress;
  frontEnd.sound = &sound;
  frontEnd.notice = &notice;
  // The bar sits on stderr without a line end, so it is taken away before the hint is printed on
  // the same stream.
  frontEnd.waitingHint = [&line, lang](const MessagePair& hint) {
    line.clearBar();
    std::fprintf(stderr, "vorisp: %s\n", std::string(hint.in(lang)).c_str());
    std::fflush(stderr);
  };
  frontEnd.board = board.link;
  frontEnd.boardExchange = board.exchange;
  frontEnd.boardChips = board.chips;
  frontEnd.chipCounted = [&](int chips) {
    if (repeat && !g.quiet) {
      line.clearBar();
      std::printf("\n%s\n", formatPrintf(kChipCounter.in(lang), chips).c_str());
      std::fflush(stdout);
    }
  };
  // Comes after the sinks and is therefore destroyed before them: the front end moved into it
  // holds pointers to these locals.
  PortRun port(settings, table, std::move(frontEnd), hooks);
  PortOutcome outcome;
  {
    // The inner scope ends the handler's access to the port as soon as run returns, while port
    // itself lives on for the report below.
    InterruptScope interrupt(port);
    outcome = port.run(repeat, delayChoice, rules);
  }
  line.clearBar();
  const DownloadSession& session = port.session();
  const int chips = outcome.chips;
  const StepResult result = outcome.last;
  if (!g.quiet) std::fputs("\n", stdout);
  const SessionReport& report = outcome.report;
  const int status = outcome.status;
  const double totalS = outcome.seconds;

  if (status == kExitSuccess) {
    std::string text = failureText(report).in(lang);
    // The time is negative when no transfer ran, and the plain result text stays. Otherwise the
    // summary replaces it; in quiet mode the result text is appended, since the log that would
    // have shown it was suppressed.
    if (download && progress.transferSeconds() >= 0)
      text = transferSummary(settings.codeImage.size(), progress.transferSeconds()) +
             (g.quiet ? " - " + text : std::string());
    if (!g.quiet || !repeat) std::printf("%s\n", coloured(stdout, text, true).c_str());
  } else {
    printFailure(report, lang);
  }
  // A repeat run ended by a stop prints its summary even at 0 chips; one that fails before its
  // first chip prints only the failure.
  if (repeat && (chips > 0 || status == kExitTerminated))
    std::printf("%s\n", formatPrintf(kRepeatSummary.in(lang), chips, totalS).c_str());
  if (g.verbose)
    std::printf("total %.3f s, handshake waited %u ms, last rate %u baud\n", totalS,
                report.waitedMs, report.baud);

  if (g.json) {
    const TargetInfo& t = session.target();
    JsonObject o;
    o.add("result", toString(result)).add("code", static_cast<int>(result));
    o.add("stage", stageKey(report.stage)).add("cause", causeKey(report.cause));
    o.add("answerCode", report.answerCode);
    // Message and hint are English whatever the chosen language, so a program reading the JSON
    // sees stable text.
    o.add("message", failureText(report).en).add("hint", failureHint(report, true).en);
    o.add("chosenModel", report.chosenModel).add("detectedModel", report.detectedModel);
    if (report.baud != 0) o.add("baud", static_cast<long long>(report.baud));
    if (!report.detail.empty()) o.add("detail", report.detail);
    // Without an identified model there is no chip object; shownClockHz dereferences the model and
    // relies on this test.
    if (t.model) {
      JsonObject chip;
      chip.add("model", t.modelName).add("magic", hex4(t.magic)).add("firmware", firmwareText(t));
      chip.add("clockHz", shownClockHz(settings, t));
      o.addObject("chip", chip);
    }
    if (repeat) o.add("chips", chips);
    if (!outcome.chipId.empty()) o.add("chipId", outcome.chipId);
    if (!outcome.serials.empty()) o.add("serials", outcome.serials);
    JsonObject timings;
    timings.add("totalMs", static_cast<long long>(totalS * 1000));
    if (progress.transferSeconds() >= 0)
      timings.add("programmingMs", static_cast<long long>(progress.transferSeconds() * 1000));
    o.addObject("timings", timings);
    run::machineOutput().resultObject(o.str(), status);
  }
  std::fflush(stdout);
  return status;
}

}  // namespace vor::cli
