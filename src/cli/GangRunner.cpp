/*
 * Programs chips on several ports in parallel, one download session and one thread per port, and
 * reports them together. gangPorts() turns the port arguments into a checked list;
 * runGangOnTerminal() starts runPort() for each job, joins the threads, and only then prints the
 * table and the optional JSON line. The threads share the GangScreen, which locks its output, and
 * the atomic stop flag and session table that the signal handler uses. Each thread writes its
 * result into its own PortEnd, so the results need no lock.
 */
#include "cli/GangRunner.h"

#include <glob.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/GangScreen.h"
#include "cli/ProductionRecord.h"
#include "cli/TerminalSinks.h"
#include "engine/RepeatLoop.h"
#include "platform/SerialPort.h"
#include "support/Format.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

constexpr MessagePair kNoMatch{"--ports %s matches no port", "--ports %s 没有匹配的端口"};
constexpr MessagePair kTwice{"port %s is named twice", "端口 %s 重复"};
constexpr MessagePair kTooMany{"at most %d ports at once", "最多同时 %d 个端口"};
constexpr MessagePair kHeader{"port", "端口"};
constexpr MessagePair kChipsHeader{"chips", "片数"};
constexpr MessagePair kIdHeader{"chip ID", "芯片 ID"};
constexpr MessagePair kSerialHeader{"serial", "序列号"};
constexpr MessagePair kTimeHeader{"time", "用时"};
constexpr MessagePair kResultHeader{"result", "结果"};
// The Chinese text names the ports before the chips, so it numbers its arguments; both texts are
// passed chips, ports and seconds in that order.
constexpr MessagePair kRepeatTotal{"%d chips programmed on %d ports in %.1f s",
                                   "%2$d 个端口共烧录 %1$d 片, 用时 %3$.1f 秒"};
constexpr MessagePair kTotal{"%d of %d ports succeeded in %.1f s",
                             "%2$d 个端口中 %1$d 个成功, 用时 %3$.1f 秒"};

// The size of gSessions, which runPort() indexes by job number without a check; gangPorts()
// refuses longer lists.
constexpr size_t kMaxPorts = 64;
// The session of each port, null before it is registered and after it ends. The entries are atomic
// because the signal handler walks the table while port threads change it.
std::array<std::atomic<DownloadSession*>, kMaxPorts> gSessions{};
std::atomic<bool> gStopAll{false};

// The flag is set before the table is walked: a session not yet in the table is missed here, but
// its thread reads the flag right after registering.
extern "C" void onGangInterrupt(int) {
  gStopAll.store(true);
  for (auto& s : gSessions)
    if (DownloadSession* session = s.load()) session->stop();
}

// Ctrl-C (and SIGTERM) stop every port as the Stop button would; a second Ctrl-C ends the
// program.
class GangInterruptScope {
 public:
  GangInterruptScope() {
    // Cleared before the handlers go in, so a stop left from an earlier run does not carry over
    // and a signal that comes right after is not wiped out.
    gStopAll.store(false);
    struct sigaction sa {};
    sa.sa_handler = onGangInterrupt;
    // The default action returns once the handler has been entered, which is what lets a second
    // Ctrl-C end the program. This works per signal: a SIGTERM after one SIGINT still reaches the
    // handler.
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previousInt_);
    sigaction(SIGTERM, &sa, &previousTerm_);
  }
  ~GangInterruptScope() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
  }
  GangInterruptScope(const GangInterruptScope&) = delete;
  GangInterruptScope& operator=(const GangInterruptScope&) = delete;

 private:
  struct sigaction previousInt_ {
  }, previousTerm_{};
};

// How one port's run ended, for the summary.
struct PortEnd {
  int status = kExitSuccess;
  SessionReport report;
  // Successes only; a failed chip does not add to it.
  int chips = 0;
  // Those of the port's latest chip: in repeat mode each chip overwrites the one before.
  std::string chipId, serials;
  double seconds = 0;
};

