#include "app/LogPane.h"

#include <QMetaObject>
#include <QScrollBar>
#include <QTextCursor>

#include "gui/QtText.h"

namespace vor {
namespace {
constexpr int kFlushIntervalMs = 30;
}  // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  timer_.setSingleShot(true);
  timer_.setInterval(kFlushIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &LogPane::flush);
}

void LogPane::appendText(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    pending_.append(text);
  }
  // The timer belongs to the window's thread; start it there.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A running timer is left alone: restarting it on each append would push the flush back
        // for as long as text keeps coming.
        if (!timer_.isActive()) timer_.start();
      },
      Qt::AutoConnection);
}

void LogPane::clearText() {
  {
    std::lock_guard lock(mutex_);
    pending_.clear();
    clearPending_ = true;
  }
  QMetaObject::invokeMethod(this, &LogPane::flush, Qt::AutoConnection);
}

void LogPane::flush() {
  std::string text;
  bool clearFirst = false;
  {
    std::lock_guard lock(mutex_);
    text.swap(pending_);
    clearFirst = clearPending_;
    clearPending_ = false;
  }
  // Clearing comes before the insert, so text appended after clearText() survives it.
  if (clearFirst) clear();
  if (text.empty()) return;
  QScrollBar* bar = verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum() - 1 || clearFirst;
  const int keep = bar->value();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(uiText(text));
  if (atEnd) {
    bar->setValue(bar->maximum());
  } else {
    bar->setValue(keep);
  }
}

}  // namespace vor
