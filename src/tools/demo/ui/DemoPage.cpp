/*
 * Shows a demo's source text and hands it on to the clipboard, a file, a Keil project or, as an
 * image, to whoever listens to downloadRequested. The combo holds the flat entries and the current
 * value; the tree is a popup for choosing, and a chosen leaf goes through selectValue back to the
 * combo. From there selectionChanged loads text and image together, and the save and download
 * methods use what it left in the view and in imageHex_.
 */
#include "tools/demo/ui/DemoPage.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "image/HexFile.h"
#include "tools/demo/DemoProject.h"
#include "tools/demo/SampleArchive.h"
#include "tools/demo/ui/SourceView.h"

namespace vor {

using namespace demo;

namespace {

constexpr MessagePair kTitle{"Demo Code", "范例程序"};
constexpr MessagePair kSeries{"Series", "单片机系列"};
constexpr MessagePair kCopy{"Copy Code", "复制代码"};
constexpr MessagePair kSaveFile{"Save File", "保存文件"};
constexpr MessagePair kDownload{"Download Hex", "下载Hex"};
constexpr MessagePair kSaveProject{"Save Keil Project", "保存为Keil项目"};
constexpr MessagePair kSaveTitle{"Save Sample Code", "保存示例代码"};
constexpr MessagePair kProjectSaved{"Project save OK !", "项目保存完成 !"};
constexpr MessagePair kProjectNotSaved{"Project save failed ! No file could be written:",
                                       "项目保存失败 ! 所有文件都无法写入:"};
constexpr MessagePair kProjectPartly{"The project was saved in part. These files were not written:",
                                     "项目只保存了一部分. 以下文件未能写入:"};
constexpr MessagePair kError{"ERROR", "错误"};
// What is true of our own demos.
constexpr MessagePair kViewTip{
    "The demos are built with SDCC and each image was started on the s51 simulator\r\n"
    "No technical support is given for the demos, please debug them yourself\r\n"
    "The C variants are written for Keil C51 too; the assembly is in sdas8051 syntax\r\n"
    "Test frequency is 11.0592MHz",
    "范例程序由SDCC编译, 其代码均已在s51模拟器中运行过\r\n"
    "不提供范例程序的技术支持, 请自行调试\r\n"
    "C程序也可用Keil C51编译; 汇编程序为sdas8051语法\r\n"
    "测试频率为11.0592MHz"};
// Caption and pattern alternate between the bars, and a double bar ends the list. Each variant has
// its own type first, which is why there are two filters with the same three entries.
constexpr const char* kAsmFilter = "ASM file (*.asm)|*.asm|C file (*.c)|*.c|All (*.*)|*.*||";
constexpr const char* kCFilter = "C file (*.c)|*.c|ASM file (*.asm)|*.asm|All (*.*)|*.*||";
constexpr const char* kProjectFilter =
    "Keil UV4 Project (*.uvproj)|*.uvproj|Keil UV2 Project (*.uv2)|*.uv2|All (*.*)|*.*||";
constexpr int kValueRole = Qt::UserRole;
constexpr int kTreeHeight = 400;

// Builds one level of the tree and calls itself for the children of each node. A null parent puts
// the nodes at the top. The items belong to their parent or to the tree, so clear() in toggleTree
// frees them.
void addTreeNodes(QTreeWidgetItem* parent, QTreeWidget* tree,
                  const std::vector<DemoTreeNode>& nodes) {
  for (const DemoTreeNode& node : nodes) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, uiText(node.label.in(currentLanguage())));
    item->setData(0, kValueRole, node.value);
    addTreeNodes(item, tree, node.children);
  }
}

}  // namespace

