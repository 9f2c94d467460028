#pragma once
// What waits for the window's first paint. Work that the first frame does not show (the port
// scan, a download an IDE asked for) runs once the window is on the screen, so that it does not
// delay it. For the start-up benchmark: with VORISP_REPORT_FIRST_PAINT set in the environment,
// the window writes "first paint" on standard output once it has painted for the first time, and
// the splash "splash paint".
#include <functional>

class QWidget;

namespace vor {

// Runs then on the window's thread right after the window's first paint has been handled.
void afterFirstPaint(QWidget& window, std::function<void()> then);

void reportFirstPaintIfAsked(QWidget& window);
// Writes the line at once (when the environment asks for the report).
void reportStartStepIfAsked(const char* line);

}  // namespace vor
