#pragma once
// The main window's status bar: port, model, baud limits, the last run's result and the
// success counter, always visible; while a session waits for the chip, its hint ("power-cycle
// the target now") takes the left part until the run ends. Long names are elided to keep the
// window within small screens; the full text is the field's tooltip.
#include <optional>

#include <QStatusBar>

#include "app/RunSummary.h"

namespace vor {

class ElidedText;

class StatusLine : public QStatusBar {
  Q_OBJECT

 public:
  struct Fields {
    QString port;
    QString model;
    int minBaud = 0;
    int maxBaud = 0;
    int passTimes = 0;
  };

  explicit StatusLine(QWidget* parent = nullptr);

  void setFields(const Fields& fields);
  void setLastRun(const std::optional<RunSummary>& run);
  void showHint(const QString& hint);
  void clearHint();
  // Re-applies the captions in the current language.
  void applyTexts();

  // What the fields show now (tests).
  QString portText() const;
  QString modelText() const;
  QString baudText() const;
  QString resultText() const;
  QString passText() const;
  QString hintText() const;

 private:
  Fields fields_;
  std::optional<RunSummary> run_;
  QString hint_;
  ElidedText* hintField_;
  ElidedText* port_;
  ElidedText* model_;
  ElidedText* baud_;
  ElidedText* result_;
  ElidedText* pass_;
};

}  // namespace vor
