/*
 * Lets the user pick a chip family and a package, and draws the pin-out. A family change refills
 * the package list and then calls packageChanged, which finds the table entry, reads its pin names
 * from the embedded archive and loads the view. Both lists carry their numbers as item data; the
 * visible texts are labels only and can be rewritten when the language changes. Export saves what
 * the view renders.
 */
#include "tools/package/ui/PackagePage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "model/ModelTable.h"
#include "support/AtomicFile.h"
#include "support/ResourceArchive.h"
#include "tools/package/PackageTable.h"
#include "tools/package/PinText.h"
#include "tools/package/ui/PackageView.h"

namespace vor {

using namespace package;

namespace {
constexpr MessagePair kTitle{"Package", "封装脚位"};
constexpr MessagePair kExport{"Save Picture", "保存图片"};
constexpr MessagePair kExportTitle{"Save Package Picture", "保存封装图片"};
constexpr MessagePair kNoNames{
    "No pin names are shipped for this package: only the pin numbers "
    "are shown.",
    "未提供此封装的引脚名称: 只显示引脚编号。"};
constexpr MessagePair kError{"ERROR", "错误"};
constexpr MessagePair kSaveFailed{"The picture was not saved.\n%1", "图片未能保存。\n%1"};
constexpr const char* kExportFilter = "SVG picture (*.svg)|*.svg|PNG picture (*.png)|*.png||";
}  // namespace

PackagePage::PackagePage(UserPrompts& prompts, const ModelTable& models, QWidget* parent)
    : ToolPage(parent), prompts_(prompts), models_(models) {
  family = new QComboBox(this);
  packageList = new QComboBox(this);
  exportButton = new QPushButton(this);
  note = new QLabel(this);
  view = new PackageView(this);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(5, 5, 5, 5);
  grid->addWidget(family, 0, 0);
  grid->addWidget(packageList, 0, 1);
  grid->addWidget(exportButton, 0, 2);
  grid->addWidget(note, 1, 0, 1, 3);
  grid->addWidget(view, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  family->setMinimumWidth(300);

  // Items are added with empty labels, which applyTexts fills in, and before the signals are
  // connected, so that the first item becoming current does not call familyChanged yet.
  for (unsigned number : packageFamilies()) family->addItem(QString(), number);
  connect(family, &QComboBox::currentIndexChanged, this, &PackagePage::familyChanged);
  connect(packageList, &QComboBox::currentIndexChanged, this, &PackagePage::packageChanged);
  connect(exportButton, &QPushButton::clicked, this, [this] {
    const QString path = prompts_.saveFile(this, uiText(kExportTitle), kExportFilter,
                                           QStringLiteral("svg"), packageList->currentText());
    if (!path.isEmpty()) exportTo(path);
  });
  applyTexts();
  // Called by hand because no signal has announced the initial family; it fills the package list
  // and loads the first drawing.
  familyChanged();
}

MessagePair PackagePage::title() const {
  return kTitle;
}

void PackagePage::applyTexts() {
  exportButton->setText(uiText(kExport));
  for (int i = 0; i < family->count(); ++i) {
    const unsigned number = family->itemData(i).toUInt();
    QString name = qs(models_.familyDisplayName(number, currentLanguage()));
    // A family without a display name shows its number, so its row is never blank.
    if (name.isEmpty()) name = QString::number(number);
    family->setItemText(i, name);
  }
  note->setText(namesMissing_ ? uiText(kNoNames) : QString());
}

void PackagePage::familyChanged() {
  // Clearing and refilling would emit currentIndexChanged with a half-built list. The blocker also
  // silences setCurrentIndex, which is why packageChanged is called directly at the end.
  const QSignalBlocker block(packageList);
  packageList->clear();
  for (const PackageEntry& entry : packagesOf(family->currentData().toUInt())) {
    // Row and package number differ: family 13 lists packages 7, 8, 3, 4, 5, so row 2 is DIP16
    // with package number 3, and findPackage(13, 3) gives 16 pins and text index 34.
    packageList->addItem(qs(kPackageNames[entry.package]), entry.package);
  }
  packageList->setCurrentIndex(0);
  packageChanged();
}

void PackagePage::packageChanged() {
  std::optional<PackageEntry> entry =
      findPackage(family->currentData().toUInt(), packageList->currentData().toUInt());
  if (!entry) return;
  std::optional<std::string> text;
  ResourceArchive archive;
  if (archive.openEmbedded()) {
    // The text stays unset if the archive does not open, the entry cannot be extracted or the
    // index has no text; all three lead to the same note.
    if (auto bytes = archive.extract(kPinTextEntry)) text = indexedText(*bytes, entry->textIndex);
  }
  // Without names the outline and numbers are still right for the chosen package.
  namesMissing_ = !text;
  view->load(entry->shape, static_cast<int>(entry->pinCount),
             text ? parsePinText(*text) : std::vector<PinNames>{});
  note->setVisible(namesMissing_);
  // Sets the note's text from namesMissing_, so it has to follow the assignment above.
  applyTexts();
}

bool PackagePage::exportTo(const QString& path) {
  // The suffix alone picks the format, in either case: "chip.SVG" gives SVG, a path without a
  // suffix PNG.
  const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  const QByteArray bytes = svg ? view->exportSvg() : view->exportPng();
  AtomicWriteError error;
  // The length is passed explicitly because PNG data contains zero bytes, which would cut off a
  // plain C string.
  if (!atomicWriteFile(path.toStdString(),
                       std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                       &error)) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(kError),
                     uiText(kSaveFailed).arg(qs(error.message)));
    return false;
  }
  return true;
}

}  // namespace vor
