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
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      // After the paint event has been handled, not before it.
      QTimer::singleShot(0, [] {
        std::fputs("first paint\n", stdout);
        std::fflush(stdout);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool reported_ = false;
};

}  // namespace

void reportFirstPaintIfAsked(QWidget& window) {
  if (std::getenv("VORISP_REPORT_FIRST_PAINT") == nullptr) return;
  window.installEventFilter(new FirstPaintFilter(&window));
}

}  // namespace vor
