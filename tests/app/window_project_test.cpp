// Project files through the window: a save and an open that give back every field a project
// keeps, damaged and unreadable projects (the message with the path, what came before the damage
// kept), projects opened by a drop or from Open Code File, legacy text projects, the permissions
// of projects that hold secrets, and a download from an opened project into the simulated chip.
#include "DownloadFixture.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/BufferPage.h"
#include "app/LeftColumn.h"
#include "app/RightPart.h"
#include "app/production/ProductionSettings.h"
#include "board/ui/OfflineBoardPage.h"
#include "engine/BoardSettings.h"
#include "extensions/Cipher.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "extensions/ui/EncryptionPage.h"
#include "extensions/ui/PasswordPage.h"
#include "extensions/ui/Rs485Page.h"
#include "extensions/ui/SelfDefinePage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/HexEdit.h"
#include "gui/Language.h"
#include "model/PinChoices.h"
#include "options/OptionItems.h"
#include "options/ui/OptionPanel.h"
#include "project/ProjectData.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

using namespace vor;
using namespace vor::test;

namespace {

// A model with code, EEPROM and a pins list of several entries.
const ModelRecord& projectModel() {
  static const ModelRecord& row = firstRow([](const ModelRecord& r) {
    return r.selectable() && r.eepromSize > 0 && r.family() > 1 &&
           pinChoicesFor(r.family()).size() > 1;
  });
  return row;
}
constexpr const char* kOtherModel = "M8-1K";  // no EEPROM

// Both serial-number counters away from their defaults (the page owns them).
SerialNumberSettings savedSerials() {
  SerialNumberSettings s;
  s.code = {true, {0x1122334455667788, 0x99}, {3, 0}, 16, 2, 0x0100};
  s.eeprom = {true, {5, 0}, {7, 0}, 8, 1, 0x10};
  return s;
}

// The settings their pages own, away from their defaults; the key is a real one, since the page
// takes no other.
struct Secrets {
  Rs485Control rs485{0x90, 0, 0x91, 1, true, true};
  EncryptionSettings encryption;
  DownloadPassword passwords{"secret-1", "next-2"};

  Secrets() {
    KeyBytes p{};
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
    encryption = {true, true, true, UserKey::fromPermutation(p)->k};
  }
  void applyTo(MainWindow& w) const {
    w.rs485Page()->setSettings(rs485);
    w.encryptionPage()->setSettings(encryption);
    w.passwordPage()->setPasswords(passwords);
  }
};

// Every board setting away from its default.
BoardSettings savedBoard() {
  return {1, 3, true, true, 20, 9};
}
SelfDefineCommand savedSelfDefine() {
  return {true, true, {57600, 2, 1}, {0x12, 0x34, 0x56}, "dtr-reset"};
}
// The address is the EEPROM's last byte once the page has corrected it for the model.
UserExchange savedExchange() {
  return {true, {19200, 1, 2}, {0xA5, 0x5A}, 6, ExchangeArea::Eeprom, 0x20, {0x01}};
}

// The panel's options with one stored check box turned over, so they differ from the defaults.
HardwareOptions changedOptions(OptionPanel& panel) {
  HardwareOptions o = panel.storeOptions();
  for (const OptionItem* item : panel.items()) {
    if (item->kind != ItemKind::Check || !item->storedFor(panel.model()) || item->byte >= 15) {
      continue;
    }
    setItemValue(*item, 1 - itemValue(*item, o), o);
    return o;
  }
  qFatal("no check box to change");
}

std::vector<uint8_t> readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = file.readAll();
  return {b.begin(), b.end()};
}

