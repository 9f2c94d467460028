#pragma once
// The line under the log that says how the last download ended: green "Complete", red with the
// stage, the cause and what to try next, grey when the user stopped. Hidden until a run ends
// and again while the next one runs; the text follows the language.
#include <optional>

#include <QLabel>

#include "app/RunSummary.h"

namespace vor {

class ResultBanner : public QLabel {
  Q_OBJECT

 public:
  explicit ResultBanner(QWidget* parent = nullptr);

  void showRun(const RunSummary& run);
  void clearRun();
  void applyTexts();

  std::optional<ResultTone> tone() const;

 private:
  std::optional<RunSummary> run_;
};

}  // namespace vor
