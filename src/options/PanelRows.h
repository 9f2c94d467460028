#pragma once
// Where the option panel puts its rows: each item's controls at a fixed x offset, width and
// height inside its row, rows one under the other, a separator line above the fill-value row.
#include <span>
#include <vector>

#include "options/OptionItems.h"
#include "options/OptionModel.h"

namespace vor {

struct ControlBox {
  int x = 0;
  int width = 0;
  int height = 0;
};

struct RowGeometry {
  ControlBox control;  // the check box, the list or the frequency box
  ControlBox label;
  ControlBox unit;  // the frequency row's unit label; width 0 elsewhere
  bool separatorBefore = false;
  bool labelWraps = false;  // a label taller than one line may wrap
  int height = 20;          // how far the next row starts below this one
};
RowGeometry rowGeometry(const OptionItem& item, const OptionModel& m);

// The separator above the fill-value row: 268 by 2, 5 below where that row would have started.
inline constexpr int kRowsTop = 2;
inline constexpr int kSeparatorWidth = 268;
inline constexpr int kSeparatorGap = 10;
inline constexpr int kRowScrollStep = 20;

struct RowPlacement {
  std::vector<int> tops;  // per item, unscrolled
  int separatorTop = -1;  // -1: no separator
  int bottom = kRowsTop;  // below the last row
};
RowPlacement placeRows(std::span<const OptionItem* const> items, const OptionModel& m);

}  // namespace vor
