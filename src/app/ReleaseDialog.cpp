/*
 * Collects what the user wants in a release and returns it as one ReleaseChoices value. The
 * constructor fills the fields from the settings store in the current language. The colour and
 * icon pickers keep their results in colour_ and icon_, because no widget holds them in usable
 * form, and choices() joins those two with the field contents. accept() writes the texts and the
 * colour back to the store, then closes the dialog. Model name, icon and the udev choice are not
 * written there.
 */
#include "app/ReleaseDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/SettingsKeys.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "project/ReleaseExtras.h"

namespace vor {

namespace {

namespace s = settings;

constexpr MessagePair kTitle{"Release Settings", "项目发布设置"};
constexpr MessagePair kRelease{"Release", "发布"};
constexpr MessagePair kCancel{"Cancel", "取消"};
constexpr MessagePair kSoftwareTitle{"Software Title", "发布软件的标题"};
constexpr MessagePair kButtonCaption{"Button Caption", "下载按钮的名称"};
constexpr MessagePair kRepeatCaption{"Repeat Caption", "重复按钮的名称"};
constexpr MessagePair kIncrementName{"Increment Name", "自动增量名称(程序区)"};
constexpr MessagePair kIncrementName2{"Increment Name2", "自动增量名称(数据区)"};
constexpr MessagePair kIncrementColor{"Increment Color", "自动增量颜色"};
constexpr MessagePair kHelpInformation{"Help Information", "帮助信息"};
constexpr MessagePair kTargetModel{"Target MCU Name", "目标芯片名称"};
constexpr MessagePair kSetIcon{"Set Icon", "设置图标"};
constexpr MessagePair kIconFilter{"Icon File (*.ico; *.png)|*.ico;*.png||",
                                  "图标文件 (*.ico; *.png)|*.ico;*.png||"};
constexpr MessagePair kNotIcon{"Not a PNG or ICO file (at most 1 MB):\n",
                               "不是 PNG 或 ICO 文件 (最大 1 MB):\n"};
constexpr MessagePair kUdev{"Include the udev rule and a short README next to the release file",
                            "在项目发布程序旁附带 udev 规则和简短说明"};
constexpr MessagePair kUdevTip{
    "Linux has the CH340 and PL2303 drivers built in: the rule and the README tell the user how "
    "to get access to the port.",
    "Linux 已内置 CH340 和 PL2303 驱动程序: 规则和说明告诉用户如何获得串口的访问权限。"};

// Unpacks a colour whose lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255.
// chooseColour() packs in the same order, so the two must change together.
QColor colourOf(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

ReleaseDialog::ReleaseDialog(SettingsStore& settings, UserPrompts& prompts,
                             const std::string& modelName, bool channel1, bool channel2,
                             QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
  setWindowTitle(uiText(kTitle));
  const Language lang = currentLanguage();
  auto text = [&](const s::TextKey& key) { return qs(settings_.read(key, lang)); };
  title = new QLineEdit(text(s::kReleaseSoftwareTitle));
  button = new QLineEdit(text(s::kReleaseButtonName));
  repeat = new QLineEdit(text(s::kReleaseRepeatName));
  increment1 = new QLineEdit(text(s::kReleaseIncrementName));
  increment2 = new QLineEdit(text(s::kReleaseIncrementName2));
  help = new QPlainTextEdit(uiText(settings_.read(s::kReleaseHelpText, lang)));
  model = new QLineEdit(qs(modelName));
  // accept() stores the colour as an int. The three colour bytes reach at most 0x00FFFFFF, which
  // fits, so the casts there and back keep the value.
  colour_ = static_cast<uint32_t>(settings_.read(s::kReleaseIncrementColor));

  auto* form = new QFormLayout;
  form->addRow(uiText(kSoftwareTitle), title);
  form->addRow(uiText(kButtonCaption), button);
  form->addRow(uiText(kRepeatCaption), repeat);
  form->addRow(uiText(kIncrementName), increment1);
  form->addRow(uiText(kIncrementName2), increment2);
  // Rows can be hidden only once they are in the form; label and field go together. A hidden field
  // keeps its stored text, and choices() and accept() still read it, so releasing with a channel
  // switched off does not lose that channel's name.
  form->setRowVisible(increment1, channel1);
  form->setRowVisible(increment2, channel2);
  auto* colourRow = new QHBoxLayout;
  auto* colourButton = new QPushButton(uiText(kIncrementColor));
  preview = new QLabel;
  preview->setAttribute(Qt::WA_TranslucentBackground);
  colourRow->addWidget(colourButton);
  colourRow->addWidget(preview, 1);
  // A layout has no setVisible(), so the button and the preview sit in a widget that can be hidden
  // as a whole when neither channel is enabled.
  auto* colourBox = new QWidget;
  colourBox->setLayout(colourRow);
  colourBox->setVisible(channel1 || channel2);
  form->addRow(colourBox);
  form->addRow(uiText(kHelpInformation), help);
  form->addRow(uiText(kTargetModel), model);
  auto* iconRow = new QHBoxLayout;
  auto* iconButton = new QPushButton(uiText(kSetIcon));
  iconPreview_ = new QLabel;
  iconPreview_->setFixedSize(32, 32);
  iconRow->addWidget(iconButton);
  iconRow->addWidget(iconPreview_);
  iconRow->addStretch(1);
  form->addRow(iconRow);
  udev = new QCheckBox(uiText(kUdev));
  udev->setToolTip(uiText(kUdevTip));
  form->addRow(udev);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(uiText(kRelease), QDialogButtonBox::AcceptRole);
  buttons->addButton(uiText(kCancel), QDialogButtonBox::RejectRole);
  // The widgets above were created without a parent. Putting their layouts into this one, which
  // belongs to the dialog, makes them its children, and they are deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // accept() is virtual, so this connection runs the override below and the settings are saved;
  // Cancel goes to reject(), which stores nothing.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(colourButton, &QPushButton::clicked, this, [this] { chooseColour(); });
  connect(iconButton, &QPushButton::clicked, this, [this] { chooseIcon(); });
  // The preview shows whichever name was edited last, the first one at the start.
  connect(increment1, &QLineEdit::textEdited, this, [this](const QString& t) { showPreview(t); });
  connect(increment2, &QLineEdit::textEdited, this, [this](const QString& t) { showPreview(t); });
  // The second name starts the preview only when channel 2 is enabled alone. With both channels or
  // neither, the first name does.
  showPreview(channel1 || !channel2 ? increment1->text() : increment2->text());
}

// Sets the text and the colour together, so it serves both a typed name and a new colour. name()
// gives the "#rrggbb" form that style sheets read: a colour_ of 0x000000FF becomes "#ff0000".
void ReleaseDialog::showPreview(const QString& name) {
  preview->setText(name);
  preview->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-weight: bold;")
                             .arg(colourOf(colour_).name()));
}

void ReleaseDialog::chooseColour() {
  const QColor chosen = QColorDialog::getColor(colourOf(colour_), this);
  // Cancelling the colour dialog returns an invalid colour; the previous one stays.
  if (!chosen.isValid()) return;
  // The reverse of colourOf(): red 255, green 128, blue 0 become 0x000080FF. Alpha is dropped.
  colour_ = static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
            (static_cast<uint32_t>(chosen.blue()) << 16);
  // Passes the label its own text again: only the colour changes, whichever name is on show.
  showPreview(preview->text());
}

void ReleaseDialog::chooseIcon() {
  const QString path = prompts_.openFile(this, uiText(kSetIcon), kIconFilter.en.data(), {});
  if (path.isEmpty()) return;
  QFile file(path);
  QByteArray bytes;
  // The size is checked before reading, so an oversized file is never loaded into memory. A file
  // that is too big or cannot be opened leaves bytes empty; an empty buffer does not load as a
  // pixmap, so both cases end in the warning below.
  if (file.open(QIODevice::ReadOnly) && file.size() <= static_cast<qint64>(kMaxReleaseIcon))
    bytes = file.readAll();
  const std::vector<uint8_t> chosen(bytes.begin(), bytes.end());
  QPixmap shown;
  // Two tests: the bytes must pass as a release icon, and Qt must be able to decode them, which
  // also fills the pixmap for the preview. On failure icon_ and its preview keep the earlier
  // choice.
  if (!isReleaseIcon(chosen) ||
      !shown.loadFromData(chosen.data(), static_cast<uint>(chosen.size()))) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(kSetIcon), uiText(kNotIcon) + path);
    return;
  }
  // The release gets the file's bytes as they were read; only the preview is scaled to 32 x 32.
  icon_ = chosen;
  iconPreview_->setPixmap(shown.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Builds a fresh value from the widgets at each call and changes nothing, so it can be called
// before or after the dialog is accepted.
ReleaseChoices ReleaseDialog::choices() const {
  ReleaseChoices c;
  ReleaseBlock& b = c.block;
  b.language = currentLanguage();
  b.title = title->text().toStdString();
  b.buttonCaption = button->text().toStdString();
  b.repeatCaption = repeat->text().toStdString();
  b.incrementName = increment1->text().toStdString();
  b.incrementName2 = increment2->text().toStdString();
  // Kept with the line ends the rest of the system's texts use.
  QString helpText = help->toPlainText();
  // toPlainText() separates lines with "\n" alone, so no "\r" is doubled here: "a\nb" becomes
  // "a\r\nb".
  helpText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  b.helpText = helpText.toStdString();
  b.modelName = model->text().toStdString();
  b.incrementColor = colour_;
  b.icon = icon_;
  c.includeUdev = udev->isChecked();
  return c;
}

// Saves the same values that choices() returns, so the store and the release agree. The base call
// comes last because it closes the dialog.
void ReleaseDialog::accept() {
  const ReleaseChoices c = choices();
  settings_.write(s::kReleaseSoftwareTitle, c.block.title);
  settings_.write(s::kReleaseButtonName, c.block.buttonCaption);
  settings_.write(s::kReleaseRepeatName, c.block.repeatCaption);
  settings_.write(s::kReleaseIncrementName, c.block.incrementName);
  settings_.write(s::kReleaseIncrementName2, c.block.incrementName2);
  settings_.write(s::kReleaseHelpText, c.block.helpText);
  settings_.write(s::kReleaseIncrementColor, static_cast<int>(c.block.incrementColor));
  QDialog::accept();
}

}  // namespace vor
