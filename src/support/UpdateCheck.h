#pragma once
// The update check without the network: reading the newest version from the update-information
// file, comparing it with ours, and the texts and addresses built from it.
#include <optional>
#include <string>
#include <string_view>

#include "support/MessagePair.h"

namespace vor {

struct RemoteVersion {
  int major = 0;
  int minor = 0;
  char letter = 0;  // 0: none

  // major x 256 + minor, each its low byte; the letter takes no part.
  int number() const;
  // "6.86A", or "6.86" without a letter: shown to the user and part of the release file's name.
  std::string text() const;
};

// The first line, trimmed of white space at both ends, whose first three characters are "VER"
// in any case, read as major "." minor and an optional letter (a space or nothing: none). The
// first such line decides: empty when there is none or it names no version.
std::optional<RemoteVersion> findRemoteVersion(std::string_view fileText);

// Our own number from a version "MAJOR.MINOR[.PATCH]" (the project's version), by the same rule
// as the remote one; 0 when the text holds no major and minor.
int ownVersionNumber(std::string_view version);

// True when the remote version is set (not 0) and ours is below it.
bool offersUpdate(const RemoteVersion& remote, int ownNumber);

// The update window's text.
OwnedMessage upgradeText(const RemoteVersion& remote);
inline constexpr MessagePair kUpgradeTitle{"Upgrade", "升级提醒"};
inline constexpr MessagePair kUpgradeOk{"OK", "知道了"};
inline constexpr MessagePair kUpgradeDownload{"Download", "立即下载"};
inline constexpr MessagePair kLaunchNewerQuestion{
    "Download completed, launch the newer version now ?", "下载完成, 需要立即运行新版本吗 ?"};

// The new release's archive: the release path (a setting), the version and ".zip".
std::string releaseArchiveAddress(std::string_view releasePath, const RemoteVersion& remote);

}  // namespace vor