void writeAll(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write %s", qPrintable(path));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// The offset of the first record of a type in a record stream; 0 when there is none.
size_t recordAt(const std::vector<uint8_t>& bytes, uint8_t type) {
  size_t at = 4;
  while (at + 8 <= bytes.size()) {
    const size_t length =
        bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | size_t{bytes[at + 7]} << 24;
    if (bytes[at + 1] == type) return at;
    if (bytes[at + 1] == 0) return 0;
    at += 8 + length;
  }
  return 0;
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// A window on projectModel() with code, EEPROM data and every field a project keeps away from its
// defaults; the option panel answers its questions itself.
struct ProjectWindow {
  WindowFixture f;
  AgreeingOptionPrompts optionPrompts;
  MainWindow* w = nullptr;

  explicit ProjectWindow(const char* model = nullptr) {
    const ModelKey key = model ? modelNamed(model).key() : projectModel().key();
    w = &f.open([key](SettingsStore& s) { s.write(settings::kMainMcu, static_cast<int>(key)); });
    w->optionPanel()->setPrompts(&optionPrompts);
  }
  QString path(const char* name) const { return f.dir.filePath(QString::fromLatin1(name)); }

  void fill() {
    const ModelRecord& row = *w->currentModel();
    w->openCodeFile(writeFile("code.bin", randomBytes(std::min(row.codeSize / 2, 3000u), 1)));
    w->openEepromFile(writeFile("data.bin", randomBytes(std::min(row.eepromSize / 2, 700u), 2)));
    OptionPanel& panel = *w->optionPanel();
    panel.loadOptions(changedOptions(panel));
    panel.setFrequencyHz(24000000);
    w->offlinePage()->setSettings(savedBoard());
    w->selfDefinePage()->setSettings(savedSelfDefine());
    w->userFacePage()->setSettings(savedExchange());
    Secrets().applyTo(*w);
    w->autoIncrementPage()->writePage(savedSerials());
    w->left()->pins->setCurrentIndex(w->left()->pins->count() - 1);
    w->right()->beep->setChecked(false);
    for (const char* command :
         {"SET IspFrequency AS 12000000", "SET IspBaudDelay AS 7", "SET Isp7FSize AS 3",
          "SET IspComStopBit AS 2", "SET Isp485Delay AS 9"}) {
      w->runDebugCommand(QString::fromLatin1(command));
    }
  }
  QString writeFile(const char* name, const std::vector<uint8_t>& bytes) const {
    writeAll(path(name), bytes);
    return path(name);
  }
  bool save(const QString& to) {
    f.prompts.fileToSave = to;
    w->right()->saveProject->click();
    return QFileInfo::exists(to);
  }
  void open(const QString& from) {
    f.prompts.fileToOpen = from;
    w->right()->openProject->click();
  }
  // Everything else: another model (its model change resets the buffers and the debug
  // variables), other page settings and the Beep box on.
  void changeEverything() {
    w->selectModelByKey(modelNamed(kOtherModel).key());
    w->offlinePage()->setSettings({});
    w->selfDefinePage()->setSettings({});
    w->userFacePage()->setSettings({});
    w->rs485Page()->setSettings({});
    w->encryptionPage()->setSettings({});
    w->passwordPage()->setPasswords({});
    w->autoIncrementPage()->writePage({});
    w->right()->beep->setChecked(true);
  }
  QString errors() const {
    QString s;
    for (const auto& m : f.prompts.messages) s += m.text + QLatin1Char('\n');
    return s;
  }
};

}  // namespace

class WindowProjectTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void roundTripGivesBackEveryField() {
    ProjectWindow pw;
    MainWindow& w = *pw.w;
    pw.fill();
    const ProjectData before = w.projectData();
    const QString frequencyText = w.optionPanel()->frequencyText();
    QCOMPARE(frequencyText, QStringLiteral("24."));
    const int pinsEntry = w.left()->pins->currentIndex();
    QVERIFY(pinsEntry > 0);
    const QString file = pw.path("all.vor");
    QVERIFY(pw.save(file));
    QVERIFY2(pw.f.prompts.messages.empty(), qPrintable(pw.errors()));
    QCOMPARE(w.projectPath(), file.toStdString());

    pw.changeEverything();
    QCOMPARE(w.currentModel()->name, std::string(kOtherModel));
    QVERIFY(w.buffers().code.empty());
    pw.open(file);
    QVERIFY2(pw.f.prompts.messages.empty(), qPrintable(pw.errors()));

    const ProjectData after = w.projectData();
    QCOMPARE(after.modelKey, before.modelKey);
    QCOMPARE(after.options.bytes, before.options.bytes);
    QCOMPARE(w.optionPanel()->frequencyText(), frequencyText);
    QCOMPARE(after.frequencyHz, 24000000u);
    QCOMPARE(after.code.bytes, before.code.bytes);
    QCOMPARE(after.eeprom.bytes, before.eeprom.bytes);
    // The views show the buffers, with the enabled serial numbers in place.
    const SerialNumberSettings serials = savedSerials();
    for (auto [view, bytes, field] :
         {std::tuple{w.codePage()->view, w.buffers().code.bytes, serials.code},
          std::tuple{w.eepromPage()->view, w.buffers().eeprom.bytes, serials.eeprom}}) {
      std::vector<uint8_t> shown = view->data();
      QCOMPARE(shown.size(), bytes.size());
      const auto number = encodeCounter(field.value, field.length, CounterFormat(field.format));
      QVERIFY(std::equal(number.begin(), number.end(), shown.begin() + field.address));
      std::copy_n(bytes.begin() + field.address, field.length, shown.begin() + field.address);
      QCOMPARE(shown, bytes);
    }
    // Both counters, channel 2's address included, and every page; the self-define command's
    // reload box is not kept, so it stays as it was.
    SelfDefineCommand selfDefine = savedSelfDefine();
    selfDefine.reload = false;
    QVERIFY(w.autoIncrementPage()->fields() == savedSerials());
    QVERIFY(w.encryptionPage()->settings() == Secrets().encryption);
    QVERIFY(w.passwordPage()->passwords() == Secrets().passwords);
    QVERIFY(w.rs485Page()->settings() == Secrets().rs485);
    QVERIFY(w.selfDefinePage()->settings() == selfDefine);
    QVERIFY(after.userExchange == before.userExchange);
    QCOMPARE(after.userExchange.area, ExchangeArea::Eeprom);
    QVERIFY(w.offlinePage()->settings() == savedBoard());
    QCOMPARE(w.left()->pins->currentIndex(), pinsEntry);
    QCOMPARE(pw.f.settings->read(settings::kMainMcuPins), pinsEntry);
    QVERIFY(!w.right()->beep->isChecked());
    // Three debug variables are kept; the other two are the model change's.
    QCOMPARE(w.debugVariables().ispFrequency, 12000000u);
    QCOMPARE(w.debugVariables().ispBaudDelay, 7u);
    QCOMPARE(w.debugVariables().isp7FSize, 3);
    QCOMPARE(w.debugVariables().ispComStopBit, 0);
    QCOMPARE(w.debugVariables().isp485Delay, 0u);
    // The path field names the project; the path is remembered at exit.
    QCOMPARE(w.right()->pathField->toolTip(), file);
    QCOMPARE(w.projectPath(), file.toStdString());
    w.saveExitSettings();
    QCOMPARE(pw.f.settings->read(settings::kMainLastProjectPath), file.toStdString());
  }

  void saveNeedsDataAndSaysWhenItFails() {
    ProjectWindow pw;
    MainWindow& w = *pw.w;
    // Both views empty: no dialog, the No Data box.
    pw.f.prompts.fileToSave = pw.path("empty.vor");
    w.right()->saveProject->click();
    QCOMPARE(pw.f.prompts.messages.size(), size_t{1});
    QCOMPARE(pw.f.prompts.messages[0].caption, QStringLiteral("No Data"));
    QVERIFY(!QFileInfo::exists(pw.path("empty.vor")));

    // A folder where the file should go: the message names the path, nothing is remembered.
    w.openCodeFile(pw.writeFile("code.bin", randomBytes(100, 3)));
    w.passwordPage()->setPasswords({"pw", "pw"});
    const QString folder = pw.path("folder.vor");
    QVERIFY(QDir().mkdir(folder));
    pw.f.prompts.messages.clear();
    pw.f.prompts.fileToSave = folder;
    w.right()->saveProject->click();
    QCOMPARE(pw.f.prompts.messages.size(), size_t{1});
    QCOMPARE(pw.f.prompts.messages[0].icon, UserPrompts::Icon::Error);
    QVERIFY2(pw.f.prompts.messages[0].text.startsWith(
                 QStringLiteral("Save project file \"%1\" failed !").arg(folder)),
             qPrintable(pw.errors()));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(w.projectPath().empty());
    w.saveExitSettings();
    QCOMPARE(pw.f.settings->read(settings::kMainLastProjectPath), std::string());
  }

  // Files that hold a password or the key are for their owner only, also one replacing a file
  // that others could read; other new files get the usual permissions.
  void secretsMakePrivateFiles_data() {
    QTest::addColumn<int>("secret");  // 0 none, 1 password, 2 next password, 3 key
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("mode");
    QTest::newRow("nothing secret") << 0 << false << 0644;
    QTest::newRow("password") << 1 << false << 0600;
    QTest::newRow("next password") << 2 << false << 0600;
    QTest::newRow("user key") << 3 << false << 0600;
    QTest::newRow("replaced file") << 1 << true << 0600;
  }
  void secretsMakePrivateFiles() {
    QFETCH(int, secret);
    QFETCH(bool, existing);
    QFETCH(int, mode);
    const mode_t oldMask = ::umask(022);
    ProjectWindow pw;
    MainWindow& w = *pw.w;
    w.openCodeFile(pw.writeFile("code.bin", randomBytes(100, 4)));
    if (secret == 1) w.passwordPage()->setPasswords({"pw", ""});
    if (secret == 2) w.passwordPage()->setPasswords({"", "pw"});
    if (secret == 3) w.encryptionPage()->setSettings(Secrets().encryption);
    const QString file = pw.path("p.vor");
    if (existing) {
      writeAll(file, {1, 2, 3});
      QVERIFY(::chmod(file.toLocal8Bit().constData(), 0640) == 0);
    }
    QVERIFY(pw.save(file));
    ::umask(oldMask);
    QCOMPARE(static_cast<int>(modeOf(file)), mode);
    QVERIFY(loadProjectFile(file.toStdString()).ok());
  }

  // A damaged record ends the reading: the message names the path, what came before stays
  // applied, the rest of the window is as it was, and the project path is forgotten.
  void damagedProjectKeepsWhatCameBefore_data() {
    QTest::addColumn<int>("record");  // whose first data byte is flipped; -1: the end cut off
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("optionsApplied");
    QTest::addColumn<bool>("pagesApplied");
    QTest::addColumn<bool>("buffersApplied");  // the code record comes before the EEPROM's
    QTest::newRow("options record") << 17 << false << false << false << false;
    QTest::newRow("code record") << 255 << false << true << true << false;
    QTest::newRow("code record, Chinese") << 255 << true << true << true << false;
    QTest::newRow("EEPROM record") << 254 << false << true << true << false;
    QTest::newRow("cut before the end") << -1 << false << true << true << true;
  }
  void damagedProjectKeepsWhatCameBefore() {
    QFETCH(int, record);
    QFETCH(bool, chinese);
    QFETCH(bool, optionsApplied);
    QFETCH(bool, pagesApplied);
    QFETCH(bool, buffersApplied);
    ProjectWindow pw;
    MainWindow& w = *pw.w;
    pw.fill();
    const ProjectData saved = w.projectData();
    const QString file = pw.path("damaged.vor");
    QVERIFY(pw.save(file));
    std::vector<uint8_t> bytes = readAll(file);
    if (record < 0) {
      bytes.resize(bytes.size() - 8);  // the end record
    } else {
      const size_t at = recordAt(bytes, static_cast<uint8_t>(record));
      QVERIFY(at > 0);
      bytes[at + 8] ^= 0x01;
    }
    writeAll(file, bytes);

    pw.changeEverything();
    if (chinese) setCurrentLanguage(Language::Chinese);
    pw.open(file);
    QCOMPARE(pw.f.prompts.messages.size(), size_t{1});
    const auto& shown = pw.f.prompts.messages[0];
    QCOMPARE(shown.icon, UserPrompts::Icon::Error);
    const QString wanted = chinese ? QStringLiteral("打开项目文件 \"%1\" 失败 !").arg(file)
                                   : QStringLiteral("Open project file \"%1\" failed !").arg(file);
    QVERIFY2(shown.text.startsWith(wanted), qPrintable(shown.text));

    // The model record comes first and is always applied.
    QCOMPARE(w.currentModel()->name, projectModel().name);
    const ProjectData now = w.projectData();
    QCOMPARE(now.options.bytes == saved.options.bytes, optionsApplied);
    QCOMPARE(w.passwordPage()->passwords() == Secrets().passwords, pagesApplied);
    QCOMPARE(w.offlinePage()->settings() == savedBoard(), pagesApplied);
    QCOMPARE(w.debugVariables().isp7FSize == 3, pagesApplied);
    QCOMPARE(now.code.bytes == saved.code.bytes, buffersApplied || record == 254);
    QCOMPARE(now.eeprom.bytes == saved.eeprom.bytes, buffersApplied);
    QCOMPARE(w.encryptionPage()->settings() == Secrets().encryption, buffersApplied);
    QVERIFY(w.projectPath().empty());
    w.saveExitSettings();
    QCOMPARE(pw.f.settings->read(settings::kMainLastProjectPath), std::string());
  }

  // A file that cannot be read changes nothing but the paths; a file that is no project
  // changes nothing and says nothing.
  void unreadableAndForeignFiles() {
    ProjectWindow pw;
    MainWindow& w = *pw.w;
    w.openCodeFile(pw.writeFile("code.bin", randomBytes(100, 5)));
    const std::vector<uint8_t> code = w.buffers().code.bytes;
    const QString missing = pw.path("missing.vor");
    pw.open(missing);
    QCOMPARE(pw.f.prompts.messages.size(), size_t{1});
    QVERIFY(pw.f.prompts.messages[0].text.startsWith(
        QStringLiteral("Open project file \"%1\" failed !").arg(missing)));
    QVERIFY(w.projectPath().empty());
    QCOMPARE(w.buffers().code.bytes, code);

    pw.f.prompts.messages.clear();
    const QString foreign = pw.writeFile("foreign.vor", {'n', 'o', 'p', 'e'});
    pw.open(foreign);
    QVERIFY(pw.f.prompts.messages.empty());
    QCOMPARE(w.buffers().code.bytes, code);
    QCOMPARE(w.currentModel()->name, projectModel().name);
  }

  // Projects also come from a drop (".vor" in any case, not while a download runs) and from
  // Open Code File, which leaves the remembered code path alone.
  void dropAndOpenCodeFileOpenProjects() {
    ProjectWindow pw;
    MainWindow& w = *pw.w;
    pw.fill();
    const ProjectData saved = w.projectData();
    const QString file = pw.path("Board.VOR");
    QVERIFY(pw.save(file));
    auto drop = [&w](const QString& path) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(QStringLiteral("/x.hex"))});
      return w.dropFiles(&data);
    };

    pw.changeEverything();
    w.setBusy(true);
    drop(file);
    QCOMPARE(w.currentModel()->name, std::string(kOtherModel));
    w.setBusy(false);
    QVERIFY(drop(file));
    QVERIFY2(pw.f.prompts.messages.empty(), qPrintable(pw.errors()));
    QCOMPARE(w.currentModel()->name, projectModel().name);
    QCOMPARE(w.buffers().code.bytes, saved.code.bytes);
    QCOMPARE(w.projectPath(), file.toStdString());

    pw.changeEverything();
    w.saveExitSettings();
    const std::string codePath = pw.f.settings->read(settings::kMainLastCodePath);
    pw.f.prompts.fileToOpen = file;
    w.left()->openCode->click();
    QVERIFY(std::string(pw.f.prompts.openFilter).find("*.vor") != std::string::npos);
    QCOMPARE(w.currentModel()->name, projectModel().name);
    QCOMPARE(w.buffers().code.bytes, saved.code.bytes);
    QCOMPARE(w.buffers().eeprom.bytes, saved.eeprom.bytes);
    QCOMPARE(w.right()->pathField->toolTip(), file);
    w.saveExitSettings();
    QCOMPARE(pw.f.settings->read(settings::kMainLastProjectPath), file.toStdString());
    QCOMPARE(pw.f.settings->read(settings::kMainLastCodePath), codePath);
  }

  // A legacy text project: its model line runs the model change, its option lines set the
  // panel's items, its data lines fill the buffers.
  void legacyProjectSetsPanelItems() {
    ProjectWindow pw("M6d-2K-E8K-IAP-L");
    MainWindow& w = *pw.w;
    OptionPanel& panel = *w.optionPanel();
    const int watchdog = panel.value(OptionItemId::WatchdogAtPowerOn);
    const int prescaler = panel.value(OptionItemId::WatchdogPrescaler);
    QVERIFY(watchdog >= 0 && prescaler >= 0);
    const int otherPrescaler = prescaler == 5 ? 2 : 5;
    w.openCodeFile(pw.writeFile("code.bin", randomBytes(50, 6)));
    const std::string text = std::string("VER: 1.2\r\nMCU_Type: M6d-2K-E8K-IAP-L\r\n") +
                             "Power_On_Run_WDT_YES: " + (watchdog == 1 ? "F" : "T") +
                             "\r\nWDT_Prescalar: " + std::to_string(otherPrescaler) +
                             "\r\nEND\r\n0102A0FF\r\n";
    const QString file = pw.writeFile("old.vor", std::vector<uint8_t>(text.begin(), text.end()));
    pw.open(file);
    QVERIFY2(pw.f.prompts.messages.empty(), qPrintable(pw.errors()));
    QCOMPARE(panel.value(OptionItemId::WatchdogAtPowerOn), 1 - watchdog);
    QCOMPARE(panel.value(OptionItemId::WatchdogPrescaler), otherPrescaler);
    QCOMPARE(w.buffers().code.bytes, (std::vector<uint8_t>{0x01, 0x02, 0xA0, 0xFF}));
    QCOMPARE(w.codePage()->view->length(), size_t{4});
    QVERIFY(w.buffers().eeprom.empty());
  }

  // A project's buffers larger than the model's views are cut to them, and the log says so.
  void oversizedBuffersAreCut() {
    ProjectWindow pw(kOtherModel);
    MainWindow& w = *pw.w;
    ProjectData p;
    p.modelKey = modelNamed(kOtherModel).key();
    p.code.bytes = randomBytes(5000, 7);
    p.eeprom.bytes = randomBytes(100, 8);
    const QString file = pw.path("big.vor");
    QVERIFY(!saveProject(file.toStdString(), p));
    pw.open(file);
    QCOMPARE(w.buffers().code.bytes.size(), size_t{w.limits().codeLimit});
    QVERIFY(w.buffers().eeprom.empty());
    QVERIFY2(pw.f.log().contains(QStringLiteral("the code is cut to")), qPrintable(pw.f.log()));
  }

  // A debug variable the console would refuse comes in as its reset value, and the log says so.
  void debugValuesOutsideTheirRangesAreReset() {
    ProjectWindow pw;
    MainWindow& w = *pw.w;
    w.runDebugCommand(QStringLiteral("SET IspBaudDelay AS 7"));
    ProjectData p = w.projectData();
    p.debug.ispBaudDelay = 0xFFFFFFFF;
    p.debug.isp7FSize = 4;
    const QString file = pw.path("delay.vor");
    QVERIFY(!saveProject(file.toStdString(), p));
    pw.open(file);
    QVERIFY(pw.f.prompts.messages.empty());
    QCOMPARE(w.debugVariables().ispBaudDelay, 0u);
    QCOMPARE(w.debugVariables().isp7FSize, 4);
    QVERIFY2(pw.f.log().contains(
                 QStringLiteral("IspBaudDelay 4294967295 is outside 0..5000 (ms): 0 is used")),
             qPrintable(pw.f.log()));
  }

  // A download after opening a project puts the project's code and EEPROM data into the chip.
  void downloadFromAnOpenedProject() {
    const ModelRecord& row = projectModel();
    DownloadFixture f(row);
    MainWindow& w = f.open();
    const std::vector<uint8_t> code = randomBytes(row.codeSize / 2, 9);
    const std::vector<uint8_t> eeprom = randomBytes(row.eepromSize / 2, 10);
    w.openCodeFile(f.writeFile(QStringLiteral("code.bin"), code));
    w.openEepromFile(f.writeFile(QStringLiteral("data.bin"), eeprom));
    const QString file = f.dir.filePath(QStringLiteral("chip.vor"));
    QVERIFY(w.saveProjectFile(file));
    w.selectModelByKey(modelNamed(kOtherModel).key());
    QVERIFY(w.buffers().code.empty());
    w.openProject(file);
    QVERIFY(f.prompts.messages.empty());
    QCOMPARE(w.currentModel()->name, row.name);
    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY2(f.log().contains(QStringLiteral("Complete !")), qPrintable(f.log()));
    const std::vector<uint8_t>& flash = f.bench.chip.flash();
    QVERIFY(std::equal(code.begin(), code.end(), flash.begin()));
    const std::vector<uint8_t>& held = f.bench.chip.eeprom();
    QVERIFY(std::equal(eeprom.begin(), eeprom.end(), held.begin()));
  }

  // A project's programs run only once the user agreed: the question names them, No leaves the
  // production settings as they were, Yes puts them there.
  void aProjectsProgramsAreTakenOnlyWhenTheUserAgrees() {
    WindowFixture f;
    MainWindow& w = f.open();
    ProjectData data = newProjectFor(projectModel());
    data.code.bytes = {1, 2, 3};
    data.commands = {"mes-mac --line 2", "report-result", 30};
    const QString file = f.dir.filePath(QStringLiteral("programs.vor"));
    QVERIFY(!saveProject(file.toStdString(), data).has_value());

    f.prompts.answer = false;
    w.openProject(file);
    QCOMPARE(f.prompts.questions.size(), 1);
    QVERIFY2(f.prompts.questions[0].contains(QStringLiteral("chip data: mes-mac --line 2")) &&
                 f.prompts.questions[0].contains(QStringLiteral("on result: report-result")),
             qPrintable(f.prompts.questions[0]));
    QVERIFY(ProductionSettings(*f.settings).commands().empty());

    f.prompts.answer = true;
    w.openProject(file);
    QCOMPARE(f.prompts.questions.size(), 2);
    QCOMPARE(ProductionSettings(*f.settings).commands(), data.commands);

    // A project without programs asks nothing.
    data.commands = {};
    QVERIFY(!saveProject(file.toStdString(), data).has_value());
    w.openProject(file);
    QCOMPARE(f.prompts.questions.size(), 2);
  }
};

QTEST_MAIN(WindowProjectTest)
#include "window_project_test.moc"
