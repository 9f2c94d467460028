/*
 * Builds the widgets once, in the constructor, and stacks them in one column: splitter, banner,
 * path stack, bottom row. Most captions are left empty at creation; applyTexts() fills them at the
 * end of the constructor and can run again after a language change. showProgress() switches
 * between the two pages of the path stack. No signals are connected here: the widgets are public
 * for the code that uses them.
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

#include "app/FlowRow.h"
#include "app/LogPane.h"
#include "app/MainTexts.h"
#include "app/ResultBanner.h"
#include "gui/QtText.h"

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
  // A number, not a caption: applyTexts() leaves it alone, so a language change keeps the count.
  passValue = new QLabel(QStringLiteral("0"), this);
  reset = new QPushButton(this);

  bufferTabs->setUsesScrollButtons(true);
  splitter->addWidget(bufferTabs);
  splitter->addWidget(log);
  splitter->setHandleWidth(3);
  // Neither half can be dragged down to nothing; the log also keeps its minimum height.
  splitter->setChildrenCollapsible(false);
  // Extra height goes to the tabs, while the log keeps its own.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  log->setMinimumHeight(kMinimumLogHeight);
  pathField->setReadOnly(true);
  progress->setTextVisible(false);
  pathStack->addWidget(pathField);
  pathStack->addWidget(progress);
  // Fixed to the path field's height, so swapping in the progress bar does not shift the rows
  // around it.
  pathStack->setFixedHeight(pathField->sizeHint().height());
  // Room for six digits, so the row stays still while the count grows. It is a minimum: a longer
  // number still widens the label.
  passValue->setMinimumWidth(passValue->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
  passValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The project buttons on the left, the counter on the right; on a narrow window the
  // counter moves to a line of its own.
  auto* projectGroup = new QWidget(this);
  auto* projectRow = new QHBoxLayout(projectGroup);
  projectRow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w :
       std::initializer_list<QWidget*>{releaseProject, releaseHelp, openProject, saveProject})
    projectRow->addWidget(w);
  auto* counterGroup = new QWidget(this);
  auto* counterRow = new QHBoxLayout(counterGroup);
  counterRow->setContentsMargins(0, 0, 0, 0);
  // The element type is spelt out because the list mixes check box, label and button pointers,
  // from which none can be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{beep, passLabel_, passValue, reset})
    counterRow->addWidget(w);
  auto* bottom = new QWidget(this);
  auto* flow = new FlowRow(bottom);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setSpacing(6);
  // Each group is a single widget to the flow, so its members stay together when the row wraps.
  flow->addWidget(projectGroup);
  flow->addWidget(counterGroup);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter, 1);
  layout->addWidget(banner);
  layout->addWidget(pathStack);
  layout->addWidget(bottom);
  applyTexts();
}

// The banner is not refreshed here; it has an applyTexts() of its own.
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
  // The cast gives both branches one common type, which the conditional operator needs.
  pathStack->setCurrentWidget(on ? static_cast<QWidget*>(progress) : pathField);
}

}  // namespace vor
