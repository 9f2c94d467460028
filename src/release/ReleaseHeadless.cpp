/*
 * Downloads a release's project once without a window, and holds the checks made before a window
 * is opened. runWithoutWindow picks a port, has prepareRun make the settings and hooks, and drives
 * a PortRun on the calling thread until it ends. PlainLog takes both log text and notices to
 * stdout, while failure messages go to stderr. The status is returned for the caller to exit with.
 */
#include "release/ReleaseHeadless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/PortList.h"
#include "release/ReleaseDownload.h"
#include "run/ChipLoop.h"
#include "run/TerminalText.h"

namespace vor::upgrade {

namespace {

// The log on stdout with the terminal's line ends; boxes become log lines.
class PlainLog final : public LogSink, public NoticeSink {
 public:
  void append(std::string_view text) override {
    std::fputs(run::unixLineEnds(text).c_str(), stdout);
    // Flushed at each piece, because stdout is block-buffered on a pipe and a script would
    // otherwise see the log late.
    std::fflush(stdout);
  }
  void clear() override {}
  void notice(Icon, std::string_view caption, std::string_view text) override {
    append(std::string(caption) + ": " + std::string(text) + "\n");
  }
};

// A variable set to an empty string counts as not set, so DISPLAY="" alone does not promise a
// display.
bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool displayAvailable() {
  // Only the environment is read and no connection is tried, so this can be asked before a
  // QApplication exists.
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int refuseUnreadableRelease(const std::string& program, const ReleaseReading& release) {
  // The block may be missing when the release cannot be read; the message is then in English.
  const Language lang = release.block ? release.block->language : Language::English;
  const std::string reason =
      release.project.error ? std::string(release.project.error->reason.in(lang)) : std::string();
  std::cerr << program << ": " << reason << "\n";
  return run::kExitBadInput;
}

int runWithoutWindow(const ReleaseReading& release, const HeadlessChoice& choice) {
  const ReleaseBlock& block = *release.block;
  const Language lang = block.language;
  RunChoice run;
  run.port = choice.port;
  if (run.port.empty()) {
    const std::vector<PortEntry> ports = listSerialPorts();
    // With no port found the name stays empty, and it is left to prepareRun to accept or refuse
    // it.
    if (!ports.empty()) run.port = ports.front().device;
  }
  // The window's lists start at the release's limits; a damaged index is clamped as there.
  run.minBaudIndex = std::clamp(block.minBaudIndex, 0, kReleaseBaudCount - 1);
  run.maxBaudIndex = std::clamp(block.maxBaudIndex, 0, kReleaseBaudCount - 1);
  run.repeatDelayIndex = block.repeatDelayIndex;
  run.serialStatePath = choice.serialStatePath;
  DownloadSettings settings;
  run::ChipHooks hooks;
  std::shared_ptr<run::ProductionLine> record;
  OwnedMessage why;
  if (!prepareRun(release, run, settings, hooks, record, why)) {
    std::cerr << "vorisp-release: " << why.in(lang) << "\n";
    return run::kExitBadInput;
  }
  // Declared before the PortRun, so that it outlives it: the front end holds plain pointers to
  // this object.
  PlainLog log;
  run::PortFrontEnd frontEnd;
  frontEnd.log = &log;
  frontEnd.notice = &log;
  run::PortRun port(settings, ModelTable::shipped(), frontEnd, hooks);
  // One pass without repeating; the call returns when the run is over, so no thread or lock is
  // needed here.
  const run::PortOutcome outcome = port.run(false, 0);
  std::fputs("\n", stdout);
  // failureText supplies the closing words for success too. Success goes to stdout at the end of
  // the log, anything else to stderr.
  if (outcome.status == run::kExitSuccess)
    std::printf("%s\n", failureText(outcome.report).in(lang).c_str());
  else
    std::fprintf(stderr, "vorisp-release: %s\n", failureLine(outcome.report, true).in(lang).c_str());
  std::fflush(stdout);
  return outcome.status;
}

}  // namespace vor::upgrade
