#pragma once
// Every key of the settings store in one place: name, kind, default and the values a stored
// entry may take. A stored value of the wrong kind or outside its range reads as the default,
// so a hand-edited or damaged file never reaches the controls.
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "project/ReleaseDefaults.h"
#include "support/MessagePair.h"

namespace vor::settings {

// The store's place: organisation, application and the group that holds every key.
inline constexpr const char* kOrganisation = "VORISP-VC6";
inline constexpr const char* kApplication = "VOR-ISP";
inline constexpr const char* kGroup = "Settings";

struct IntKey {
  std::string_view name;
  int defaultValue = 0;
  int min = INT_MIN;
  int max = INT_MAX;
};

struct StringKey {
  std::string_view name;
  std::string_view defaultValue;
};

// A text whose default depends on the interface language.
struct TextKey {
  std::string_view name;
  MessagePair defaultValue;
};

using Bytes16 = std::array<uint8_t, 16>;
struct BinaryKey {
  std::string_view name;
  Bytes16 defaultValue{};
};

// Keys numbered 0..count-1: prefix, number, suffix ("UartHelper_StringButton3Tip").
struct IndexedIntKey {
  std::string_view prefix;
  std::string_view suffix;
  int count = 0;
  int defaultValue = 0;
  int min = INT_MIN;
  int max = INT_MAX;
  IntKey at(int i, std::string& nameStore) const;
};
struct IndexedStringKey {
  std::string_view prefix;
  std::string_view suffix;
  int count = 0;
  std::string_view defaultValue;
  StringKey at(int i, std::string& nameStore) const;
};

// --- the main window ---
inline constexpr IntKey kMainComx{"Main_COMx", 0, 0};
inline constexpr IntKey kMainMcu{"Main_MCU", 0xF449};
inline constexpr IntKey kMainMcuPins{"Main_MCUPins", 0, 0};
inline constexpr StringKey kMainLastCodePath{"Main_LastCodePath", ""};
inline constexpr StringKey kMainLastDataPath{"Main_LastDataPath", ""};
inline constexpr StringKey kMainLastProjectPath{"Main_LastProjectPath", ""};
inline constexpr IntKey kMainPassTimes{"Main_PassTimes", 0, 0};
inline constexpr IntKey kMainAutoReload{"Main_AutoReload", 1, 0, 1};
inline constexpr IntKey kMainListenModify{"Main_ListenModify", 0, 0, 1};
inline constexpr IntKey kMainRepeatCycle{"Main_RepeatCycle", 2, 0, 8};  // "1 sec".."9 secs"
inline constexpr IntKey kMainSoundTip{"Main_SoundTip", 1, 0, 1};
// The code files last opened, most recent first (the "Recent files" menu).
inline constexpr IndexedStringKey kMainRecentFile{"Main_RecentFile", "", 6, ""};
// The language chosen in the window's menu; -1 (never chosen) follows the system's.
inline constexpr IntKey kMainLanguage{"Main_Language", -1, -1, 1};
// The window's place and size as the user left it (Qt's geometry record, base64).
inline constexpr StringKey kMainWindowGeometry{"Main_WindowGeometry", ""};

// --- the recent model list: model keys, position 0 the most recent, -1 empty ---
inline constexpr IndexedIntKey kRecentMcu{"Recent_MCU", "", 10, -1};

// --- serial numbers (written by their page, not read back at start-up) ---
inline constexpr Bytes16 kOne128{1};
inline constexpr BinaryKey kIncValue1{"Inc_Value1"};
inline constexpr BinaryKey kIncValue2{"Inc_Value2"};
inline constexpr BinaryKey kIncInc1{"Inc_Inc1", kOne128};
inline constexpr BinaryKey kIncInc2{"Inc_Inc2", kOne128};
inline constexpr IntKey kIncAddress1{"Inc_Address1", 0, 0};
inline constexpr IntKey kIncAddress2{"Inc_Address2", 0, 0};
inline constexpr IntKey kIncLength1{"Inc_Length1", 4, 1, 16};
inline constexpr IntKey kIncLength2{"Inc_Length2", 4, 1, 8};
inline constexpr IntKey kIncFormat1{"Inc_Format1", 0, 0, 2};
inline constexpr IntKey kIncFormat2{"Inc_Format2", 0, 0, 2};

// --- the user-face exchange and the self-define command ---
inline constexpr IntKey kUserFaceBaudrate{"UserFace_Baudrate", 3, 0};
inline constexpr IntKey kUserFaceParityBit{"UserFace_ParityBit", 0, 0};
inline constexpr IntKey kUserFaceStopBit{"UserFace_StopBit", 0, 0};
inline constexpr StringKey kUserFaceTxString{"UserFace_TxString", ""};
inline constexpr StringKey kUserFaceTxString2{"UserFace_TxString2", ""};
inline constexpr StringKey kUserFaceRxSize{"UserFace_RxSize", ""};
inline constexpr StringKey kUserFaceRxAddr{"UserFace_RxAddr", ""};
inline constexpr IntKey kSelfDefineBaudrate{"SelfDefine_Baudrate", 3, 0};
inline constexpr IntKey kSelfDefineParityBit{"SelfDefine_ParityBit", 0, 0};
inline constexpr IntKey kSelfDefineStopBit{"SelfDefine_StopBit", 0, 0};
inline constexpr StringKey kSelfDefineTxString{"SelfDefine_TxString",
                                               "12 34 56 78 90 AB CD EF\r\n1234567890ABCDEF"};
// Our own: the reset sequence of the port's modem lines, as typed.
inline constexpr StringKey kSelfDefineResetSequence{"SelfDefine_ResetSequence", ""};

// --- the serial terminal ---
inline constexpr IndexedStringKey kUartHelperString{"UartHelper_String", "", 30, ""};
inline constexpr IndexedIntKey kUartHelperCheck{"UartHelper_Check", "", 30, 0, 0, 1};
inline constexpr IndexedStringKey kUartHelperButtonTip{"UartHelper_StringButton", "Tip", 30, ""};
inline constexpr IntKey kUartHelperComx{"UartHelper_COMx", 0, 0};
inline constexpr IntKey kUartHelperBaud{"UartHelper_Baud", 10, 0};
inline constexpr IntKey kUartHelperParity{"UartHelper_Parity", 0, 0, 4};
inline constexpr IntKey kUartHelperStop{"UartHelper_Stop", 0, 0, 2};
inline constexpr IntKey kUartHelperAutoCycle{"UartHelper_AutoCycle", 100, 0};
inline constexpr IntKey kUartHelperInterval{"UartHelper_Interval", 0, 0};
inline constexpr StringKey kUartHelperInputString{"UartHelper_InputString", ""};
// What text sent from the TX buffer ends with: 0 nothing, 1 CR, 2 LF, 3 CR LF.
inline constexpr IntKey kUartHelperLineEnd{"UartHelper_LineEnd", 0, 0, 3};
inline constexpr IntKey kUartHelperTimeStamps{"UartHelper_TimeStamps", 0, 0, 1};

// --- sample code and header files ---
inline constexpr IntKey kDemoIndex{"DemoIndex", 810, 0};
inline constexpr IntKey kHeaderIndex{"HeaderIndex", 4, 0, 15};
// The folder with the chip maker's Keil and emulator monitor files; empty: the default one.
inline constexpr StringKey kKeilMakerFolder{"Keil_MakerFolder", ""};

// --- project release ---
inline constexpr TextKey kReleaseSoftwareTitle{"Release_SoftwareTitle", release_defaults::kTitle};
inline constexpr TextKey kReleaseButtonName{"Release_ButtonName", release_defaults::kButtonCaption};
inline constexpr TextKey kReleaseRepeatName{"Release_RepeatName", release_defaults::kRepeatCaption};
inline constexpr TextKey kReleaseIncrementName{"Release_IncrementName",
                                               release_defaults::kIncrementName};
inline constexpr TextKey kReleaseIncrementName2{"Release_IncrementName2",
                                                release_defaults::kIncrementName2};
inline constexpr IntKey kReleaseIncrementColor{"Release_IncrementColor", 0, 0, 0xFFFFFF};
inline constexpr TextKey kReleaseHelpText{"Release_HelpText", release_defaults::kHelpText};

// --- the update check and the driver step ---
// Off by default: a Linux distribution's packages bring the updates. The addresses are the
// maker's site and must be https; an empty address means no check.
inline constexpr IntKey kUpdateCheckAtStart{"Update_CheckAtStart", 0, 0, 1};
inline constexpr StringKey kUpdateInfoAddress{"Update_InfoAddress", ""};
// The new release's archive is this path, the version and ".zip".
inline constexpr StringKey kUpdateReleasePath{"Update_ReleasePath", ""};
// The driver step's findings last shown at start-up: the same findings are shown only once.
inline constexpr StringKey kDriverShownFindings{"Driver_ShownFindings", ""};

}  // namespace vor::settings