// Runs one port from opening to its PortEnd. Successful chips are booked during the loop by
// counted; a failure is booked once, after runDownloadLoop() has returned.
void runPort(size_t index, GangJob& job, const ModelTable& table, GangScreen& screen,
             const GlobalOptions& g, bool repeat, int delayChoice, PortEnd& end) {
  const Language lang = job.settings.language;
  GangLog log(screen, index);
  GangProgress progress(screen, index);
  TerminalSound sound(g.beep);
  NullNotice notice;  // the log and the summary say what a box would
  PortOpener openPort = [lang](const std::string& path, std::string& error) {
    SerialOpenResult r = SerialPort::open(path);
    if (!r) error = r.error.message.in(lang);
    return std::unique_ptr<SerialDevice>(std::move(r.port));
  };
  SessionSinks sinks{log, &progress, &sound, &notice};
  sinks.reserveSerials = job.hooks.reserveSerials;
  DownloadSession session(job.settings, table, sinks, SystemClock::instance(), openPort);
  // Register first, check the flag second. The other way round, a Ctrl-C between the two steps
  // would find no session in the table and would not stop this one.
  gSessions[index].store(&session);
  if (gStopAll.load()) session.stop();
  const auto started = std::chrono::steady_clock::now();
  // Start of the current chip, while started covers the whole port. nextChip moves it on, so a
  // chip's recorded time leaves out the chips before it.
  auto chipStarted = started;
  auto counted = [&] {
    ++end.chips;
    end.chipId = chipIdText(session.target());
    if (job.hooks.serialValues) end.serials = job.hooks.serialValues();
    recordChip(job.hooks, session, StepResult::Success, job.settings, chipStarted);
    if (job.hooks.afterChip) job.hooks.afterChip(true, true);
  };
  auto nextChip = [&] {
    chipStarted = std::chrono::steady_clock::now();
    return !gStopAll.load();
  };
  TraceLog loopLog(log, SystemClock::instance(), lang);
  loopLog.setDebugMode(job.settings.debugMode);
  loopLog.setKeepLog(job.settings.keepLogInDebug);
  const LoopOutcome outcome = runDownloadLoop(session, loopLog, SystemClock::instance(), repeat,
                                              delayChoice, counted, nextChip);
  // A stop in the countdown falls between chips, so there is no chip to book. trimFailed is tested
  // separately because the last step may be Success all the same.
  if (!outcome.stoppedInCountdown && (outcome.last != StepResult::Success || outcome.trimFailed)) {
    end.chipId = chipIdText(session.target());
    if (job.hooks.serialValues) end.serials = job.hooks.serialValues();
    recordChip(job.hooks, session, outcome.last, job.settings, chipStarted);
    if (job.hooks.afterChip) job.hooks.afterChip(false, session.report().blocksSent);
  }
  // Cleared while the session still exists, so a later signal finds null and not a destroyed
  // object.
  gSessions[index].store(nullptr);
  end.report = completedReport(session.report(), outcome.last, session.portOpenFailed(),
                               job.settings, session.target());
  end.status = exitStatusFor(end.report, outcome.last, session.portOpenFailed());
  // A report that names a cause counts as failed even if the status worked out above is success;
  // the table, the JSON and the exit status all follow end.status.
  if (end.status == kExitSuccess && end.report.cause != FailureCause::None)
    end.status = kExitFailed;
  end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // A failure gets a line of its own, which print() writes even in quiet mode; a success only
  // changes the label of the port's progress line.
  if (end.status != kExitSuccess)
    screen.print(
        stderr,
        coloured(stderr, "vorisp: " + job.port + ": " + failureLine(end.report, true).in(lang),
                 false));
  else
    screen.status(index, failureText(end.report).in(lang));
}

std::string padded(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

void printSummary(const std::vector<GangJob>& jobs, const std::vector<PortEnd>& ends, Language lang,
                  bool repeat, double totalS) {
  std::vector<std::array<std::string, 6>> rows;
  rows.push_back({std::string(kHeader.in(lang)), std::string(kChipsHeader.in(lang)),
                  std::string(kIdHeader.in(lang)), std::string(kSerialHeader.in(lang)),
                  std::string(kTimeHeader.in(lang)), std::string(kResultHeader.in(lang))});
  int succeeded = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const PortEnd& e = ends[i];
    if (e.status == kExitSuccess) ++succeeded;
    rows.push_back({jobs[i].port, std::to_string(e.chips), e.chipId.empty() ? "-" : e.chipId,
                    e.serials.empty() ? "-" : e.serials, formatPrintf("%.1f s", e.seconds),
                    failureText(e.report).in(lang)});
  }
  // A column is as wide as its longest cell, header included, so all rows are built before the
  // first is printed.
  std::array<size_t, 6> width{};
  for (const auto& r : rows)
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
  std::printf("\n");
  for (size_t n = 0; n < rows.size(); ++n) {
    std::string line;
    // The sixth cell, the result, is printed separately: it is the last one and needs no padding,
    // and its colouring stays out of the width count.
    for (size_t c = 0; c < 5; ++c) {
      if (c == 1 && !repeat) continue;  // one chip per port: the count says nothing
      line += padded(rows[n][c], width[c] + 2);
    }
    // Row 0 is the header, so row n belongs to ends[n - 1].
    const bool ok = n == 0 || ends[n - 1].status == kExitSuccess;
    std::printf("%s%s\n", line.c_str(),
                n == 0 ? rows[n][5].c_str() : coloured(stdout, rows[n][5], ok).c_str());
  }
  const int ports = static_cast<int>(jobs.size());
  // Repeat mode adds up chips, not ports: 4, 5 and 0 chips on three ports give 9 chips on 3 ports.
  if (repeat) {
    int chips = 0;
    for (const PortEnd& e : ends) chips += e.chips;
    std::printf("%s\n", formatPrintf(kRepeatTotal.in(lang), chips, ports, totalS).c_str());
    return;
  }
  std::printf("%s\n", coloured(stdout, formatPrintf(kTotal.in(lang), succeeded, ports, totalS),
                               succeeded == ports)
                          .c_str());
}

