#pragma once
// What goes with a release besides the program: the icon check, the firmware notice of the
// oldest families, and the udev rule with a short README written next to the release (Linux
// has the USB-serial drivers built in; access rights are what a field PC may lack).
#include <cstdint>
#include <span>
#include <string>

#include "model/ModelRecord.h"
#include "support/MessagePair.h"

namespace vor {

inline constexpr size_t kMaxReleaseIcon = 1 << 20;

// A PNG file or a Windows icon file, by its first bytes.
bool isReleaseIcon(std::span<const uint8_t> bytes);

// Releases for family numbers 0 and 1 work only with boot loaders 6.6C and newer.
bool releaseFamilyNotice(const ModelRecord& model);
inline constexpr MessagePair kReleaseFamilyNotice{
    "Release files of this MCU family work only with chips whose boot-loader firmware is 6.6C "
    "or higher.",
    "此系列单片机的项目发布文件只适用于引导程序固件版本为 6.6C 或更高的芯片。"};

// The rule's and the README's file names next to releasePath.
std::string releaseUdevRulePath(const std::string& releasePath);
std::string releaseReadmePath(const std::string& releasePath);

// Writes both files (atomically); false with the reason.
bool writeReleaseExtras(const std::string& releasePath, Language lang, std::string& why);

}  // namespace vor
