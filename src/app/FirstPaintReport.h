#pragma once
// For the start-up benchmark: with VORISP_REPORT_FIRST_PAINT set in the environment, the window
// writes "first paint" on standard output once it has painted for the first time, so that a
// benchmark can time the start as a user sees it. Without the variable it does nothing.
class QWidget;

namespace vor {

void reportFirstPaintIfAsked(QWidget& window);

}  // namespace vor
