/*
 * Shows the register header picked in the combo and lets the user copy it, save it or start the
 * Keil installation. A choice goes through selectionChanged, which turns the entry's item data
 * into a text index, loads that text and stores the list position. Copying and saving take the
 * text from the view.
 */
#include "tools/demo/ui/HeaderPage.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "tools/demo/HeaderText.h"
#include "tools/demo/SampleArchive.h"
#include "tools/demo/ui/SourceView.h"

namespace vor {

using namespace demo;

namespace {

constexpr MessagePair kTitle{"Header File", "头文件"};
constexpr MessagePair kSeries{"MCU Series", "单片机系列"};
constexpr MessagePair kSaveFile{"Save File", "保存文件"};
constexpr MessagePair kCopy{"Copy Code", "复制代码"};
constexpr MessagePair kAddToKeil{"Add MCU to Keil", "添加MCU型号到Keil中"};
constexpr MessagePair kSaveTitle{"Save Header File", "保存头文件数据"};
constexpr const char* kFilter = "Header file (*.h)|*.h|All (*.*)|*.*||";

}  // namespace

HeaderPage::HeaderPage(SettingsStore& settings, UserPrompts& prompts, QWidget* parent)
    : ToolPage(parent), settings_(settings), prompts_(prompts) {
  seriesLabel = new QLabel(this);
  list = new QComboBox(this);
  view = makeSourceView(this);
  saveFileButton = new QPushButton(this);
  copyButton = new QPushButton(this);
  addToKeil = new QPushButton(this);
  auto* top = new QHBoxLayout;
  top->addWidget(seriesLabel);
  top->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveFileButton);
  buttons->addWidget(copyButton);
  buttons->addStretch(1);
  buttons->addWidget(addToKeil);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(5, 5, 5, 5);
  column->addLayout(top);
  column->addWidget(view, 1);
  column->addLayout(buttons);
  // Filled before the signal is connected: the first item added to an empty combo becomes current
  // at once, and selectionChanged would then store position 0 over the saved one. The captions
  // stay empty until applyTexts.
  for (const HeaderListEntry& entry : headerList()) list->addItem(QString(), entry.itemData);
  connect(list, &QComboBox::currentIndexChanged, this, &HeaderPage::selectionChanged);
  connect(saveFileButton, &QPushButton::clicked, this, &HeaderPage::saveFile);
  connect(copyButton, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(view->toPlainText()); });
  connect(addToKeil, &QPushButton::clicked, this, [this] {
    // chooseFolder is read at the click, so a chooser set after construction is the one used.
    runKeilInstall(this, prompts_, chooseFolder, qs(settings_.read(settings::kKeilMakerFolder)));
  });
  applyTexts();
  list->setCurrentIndex(settings_.read(settings::kHeaderIndex));
  // Needed when the saved position is 0: the combo is already there and sends no signal. After a
  // signal, this second call finds shown_ unchanged and loads nothing.
  selectionChanged();
}

MessagePair HeaderPage::title() const {
  return kTitle;
}

void HeaderPage::applyTexts() {
  seriesLabel->setText(uiText(kSeries));
  saveFileButton->setText(uiText(kSaveFile));
  copyButton->setText(uiText(kCopy));
  addToKeil->setText(uiText(kAddToKeil));
  const auto entries = headerList();
  for (int i = 0; i < list->count(); ++i) {
    list->setItemText(i, uiText(entries[static_cast<size_t>(i)].caption));
  }
}

void HeaderPage::selectionChanged() {
  // A saved position outside the list leaves the combo at -1; the view then stays empty and
  // nothing is stored.
  if (list->currentIndex() < 0) return;
  const int text = headerTextIndex(list->currentData().toInt());
  // shown_ holds the text index, not the list position, so moving between entries that share a
  // text does not load it again.
  if (shown_ != text) {
    shown_ = text;
    view->setPlainText(uiText(headerFromArchive(text)));
  }
  view->setFocus();
  settings_.write(settings::kHeaderIndex, list->currentIndex());
}

void HeaderPage::saveFile() {
  const QString path =
      prompts_.saveFile(this, uiText(kSaveTitle), kFilter, QStringLiteral("h"), lastTitle_);
  if (path.isEmpty()) return;
  saveSourceText(this, prompts_, path, view->toPlainText(), lastTitle_);
}

}  // namespace vor
