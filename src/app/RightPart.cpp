/*
 * Creates and lays out the widgets of the window's right side and leaves their behaviour to
 * whoever holds the public pointers; no signal is connected here. The constructor creates the
 * widgets first, arranges them and finally calls applyTexts(), which can be called again when the
 * language changes. showProgress() swaps the two pages of pathStack.
 */
#include "app/RightPart.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/LogPane.h"
#include "app/MainTexts.h"
#include "app/QtText.h"
#include "app/ResultBanner.h"

namespace vor {

namespace t = main_texts;

RightPart::RightPart(QWidget* parent) : QWidget(parent) {
  bufferTabs = new QTabWidget(this);
  log = new LogPane(this);
  banner = new ResultBanner(this);
  splitter = new QSplitter(Qt::Vertical, this);
  pathStack = new QStackedWidget(this);
  pathField = new QLineEdit(pathStack);
  progress = new QProgressBar(pathStack);
  releaseProject = new QPushButton(this);
  releaseHelp = new QPushButton(this);
  openProject = new QPushButton(this);
  saveProject = new QPushButton(this);
  beep = new QCheckBox(this);
  passLabel_ = new QLabel(this);
  passValue = new QLabel(QStringLiteral("0"), this);
  reset = new QPushButton(this);

  bufferTabs->setUsesScrollButtons(true);
  splitter->addWidget(bufferTabs);
  splitter->addWidget(log);
  splitter->setHandleWidth(3);
  // Dragging the handle cannot fold either pane away; the log stops at its minimum height.
  splitter->setChildrenCollapsible(false);
  // Extra height goes to the tabs when the window grows, while the log keeps its size.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  log->setMinimumHeight(kMinimumLogHeight);
  pathField->setReadOnly(true);
  progress->setTextVisible(false);
  pathStack->addWidget(pathField);
  pathStack->addWidget(progress);
  // Ties the stack to the height of the line edit, so the layout does not jump when the progress
  // bar takes its place.
  pathStack->setFixedHeight(pathField->sizeHint().height());
  // Reserves room for six digits, so the row stays still as the counter grows from 0 to 999999.
  passValue->setMinimumWidth(passValue->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
  passValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(releaseProject);
  bottom->addWidget(releaseHelp);
  bottom->addWidget(openProject);
  bottom->addWidget(saveProject);
  bottom->addStretch(1);
  bottom->addWidget(beep);
  bottom->addWidget(passLabel_);
  bottom->addWidget(passValue);
  bottom->addWidget(reset);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter, 1);
  layout->addWidget(banner);
  layout->addWidget(pathStack);
  layout->addLayout(bottom);
  applyTexts();
}

void RightPart::applyTexts() {
  releaseProject->setText(uiText(t::kReleaseProject));
  releaseHelp->setText(uiText(t::kReleaseHelp));
  openProject->setText(uiText(t::kOpenProject));
  saveProject->setText(uiText(t::kSaveProject));
  beep->setText(uiText(t::kBeep));
  passLabel_->setText(uiText(t::kPassTimes));
  reset->setText(uiText(t::kReset));
  releaseProject->setToolTip(uiText(t::kReleaseProjectTip));
  releaseHelp->setToolTip(uiText(t::kReleaseHelpTip));
  openProject->setToolTip(uiText(t::kOpenProjectTip));
  saveProject->setToolTip(uiText(t::kSaveProjectTip));
  beep->setToolTip(uiText(t::kBeepTip));
  bufferTabs->setToolTip(uiText(t::kToolTabsTip));
}

void RightPart::showProgress(bool on) {
  // The cast gives both branches one type: QProgressBar* and QLineEdit* do not convert to each
  // other.
  pathStack->setCurrentWidget(on ? static_cast<QWidget*>(progress) : pathField);
}

}  // namespace vor
