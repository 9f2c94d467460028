// The option panel as a user meets it: rows and defaults per layout against the item tables,
// what each control stores, the frequency box's limits, the levels that follow the frequency,
// the warnings and the confirmation number, locking, and the EEPROM and fill-value boxes.
// Message boxes are answered by a script.
#include <deque>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "model/ModelTable.h"
#include "options/OptionItems.h"
#include "options/PanelRules.h"
#include "options/PanelTexts.h"
#include "options/ui/OptionPanel.h"
#include "options/ui/OptionPrompts.h"

using namespace vor;

namespace {

using Id = OptionItemId;

// Answers the panel's boxes from queues and records what was asked. An unexpected question is
// answered No / Cancel.
class ScriptedPrompts final : public OptionPrompts {
 public:
  // The three logs keep the texts in the order in which they were asked, one log per kind of box.
  // Tests compare them to prove both what was asked and that nothing else was.
  QStringList warnings;
  QStringList questions;
  std::vector<ConfirmPrompt> inputs;
  // Answers are used from the front, so a test queues them before the action that opens the box:
  // the question is answered while that action is still running.
  std::deque<bool> askAnswers;
  std::deque<std::optional<QString>> inputAnswers;

  void warn(QWidget*, const QString&, const QString& text) override { warnings << text; }
  bool ask(QWidget*, const QString&, const QString& text) override {
    questions << text;
    if (askAnswers.empty()) return false;
    // Copied before the pop, because front() refers into the queue.
    const bool answer = askAnswers.front();
    askAnswers.pop_front();
    return answer;
  }
  std::optional<QString> input(QWidget*, const ConfirmPrompt& prompt) override {
    // The prompt is recorded even when no answer is queued, so an unexpected one still shows up in
    // asked().
    inputs.push_back(prompt);
    if (inputAnswers.empty()) return std::nullopt;
    auto answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
  }
  int asked() const { return static_cast<int>(warnings.size() + questions.size() + inputs.size()); }
};

// Meant for items the layout is known to have; a missing one ends the whole test run. The
// reference stays valid after the temporary list is gone because the list holds pointers to the
// items, not the items themselves.
const OptionItem& itemOf(const OptionModel& m, OptionItemId id) {
  for (const OptionItem* item : itemsFor(m)) {
    if (item->id == id) return *item;
  }
  qFatal("no such item");
}

// The EEPROM size defaults to 0, which disables the EEPROM boxes; tests that work them must pass a
// size.
ModelRecord record(int family, uint32_t flags = 0, uint32_t codeSize = 0x2000,
                   uint32_t eepromSize = 0, uint32_t flashSpan = 0x10000) {
  ModelRecord r;
  r.flags = flags | model_flags::kSelectable | (static_cast<uint32_t>(family) << 14);
  r.name = "M-test";
  r.codeSize = codeSize;
  r.eepromSize = eepromSize;
  r.flashSpan = flashSpan;
  return r;
}

constexpr uint32_t k5V = model_flags::k5V;
constexpr uint32_t kFixed = model_flags::kFixedOptions;
// The number the panel asks for until setConfirmationNumber() changes it.
const QString kNumber = QStringLiteral("40617283945");

// The panel texts have CR LF line ends and the prompts receive plain LF, so expected texts go
// through here before they are compared.
QString qs(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

// QTest columns carry their values through Qt's meta-type system, so both types are declared here,
// at namespace scope and before the first column uses them.
Q_DECLARE_METATYPE(vor::ModelRecord)
Q_DECLARE_METATYPE(std::optional<QString>)

class OptionPanelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<OptionPanel> panel_;
  // The panel keeps a pointer to this object. It is reset by assignment, so its address stays the
  // same from one panel to the next.
  ScriptedPrompts prompts_;

  // Each call destroys the previous panel, so references, controls and list pointers taken from it
  // must not be used afterwards. The script is cleared too: answers have to be queued after this
  // call, not before.
  OptionPanel& panelFor(const ModelRecord& r, Language lang = Language::English) {
    panel_ = std::make_unique<OptionPanel>();
    prompts_ = ScriptedPrompts{};
    // Set before the model is applied, so that a box opened by the model change itself would reach
    // the script and not the screen.
    panel_->setPrompts(&prompts_);
    panel_->resize(300, 400);
    panel_->applyModel(r, lang);
    return *panel_;
  }
  // The cast gives null when the row's control is not a check box; list() does the same for lists.
  QCheckBox* box(Id id) const { return qobject_cast<QCheckBox*>(panel_->control(id)); }
  QComboBox* list(Id id) const { return qobject_cast<QComboBox*>(panel_->control(id)); }

  // As the user picking an entry of a list.
  void pick(Id id, int index) {
    QComboBox* l = list(id);
    QVERIFY(l != nullptr);
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user. The signal is therefore sent by hand, after the index has changed, as a real choice
    // would do.
    l->setCurrentIndex(index);
    emit l->activated(index);
  }
  // Typing into the frequency box (each key is an edit) and, when asked, leaving it.
  void type(const QString& text, bool leave = true) {
    // Key clicks go to the line edit so that the panel sees one edit per character: typing "21"
    // passes through "2" first.
    QLineEdit* edit = panel_->frequencyBox()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
    if (leave) {
      // The panel is not shown here, so there is no real focus to move. The event is sent straight
      // to the combo box, with a reason that counts as leaving it.
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(panel_->frequencyBox(), &out);
    }
  }

 private slots:
  // After a model change the panel stores the layout's defaults, for every shipped model. The
  // level and CPU-core lists of the families whose levels follow the frequency are the frequency
  // rule's (next test), so their bits are left out here.
  void everyShippedModelStartsWithTheLayoutDefaults() {
    OptionPanel panel;
    ScriptedPrompts prompts;
    panel.setPrompts(&prompts);
    for (const ModelRecord& row : ModelTable::shipped().rows()) {
      panel.applyModel(row, Language::English);
      const OptionModel m = optionModelOf(row);
      HardwareOptions expected = defaultOptions(m);
      HardwareOptions got = panel.storeOptions();
      for (const OptionItem* item : itemsFor(m)) {
        if (item->id != Id::LevelList && item->id != Id::CpuCoreLevel) continue;
        // Below family 35 the lists follow no frequency, so their default bits are compared like
        // the others.
        if (m.family() < 35) continue;
        // Setting the item's bits on both sides takes them out of the comparison and still checks
        // the rest of the byte.
        got[item->byte] |= item->mask;
        expected[item->byte] |= item->mask;
      }
      QVERIFY2(got.bytes == expected.bytes, row.name.c_str());
      QCOMPARE(panel.frequencyText(), QString::fromStdString(defaultIrcFrequencyText(m)));
      QVERIFY(panel.items() == itemsFor(m));
      // Objects passed to deleteLater() are destroyed when this event is delivered. The loop does
      // not return to an event loop between models, so it delivers the events itself.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(prompts.asked(), 0);
  }

  // Qt runs a slot with the _data suffix to fill the table, then runs the slot of the same name
  // once per row.
  void levelsAfterAModelChangeFollowTheStartFrequency_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<uint32_t>("flags");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("core");  // -1: no CPU-core list
    QTest::addColumn<uint8_t>("byte1");
    QTest::addColumn<uint8_t>("byte8");
    // 11.0592 MHz, or 24.000 for fixed-option models; byte 1 holds the inverted level under
    // mask 0x07 (35..38) or 0x0F (41..51), bits 6 and 7 from the two check boxes (low-voltage
    // reset stores 0, inhibit EEPROM 1), the bits between unowned and 1.
    QTest::newRow("35") << 35 << 0u << 4 << -1 << uint8_t{0xBB} << uint8_t{0xFF};
    QTest::newRow("36 5V") << 36 << k5V << 4 << -1 << uint8_t{0xBB} << uint8_t{0xFF};
    QTest::newRow("37 3V") << 37 << 0u << 5 << -1 << uint8_t{0xBA} << uint8_t{0xFF};
    // Level 4 is stored as 15 - 4 = 0x0B and gives 0xBB. Byte 8 holds the core index as it is in
    // its low five bits, with the upper three set: 0xE0 | 12 = 0xEC. Families without a core list
    // leave the byte at 0xFF.
    QTest::newRow("41") << 41 << 0u << 4 << 12 << uint8_t{0xBB} << uint8_t{0xEC};
    QTest::newRow("42") << 42 << 0u << 5 << -1 << uint8_t{0xBA} << uint8_t{0xFF};
    QTest::newRow("43") << 43 << 0u << 5 << 12 << uint8_t{0xBA} << uint8_t{0xEC};
    QTest::newRow("46") << 46 << 0u << 4 << 12 << uint8_t{0xBB} << uint8_t{0xEC};
    QTest::newRow("47") << 47 << 0u << 3 << 12 << uint8_t{0xBC} << uint8_t{0xEC};
    // Starts at 24 MHz instead of 11.0592 and reaches the same two indexes.
    QTest::newRow("47 fixed") << 47 << kFixed << 3 << 12 << uint8_t{0xBC} << uint8_t{0xEC};
  }
  void levelsAfterAModelChangeFollowTheStartFrequency() {
    QFETCH(int, family);
    QFETCH(uint32_t, flags);
    QFETCH(int, level);
    QFETCH(int, core);
    QFETCH(uint8_t, byte1);
    QFETCH(uint8_t, byte8);
    OptionPanel& panel = panelFor(record(family, flags));
    QCOMPARE(panel.value(Id::LevelList), level);
    // value() returns -1 for an item the layout does not have, which is what the rows without a
    // core list expect.
    QCOMPARE(panel.value(Id::CpuCoreLevel), core);
    QCOMPARE(list(Id::LevelList)->currentIndex(), level);
    const HardwareOptions o = panel.storeOptions();
    QCOMPARE(o[1], byte1);
    QCOMPARE(o[8], byte8);
  }

  // Each control, worked by the user on a fresh panel, changes exactly its item's bits, as the
  // item table encodes them; the other bytes stay at their defaults.
  void everyControlStoresItsItem_data() {
    // Records with and without EEPROM are mixed, so the EEPROM boxes are met both enabled and
    // disabled.
    QTest::addColumn<ModelRecord>("model");
    QTest::newRow("A") << record(3, 0, 0x2000, 1024);
    QTest::newRow("B") << record(5);
    QTest::newRow("C with EEPROM fills") << record(7, 0, 0x2000, 2048);
    QTest::newRow("D") << record(9, 0, 0x2000, 512);
    QTest::newRow("E reset2") << record(10, 0, 0x2000, 512);
    QTest::newRow("E levels, internal clock") << record(13, k5V);
    QTest::newRow("F") << record(33, 0, 0x2000, 1024);
    QTest::newRow("G") << record(58, 0, 0x9000);
    QTest::newRow("H 35") << record(35, k5V, 0x2000, 1024);
    QTest::newRow("H 36") << record(36, 0, 0x2000, 1024);
    QTest::newRow("H 43") << record(43, 0, 0x2000, 1024);
    QTest::newRow("H 49") << record(49);
  }
  void everyControlStoresItsItem() {
    QFETCH(ModelRecord, model);
    const OptionModel m = optionModelOf(model);
    const size_t count = itemsFor(m).size();
    for (size_t i = 0; i < count; ++i) {
      // A new panel for every item keeps the change of one control from hiding or adding to that
      // of the next.
      OptionPanel& panel = panelFor(model);
      const OptionItem& item = *panel.items()[i];
      QSignalSpy changed(&panel, &OptionPanel::optionsChanged);
      // Taken from the panel and not from the layout defaults, because the start frequency may
      // already have moved the level bits.
      HardwareOptions expected = panel.storeOptions();
      const std::string name(item.label.en);
      if (item.kind == ItemKind::Check) {
        QCheckBox* b = box(item.id);
        const int before = panel.value(item.id);
        QTest::mouseClick(b, Qt::LeftButton);
        // A disabled box must ignore the click. This is met with the EEPROM boxes of models
        // without EEPROM, and with the reset pin box when the internal clock is the default.
        if (!b->isEnabled()) {
          QVERIFY2(panel.value(item.id) == before, name.c_str());
          continue;
        }
        setItemValue(item, 1 - before, expected);
        // Below family 32, switching to the internal clock also unticks the reset pin box, so this
        // one click can change two items.
        const bool internal = item.id == Id::ClockSource && before == 0;
        if (internal && m.family() < 32) setItemValue(itemOf(m, Id::ResetPinAsIo), 0, expected);
      } else if (item.kind == ItemKind::List) {
        // The last entry (the highest level, never warned about and never raised), or the first
        // where the last is the default.
        const int last = list(item.id)->count() - 1;
        const int index = panel.value(item.id) == last ? 0 : last;
        pick(item.id, index);
        setItemValue(item, index, expected);
      } else {
        // Rows that are neither check boxes nor lists, such as the frequency box, have tests of
        // their own.
        continue;
      }
      QVERIFY2(panel.storeOptions().bytes == expected.bytes, name.c_str());
      QVERIFY2(!changed.isEmpty(), name.c_str());
      // Holds because the index picked above is the top of the list, or the first entry where the
      // top is the default; neither draws a warning here.
      QCOMPARE(prompts_.asked(), 0);
    }
  }

  // Bytes the panel produced survive loading them back, as a project file does.
  void loadedOptionsStoreAsTheyWere() {
    OptionPanel& panel = panelFor(record(43, 0, 0x2000, 1024));
    const OptionModel m = panel.model();
    HardwareOptions o = defaultOptions(m);
    for (const OptionItem* item : itemsFor(m)) {
      // Rows without bits of their own have nothing to load. The others get 0 for a check box and
      // 1 for a list, so the record differs from a fresh panel.
      if (item->ownsBits()) setItemValue(*item, item->kind == ItemKind::Check ? 0 : 1, o);
    }
    // No item of this panel owns byte 16. It has to come back from the base record passed to
    // storeOptions(), not from a control.
    o[16] = 0x12;
    QSignalSpy changed(&panel, &OptionPanel::optionsChanged);
    panel.loadOptions(o);
    // Loading is not an edit by the user, so it must not be reported as one.
    QVERIFY(changed.isEmpty());
    HardwareOptions base;
    base[16] = 0x12;
    QVERIFY(panel.storeOptions(base).bytes == o.bytes);
    QCOMPARE(list(Id::CpuCoreLevel)->currentIndex(), 1);
    QVERIFY(!box(Id::FastDownload)->isChecked());

    // Setting the frequency from code counts as unchanged, so the core index goes from 1 up to the
    // minimum of 10. The same 24 MHz typed by the user would set it to 12.
    panel.setFrequencyHz(24000000);
    QCOMPARE(panel.frequencyText(), QStringLiteral("24."));
    QCOMPARE(panel.targetFrequencyHz(), 24000000u);
    QCOMPARE(panel.value(Id::CpuCoreLevel), 10);  // raised, not set
  }

  void frequencyLimitsWhenTheBoxIsLeft_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("below 4") << 33 << "3.5"
                             << "4.000";
    // Text that is not a number reads as 0 and so falls below the minimum.
    QTest::newRow("not a number") << 58 << "abc"
                                  << "4.000";
    QTest::newRow("no ceiling") << 33 << "40"
                                << "40";
    // Above the hard ceiling family 47 drops to 30.000, its highest value without a question, not
    // to the ceiling itself. Family 41 has no such middle range and falls to 35.000.
    QTest::newRow("47 above 35") << 47 << "40"
                                 << "30.000";
    QTest::newRow("41 above 35") << 41 << "35.5"
                                 << "35.000";
    QTest::newRow("36 above 30") << 36 << "31"
                                 << "28.000";
    QTest::newRow("36 at 28") << 36 << "28"
                              << "28";
  }
  void frequencyLimitsWhenTheBoxIsLeft() {
    QFETCH(int, family);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    OptionPanel& panel = panelFor(record(family));
    // Typed once without leaving the box and once with leaving it, so that the correction can be
    // pinned to the focus change.
    type(typed, false);
    QCOMPARE(panel.frequencyText(), typed);  // typing alone never corrects
    type(typed);
    QCOMPARE(panel.frequencyText(), shown);
    // Values outside the hard limits are replaced silently; the range in between is the one that
    // asks.
    QCOMPARE(prompts_.asked(), 0);
  }