DemoPage::DemoPage(SettingsStore& settings, UserPrompts& prompts, QWidget* parent)
    : ToolPage(parent), settings_(settings), prompts_(prompts) {
  seriesLabel = new QLabel(this);
  list = new DemoCombo(this);
  view = makeSourceView(this);
  copyButton = new QPushButton(this);
  saveFileButton = new QPushButton(this);
  downloadButton = new QPushButton(this);
  saveProjectButton = new QPushButton(this);
  tree = new QTreeWidget(this);
  // As a popup the tree is a window of its own, although the page is its parent: it goes into no
  // layout, closes on a click outside it and is placed in screen coordinates.
  tree->setWindowFlags(Qt::Popup);
  tree->setHeaderHidden(true);
  tree->installEventFilter(this);
  auto* top = new QHBoxLayout;
  top->addWidget(seriesLabel);
  top->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  for (QWidget* b : {copyButton, saveFileButton, downloadButton, saveProjectButton})
    buttons->addWidget(b);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(5, 5, 5, 5);
  column->addLayout(top);
  column->addWidget(view, 1);
  column->addLayout(buttons);

  // The combo is filled in the order of entries_, so a position in one is valid in the other;
  // applyTexts and selectValue rely on this.
  entries_ = demoList();
  for (const DemoListEntry& entry : entries_) {
    list->addItem(uiText(entry.text.in(currentLanguage())), static_cast<qlonglong>(entry.value));
  }
  connect(list, &QComboBox::currentIndexChanged, this, &DemoPage::selectionChanged);
  connect(list, &DemoCombo::popupRequested, this, &DemoPage::toggleTree);
  connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (item == tree->currentItem()) treeItemChosen(item);
  });
  connect(copyButton, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(view->toPlainText()); });
  connect(saveFileButton, &QPushButton::clicked, this, &DemoPage::saveFile);
  connect(saveProjectButton, &QPushButton::clicked, this, &DemoPage::saveProject);
  connect(downloadButton, &QPushButton::clicked, this, &DemoPage::download);
  applyTexts();
  if (!selectValue(settings_.read(settings::kDemoIndex))) list->setCurrentIndex(-1);
}

MessagePair DemoPage::title() const {
  return kTitle;
}

void DemoPage::applyTexts() {
  seriesLabel->setText(uiText(kSeries));
  copyButton->setText(uiText(kCopy));
  saveFileButton->setText(uiText(kSaveFile));
  downloadButton->setText(uiText(kDownload));
  saveProjectButton->setText(uiText(kSaveProject));
  view->setToolTip(uiText(kViewTip));
  for (int i = 0; i < list->count() && i < static_cast<int>(entries_.size()); ++i) {
    list->setItemText(i, uiText(entries_[static_cast<size_t>(i)].text.in(currentLanguage())));
  }
  // The same demo is shown again in the new language.
  selectionChanged();
}

bool DemoPage::selectValue(long long value) {
  if (value < 0) return false;
  const int at = listPositionOf(entries_, value);
  if (at < 0) return false;
  // Setting the index the combo already has sends no signal, so selectionChanged is called
  // directly; otherwise the signal calls it.
  if (list->currentIndex() == at) {
    selectionChanged();
  } else {
    list->setCurrentIndex(at);
  }
  return true;
}

uint32_t DemoPage::currentValue() const {
  return static_cast<uint32_t>(list->currentData().toLongLong());
}

void DemoPage::selectionChanged() {
  if (list->currentIndex() < 0) return;
  const uint32_t value = currentValue();
  // The low 16 bits number the text and the category plays no part: demoNumber(3, 1100) is 197708,
  // and its low bits give 1100 again. The language belongs to the key because the source shown
  // depends on it. shown_ starts empty, so the first selection loads.
  const std::pair<uint32_t, int> key{value & 0xFFFF, static_cast<int>(currentLanguage())};
  if (shown_ != key) {
    shown_ = key;
    const DemoTexts texts = demoTextsFromArchive(value);
    view->setPlainText(uiText(shownSource(texts, currentLanguage())));
    // Kept beside the text, because a later call with the same key skips the loading and still
    // needs it for the button.
    imageHex_ = texts.imageHex;
  }
  downloadButton->setVisible(!imageHex_.empty());
  settings_.write(settings::kDemoIndex, static_cast<int>(value));
}

