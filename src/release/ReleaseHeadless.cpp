#include "release/ReleaseHeadless.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "cli/SessionRunner.h"
#include "platform/PortList.h"
#include "release/ReleaseDownload.h"

namespace vor::upgrade {

namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool displayAvailable() {
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int refuseUnreadableRelease(const std::string& program, const ReleaseReading& release) {
  const Language lang = release.block ? release.block->language : Language::English;
  const std::string reason =
      release.project.error ? std::string(release.project.error->reason.in(lang)) : std::string();
  std::cerr << program << ": " << reason << "\n";
  return cli::kExitBadInput;
}

int runWithoutWindow(const ReleaseReading& release, const HeadlessChoice& choice) {
  const ReleaseBlock& block = *release.block;
  const Language lang = block.language;
  RunChoice run;
  run.port = choice.port;
  if (run.port.empty()) {
    const std::vector<PortEntry> ports = listSerialPorts();
    if (!ports.empty()) run.port = ports.front().device;
  }
  // The window's lists start at the release's limits; a damaged index is clamped as there.
  run.minBaudIndex = std::clamp(block.minBaudIndex, 0, kReleaseBaudCount - 1);
  run.maxBaudIndex = std::clamp(block.maxBaudIndex, 0, kReleaseBaudCount - 1);
  run.repeatDelayIndex = block.repeatDelayIndex;
  run.serialStatePath = choice.serialStatePath;
  DownloadSettings settings;
  cli::ChipHooks hooks;
  OwnedMessage why;
  if (!prepareRun(release, run, settings, hooks, why)) {
    std::cerr << "vorisp-release: " << why.in(lang) << "\n";
    return cli::kExitBadInput;
  }
  cli::CommandContext ctx;
  ctx.global.lang = lang == Language::Chinese ? "zh" : "en";
  ctx.global.beep = release.project.data.beep;
  ctx.helpLanguage = lang;
  return cli::runSessionOnTerminal(ctx, ModelTable::shipped(), settings, false, 0, hooks);
}

}  // namespace vor::upgrade
