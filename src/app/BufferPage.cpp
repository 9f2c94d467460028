/*
 * Lays out one buffer tab's page and keeps its captions, size-choice list and value displays up to
 * date. The area given at construction stays fixed and decides both which captions applyTexts()
 * picks and which kind of size choice showSizeChoice() accepts. The constructor ends by calling
 * both, so the page goes through the same code at the start as on later changes.
 */
#include "app/BufferPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/MainTexts.h"
#include "gui/HexEdit.h"
#include "gui/QtText.h"

namespace vor {

namespace t = main_texts;

BufferPage::BufferPage(Area area, QWidget* parent) : QWidget(parent), area_(area) {
  view = new HexEdit(this);
  sizeChoiceLabel = new QLabel(this);
  sizeChoice = new QComboBox(this);
  lengthLabel = new QLabel(this);
  lengthValue = new QLabel(QStringLiteral("0000"), this);
  checksumLabel = new QLabel(this);
  checksumValue = new QLabel(QStringLiteral("000000H"), this);
  fill = new QPushButton(this);
  clear = new QPushButton(this);
  save = new QPushButton(this);
  for (QLabel* value : {lengthValue, checksumValue}) {
    value->setFrameShape(QFrame::StyledPanel);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }

  auto* row = new QHBoxLayout;
  row->addWidget(sizeChoiceLabel);
  row->addWidget(sizeChoice);
  row->addSpacing(8);
  row->addWidget(lengthLabel);
  row->addWidget(lengthValue);
  row->addSpacing(8);
  row->addWidget(checksumLabel);
  row->addWidget(checksumValue);
  row->addStretch(1);
  row->addWidget(fill);
  row->addWidget(clear);
  row->addWidget(save);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(view, 1);
  layout->addLayout(row);
  showSizeChoice({});
  applyTexts();
}

// Sets captions only, so calling it again leaves the length, the checksum and the list entries as
// they are.
void BufferPage::applyTexts() {
  const bool code = area_ == Area::Code;
  sizeChoiceLabel->setText(uiText(code ? t::kCodeSpace : t::kEepromSpace));
  lengthLabel->setText(uiText(code ? t::kCodeLength : t::kDataLength));
  checksumLabel->setText(uiText(t::kChecksum));
  fill->setText(uiText(t::kFillBuffer));
  clear->setText(uiText(t::kClearBuffer));
  save->setText(uiText(t::kSaveBuffer));
}

// On the Code page a choice of kind EepromSize gives mine = false: the old entries still go, and
// label and list are hidden together.
void BufferPage::showSizeChoice(const SizeChoice& choice) {
  const bool mine = area_ == Area::Code ? choice.kind == SizeChoiceKind::CodeSize
                                        : choice.kind == SizeChoiceKind::EepromSize;
  // Clearing and refilling would emit the list's index signals, and a listener would take them for
  // a choice by the user. The blocker holds them back until the method returns.
  const QSignalBlocker block(sizeChoice);
  sizeChoice->clear();
  if (mine) {
    for (const std::string& entry : choice.entries) sizeChoice->addItem(qs(entry));
    sizeChoice->setCurrentIndex(0);
  }
  sizeChoiceLabel->setVisible(mine);
  sizeChoice->setVisible(mine);
}

void BufferPage::showValues(const QString& length, const QString& checksum) {
  lengthValue->setText(length);
  checksumValue->setText(checksum);
}

}  // namespace vor
