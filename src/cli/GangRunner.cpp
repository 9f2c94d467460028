/*
 * Programs several ports at once through PortsRun and reports the outcome on the terminal. For
 * each job a GangPortSinks routes that port's log, progress and final message to the one
 * GangScreen they share, while GangInterruptScope lets a signal stop the run. When the run ends
 * the screen is closed first, then the summary table goes to stdout, followed by a JSON result if
 * asked for. The outcomes are matched to the jobs by index throughout, so both vectors must keep
 * the same order.
 */
#include "cli/GangRunner.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "cli/GangScreen.h"
#include "cli/TerminalSinks.h"
#include "run/MachineOutput.h"
#include "support/Format.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

constexpr MessagePair kHeader{"port", "端口"};
constexpr MessagePair kChipsHeader{"chips", "片数"};
constexpr MessagePair kIdHeader{"chip ID", "芯片 ID"};
constexpr MessagePair kSerialHeader{"serial", "序列号"};
constexpr MessagePair kTimeHeader{"time", "用时"};
constexpr MessagePair kResultHeader{"result", "结果"};
// The Chinese text names the port count first, so it uses numbered conversions; callers pass
// chips, ports, seconds in that order for both languages.
constexpr MessagePair kRepeatTotal{"%d chips programmed on %d ports in %.1f s",
                                   "%2$d 个端口共烧录 %1$d 片, 用时 %3$.1f 秒"};
constexpr MessagePair kTotal{"%d of %d ports succeeded in %.1f s",
                             "%2$d 个端口中 %1$d 个成功, 用时 %3$.1f 秒"};

// A signal handler is given no context of its own, so the running gang is reached through this
// pointer. It is null unless a GangInterruptScope is alive.
std::atomic<PortsRun*> gGang{nullptr};

extern "C" void onGangInterrupt(int) {
  if (PortsRun* gang = gGang.load()) gang->stopAll();
}

// Ctrl-C (and SIGTERM) stop every port as the Stop button would; a second Ctrl-C ends the
// program.
class GangInterruptScope {
 public:
  explicit GangInterruptScope(PortsRun& gang) {
    // Set before the handlers go in, so a signal that arrives at once already finds its gang.
    gGang.store(&gang);
    struct sigaction sa {};
    sa.sa_handler = onGangInterrupt;
    // SA_RESETHAND restores the default action as soon as the handler is entered, so the next
    // signal of the same kind ends the process. SIGINT and SIGTERM are reset separately.
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previousInt_);
    sigaction(SIGTERM, &sa, &previousTerm_);
  }
  ~GangInterruptScope() {
    // The reverse of the constructor: the old actions return first, and only then is the pointer
    // cleared.
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    gGang.store(nullptr);
  }
  // A copy would restore the signal actions and clear gGang a second time, while the gang may
  // still be running.
  GangInterruptScope(const GangInterruptScope&) = delete;
  GangInterruptScope& operator=(const GangInterruptScope&) = delete;

 private:
  struct sigaction previousInt_ {
  }, previousTerm_{};
};

// One port's log, progress line and sounds on the gang's screen.
class GangPortSinks final : public PortSinks {
 public:
  GangPortSinks(GangScreen& screen, size_t index, const std::string& port, bool beep)
      : screen_(screen),
        index_(index),
        port_(port),
        log_(screen, index),
        progress_(screen, index),
        sound_(beep) {}
  // The pointers lead to members of this object, so it must outlive every use of the front end.
  PortFrontEnd frontEnd() override {
    PortFrontEnd f;
    f.log = &log_;
    f.progress = &progress_;
    f.sound = &sound_;
    f.notice = &notice_;  // the log and the summary say what a box would
    return f;
  }
  // A failure gets a line of its own on stderr, which stays after the progress lines are gone; a
  // success only changes the port's status label.
  void ended(const PortOutcome& end) override {
    if (end.status != kExitSuccess)
      screen_.print(
          stderr,
          coloured(stderr, "vorisp: " + port_ + ": " + failureLine(end.report, true).in(lang_),
                   false));
    else
      screen_.status(index_, failureText(end.report).in(lang_));
  }
  void setLanguage(Language lang) { lang_ = lang; }

 private:
  GangScreen& screen_;
  size_t index_;
  std::string port_;
  GangLog log_;
  GangProgress progress_;
  TerminalSound sound_;
  NullNotice notice_;
  Language lang_ = Language::English;
};

