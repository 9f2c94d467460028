#pragma once
// The pins list of the main window: entries per family and which entry stays selected.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vor {

struct PinChoice {
  std::string text;
  int data = 0;  // pin count handed to the download; 40 or 15 for "Auto"
};

std::vector<PinChoice> pinChoicesFor(unsigned family);

// The index to select after a model change: the previous index when the family is unchanged and
// the index still exists, else 0. previousFamily is empty on the first model change.
int keptPinIndex(std::optional<unsigned> previousFamily, unsigned newFamily, int previousIndex,
                 std::size_t newCount);

// Families 0 and 1 get an informational message box (Chinese only) at most once per run.
bool showsFamilyAgeNotice(unsigned family);
constexpr std::string_view kFamilyAgeNoticeCaption = "温馨提示";
constexpr std::string_view kFamilyAgeNoticeText =
    "您选择的芯片系列已推出十年以上,\r\n建议新设计选用更新的系列 (例如 M8 系列),\r\n"
    "新系列的性能更高、价格更低、功能更多。";

}  // namespace vor
