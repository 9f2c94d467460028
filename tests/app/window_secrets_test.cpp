// The Encryption, User Password and RS485 Control tabs of the window, through the real worker
// thread against the in-process simulated chip: a key made and a file encrypted on the page give
// the plain code in the chip, a password set on the page is required at the next download and a
// wrong one fails, no secret reaches the log pane (byte trace included), the RS485 settings reach
// the chip's options, and what a model change, a project, the busy state and the language do to
// the pages.
#include "DownloadFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/LeftColumn.h"
#include "app/RightPart.h"
#include "app/TabTables.h"
#include "extensions/Cipher.h"
#include "extensions/ui/EncryptionPage.h"
#include "extensions/ui/PasswordPage.h"
#include "extensions/ui/Rs485Page.h"
#include "gui/Language.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-6K-E2K";  // decrypts while programming; checks passwords
constexpr const char* kOtherModel = "M8-1K";

template <class Control>
Control* control(QWidget* page, const QString& text) {
  for (Control* c : page->findChildren<Control*>()) {
    if constexpr (std::is_same_v<Control, QLineEdit>) {
      if (c->toolTip() == text) return c;
    } else if (c->text() == text) {
      return c;
    }
  }
  qFatal("no control \"%s\"", qPrintable(text));
}

QString hexOf(const std::string& bytes) {
  QString out;
  for (unsigned char b : bytes) out += QString::asprintf("%02X ", b);
  return out;
}

// The secret itself, or any four of its bytes in a row as the byte trace prints them.
bool showsSecret(const QString& log, const std::string& secret) {
  if (log.contains(QString::fromStdString(secret))) return true;
  for (size_t i = 0; i + 4 <= secret.size(); ++i)
    if (log.contains(hexOf(secret.substr(i, 4)).trimmed())) return true;
  return false;
}

struct SecretsWindow {
  DownloadFixture f{modelNamed(kModel)};
  MainWindow* w = nullptr;
  QString log;  // every run's log, kept before the next model change clears the pane

  SecretsWindow() { w = &f.open(); }
  EncryptionPage& encryption() const { return *w->encryptionPage(); }
  PasswordPage& password() const { return *w->passwordPage(); }
  Rs485Page& rs485() const { return *w->rs485Page(); }
  QCheckBox* updateBox() const {
    return control<QCheckBox>(&encryption(),
                              QStringLiteral("Update the user KEY before download user code"));
  }
  QCheckBox* encryptedBox() const {
    return control<QCheckBox>(&encryption(),
                              QStringLiteral("The code ready to download is encrypted code"));
  }
  QLineEdit* currentBox() const {
    return control<QLineEdit>(&password(),
                              QStringLiteral("If the target chip has a download password, enter "
                                             "it here\nIf it has none, leave this empty"));
  }
  QLineEdit* nextBox() const {
    return control<QLineEdit>(&password(),
                              QStringLiteral("Please input a password for next program"));
  }
  void type(QLineEdit* box, const QString& text) const {
    w->showOptionPage(option_pages::kPassword);
    box->clear();
    QTest::keyClicks(box, text);
  }
  // Runs a download and returns its log; traced, the log is the byte trace alone.
  QString download(bool traced = false) {
    if (traced != w->debugMode()) w->toggleDebugMode();
    w->showOptionPage(option_pages::kHardwareOptions);
    w->clearLog();
    if (!f.clickAndWait(w->left()->download)) qFatal("the download did not end");
    const QString text = f.log();
    log += text;
    return text;
  }
  std::vector<uint8_t> flashStart(size_t n) const {
    const std::vector<uint8_t>& flash = f.bench.chip.flash();
    return {flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(n)};
  }
};

}  // namespace

class WindowSecretsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void theTabsShowThePagesInBothLanguages() {
    SecretsWindow sw;
    struct Tab {
      int page;
      QWidget* widget;
      const char* en;
      const char* zh;
    };
    const Tab tabs[] = {
        {option_pages::kEncryption, &sw.encryption(), "Encryption Download", "程序加密后传输"},
        {option_pages::kPassword, &sw.password(), "User Password", "下载口令"},
        {option_pages::kRs485, &sw.rs485(), "RS485 Control", "RS485控制"},
    };
    QTabWidget* optionTabs = sw.w->left()->optionTabs;
    int previous = sw.w->optionTabIndex(option_pages::kHardwareOptions);
    for (const Tab& t : tabs) {
      const int at = sw.w->optionTabIndex(t.page);
      QVERIFY2(at > previous, t.en);  // in the tables' order
      previous = at;
      QCOMPARE(optionTabs->widget(at), t.widget);
      QCOMPARE(optionTabs->tabText(at), QString::fromUtf8(t.en));
    }
    sw.w->setLanguage(Language::Chinese);
    for (const Tab& t : tabs)
      QCOMPARE(optionTabs->tabText(sw.w->optionTabIndex(t.page)), QString::fromUtf8(t.zh));
    QVERIFY(sw.encryption().findChildren<QPushButton*>().first()->text() ==
            QStringLiteral("生成新密钥"));
    control<QCheckBox>(&sw.rs485(), QStringLiteral("本次使用RS485进行控制下载"));
    control<QLineEdit>(&sw.password(), QStringLiteral("请输入下次下载时的下载口令"));
  }

  // The factory step (plain code and the key) and the field step (encrypted code only): the chip
  // holds the plain code both times, and the key never shows in the log.
  void encryptedDownloadLeavesThePlainCode() {
    SecretsWindow sw;
    const std::vector<uint8_t> plain = randomBytes(1500, 1);
    const QString plainFile = sw.f.writeFile(QStringLiteral("plain.bin"), plain);
    control<QPushButton>(&sw.encryption(), QStringLiteral("Create KEY"))->click();
    const EncryptionSettings made = sw.encryption().settings();
    QVERIFY(made.keyPresent);
    const std::optional<UserKey> key = UserKey::fromWrapped(made.key);
    QVERIFY(key);
    // "Encode File" writes what the chip decrypts with that key.
    const QString encoded = sw.f.dir.filePath(QStringLiteral("encoded.bin"));
    sw.f.prompts.fileToOpen = plainFile;
    sw.f.prompts.fileToSave = encoded;
    control<QPushButton>(&sw.encryption(), QStringLiteral("Encode File"))->click();
    QFile file(encoded);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray cipher = file.readAll();
    QCOMPARE(std::vector<uint8_t>(cipher.begin(), cipher.end()), encryptCode(*key, plain));

    // At the factory: the key and the plain code.
    sw.w->openCodeFile(plainFile);
    sw.updateBox()->setChecked(true);
    const DownloadSettings factory = sw.w->downloadSettings(Operation::Download);
    QVERIFY(factory.writeUserKey && !factory.encryptedCode);
    QVERIFY(factory.userKey == made.key);
    QString log = sw.download(true);
    QVERIFY2(log.contains(QStringLiteral("** ** ** **")), qPrintable(log.left(2000)));
    QCOMPARE(sw.flashStart(plain.size()), plain);
    QVERIFY(sw.f.bench.chip.userKey().has_value());
    QVERIFY(sw.f.bench.chip.userKey()->k == made.key);

    // In the field: the encrypted file over a chip that had other code meanwhile.
    sw.w->openCodeFile(sw.f.writeFile(QStringLiteral("other.bin"), randomBytes(1500, 2)));
    QVERIFY(sw.download().contains(QStringLiteral("Complete !")));
    sw.w->openCodeFile(encoded);
    sw.updateBox()->setChecked(false);
    sw.encryptedBox()->setChecked(true);
    const DownloadSettings field = sw.w->downloadSettings(Operation::Download);
    QVERIFY(field.encryptedCode && !field.writeUserKey);
    QVERIFY((field.userKey == std::array<uint8_t, kUserKeySize>{}));  // the key stays on its page
    log = sw.download();
    QVERIFY2(log.contains(QStringLiteral("Complete !")), qPrintable(log));
    QCOMPARE(sw.flashStart(plain.size()), plain);
    const std::string k(made.key.begin(), made.key.end());
    QVERIFY(!showsSecret(sw.log, k));
  }

  // A password set for next time is then required: none and a wrong one fail with the chip's
  // message, the right one passes; the password never shows in the log.
  void aPasswordSetOnThePageIsRequiredNextTime() {
    SecretsWindow sw;
    const QString secret = QStringLiteral("Tr0ub4dor&3x");
    const std::string bytes = secret.toStdString();
    sw.w->openCodeFile(sw.f.writeFile(QStringLiteral("code.bin"), randomBytes(800, 3)));
    QCOMPARE(sw.currentBox()->echoMode(), QLineEdit::Password);
    sw.type(sw.nextBox(), secret);
    QCOMPARE(sw.currentBox()->text(), QString());  // the next box does not copy back
    QVERIFY(sw.w->downloadSettings(Operation::Download).newPassword == bytes);
    sw.download(true);
    QVERIFY(sw.f.bench.chip.passwordRequired());
    QString log;

    struct Attempt {
      const char* current;
      bool passes;
    };
    for (const Attempt& a : {Attempt{"", false}, Attempt{"guess", false}, Attempt{nullptr, true}}) {
      const QString typed = a.current ? QString::fromUtf8(a.current) : secret;
      sw.type(sw.currentBox(), typed);
      if (!typed.isEmpty()) QCOMPARE(sw.nextBox()->text(), typed);  // the chip keeps it
      log = sw.download();
      QCOMPARE(log.contains(QStringLiteral("User password error !")), !a.passes);
      QCOMPARE(log.contains(QStringLiteral("Complete !")), a.passes);
    }
    QCOMPARE(sw.f.bench.chip.wrongPasswords(), 0);
    QVERIFY(sw.f.bench.chip.passwordRequired());
    // The check and the new password are both in the trace, their bytes masked.
    QVERIFY(sw.download(true).contains(QStringLiteral("** ** ** **")));
    QVERIFY(sw.f.bench.chip.sessions().back().blocksWritten > 0);
    QVERIFY(!showsSecret(sw.log, bytes));
  }

  // Open reads a password file by the command line's rule: a line end at the end is no part of
  // the password, zero padding neither, and a file of more than 63 characters is refused
  // rather than cut (a cut password is a wrong one).
  void openReadsAPasswordFileAsTheCommandLineDoes() {
    SecretsWindow sw;
    sw.w->showOptionPage(option_pages::kPassword);
    QPushButton* open = sw.password().findChildren<QPushButton*>().value(0);
    QVERIFY(open && open->text() == QStringLiteral("Open"));  // the current password's
    struct Case {
      const char* name;
      std::string bytes;
      const char* box;  // nullptr: refused, the boxes keep what they had
    };
    const Case cases[] = {
        {"echo", "Sesame-42\n", "Sesame-42"},
        {"crlf", "Sesame-42\r\n", "Sesame-42"},
        {"zeros", "Sesame-42" + std::string(100, '\0'), "Sesame-42"},
        {"long", std::string(64, 'p'), nullptr},
    };
    for (const Case& c : cases) {
      const QString file = sw.f.writeFile(QString::fromLatin1(c.name) + QStringLiteral(".txt"),
                                          {c.bytes.begin(), c.bytes.end()});
      sw.type(sw.currentBox(), QStringLiteral("before"));
      sw.f.prompts.messages.clear();
      sw.f.prompts.fileToOpen = file;
      open->click();
      const QString box = c.box ? QString::fromLatin1(c.box) : QStringLiteral("before");
      QCOMPARE(sw.currentBox()->text(), box);
      QCOMPARE(sw.nextBox()->text(), box);
      QCOMPARE(sw.f.prompts.messages.size(), size_t{c.box ? 0u : 1u});
      if (!c.box) {
        const QString shown = sw.f.prompts.messages[0].text;
        QVERIFY2(shown.startsWith(QStringLiteral("Open file \"%1\" failed !").arg(file)) &&
                     shown.contains(QStringLiteral("a password has at most 63")),
                 qPrintable(shown));
      }
    }
  }

  void theRs485SettingsReachTheChipsOptions() {
    SecretsWindow sw;
    sw.w->openCodeFile(sw.f.writeFile(QStringLiteral("code.bin"), randomBytes(300, 4)));
    auto boxes = sw.rs485().findChildren<QComboBox*>();  // RX pin, RX level, TX pin, TX level
    QCOMPARE(boxes.size(), 4);
    boxes[0]->setCurrentText(QStringLiteral("P3.4"));
    boxes[1]->setCurrentText(QStringLiteral("Low Enable"));
    boxes[2]->setCurrentText(QStringLiteral("P3.5"));
    boxes[3]->setCurrentText(QStringLiteral("High Enable"));
    DownloadSettings s = sw.w->downloadSettings(Operation::Download);
    QCOMPARE(s.options[16], uint8_t{0xFF});  // not enabled: nothing for the chip
    control<QCheckBox>(&sw.rs485(), QStringLiteral("Enable RS485 control at next program"))
        ->setChecked(true);
    s = sw.w->downloadSettings(Operation::Download);
    QCOMPARE((std::array{s.options[16], s.options[17], s.options[18]}),
             (std::array<uint8_t, 3>{0xFA, 0xB4, 0xB5}));
    QVERIFY(!s.rs485Download);
    const QString log = sw.download();
    QVERIFY2(log.contains(QStringLiteral("Use IO control 485 at next download")), qPrintable(log));
    // Block bytes 3, 4, 6, 7: receive level, receive pin, transmit level, transmit pin.
    QCOMPARE(sw.f.bench.chip.options().rs485, (std::array<uint8_t, 4>{0x00, 0xB4, 0x10, 0xB5}));
    control<QCheckBox>(&sw.rs485(), QStringLiteral("Program with RS485 at this time"))
        ->setChecked(true);
    QVERIFY(sw.w->downloadSettings(Operation::Download).rs485Download);
  }

  // A model change empties both password boxes and clears the pages' check boxes; the key and
  // the pins stay. A project opened afterwards sets them all again and the boxes show them.
  void modelChangeResetsAndAProjectGivesBack() {
    SecretsWindow sw;
    sw.w->openCodeFile(sw.f.writeFile(QStringLiteral("code.bin"), randomBytes(500, 5)));
    control<QPushButton>(&sw.encryption(), QStringLiteral("Create KEY"))->click();
    sw.updateBox()->setChecked(true);
    sw.encryptedBox()->setChecked(true);
    sw.type(sw.currentBox(), QStringLiteral("now-1"));
    sw.type(sw.nextBox(), QStringLiteral("later-2"));
    const Rs485Control rs485{0x93, 0, 0xC5, 1, true, true};
    sw.rs485().setSettings(rs485);
    const EncryptionSettings encryption = sw.encryption().settings();
    QVERIFY(encryption.updateKey && encryption.encryptedCode);
    const QString project = sw.f.dir.filePath(QStringLiteral("secrets.vor"));
    QVERIFY(sw.w->saveProjectFile(project));

    sw.w->selectModelByKey(modelNamed(kOtherModel).key());
    QCOMPARE(sw.currentBox()->text(), QString());
    QCOMPARE(sw.nextBox()->text(), QString());
    QVERIFY(!sw.updateBox()->isChecked() && !sw.encryptedBox()->isChecked());
    QVERIFY(sw.encryption().settings().keyPresent);
    QVERIFY(sw.encryption().settings().key == encryption.key);
    Rs485Control cleared = rs485;
    cleared.enableAtNextProgram = cleared.programWithRs485 = false;
    QVERIFY(sw.rs485().settings() == cleared);
    const DownloadSettings after = sw.w->downloadSettings(Operation::Download);
    QVERIFY(after.downloadPassword.empty() && after.newPassword.empty());
    QVERIFY(!after.writeUserKey && !after.encryptedCode && !after.rs485Download);

    sw.w->openProject(project);
    QVERIFY(sw.f.prompts.messages.empty());
    QCOMPARE(sw.w->currentModel()->name, std::string(kModel));
    QCOMPARE(sw.currentBox()->text(), QStringLiteral("now-1"));
    QCOMPARE(sw.nextBox()->text(), QStringLiteral("later-2"));
    QVERIFY(sw.updateBox()->isChecked() && sw.encryptedBox()->isChecked());
    QVERIFY(sw.encryption().settings() == encryption);
    QVERIFY(sw.rs485().settings() == rs485);
    QCOMPARE(sw.rs485().findChildren<QComboBox*>().at(2)->currentText(), QStringLiteral("P4.5"));
    const DownloadSettings opened = sw.w->downloadSettings(Operation::Download);
    QVERIFY(opened.downloadPassword == "now-1" && opened.newPassword == "later-2");
    QVERIFY(opened.writeUserKey && opened.userKey == encryption.key && opened.encryptedCode);
    QVERIFY(opened.rs485Download);
  }

  // While a download runs no control of the three pages takes input; afterwards those the
  // pages' own rules allow come back.
  void busyLocksThePages() {
    SecretsWindow sw;
    QPushButton* save = control<QPushButton>(&sw.encryption(), QStringLiteral("Save KEY"));
    QVERIFY(!save->isEnabled());  // no key yet
    sw.w->setBusy(true);
    for (QWidget* page :
         std::initializer_list<QWidget*>{&sw.encryption(), &sw.password(), &sw.rs485()}) {
      QVERIFY(!page->isEnabled());
    }
    QVERIFY(!sw.currentBox()->isEnabled());
    sw.w->setBusy(false);
    QVERIFY(sw.currentBox()->isEnabled());
    QVERIFY(control<QPushButton>(&sw.encryption(), QStringLiteral("Create KEY"))->isEnabled());
    QVERIFY(!save->isEnabled());
  }
};

QTEST_MAIN(WindowSecretsTest)
#include "window_secrets_test.moc"