std::string summaryJson(const std::vector<GangJob>& jobs, const std::vector<PortEnd>& ends,
                        int status, double totalS) {
  std::string ports;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const PortEnd& e = ends[i];
    JsonObject o;
    o.add("port", jobs[i].port).add("ok", e.status == kExitSuccess).add("exit", e.status);
    o.add("stage", stageKey(e.report.stage)).add("cause", causeKey(e.report.cause));
    // Taken in English whatever the user's language, unlike the table's result column.
    o.add("message", failureText(e.report).en).add("hint", failureHint(e.report, true).en);
    o.add("chips", e.chips).add("chipId", e.chipId);
    o.add("serials", e.serials).add("ms", static_cast<long long>(e.seconds * 1000));
    ports += (i ? "," : "") + o.str();
  }
  JsonObject top;
  top.add("ok", status == kExitSuccess).add("exit", status);
  top.add("totalMs", static_cast<long long>(totalS * 1000));
  std::string text = top.str();
  // Drops the closing brace so the array can be joined on as finished JSON:
  // {"ok":true,"exit":0,"totalMs":1500} goes on with ,"ports":[...] and is closed again.
  text.pop_back();
  return text + ",\"ports\":[" + ports + "]}";
}

}  // namespace

std::vector<std::string> gangPorts(const std::vector<std::string>& ports, const std::string& glob,
                                   Language lang) {
  std::vector<std::string> all = ports;
  if (!glob.empty()) {
    // A pattern without a slash is looked up in /dev: ttyUSB* becomes /dev/ttyUSB*, while ./tty*
    // stays as typed.
    const std::string pattern = glob.find('/') == std::string::npos ? "/dev/" + glob : glob;
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) != 0 || found.gl_pathc == 0) {
      std::cerr << "vorisp: " << formatPrintf(kNoMatch.in(lang), glob.c_str()) << "\n";
      globfree(&found);
      return {};
    }
    for (size_t i = 0; i < found.gl_pathc; ++i) all.push_back(found.gl_pathv[i]);
    globfree(&found);
  }
  // Compares each name, as text, with those before it. A port given by name that the glob matches
  // too is therefore refused as well.
  for (size_t i = 0; i < all.size(); ++i) {
    if (std::find(all.begin(), all.begin() + static_cast<long>(i), all[i]) !=
        all.begin() + static_cast<long>(i)) {
      std::cerr << "vorisp: " << formatPrintf(kTwice.in(lang), all[i].c_str()) << "\n";
      return {};
    }
  }
  if (all.size() > kMaxPorts) {
    std::cerr << "vorisp: " << formatPrintf(kTooMany.in(lang), static_cast<int>(kMaxPorts)) << "\n";
    return {};
  }
  return all;
}

int runGangOnTerminal(const CommandContext& ctx, const ModelTable& table,
                      std::vector<GangJob>& jobs, bool repeat, int delayChoice) {
  const GlobalOptions& g = ctx.global;
  const Language lang = g.language();
  std::vector<std::string> names;
  for (const GangJob& j : jobs) names.push_back(j.port);
  GangScreen screen(names, g.quiet);
  // Sized before the threads start and not resized afterwards, since each thread holds a reference
  // to its element.
  std::vector<PortEnd> ends(jobs.size());
  const auto started = std::chrono::steady_clock::now();
  {
    // Lives until the threads are joined; during the summary Ctrl-C acts again as it did before
    // the run.
    GangInterruptScope interrupt;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < jobs.size(); ++i)
      threads.emplace_back(runPort, i, std::ref(jobs[i]), std::cref(table), std::ref(screen),
                           std::cref(g), repeat, delayChoice, std::ref(ends[i]));
    for (std::thread& t : threads) t.join();
  }
  screen.close();
  const double totalS =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int status = kExitSuccess;
  // Keeps the first status that is not success, in job order and not in order of time: 0, 3, 5
  // gives 3.
  for (const PortEnd& e : ends)
    if (status == kExitSuccess) status = e.status;
  printSummary(jobs, ends, lang, repeat, totalS);
  if (g.json) std::printf("%s\n", summaryJson(jobs, ends, status, totalS).c_str());
  std::fflush(stdout);
  return status;
}

}  // namespace vor::cli