void DemoPage::saveFile() {
  // Odd values are the C variant, even ones assembly: 811 takes kCFilter, 810 kAsmFilter.
  const bool cVariant = currentValue() % 2 == 1;
  const QString path =
      prompts_.saveFile(this, uiText(kSaveTitle), cVariant ? kCFilter : kAsmFilter,
                        QString::fromLatin1(sourceExtension(currentValue())), lastTitle_);
  if (path.isEmpty()) return;
  // lastTitle_ comes back as the saved file's base name, or empty after a failure, and goes into
  // the next dialog.
  saveSourceText(this, prompts_, path, view->toPlainText(), lastTitle_);
}

void DemoPage::saveProject() {
  const QString path =
      prompts_.saveFile(this, uiText(kSaveProject), kProjectFilter, QStringLiteral("uvproj"), {});
  if (path.isEmpty()) return;
  DemoProjectInputs inputs;
  inputs.projectPath = path.toStdString();
  // A UV4 project for ".uvproj"; the UV2 filter and "All" write a UV2 project.
  inputs.kind = path.endsWith(QStringLiteral(".uvproj"), Qt::CaseInsensitive) ? KeilProject::Uv4
                                                                              : KeilProject::Uv2;
  inputs.source = view->toPlainText().toStdString();
  inputs.value = currentValue();
  const DemoProjectResult result = saveDemoProject(inputs);
  if (result.skipped.empty()) {
    prompts_.message(this, UserPrompts::Icon::Information, uiText(kSaveProject),
                     uiText(kProjectSaved));
    return;
  }
  // Every file that is missing is named, so that a half-saved project is not taken for whole.
  const bool none = result.written.empty();
  // With no file written it is an error, otherwise a warning: two files written and one skipped
  // give kProjectPartly with one line below it. skipped and reasons run in step, so i fits both.
  QString text = uiText(none ? kProjectNotSaved : kProjectPartly);
  for (size_t i = 0; i < result.skipped.size(); ++i) {
    text += QStringLiteral("\n\"") + QString::fromStdString(result.skipped[i].string()) +
            QStringLiteral("\": ") + QString::fromStdString(result.reasons[i]);
  }
  prompts_.message(this, none ? UserPrompts::Icon::Error : UserPrompts::Icon::Warning,
                   uiText(kError), text);
}

void DemoPage::download() {
  // This method is public and can be called while the button is hidden, so an empty image is
  // caught here too.
  if (imageHex_.empty()) return;
  const HexImage image = ParseHex(imageHex_, 0xFF);
  emit downloadRequested(image.bytes);
}

void DemoPage::toggleTree() {
  if (tree->isVisible()) {
    tree->hide();
    return;
  }
  // Rebuilt at each opening, so the labels follow the language; applyTexts leaves the tree alone.
  tree->clear();
  addTreeNodes(nullptr, tree, demoTree());
  // The tree opens at the current entry.
  const QVariant current = list->currentData();
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    // Only leaves are compared, so a category does not become the current item here. The validity
    // test matters when nothing is selected: an invalid value would read as 0 and could match an
    // entry.
    if (current.isValid() && (*it)->childCount() == 0 &&
        (*it)->data(0, kValueRole).toLongLong() == current.toLongLong()) {
      tree->setCurrentItem(*it);
      tree->scrollToItem(*it);
    }
  }
  tree->setFixedSize(list->width(), kTreeHeight);
  tree->move(list->mapToGlobal(QPoint(0, list->height())));
  tree->show();
  // The keys must reach the tree, where eventFilter waits for Return and Enter.
  tree->setFocus();
}

void DemoPage::treeItemChosen(QTreeWidgetItem* item) {
  // A category just opens or closes and the popup stays; a leaf with a value closes the popup and
  // becomes the selection.
  if (item->childCount() > 0) {
    item->setExpanded(!item->isExpanded());
    return;
  }
  const long long value = item->data(0, kValueRole).toLongLong();
  if (value < 0) return;  // a text-only entry has nothing to show
  tree->hide();
  selectValue(value);
}

bool DemoPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true keeps the key from the tree's own handling. Without a current item the key
    // goes on to the base class like other events.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && tree->currentItem()) {
      treeItemChosen(tree->currentItem());
      return true;
    }
  }
  return ToolPage::eventFilter(watched, event);
}

}  // namespace vor
