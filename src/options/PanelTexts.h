#pragma once
// The option panel's own texts beyond the item labels and tooltips: the level warnings, the
// high-frequency question and the confirmation prompt. The warnings and the questions are
// Chinese in both languages.
#include <string_view>

#include "support/MessagePair.h"

namespace vor::panel_texts {

inline constexpr std::string_view kLevelTooLow =
    "您当前所选的低压复位门槛电压值\r\n太低,当电压达到或低于此电压时,\r\n内部IRC可能会停止振动\r\n"
    "\r\n不建议选择 !";
// printf-style, one %d for the percentage.
inline constexpr std::string_view kLevelPercentFormat =
    "您当前所选的低压复位门槛电压值\r\n太低,当电压达到或低于此电压时,\r\n内部IRC的频率可能会有 "
    "%d%% 左右的误差\r\n\r\n您确定要选择吗 ?";
inline constexpr std::string_view kLevelConfirm =
    "您当前所选的低压复位门槛电压值太低\r\n如果确定要选择当前值\r\n";
inline constexpr std::string_view kHighFrequencyConfirm =
    "您当前所设置的工作频率比较高\r\n如果确定要使用此工作频率\r\n";

// The confirmation prompt: the number goes between the two halves.
inline constexpr MessagePair kConfirmBefore{"Please input \"", "请输入数字 \""};
inline constexpr MessagePair kConfirmAfter{"\" to confirm", "\" 进行确认"};
inline constexpr MessagePair kConfirmTitle{"Input", "输入"};
inline constexpr MessagePair kConfirmOk{"OK", "确定"};
inline constexpr MessagePair kConfirmCancel{"Cancel", "取消"};
inline constexpr int kConfirmMaxLength = 256;

// The caption of the two level warning boxes.
inline constexpr MessagePair kWarningCaption{"Warning", "警告"};
// The unit beside the frequency box.
inline constexpr std::string_view kFrequencyUnit = "MHz";

}  // namespace vor::panel_texts