  void aHighFrequencyNeedsTheConfirmationNumber_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("shown");
    // On success the typed text stays as it is, "29". A refusal writes the limit's own text, with
    // three decimals.
    QTest::newRow("right number") << 36 << std::optional<QString>(kNumber) << "29";
    QTest::newRow("quoted number") << 36 << std::optional<QString>('"' + kNumber + '"') << "29";
    QTest::newRow("wrong number") << 36 << std::optional<QString>("4061728394") << "28.000";
    QTest::newRow("cancel") << 36 << std::optional<QString>() << "28.000";
    QTest::newRow("47 wrong number") << 47 << std::optional<QString>("1") << "30.000";
  }
  void aHighFrequencyNeedsTheConfirmationNumber() {
    QFETCH(int, family);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, shown);
    OptionPanel& panel = panelFor(record(family));
    prompts_.inputAnswers.push_back(answer);
    // Both values lie between the family's free limit and its hard ceiling: 29 is above 28 for
    // family 36, and 33 is above 30 for family 47.
    type(family == 36 ? "29" : "33");
    QCOMPARE(prompts_.inputs.size(), size_t{1});
    const ConfirmPrompt& p = prompts_.inputs.front();
    QCOMPARE(p.title, QStringLiteral("Input"));
    QCOMPARE(p.okText, QStringLiteral("OK"));
    QCOMPARE(p.cancelText, QStringLiteral("Cancel"));
    QCOMPARE(p.maxLength, 256);
    // The explanation is followed by the request with the number in quotes, which is why an answer
    // typed with its quotes is accepted too.
    QCOMPARE(p.text, qs(panel_texts::kHighFrequencyConfirm) +
                         QStringLiteral("Please input \"40617283945\" to confirm"));
    QCOMPARE(panel.frequencyText(), shown);
    // The worker's check does not ask again.
    panel.checkFrequency(false, true);
    // The check runs with the frequency marked as unchanged. A confirmed 29 therefore passes
    // without a second question, and a refused one already stands at the limit.
    QCOMPARE(prompts_.inputs.size(), size_t{1});
  }

  void theConfirmationSpeaksTheUsersLanguageAndItsNumber() {
    OptionPanel& panel = panelFor(record(36), Language::Chinese);
    // Replaces both the number shown in the text and the one the answer is compared with.
    panel.setConfirmationNumber("123");
    prompts_.inputAnswers.push_back(QStringLiteral("123"));
    type("29");
    QCOMPARE(panel.frequencyText(), QStringLiteral("29"));
    // at() throws when no prompt was recorded, so a missing question fails here and does not read
    // past the vector.
    const ConfirmPrompt& p = prompts_.inputs.at(0);
    QCOMPARE(p.title, QStringLiteral("输入"));
    QCOMPARE(p.okText, QStringLiteral("确定"));
    QVERIFY(p.text.endsWith(QStringLiteral("请输入数字 \"123\" 进行确认")));
  }

  void theOwnListAndPromptsDoNotCountAsLeavingTheBox() {
    OptionPanel& panel = panelFor(record(36));
    // 31 MHz is above the ceiling of family 36, so a check that ran by mistake would show as
    // "28.000".
    type("31", false);
    // These are the reasons Qt gives when the box opens its own list and when another window, such
    // as a prompt, takes over. Checking at that moment would correct the text while the user is
    // still choosing, or ask again from inside a question.
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
      QFocusEvent out(QEvent::FocusOut, reason);
      QApplication::sendEvent(panel.frequencyBox(), &out);
    }
    QCOMPARE(panel.frequencyText(), QStringLiteral("31"));
  }

  // Real focus: moving to another control checks the frequency.
  void movingTheFocusAwayChecksTheFrequency() {
    // The layout makes the window the parent of both widgets, so they are deleted with it and need
    // no owner of their own.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new OptionPanel;
    ScriptedPrompts prompts;
    panel->setPrompts(&prompts);
    auto* other = new QLineEdit;
    layout->addWidget(panel);
    layout->addWidget(other);
    panel->applyModel(record(33), Language::English);
    window.show();
    window.activateWindow();
    // Some platforms do not activate windows, and without activation no widget gets real focus, so
    // the test is skipped there.
    if (!QTest::qWaitForWindowActive(&window)) QSKIP("no window activation on this platform");
    panel->frequencyBox()->setFocus(Qt::MouseFocusReason);
    // Focus changes arrive through the event loop; the QTRY checks keep it running until the state
    // is reached or the time is up.
    QTRY_VERIFY(panel->frequencyBox()->hasFocus());
    panel->frequencyBox()->lineEdit()->clear();
    QTest::keyClicks(panel->frequencyBox()->lineEdit(), "2");
    other->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(panel->frequencyText(), QStringLiteral("4.000"));
  }

  void pickingAnEntryFillsTheBox() {
    OptionPanel& panel = panelFor(record(44));
    QComboBox* f = panel.frequencyBox();
    QCOMPARE(f->count(), 12);
    f->setCurrentIndex(8);
    emit f->activated(8);
    QCOMPARE(panel.frequencyText(), QStringLiteral("27.000"));
    // From here on the first panel is gone, so its reference and the list pointer taken from it
    // must not be used again.
    QCOMPARE(panelFor(record(36)).frequencyBox()->count(), 9);
    QCOMPARE(panelFor(record(48)).frequencyBox()->count(), 10);
  }

  void targetFrequencyInHz() {
    OptionPanel& panel = panelFor(record(35));
    QCOMPARE(panel.targetFrequencyHz(), 11059200u);
    type("4.0001", false);
    // Reads the text as typed and applies the truncation that keeps 4.0001 from losing one Hz.
    QCOMPARE(panel.targetFrequencyHz(), 4000100u);
    // Asking for the target is more than a read: it runs the same check as leaving the box, so a
    // value below the minimum is also corrected in the box, as the text comparison shows.
    type("3", false);
    QCOMPARE(panel.targetFrequencyHz(), 4000000u);  // the worker's check validates
    QCOMPARE(panel.frequencyText(), QStringLiteral("4.000"));

    // The worker's snapshot: the frequency checked as the worker checks it, which raises a
    // level that was loaded too low, then the options.
    type("26", false);
    HardwareOptions low = panel.storeOptions();
    // Plants the lowest level in the stored bytes. Loading them keeps level 0, because loading
    // alone does not apply the frequency rule.
    setItemValue(itemOf(panel.model(), Id::LevelList), 0, low);
    panel.loadOptions(low);
    QCOMPARE(panel.value(Id::LevelList), 0);
    HardwareOptions base;
    base[17] = 0x42;
    // The order inside the snapshot matters: the frequency is checked first, which raises the
    // level from 0 to 6, and then the options are stored. The other way round the bytes would
    // still hold the low level.
    const OptionPanel::DownloadSnapshot snap = panel.takeSnapshot(base);
    QCOMPARE(snap.targetFrequencyHz, 26000000u);
    QCOMPARE(panel.value(Id::LevelList), 6);
    // Family 35 stores the level inverted under mask 0x07, so level 6 appears as 1.
    QCOMPARE(static_cast<int>(snap.options[1] & 0x07), 7 - 6);
    // Byte 17 belongs to no control of this panel and passes through from the base record.
    QCOMPARE(snap.options[17], uint8_t{0x42});
    QCOMPARE(snap.options.fastDownload(), true);
  }

  // Family 35 at 20 MHz: level 3 draws the Yes/No box with 5 %; Yes and the number keep it
  // until the frequency changes, which sets the level to 5 again.
  void aConfirmedLowLevelStaysUntilTheFrequencyChanges() {
    OptionPanel& panel = panelFor(record(35));
    type("20");
    QCOMPARE(panel.value(Id::LevelList), 5);
    // The Yes/No box comes first and the number second, so one answer is queued for each.
    prompts_.askAnswers.push_back(true);
    prompts_.inputAnswers.push_back(kNumber);
    pick(Id::LevelList, 3);
    QCOMPARE(prompts_.questions.size(), qsizetype{1});
    QCOMPARE(prompts_.questions.at(0), qs(levelPercentText(5)));
    QCOMPARE(prompts_.inputs.size(), size_t{1});
    QVERIFY(prompts_.inputs[0].text.startsWith(qs(panel_texts::kLevelConfirm)));
    // The flag makes the level step empty in later checks. The level would otherwise be pulled
    // back up by the next check, including the one before a download.
    QVERIFY(panel.lowLevelAccepted());
    QCOMPARE(panel.value(Id::LevelList), 3);
    panel.checkFrequency(false, true);  // the worker's check keeps it
    QCOMPARE(panel.value(Id::LevelList), 3);
    QCOMPARE(static_cast<int>(panel.storeOptions()[1] & 0x07), 7 - 3);

    // Not leaving the box shows that the edit itself withdraws the acceptance, before any check
    // runs.
    type("21", false);
    QVERIFY(!panel.lowLevelAccepted());
    QCOMPARE(panel.value(Id::LevelList), 5);
  }

  void aRefusedLowLevelIsRaisedAgain_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<std::optional<QString>>("number");
    QTest::addColumn<int>("inputs");
    // After No the number is not asked for, so the queued empty answer stays unused.
    QTest::newRow("no") << false << std::optional<QString>() << 0;
    QTest::newRow("yes, wrong number") << true << std::optional<QString>("0") << 1;
    QTest::newRow("yes, cancel") << true << std::optional<QString>() << 1;
  }
  void aRefusedLowLevelIsRaisedAgain() {
    QFETCH(bool, yes);
    QFETCH(std::optional<QString>, number);
    QFETCH(int, inputs);
    OptionPanel& panel = panelFor(record(35));
    type("20");
    prompts_.askAnswers.push_back(yes);
    prompts_.inputAnswers.push_back(number);
    pick(Id::LevelList, 3);
    QCOMPARE(static_cast<int>(prompts_.inputs.size()), inputs);
    QVERIFY(!panel.lowLevelAccepted());
    // A refusal does not bring back the earlier choice as such; the frequency rule raises the
    // level, which at 20 MHz gives 5.
    QCOMPARE(panel.value(Id::LevelList), 5);
  }

  void aLevelFarTooLowIsOnlyWarnedAbout() {
    OptionPanel& panel = panelFor(record(35));
    type("24");
    QCOMPARE(panel.value(Id::LevelList), 6);
    // Index 0 at 24 MHz is in the range that offers no choice, so there is a plain warning, no
    // question, and the level returns to 6.
    pick(Id::LevelList, 0);
    QCOMPARE(prompts_.warnings, QStringList{qs(panel_texts::kLevelTooLow)});
    QCOMPARE(panel.value(Id::LevelList), 6);
    // A high enough level is taken without a word and then left alone.
    pick(Id::LevelList, 7);
    // A level that needs no warning counts as accepted as well, so later checks leave it alone.
    QVERIFY(panel.lowLevelAccepted());
    QCOMPARE(panel.value(Id::LevelList), 7);
    // The one box counted is the warning from the first pick.
    QCOMPARE(prompts_.asked(), 1);
  }

  // Family 44 from 12 to 26 MHz: CPU-core index 24 and level 4; picking core 5 raises it to 22.
  void theCpuCoreLevelFollowsTheFrequency() {
    OptionPanel& panel = panelFor(record(44));
    type("12");
    QCOMPARE(panel.value(Id::CpuCoreLevel), 12);
    type("26");
    QCOMPARE(panel.value(Id::CpuCoreLevel), 24);
    QCOMPARE(panel.value(Id::LevelList), 4);
    // Picking an entry does not change the frequency, so the core index is raised to its minimum,
    // 22, and not set to 24. No question is asked, unlike with a low level.
    pick(Id::CpuCoreLevel, 5);
    QCOMPARE(panel.value(Id::CpuCoreLevel), 22);
    QCOMPARE(list(Id::CpuCoreLevel)->currentIndex(), 22);
    // The index is stored as it is in the low five bits, below three set bits: 0xE0 | 22 = 0xF6.
    QCOMPARE(panel.storeOptions()[8], uint8_t{0xE0 | 22});
    QCOMPARE(prompts_.asked(), 0);
  }

  // A fixed-option model of family 36 shows "24.000" with every control disabled, and stays so
  // when the download ends.
  void aFixedOptionModelShowsADisabledPanel() {
    OptionPanel& panel = panelFor(record(36, kFixed | k5V, 0x2000, 1024));
    QCOMPARE(panel.frequencyText(), QStringLiteral("24.000"));
    QVERIFY(panel.locked());
    // The middle step stands for a download. Unlocking before or after it must not enable the
    // controls, because the model's own lock remains.
    for (bool lock : {false, true, false}) {
      panel.setLocked(lock);
      for (const OptionItem* item : panel.items()) {
        QVERIFY2(!panel.control(item->id)->isEnabled(), std::string(item->label.en).c_str());
      }
    }
    QCOMPARE(panel.value(Id::ClockSource), 0);  // external for fixed 36
    // Applying the model at 24 MHz and locking it must leave every stored byte at the layout's
    // default.
    QVERIFY(panel.storeOptions().bytes == defaultOptions(panel.model()).bytes);
    // Older families' fixed-option models keep their panel.
    QVERIFY(!panelFor(record(10, kFixed)).locked());
  }

  void lockingForADownloadAndBack() {
    OptionPanel& panel = panelFor(record(33));  // no EEPROM
    panel.setLocked(true);
    for (const OptionItem* item : panel.items()) QVERIFY(!panel.control(item->id)->isEnabled());
    // Ending the lock restores each row by its own rule and not all rows alike: without EEPROM the
    // two EEPROM boxes stay disabled, together with their labels.
    panel.enable(true);
    for (const OptionItem* item : panel.items()) {
      const bool eepromBox = item->id == Id::EraseEeprom || item->id == Id::FillEepromFF;
      QCOMPARE(panel.control(item->id)->isEnabled(), !eepromBox);
      QCOMPARE(panel.label(item->id)->isEnabled(), !eepromBox);
    }
  }

  void theInternalClockTakesTheResetPin() {
    OptionPanel& panel = panelFor(record(12));  // external clock by default
    QCheckBox* resetPin = box(Id::ResetPinAsIo);
    QVERIFY(resetPin->isEnabled());
    // Ticked first, so that the switch to the internal clock has something to undo.
    QTest::mouseClick(resetPin, Qt::LeftButton);
    QCOMPARE(panel.value(Id::ResetPinAsIo), 1);
    QTest::mouseClick(box(Id::ClockSource), Qt::LeftButton);
    QVERIFY(!resetPin->isChecked());
    QVERIFY(!resetPin->isEnabled());
    // A ticked box would store 0 in this bit, so the 1 proves that the change reached the stored
    // bytes and not just the display.
    QCOMPARE(panel.storeOptions()[0] & 0x01, 0x01);  // RESET pin stays a reset pin
    QTest::mouseClick(box(Id::ClockSource), Qt::LeftButton);
    QVERIFY(resetPin->isEnabled());
    // Going back to the external clock frees the box but does not restore the earlier tick.
    QVERIFY(!resetPin->isChecked());
    // Internal by default: disabled from the start, and after a download.
    panelFor(record(13));
    QVERIFY(!box(Id::ResetPinAsIo)->isEnabled());
    // Unlocking recalculates which rows are usable, so the reset pin box must not come back just
    // because it was disabled by the lock as well.
    panel_->setLocked(true);
    panel_->setLocked(false);
    QVERIFY(!box(Id::ResetPinAsIo)->isEnabled());
  }

  // "Fill all EEPROM with FF" on a 2 KB model asks for an FF-filled EEPROM and clears the 00 box.
  void theEepromFillBoxesAskTheWindowAndExcludeEachOther() {
    OptionPanel& panel = panelFor(record(7, 0, 0x2000, 2048));
    QSignalSpy fill(&panel, &OptionPanel::eepromFillRequested);
    QSignalSpy clear(&panel, &OptionPanel::eepromClearRequested);
    // The 00 box is ticked first, so that ticking the FF box has to untick it.
    QTest::mouseClick(box(Id::FillEeprom00), Qt::LeftButton);
    QTest::mouseClick(box(Id::FillEepromFF), Qt::LeftButton);
    QCOMPARE(fill.size(), qsizetype{2});
    QCOMPARE(fill.at(0).at(0).value<quint8>(), quint8{0x00});
    QCOMPARE(fill.at(1).at(0).value<quint8>(), quint8{0xFF});
    QVERIFY(!box(Id::FillEeprom00)->isChecked());
    HardwareOptions o = panel.storeOptions();
    QVERIFY(o.fillEepromFF());
    QVERIFY(!o.fillEeprom00());
    // The 00 box was unticked by the panel, not by the user. That must not ask for the EEPROM to
    // be cleared, or the FF fill just requested would be lost.
    QVERIFY(clear.isEmpty());
    // Unticking the last fill box by hand is what asks for the clearing, and it sends no further
    // fill request.
    QTest::mouseClick(box(Id::FillEepromFF), Qt::LeftButton);
    QCOMPARE(clear.size(), qsizetype{1});
    QCOMPARE(fill.size(), qsizetype{2});
    // Without EEPROM the boxes cannot be used.
    panelFor(record(7));
    QVERIFY(!box(Id::FillEeprom00)->isEnabled());
    QVERIFY(!box(Id::EraseEeprom)->isEnabled());
  }

  void theFillValueListReportsTheValue() {
    OptionPanel panel;
    // The spy is attached before the model is applied because, unlike optionsChanged, this signal
    // is also sent by the model change itself: the window needs the start value.
    QSignalSpy fill(&panel, &OptionPanel::codeFillChanged);
    panel.applyModel(record(3), Language::English);
    QCOMPARE(fill.size(), qsizetype{1});
    QCOMPARE(fill.at(0).at(0).value<quint8>(), quint8{0xFF});
    QComboBox* l = qobject_cast<QComboBox*>(panel.control(Id::FillCodeSpace));
    l->setCurrentIndex(1);
    emit l->activated(1);
    QCOMPARE(fill.size(), qsizetype{2});
    QCOMPARE(fill.at(1).at(0).value<quint8>(), quint8{0x00});
    QCOMPARE(panel.storeOptions().codeFillValue(), uint8_t{0x00});
  }

  void userEepromSizesOfFamily58() {
    OptionPanel& panel = panelFor(record(58, 0, 0x9000));
    QComboBox* sizes = list(Id::UserEepromSize);
    QCOMPARE(sizes->count(), 128);
    QCOMPARE(sizes->itemText(0), QStringLiteral("64   K"));
    QCOMPARE(sizes->itemText(127), QStringLiteral("0.5 K"));
    // The entries go down in steps of 512 bytes from 64 K at index 0. The default index is the
    // code size in those units, 0x9000 / 512 = 72, or 0x48 as stored in byte 3, so the two areas
    // together make up 64 K.
    QCOMPARE(sizes->currentIndex(), 0x9000 / 512);
    QCOMPARE(panel.storeOptions()[3], uint8_t{0x48});
  }

  void labelsTooltipsAndLanguage() {
    OptionPanel& panel = panelFor(record(35));
    QCOMPARE(panel.label(Id::FastDownload)->text(), QStringLiteral("Using fast download mode"));
    QCOMPARE(panel.label(Id::PinState)->text(),
             QStringLiteral("P3.3 LOW after power-on reset (unchecked: HIGH)"));
    QCOMPARE(panel.label(Id::LevelList)->text(), QStringLiteral("LVD detect level"));
    QVERIFY(panel.control(Id::FastDownload)->toolTip().startsWith("Whether to use the faster"));
    // The label repeats its control's tooltip, so the help appears over the whole row.
    QCOMPARE(panel.label(Id::FastDownload)->toolTip(), panel.control(Id::FastDownload)->toolTip());
    QVERIFY(panel.control(Id::FillCodeSpace)->toolTip().isEmpty());
    // Moves one value off its default first; otherwise a language change that reset the panel
    // would go unnoticed.
    QTest::mouseClick(box(Id::FastDownload), Qt::LeftButton);
    panel.setLanguage(Language::Chinese);
    QCOMPARE(panel.label(Id::FastDownload)->text(), QStringLiteral("使用快速下载模式"));
    QCOMPARE(panel.label(Id::IrcFrequency)->text(), QStringLiteral("输入用户程序运行时的IRC频率"));
    QVERIFY(panel.frequencyBox()->toolTip().startsWith(QStringLiteral("选择下次用户程序")));
    QCOMPARE(panel.value(Id::FastDownload), 0);  // values stay
    // Asking for a row the layout does not have gives null, so callers have to check before using
    // the result.
    QVERIFY(panel.label(Id::ClockSource) == nullptr);
  }

  void clickingALabelWorksItsBox() {
    OptionPanel& panel = panelFor(record(35));
    QSignalSpy changed(&panel, &OptionPanel::optionsChanged);
    QTest::mouseClick(panel.label(Id::PinState), Qt::LeftButton);
    QCOMPARE(panel.value(Id::PinState), 1);
    // One click must count as one change, not one for the label and another for its box.
    QCOMPARE(changed.size(), qsizetype{1});
    panel.setLocked(true);
    // A locked label has to ignore the click too, or it would be a way around the disabled box.
    QTest::mouseClick(panel.label(Id::PinState), Qt::LeftButton);
    QCOMPARE(panel.value(Id::PinState), 1);
  }

  void rowsScrollAndStayInTableOrder() {
    OptionPanel& panel = panelFor(record(49));
    // Made too low for its rows on purpose, so that the scroll bar gets a range.
    panel.resize(300, 120);
    panel.show();
    // The geometry and the scroll range are read once the panel is really shown, after its layout
    // has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    int lastTop = -1;
    for (const OptionItem* item : panel.items()) {
      const int top = panel.control(item->id)->geometry().top();
      // The tops must grow strictly, which rules out both a wrong order and two rows in the same
      // place.
      QVERIFY(top > lastTop);
      lastTop = top;
    }
    QVERIFY(panel.scrollArea()->verticalScrollBar()->maximum() > 0);
    QCOMPARE(panel.scrollArea()->verticalScrollBar()->singleStep(), 20);
  }

  void changesAreSignalledButNotTheModelChange() {
    OptionPanel panel;
    // Attached before the model is applied, so it would catch a signal from applyModel() as well
    // as one from loadOptions().
    QSignalSpy changed(&panel, &OptionPanel::optionsChanged);
    panel.applyModel(record(44), Language::English);
    panel.loadOptions(defaultOptions(panel.model()));
    QVERIFY(changed.isEmpty());
    // A single key in the frequency box is enough to report a change; the box does not have to be
    // left.
    QTest::keyClicks(panel.frequencyBox()->lineEdit(), "5");
    QVERIFY(!changed.isEmpty());
  }

  // The getters have to work before the first model is applied: the record stored is a default
  // one, and the frequency is the start text, which already converts to a usable target.
  void withoutAModelThePanelIsEmpty() {
    OptionPanel panel;
    QVERIFY(!panel.hasModel());
    QVERIFY(panel.items().empty());
    QCOMPARE(panel.frequencyText(), QStringLiteral("11.0592"));
    QVERIFY(panel.storeOptions().bytes == HardwareOptions{}.bytes);
    QCOMPARE(panel.targetFrequencyHz(), 11059200u);
  }
};

// Creates the application object the widgets need and runs the private slots. The generated moc
// code is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(OptionPanelTest)
#include "option_panel_test.moc"
