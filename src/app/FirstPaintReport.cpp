#include "app/FirstPaintReport.h"

#include <cstdio>
#include <cstdlib>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace vor {

namespace {

class FirstPaintFilter final : public QObject {
 public:
  FirstPaintFilter(QObject* parent, std::function<void()> then)
      : QObject(parent), then_(std::move(then)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The timer's context is the window, not this filter, which is about to go; if the window is
    // destroyed first, the callback is dropped. Clearing then_ makes later paints pass through
    // untouched.
    if (event->type() == QEvent::Paint && then_) {
      // After the paint event has been handled, not before it.
      QTimer::singleShot(0, parent(), std::move(then_));
      then_ = nullptr;
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> then_;
};

}  // namespace

void afterFirstPaint(QWidget& window, std::function<void()> then) {
  window.installEventFilter(new FirstPaintFilter(&window, std::move(then)));
}

void reportStartStepIfAsked(const char* line) {
  if (std::getenv("VORISP_REPORT_FIRST_PAINT") == nullptr) return;
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void reportFirstPaintIfAsked(QWidget& window) {
  if (std::getenv("VORISP_REPORT_FIRST_PAINT") == nullptr) return;
  afterFirstPaint(window, [] { reportStartStepIfAsked("first paint"); });
}

}  // namespace vor
