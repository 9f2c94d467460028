/*
 * Builds the page whose buttons start the Keil install, choose the maker folder and prepare a
 * monitor image for an emulator chip. One index ties together iceButtons, modelNames_ and
 * iceChips(), so all three must keep the same order and length. The page does no download itself:
 * setAsIce emits the model key with the image, and enableIce lets the owner block the buttons
 * meanwhile. The maker folder is read from the settings at each use, so a new choice takes effect
 * without rebuilding the page.
 */
#include "tools/keil/ui/KeilPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "model/ModelTable.h"
#include "tools/keil/IceImage.h"

namespace vor {

using namespace keil;

namespace {

constexpr MessagePair kTitle{"Keil ICE Settings", "Keil仿真设置"};
constexpr MessagePair kGroup{"VOR Mon51 ICE settings", "VOR Mon51仿真芯片设置"};
constexpr MessagePair kSetAs{"Set %1 as ICE MCU %2", "将%1设置为仿真芯片 %2"};
constexpr MessagePair kInstall{"Add MCU type to Keil\r\nAdd VOR ICE driver to Keil",
                               "添加型号和头文件到Keil中\r\n添加VOR仿真器驱动到Keil中"};
constexpr MessagePair kInstallTip{
    "1. Copy VOR MCU database to the UV2 (or UV3 or UV4) folder of the Keil installation\r\n"
    "2. Install the VOR ICE driver into its C51 folder\r\n"
    "3. Copy the VOR MCU header files into its C51\\INC\\VOR folder\r\n"
    "4. Make sure that the Keil folder has a C51 folder and only one of UV2, UV3 and UV4\r\n"
    "The database and the driver are the chip maker's: they are taken from the maker folder",
    "1. 复制VOR MCU数据库到Keil安装目录的UV2 (或UV3, UV4) 目录\r\n"
    "2. 安装VOR仿真驱动到其C51目录\r\n"
    "3. 复制VOR MCU头文件到其C51\\INC\\VOR目录\r\n"
    "4. 请确认Keil目录下有C51目录, 且UV2, UV3, UV4只有其一\r\n"
    "数据库和驱动是芯片厂家的文件: 从厂家文件目录中取得"};
constexpr MessagePair kMakerFolder{"Maker files...", "厂家文件..."};
constexpr MessagePair kMakerFolderTitle{"Folder with the chip maker's Keil and monitor files",
                                        "芯片厂家的Keil和仿真监控程序文件所在目录"};
constexpr MessagePair kMakerFolderIs{"Maker files: %1", "厂家文件: %1"};
constexpr MessagePair kMissingCaption{"ICE", "仿真"};
constexpr MessagePair kMissing{
    "The emulator monitor is the chip maker's and is not shipped with this program. Copy these "
    "files from the maker's package:",
    "仿真监控程序是芯片厂家的文件, 本程序不附带. 请从厂家的软件包中复制以下文件:"};

}  // namespace

KeilPage::KeilPage(SettingsStore& settings, UserPrompts& prompts, const ModelTable& models,
                   QWidget* parent)
    : ToolPage(parent), settings_(settings), prompts_(prompts) {
  group = new QGroupBox(this);
  auto* buttons = new QVBoxLayout(group);
  for (size_t i = 0; i < iceButtons.size(); ++i) {
    iceButtons[i] = new QPushButton(group);
    buttons->addWidget(iceButtons[i]);
    const ModelRecord* row = models.findByKey(iceChips()[i].magic);
    // An empty name marks a chip that the model table does not know. enableIce relies on this mark
    // later, so the name and the button's enabled state must come from the same lookup.
    modelNames_[i] = row != nullptr ? qs(row->name) : QString();
    iceButtons[i]->setEnabled(row != nullptr);
    connect(iceButtons[i], &QPushButton::clicked, this,
            [this, i] { setAsIce(static_cast<int>(i)); });
  }
  installButton = new QPushButton(this);
  installButton->setMinimumHeight(40);
  makerFolderButton = new QPushButton(this);
  makerFolderLabel = new QLabel(this);
  makerFolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  wiring = new QPlainTextEdit(this);
  wiring->setReadOnly(true);
  wiring->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed(QStringLiteral("Monospace"));
  // The style hint makes Qt look for another typewriter font where no family is called Monospace;
  // with wrapping off, the lines of the wiring text keep their layout.
  fixed.setStyleHint(QFont::TypeWriter);
  wiring->setFont(fixed);
  auto* grid = new QGridLayout(this);
  grid->addWidget(group, 0, 0, 1, 2);
  grid->addWidget(installButton, 1, 0, 1, 2);
  grid->addWidget(makerFolderButton, 2, 0);
  grid->addWidget(makerFolderLabel, 2, 1);
  grid->addWidget(wiring, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(3, 1);

  // chooseFolder and makerFolder() are evaluated at the click, not now, so a chooser assigned
  // after construction is the one used.
  connect(installButton, &QPushButton::clicked, this,
          [this] { runKeilInstall(this, prompts_, chooseFolder, makerFolder()); });
  connect(makerFolderButton, &QPushButton::clicked, this, [this] {
    const QString folder = chooseFolder(this, uiText(kMakerFolderTitle), makerFolder());
    // A cancelled dialog returns an empty string; writing that would discard the stored folder and
    // bring back the default.
    if (folder.isEmpty()) return;
    settings_.write(settings::kKeilMakerFolder, folder.toStdString());
    // Refreshes makerFolderLabel, which shows the folder just stored.
    applyTexts();
  });
  // Must come last, since it dereferences the widgets created above and reads modelNames_.
  applyTexts();
}

MessagePair KeilPage::title() const {
  return kTitle;
}

QString KeilPage::makerFolder() const {
  return makerFolderOrDefault(qs(settings_.read(settings::kKeilMakerFolder)));
}

void KeilPage::applyTexts() {
  group->setTitle(uiText(kGroup));
  for (size_t i = 0; i < iceButtons.size(); ++i) {
    const IceChip& chip = iceChips()[i];
    // Both values go into a single arg call, so a percent sign followed by a digit inside the
    // model name is not taken for the second placeholder.
    iceButtons[i]->setText(uiText(kSetAs).arg(modelNames_[i], uiText(chip.system)));
    iceButtons[i]->setToolTip(uiText(chip.resources));
  }
  installButton->setText(uiText(kInstall));
  installButton->setToolTip(uiText(kInstallTip));
  makerFolderButton->setText(uiText(kMakerFolder));
  makerFolderLabel->setText(uiText(kMakerFolderIs).arg(makerFolder()));
}

// The wiring text is shown before the image is built, so the user sees it even when maker files
// are missing. The button number must be a valid index of iceChips(), as it is not checked here.
void KeilPage::setAsIce(int button) {
  const IceChip& chip = iceChips()[static_cast<size_t>(button)];
  wiring->setPlainText(uiText(iceWiringText()));
  const IceImage image = buildIceImage(makerFolder().toStdString(), chip.magic);
  // One missing file is enough to stop: the list of missing files is shown and no signal is
  // emitted, so no partial image reaches the download.
  if (!image.missing.empty()) {
    QString text = uiText(kMissing);
    for (const OwnedMessage& m : image.missing) {
      text += QStringLiteral("\n  ") + uiText(m.in(currentLanguage()));
    }
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(kMissingCaption), text);
    return;
  }
  emit iceDownloadRequested(chip.magic, image.wrapped);
}

void KeilPage::enableIce(bool on) {
  for (size_t i = 0; i < iceButtons.size(); ++i) {
    // Switching back on must not enable a button whose model was not found, hence the test for an
    // empty name.
    iceButtons[i]->setEnabled(on && !modelNames_[i].isEmpty());
  }
}

}  // namespace vor