// Widths count bytes. Text of the full width or more comes back unchanged; the comparison also
// keeps the unsigned subtraction from wrapping. With width 8, a 5-byte text gets 3 spaces.
std::string padded(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Collects all rows first, since the column widths depend on the longest cell. Row 0 is the
// header, so the outcome of row n is ends[n - 1].
void printSummary(const std::vector<PortJob>& jobs, const std::vector<PortOutcome>& ends,
                  Language lang, bool repeat, double totalS) {
  std::vector<std::array<std::string, 6>> rows;
  rows.push_back({std::string(kHeader.in(lang)), std::string(kChipsHeader.in(lang)),
                  std::string(kIdHeader.in(lang)), std::string(kSerialHeader.in(lang)),
                  std::string(kTimeHeader.in(lang)), std::string(kResultHeader.in(lang))});
  int succeeded = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const PortOutcome& e = ends[i];
    if (e.status == kExitSuccess) ++succeeded;
    rows.push_back({jobs[i].port, std::to_string(e.chips), e.chipId.empty() ? "-" : e.chipId,
                    e.serials.empty() ? "-" : e.serials, formatPrintf("%.1f s", e.seconds),
                    failureText(e.report).in(lang)});
  }
  std::array<size_t, 6> width{};
  for (const auto& r : rows)
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
  std::printf("\n");
  for (size_t n = 0; n < rows.size(); ++n) {
    std::string line;
    // The sixth cell, the result, is left out here: it ends the line and needs no padding, and it
    // is the only cell that may be coloured.
    for (size_t c = 0; c < 5; ++c) {
      if (c == 1 && !repeat) continue;  // one chip per port: the count says nothing
      line += padded(rows[n][c], width[c] + 2);
    }
    // The test for row 0 comes first because the header has no outcome and n - 1 would wrap.
    const bool ok = n == 0 || ends[n - 1].status == kExitSuccess;
    std::printf("%s%s\n", line.c_str(),
                n == 0 ? rows[n][5].c_str() : coloured(stdout, rows[n][5], ok).c_str());
  }
  const int ports = static_cast<int>(jobs.size());
  // A port in repeat mode handles many chips, so the total adds up chips instead of counting the
  // ports that succeeded.
  if (repeat) {
    int chips = 0;
    for (const PortOutcome& e : ends) chips += e.chips;
    std::printf("%s\n", formatPrintf(kRepeatTotal.in(lang), chips, ports, totalS).c_str());
    return;
  }
  std::printf("%s\n", coloured(stdout, formatPrintf(kTotal.in(lang), succeeded, ports, totalS),
                               succeeded == ports)
                          .c_str());
}

// Times are cut to whole milliseconds: 2.3456 s becomes 2345.
std::string summaryJson(const std::vector<PortJob>& jobs, const std::vector<PortOutcome>& ends,
                        double totalS) {
  std::string ports;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const PortOutcome& e = ends[i];
    JsonObject o;
    o.add("port", jobs[i].port).add("ok", e.status == kExitSuccess).add("exit", e.status);
    o.add("stage", stageKey(e.report.stage)).add("cause", causeKey(e.report.cause));
    // Message and hint are taken in English whatever the display language, so the text a script
    // sees does not change with it.
    o.add("message", failureText(e.report).en).add("hint", failureHint(e.report, true).en);
    o.add("chips", e.chips).add("chipId", e.chipId);
    o.add("serials", e.serials).add("ms", static_cast<long long>(e.seconds * 1000));
    ports += (i ? "," : "") + o.str();
  }
  JsonObject top;
  top.add("totalMs", static_cast<long long>(totalS * 1000));
  std::string text = top.str();
  // Drops the closing brace so that the ports array can be appended as raw JSON; the return line
  // puts the brace back. {"totalMs":1500} thus becomes {"totalMs":1500,"ports":[...]}.
  text.pop_back();
  return text + ",\"ports\":[" + ports + "]}";
}

}  // namespace

int runGangOnTerminal(const CommandContext& ctx, const ModelTable& table,
                      const std::vector<PortJob>& jobs, bool repeat, int delayChoice,
                      const RunRules& rules) {
  const GlobalOptions& g = ctx.global;
  // Used for the summary only; each port's own messages follow the language in its job's settings.
  const Language lang = g.language();
  std::vector<std::string> names;
  for (const PortJob& j : jobs) names.push_back(j.port);
  GangScreen screen(names, g.quiet);
  // A steady clock keeps the total right even if the system time is changed during the run.
  const auto started = std::chrono::steady_clock::now();
  PortsRun gang;
  std::vector<PortOutcome> ends;
  {
    // Lives only as long as the block, so once the run has returned Ctrl-C has its former effect
    // again, also while the summary prints.
    GangInterruptScope interrupt(gang);
    ends = gang.run(
        jobs, table, repeat, delayChoice,
        [&](size_t index) {
          // The index picks both the job and the screen row, which works because names was filled
          // in job order.
          auto sinks = std::make_unique<GangPortSinks>(screen, index, jobs[index].port, g.beep);
          sinks->setLanguage(jobs[index].settings.language);
          return sinks;
        },
        rules);
  }
  screen.close();
  const double totalS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const int status = gangStatus(ends);
  printSummary(jobs, ends, lang, repeat, totalS);
  if (g.json) run::machineOutput().resultObject(summaryJson(jobs, ends, totalS), status);
  std::fflush(stdout);
  return status;
}

}  // namespace vor::cli
