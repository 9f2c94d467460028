// The window's rules that need no widgets: debug console commands, path compaction, file
// filters, the port list's selection, what the worker makes of a port entry, and the command
// line.
#include <QTest>

#include "app/CommandLine.h"
#include "app/DebugConsole.h"
#include "app/PathCompaction.h"
#include "app/PortChoice.h"
#include "gui/DialogFont.h"
#include "gui/FileFilter.h"

using namespace vor;

namespace {
// One unit per byte, so widths read as lengths.
int bytes(std::string_view text) {
  // Counted in UTF-8 bytes, not characters: the Chinese characters in the path rows take three
  // units apiece.
  return static_cast<int>(text.size());
}
// The cable flag sets both trailing flags of the entry as well as the driver name, so a port made
// without it is a plain serial port whatever its device is called.
PortEntry port(const char* device, bool cable = false) {
  return {device, "Serial", cable ? "ch341" : "serial8250", cable, cable};
}
}  // namespace

// The rules are called directly as functions on plain values, without a window. A slot whose name
// ends in _data fills the table for the slot of the same name, which then runs once per row;
// QFETCH finds a column by its name and type, so both must agree with addColumn.
class WindowLogicTest : public QObject {
  Q_OBJECT

 private slots:
  // A row holds the line typed, the text it prints and the variables afterwards. 0, 1 and 0 are
  // the values after a reset, so a row that repeats them proves the command changed nothing.
  void debugCommands_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("stopBit");
    QTest::addColumn<int>("size7F");
    // QTest compares the type of a streamed value with its column and aborts on a mismatch, hence
    // the u suffix on the frequencies.
    QTest::addColumn<uint>("frequency");
    QTest::newRow("help") << "help"
                          << "SET Variable AS Value\r\n"
                          << 0 << 1 << 0u;
    QTest::newRow("HELP any case") << "HeLp"
                                   << "SET Variable AS Value\r\n"
                                   << 0 << 1 << 0u;
    // A number that can be read but is out of range is answered with a message, unlike an
    // unreadable one, which prints nothing.
    QTest::newRow("stop bit above 2 is refused")
        << "set IspComStopBit as 5"
        << "IspComStopBit : 5 is outside 0..2, nothing changed\r\n"
        << 0 << 1 << 0u;
    // The first value past the upper limit; with the row for 2 it pins the boundary.
    QTest::newRow("stop bit 3 is refused")
        << "set IspComStopBit as 3"
        << "IspComStopBit : 3 is outside 0..2, nothing changed\r\n"
        << 0 << 1 << 0u;
    // The sign is read as part of the number, so -1 fails the range check instead of passing
    // silently as unreadable.
    QTest::newRow("negative stop bit is refused")
        << "set IspComStopBit as -1"
        << "IspComStopBit : -1 is outside 0..2, nothing changed\r\n"
        << 0 << 1 << 0u;
    QTest::newRow("stop bit 2") << "SET IspComStopBit AS 2"
                                << "IspComStopBit : 0 -> 2\r\n"
                                << 2 << 1 << 0u;
    QTest::newRow("hex value, keywords in any case") << "Set Isp7FSize aS 0x4"
                                                     << "Isp7FSize : 1 -> 4\r\n"
                                                     << 0 << 4 << 0u;
    // A leading 0 means base 8: 010 is 1 * 8 + 0 = 8, and the answer prints it in decimal.
    QTest::newRow("octal value") << "set Isp7FSize as 010"
                                 << "Isp7FSize : 1 -> 8\r\n"
                                 << 0 << 8 << 0u;
    // Runs of tabs and blanks separate words, and those at either end of the line do not count.
    QTest::newRow("tabs and blanks") << "\tset  IspFrequency\tas 11059200 "
                                     << "IspFrequency : 0 -> 11059200\r\n"
                                     << 0 << 1 << 11059200u;
    // Variable names must match in case, although the keywords SET and AS need not.
    QTest::newRow("name in other case changes nothing") << "set ispfrequency as 5"
                                                        << "" << 0 << 1 << 0u;
    QTest::newRow("no value changes nothing") << "set Isp7FSize as"
                                              << "" << 0 << 1 << 0u;
    // The whole word has to be a number; reading as far as the 4 and stopping would wrongly set
    // the size to 4.
    QTest::newRow("unreadable value changes nothing") << "set Isp7FSize as 4k"
                                                      << "" << 0 << 1 << 0u;
    QTest::newRow("missing AS") << "set Isp7FSize 4"
                                << "" << 0 << 1 << 0u;
    QTest::newRow("anything else") << "reboot now"
                                   << "" << 0 << 1 << 0u;
    QTest::newRow("empty") << ""
                           << "" << 0 << 1 << 0u;
  }
  void debugCommands() {
    QFETCH(QString, line);
    QFETCH(QString, output);
    QFETCH(int, stopBit);
    QFETCH(int, size7F);
    QFETCH(uint, frequency);
    // Fresh variables for every row, so no row depends on what an earlier one set.
    DebugVariables vars = resetDebugVariables();
    QCOMPARE(QString::fromStdString(runDebugCommand(line.toStdString(), vars)), output);
    QCOMPARE(vars.ispComStopBit, stopBit);
    QCOMPARE(vars.isp7FSize, size7F);
    QCOMPARE(vars.ispFrequency, frequency);
  }

  // Both commands on Isp485Delay share one set of variables, so the second must show 30, the value
  // the first left, and not the reset value. 0x10 is printed as 16. IspBaudDelay still starts from
  // 0: setting one delay leaves the other alone.
  void debugPromptShowsTheOldValue() {
    DebugVariables vars = resetDebugVariables();
    runDebugCommand("set Isp485Delay as 30", vars);
    QCOMPARE(runDebugCommand("set Isp485Delay as 0x10", vars),
             std::string("Isp485Delay : 30 -> 16\r\n"));
    QCOMPARE(runDebugCommand("set IspBaudDelay as 7", vars),
             std::string("IspBaudDelay : 0 -> 7\r\n"));
  }

  // The widths are chosen so that the next longer form just fails to fit, which makes every stage
  // of the shortening visible.
  void pathCompaction_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    const QString p = "/home/ann/projects/blink/build/blink.hex";  // 40 bytes
    QTest::newRow("fits") << p << 40 << p;
    // Putting "..." in place of "ann" alone saves nothing, as both are 3 bytes: still 40, over 39.
    // With "projects" gone too the path is 31 bytes.
    QTest::newRow("inner folders go first") << p << 39 << "/home/.../blink/build/blink.hex";
    // The 31 bytes of the row above are too many for 26; without the inner "blink" folder 25
    // remain.
    QTest::newRow("down to one folder") << p << 26 << "/home/.../build/blink.hex";
    // Dropping "build" as well brings 25 down to 19, within 20.
    QTest::newRow("no folder left") << p << 20 << "/home/.../blink.hex";
    // 19 is over 14, so "/home" goes and 13 bytes remain.
    QTest::newRow("start goes too") << p << 14 << ".../blink.hex";
    // Even the bare name has 9 bytes, so it is cut to 5 and the three dots fill the width of 8.
    QTest::newRow("name cut") << p << 8 << "blink...";
    QTest::newRow("bare name") << "firmware.hex" << 9 << "firmwa...";
    // The dots leave 4 bytes. The first character takes 3 and the second would need 3 more, so the
    // result has 6 bytes and one unit stays unused.
    QTest::newRow("never splits a character") << "/a/b/固件.hex" << 7 << "固...";
  }
  void pathCompaction() {
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, shown);
    // The width is measured through the function passed in, so the expected texts depend on no
    // font.
    const std::string result = compactPath(path.toStdString(), width, bytes);
    QCOMPARE(QString::fromStdString(result), shown);
    QVERIFY(bytes(result) <= width);
  }

  // The input lists caption and patterns in pairs split by "|" and closed by "||"; Qt wants
  // entries joined by ";;" with blanks between the patterns. "*.*" turns into "*", which also
  // matches names without a dot.
  void fileFilters() {
    QCOMPARE(dialogFilter("Intel Hex/Binary (*.hex; *.bin)|*.hex;*.bin|VOR Project File "
                          "(*.vor)|*.vor|All (*.*)|*.*||"),
             std::string("Intel Hex/Binary (*.hex *.bin);;VOR Project File (*.vor);;All (*)"));
    QCOMPARE(dialogFilter("Binary file (*.bin)|*.bin|All (*.*)|*.*||"),
             std::string("Binary file (*.bin);;All (*)"));
  }

  // The list has three serial ports, and USB writers are added behind them: two writers give a
  // count of 5, the first at index 3. A saved index outside the list falls back to 0.
  void portChoice_data() {
    QTest::addColumn<int>("usbLinks");
    QTest::addColumn<int>("saved");
    QTest::addColumn<bool>("withCable");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("count");
    QTest::newRow("saved index kept") << 0 << 1 << false << 1 << 3;
    QTest::newRow("saved index past the list") << 0 << 7 << false << 0 << 3;
    QTest::newRow("negative saved index") << 0 << -2 << false << 0 << 3;
    QTest::newRow("a cable wins over the saved index") << 0 << 0 << true << 2 << 3;
    QTest::newRow("a USB writer wins over the cable") << 2 << 0 << true << 3 << 5;
  }
  void portChoice() {
    QFETCH(int, usbLinks);
    QFETCH(int, saved);
    QFETCH(bool, withCable);
    QFETCH(int, selected);
    QFETCH(int, count);
    // The third port is named ttyUSB0 in all rows, yet wins only when its cable flags are set: the
    // name alone does not make it a cable.
    const std::vector<PortEntry> ports{port("ttyS0"), port("ttyS1"), port("ttyUSB0", withCable)};
    const PortChoice choice = choosePorts(ports, usbLinks, saved);
    QCOMPARE(choice.selected, selected);
    QCOMPARE(static_cast<int>(choice.labels.size()), count);
    // Label 3 exists only when there are writers. Their numbering starts at 1, not 0.
    if (usbLinks > 0) QCOMPARE(choice.labels[3], std::string("VOR USB Writer (USB1)"));
  }

  // With nothing to select the index is -1, not 0. With one writer and no serial port the writer
  // itself is index 0, and the saved 3 does not matter.
  void emptyPortListSelectsNothing() {
    QCOMPARE(choosePorts({}, 0, 3).selected, -1);
    QCOMPARE(choosePorts({}, 1, 3).selected, 0);
  }

  void portTarget_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("writer");
    // The kinds travel as int, a type QTest can store and print without further declarations.
    const int serial = static_cast<int>(PortTarget::Kind::Serial);
    const int usb = static_cast<int>(PortTarget::Kind::UsbLink);
    const int none = static_cast<int>(PortTarget::Kind::None);
    QTest::newRow("cable") << "USB Serial ch341 (ttyUSB0)" << serial << "/dev/ttyUSB0" << 0;
    // A slash inside the name is legitimate here, so names cannot be refused merely for containing
    // one.
    QTest::newRow("simulated chip") << "Simulated M8-6K-E2K (pts/3)" << serial << "/dev/pts/3" << 0;
    QTest::newRow("blanks before the parenthesis")
        << "Port (ttyS1 ) " << serial << "/dev/ttyS1" << 0;
    QTest::newRow("writer") << "VOR USB Writer (USB1)" << usb << "" << 1;
    QTest::newRow("writer in any case") << "Writer (usb12)" << usb << "" << 12;
    // Still a USB writer, but with number 0, which no listed writer has since their labels count
    // from 1.
    QTest::newRow("writer without a number") << "Writer (USBx)" << usb << "" << 0;
    QTest::newRow("name without parentheses") << "ttyS0" << serial << "/dev/ttyS0" << 0;
    // Appended to /dev/ this name would lead to /etc/passwd, so the label yields no target and an
    // empty path.
    QTest::newRow("climbing out of /dev") << "Evil (../etc/passwd)" << none << "" << 0;
    QTest::newRow("empty list") << "" << none << "" << 0;
  }
  void portTarget() {
    QFETCH(QString, label);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(int, writer);
    const PortTarget target = portTargetOf(label.toStdString());
    QCOMPARE(static_cast<int>(target.kind), kind);
    QCOMPARE(QString::fromStdString(target.devicePath), path);
    QCOMPARE(target.usbLink, writer);
  }

  void guiArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("codeFile");
    QTest::addColumn<QString>("simulated");  // "": no simulation
    QTest::addColumn<bool>("wrong");
    // Looked up rather than spelled out, so the rows follow a change of the default model; the key
    // must exist in the shipped table, as the result is dereferenced at once.
    const QString fallback =
        QString::fromStdString(ModelTable::shipped().findByKey(kDefaultModelKey)->name);
    QTest::newRow("nothing") << QStringList{} << ""
                             << "" << false;
    QTest::newRow("a code file") << QStringList{"app.hex"} << "app.hex"
                                 << "" << false;
    QTest::newRow("simulate the default model")
        << QStringList{"--simulate"} << "" << fallback << false;
    QTest::newRow("simulate a model")
        << QStringList{"--simulate", "M8-6K-E2K", "app.hex"} << "app.hex"
        << "M8-6K-E2K" << false;
    // The word after --simulate counts as a model only if the table knows it; otherwise the
    // default model is simulated and the word is read as an ordinary argument.
    QTest::newRow("the word after is no model: the code file")
        << QStringList{"--simulate", "app.hex"} << "app.hex" << fallback << false;
    QTest::newRow("model with =") << QStringList{"app.hex", "--simulate=M8-6K-E2K"} << "app.hex"
                                  << "M8-6K-E2K" << false;
    // Behind "=" the word can be nothing but a model, so an unknown one is an error and not a
    // fallback to the default.
    QTest::newRow("unknown model with =") << QStringList{"--simulate=M0-none"} << ""
                                          << "" << true;
    QTest::newRow("unknown option") << QStringList{"--fast"} << ""
                                    << "" << true;
    QTest::newRow("later words are left alone") << QStringList{"a.hex", "b.hex"} << "a.hex"
                                                << "" << false;
  }
  void guiArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, codeFile);
    QFETCH(QString, simulated);
    QFETCH(bool, wrong);
    // The parser expects the program name as the first argument, as in a real argument list.
    const GuiArguments parsed =
        parseGuiArguments(QStringList{"vorisp-gui"} + args, ModelTable::shipped());
    QCOMPARE(!parsed.error.isEmpty(), wrong);
    // After an error the other columns are mere placeholders, so they are not compared.
    if (wrong) return;
    QCOMPARE(parsed.codeFile, codeFile);
    QCOMPARE(parsed.simulate, !simulated.isEmpty());
    // The model pointer is followed only when a simulation was asked for.
    if (parsed.simulate) QCOMPARE(QString::fromStdString(parsed.simulatedModel->name), simulated);
  }

  // The desktop entry's way of opening a file: it only opens, so it cannot be given together
  // with a code file to download.
  void openArgument_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("openFile");
    QTest::addColumn<bool>("wrong");
    QTest::newRow("a project") << QStringList{"--open", "my board.vor"} << "my board.vor" << false;
    QTest::newRow("with =") << QStringList{"--open=app.hex"} << "app.hex" << false;
    // --simulate does not swallow the option behind it: --open still takes its file.
    QTest::newRow("with a simulated chip")
        << QStringList{"--simulate", "--open", "app.hex"} << "app.hex" << false;
    // The desktop entry's "--open %f" started from the menu: nothing to open.
    QTest::newRow("no file") << QStringList{"--open"} << "" << false;
    QTest::newRow("and a code file to download")
        << QStringList{"--open", "a.vor", "b.hex"} << "" << true;
  }
  void openArgument() {
    QFETCH(QStringList, args);
    QFETCH(QString, openFile);
    QFETCH(bool, wrong);
    const GuiArguments parsed =
        parseGuiArguments(QStringList{"vorisp-gui"} + args, ModelTable::shipped());
    QCOMPARE(!parsed.error.isEmpty(), wrong);
    if (wrong) return;
    QCOMPARE(parsed.openFile, openFile);
    // A file given to --open must not turn up as the code file too, or it would be taken for a
    // download.
    QVERIFY(parsed.codeFile.isEmpty());
  }

  // SimSun wins although DejaVu Sans comes first in the first list, and Noto Sans CJK SC wins
  // although AR PL UMing precedes it in both. The last argument is the result when the second list
  // is empty; "X" would show up if it were used too early.
  void dialogFontPrefersTheChineseSans() {
    QCOMPARE(chooseDialogFontFamily({"DejaVu Sans", "SimSun"}, {"SimSun"}, "X"),
             QStringLiteral("SimSun"));
    QCOMPARE(chooseDialogFontFamily({"AR PL UMing", "Noto Sans CJK SC"},
                                    {"AR PL UMing", "Noto Sans CJK SC"}, "X"),
             QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(chooseDialogFontFamily({"DejaVu Sans"}, {}, "DejaVu Sans"),
             QStringLiteral("DejaVu Sans"));
  }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc output has to be
// included below it.
QTEST_MAIN(WindowLogicTest)
#include "window_logic_test.moc"
