// The option panel's bytes as the chip receives them, one model of every option layout: the
// panel's defaults, and every control the user can change, changed one at a time from the
// window. The chip keeps some bytes in its own form (inverted bits), so each change is checked
// as the bits it flips in the chip against the bits its item's encoding flips.
#include "DownloadFixture.h"

#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "gui/Language.h"
#include "options/OptionItems.h"
#include "options/ui/OptionPanel.h"

using namespace vor;
using namespace vor::test;

namespace {

// The option bytes the chip keeps after a write, in the chip's own form, from the record the
// panel stored: which bytes each layout's write carries and how the chip holds them.
std::map<int, uint8_t> chipForm(OptionLayout layout, bool newFirmware, const HardwareOptions& o,
                                const ModelRecord& model) {
  // Blocks carry bits 0 and 1 of byte 14 (the others are RS485 and password flags); the newest
  // layouts hold the erase bit the other way round.
  const auto blockCondition = [&](bool eraseInverted) {
    return static_cast<uint8_t>((o[14] | 0xFC) ^ (eraseInverted ? 0x02 : 0x00));
  };
  switch (layout) {
    case OptionLayout::A:
      return {{1, static_cast<uint8_t>(o[1] & ~0x02)}};
    case OptionLayout::B:
      return {{1, static_cast<uint8_t>((o[1] & 0x08) | 0x40)}};
    case OptionLayout::C:
    case OptionLayout::D:
      return {{0, o[0]},
              {1, o[1]},
              {4, o[4]},
              {14, newFirmware ? o[14] : static_cast<uint8_t>(o[14] & ~0x08)}};
    case OptionLayout::E:
      return {{0, o[0]}, {1, o[1]}, {2, o[2]}, {14, o[14]}};
    case OptionLayout::F:
      return {{0, static_cast<uint8_t>((o[0] | 0x80) ^ 0x10)},
              {1, static_cast<uint8_t>(o[1] ^ 0x07)},
              {2, o[2]},
              {14, blockCondition(false)}};
    case OptionLayout::G:
      // Byte 3 goes over as the code area in 256-byte pages.
      return {{0, o[0]},
              {1, o[1]},
              {2, o[2]},
              {3, o[3] == 0xFF ? static_cast<uint8_t>(model.codeSize >> 8)
                               : static_cast<uint8_t>(o[3] * 2)},
              {14, blockCondition(true)}};
    case OptionLayout::H:
      return {{0, o[0]}, {1, o[1]}, {2, o[2]}, {8, o[8]}, {14, blockCondition(true)}};
  }
  return {};
}

const QString kWritten = QStringLiteral("H/W Option upgrade to:");

// Sets a control to another value the way the user does; false when the user cannot.
bool change(OptionPanel& panel, const OptionItem& item) {
  QWidget* control = panel.control(item.id);
  if (!control->isEnabled()) return false;
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    box->click();
    return true;
  }
  auto* list = qobject_cast<QComboBox*>(control);
  if (list == nullptr || list->count() < 2) return false;
  const int entry = list->currentIndex() == list->count() - 1 ? 0 : list->count() - 1;
  list->setCurrentIndex(entry);
  emit list->activated(entry);
  return true;
}

QString differences(const std::map<int, uint8_t>& wanted, const sim::SimulatedChip& chip) {
  QString s;
  for (auto [byte, value] : wanted) {
    const uint8_t held = chip.options().bytes[static_cast<size_t>(byte)];
    if (held != value) {
      s += QStringLiteral("byte %1: chip %2, wanted %3; ")
               .arg(byte)
               .arg(held, 2, 16, QLatin1Char('0'))
               .arg(value, 2, 16, QLatin1Char('0'));
    }
  }
  return s;
}

}  // namespace

class OptionDownloadTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void panelBytesReachTheChip_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("firmware");
    QTest::newRow("A") << "M1-2K-E4K"
                       << "6.6.4C";
    QTest::newRow("A, 7.2") << "M1-2K-E4K"
                            << "7.2.5T";
    QTest::newRow("B") << "M1-16K"
                       << "6.6.4C";
    QTest::newRow("C") << "M6d-2K-E8K-IAP-L"
                       << "6.6.4C";
    QTest::newRow("C, 7.2") << "M6d-2K-E8K-IAP-L"
                            << "7.2.5T";
    QTest::newRow("D") << "M6b-1K-L"
                       << "6.6.4C";
    QTest::newRow("E") << "M4-4K-E4K-L"
                       << "6.6.4C";
    QTest::newRow("E, 7.2") << "M4-4K-E4K-L"
                            << "7.2.5T";
    QTest::newRow("F") << "M8-1K"
                       << "7.1.4Q";
    QTest::newRow("G") << "M8d-8K-IAP"
                       << "7.2.5T";
    QTest::newRow("H") << "M8-6K-E2K"
                       << "7.2.5T";
    QTest::newRow("H, family 35") << "M8-4K-L"
                                  << "7.2.5T";
  }
  void panelBytesReachTheChip() {
    QFETCH(QString, model);
    QFETCH(QString, firmware);
    const ModelRecord& row = modelNamed(model.toStdString().c_str());
    const auto version = sim::FirmwareVersion::parse(firmware.toStdString());
    QVERIFY(version);
    DownloadFixture f(row, version);
    MainWindow& w = f.open();
    QCOMPARE(w.currentModel()->name, row.name);
    w.openCodeFile(f.writeFile("code.bin", randomBytes(256, 11)));
    OptionPanel& panel = *w.optionPanel();
    const OptionLayout layout = *layoutOf(panel.model());
    const bool newFirmware = version->atLeast(0x72);

    // The defaults of the model change.
    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY2(f.log().contains(QStringLiteral("Complete !")), qPrintable(f.log()));
    const HardwareOptions defaults = panel.storeOptions();
    QCOMPARE(defaults.bytes, defaultOptions(panel.model()).bytes);
    QString wrong = differences(chipForm(layout, newFirmware, defaults, row), f.bench.chip);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("defaults: ") + wrong));

    // Every control the user can change, one at a time.
    int changed = 0;
    for (const OptionItem* item : panel.items()) {
      if (!item->storedFor(panel.model()) || item->byte >= 15) continue;  // 15: the tool's own
      panel.loadOptions(defaults);
      if (!change(panel, *item)) continue;
      ++changed;
      QVERIFY(f.clickAndWait(w.left()->download));
      // Written, though a change of the clock source ends the session asking for a power cycle.
      QVERIFY2(f.log().contains(kWritten), qPrintable(f.log()));
      const HardwareOptions sent = panel.storeOptions();
      const auto at = static_cast<size_t>(item->byte);
      QVERIFY2((sent[at] ^ defaults[at]) & item->mask, item->label.en.data());
      wrong = differences(chipForm(layout, newFirmware, sent, row), f.bench.chip);
      QVERIFY2(wrong.isEmpty(),
               qPrintable(QString::fromUtf8(item->label.en.data()) + QStringLiteral(": ") + wrong));
    }
    QVERIFY(changed > 0);
    // Nothing the chip refused. (Downloads back to back find the newer chips still at the last
    // session's rate for a moment, which it notes as garbage; a real chip is powered off.)
    for (const auto& e : f.bench.chip.allErrors()) {
      QVERIFY2(e.text.rfind("garbage received", 0) == 0, e.text.c_str());
    }
  }
};

QTEST_MAIN(OptionDownloadTest)
#include "option_download_test.moc"
