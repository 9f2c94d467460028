/*
 * Shows the end of a run as one coloured line of text. run_ keeps the summary, so applyTexts() can
 * write the words again after a language change; while run_ is empty it does nothing.
 */
#include "app/ResultBanner.h"

#include "gui/QtText.h"

namespace vor {

namespace {

QString styleOf(ResultTone tone) {
  const char* background = "#2e7d32";
  if (tone == ResultTone::Failure) background = "#c62828";
  if (tone == ResultTone::Stopped) background = "#616161";
  return QStringLiteral(
             "QLabel { background: %1; color: white; font-weight: bold; "
             "padding: 3px 6px; border-radius: 2px; }")
      .arg(QLatin1String(background));
}

}  // namespace

ResultBanner::ResultBanner(QWidget* parent) : QLabel(parent) {
  // Keeps characters such as < in a message from being read as markup.
  setTextFormat(Qt::PlainText);
  // A long failure line wraps instead of widening the window.
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  hide();
}

void ResultBanner::showRun(const RunSummary& run) {
  run_ = run;
  setStyleSheet(styleOf(toneOf(run)));
  applyTexts();
  show();
}

void ResultBanner::clearRun() {
  // Emptied as well, or a later applyTexts() would bring the old words back.
  run_.reset();
  clear();
  hide();
}

void ResultBanner::applyTexts() {
  if (run_) setText(uiText(bannerText(*run_).in(currentLanguage())));
}

std::optional<ResultTone> ResultBanner::tone() const {
  if (!run_) return std::nullopt;
  return toneOf(*run_);
}

}  // namespace vor
