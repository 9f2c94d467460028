#include "options/PanelRows.h"

namespace vor {
namespace {

RowGeometry listRow(int listX, int listWidth, int labelX, int labelWidth) {
  RowGeometry g;
  g.control = {listX, listWidth, 20};
  g.label = {labelX, labelWidth, 20};
  return g;
}

RowGeometry checkRow(int height, bool wraps) {
  RowGeometry g;
  g.control = {2, 16, height};
  g.label = {20, 245, height};
  g.labelWraps = wraps;
  g.height = height;
  return g;
}

}  // namespace

RowGeometry rowGeometry(const OptionItem& item, const OptionModel& m) {
  using Id = OptionItemId;
  switch (item.id) {
    case Id::IrcFrequency: {
      RowGeometry g;
      g.control = {170, 70, 20};
      g.label = {5, 163, 20};
      g.unit = {240, 20, 20};
      return g;
    }
    case Id::LevelList:
      return listRow(112, 100, 20, 90);
    case Id::WatchdogPrescaler:
    case Id::UserEepromSize:
      return listRow(162, 100, 20, 140);
    case Id::OscillatorStable:
    case Id::CpuCoreLevel:
      return listRow(182, 80, 20, 160);
    case Id::FillCodeSpace: {
      RowGeometry g = listRow(182, 80, 2, 160);
      g.separatorBefore = true;
      return g;
    }
    case Id::ResetCodeBeforeId:
      return checkRow(40, true);
    case Id::PinSignal: {
      const bool oneLine = m.traits().pinSignalOneLine;
      return checkRow(oneLine ? 20 : 25, !oneLine);
    }
    default:
      return checkRow(20, false);
  }
}

RowPlacement placeRows(std::span<const OptionItem* const> items, const OptionModel& m) {
  RowPlacement placement;
  int y = kRowsTop;
  for (const OptionItem* item : items) {
    const RowGeometry g = rowGeometry(*item, m);
    if (g.separatorBefore) {
      // A fill-value row due at 22 puts the line at 27, starts at 32 itself and leaves the next
      // row at 52.
      placement.separatorTop = y + 5;
      y += kSeparatorGap;
    }
    placement.tops.push_back(y);
    y += g.height;
  }
  placement.bottom = y;
  return placement;
}

}  // namespace vor
