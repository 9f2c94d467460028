/*
 * Shows one header text at a time, picked in a combo box, and lets the user copy it, save it or
 * start the Keil install. The box drives the page: a change runs selectionChanged, which turns the
 * item's data into a text index, loads that text into the view and stores the row in the settings.
 * Copy and save take what the view holds, so they follow the selection without state of their own.
 */
#include "tools/demo/ui/HeaderPage.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/QtText.h"
#include "app/SettingsStore.h"
#include "app/UserPrompts.h"
#include "tools/demo/HeaderText.h"
#include "tools/demo/SampleArchive.h"
#include "tools/demo/ui/SourceView.h"

namespace vor {

using namespace demo;

namespace {

constexpr MessagePair kTitle{"Header File -- VOR: The most powerful 8051 designer --",
                             "头文件 -- VOR: 全球最大的8051单片机设计公司 --"};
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
  setMinimumSize(CodePage::kMinimumWidth, CodePage::kMinimumHeight);
  for (const HeaderListEntry& entry : headerList()) list->addItem(QString(), entry.itemData);
  // Connected after the items are added: the first addItem makes row 0 current, and with the
  // signal already wired selectionChanged would overwrite the stored index before it is read
  // below.
  connect(list, &QComboBox::currentIndexChanged, this, &HeaderPage::selectionChanged);
  connect(saveFileButton, &QPushButton::clicked, this, &HeaderPage::saveFile);
  connect(copyButton, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(view->toPlainText()); });
  connect(addToKeil, &QPushButton::clicked, this, [this] {
    runKeilInstall(this, prompts_, chooseFolder, qs(settings_.read(settings::kKeilMakerFolder)));
  });
  applyTexts();
  list->setCurrentIndex(settings_.read(settings::kHeaderIndex));
  // Needed when the stored index is 0: row 0 is already current, so setCurrentIndex emits nothing.
  // After a real change shown_ keeps this call from loading the text twice.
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
  // Captions are matched to rows by position, so the box must keep the order of headerList().
  const auto entries = headerList();
  for (int i = 0; i < list->count(); ++i) {
    list->setItemText(i, uiText(entries[static_cast<size_t>(i)].caption));
  }
}

void HeaderPage::selectionChanged() {
  if (list->currentIndex() < 0) return;
  const int text = headerTextIndex(list->currentData().toInt());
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
  // A cancelled dialog leaves lastTitle_ as it was; saveSourceText updates it otherwise.
  if (path.isEmpty()) return;
  saveSourceText(this, prompts_, path, view->toPlainText(), lastTitle_);
}

void HeaderPage::resizeEvent(QResizeEvent* event) {
  ToolPage::resizeEvent(event);
  const int w = width();
  const int h = height();
  seriesLabel->setGeometry(5, 5, 65, 20);
  list->setGeometry(72, 5, w - 77, 20);
  // With h = 400 the view spans 30 to 365 and the buttons 370 to 395.
  view->setGeometry(5, 30, w - 10, h - 65);
  const int y = h - 30;
  saveFileButton->setGeometry(5, y, 80, 25);
  copyButton->setGeometry(95, y, 80, 25);
  addToKeil->setGeometry(w - 135, y, 130, 25);
}

}  // namespace vor
