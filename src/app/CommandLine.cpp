/*
 * Reads the command line in one pass from left to right into a GuiArguments, builds the usage and
 * help texts, and puts a simulated chip into the window. Problems come back as text in the error
 * field, and parsing stops at the first one, so a caller must look at error before using the other
 * fields. Checks that depend on several arguments wait until the loop has ended, which makes them
 * independent of argument order.
 */
#include "app/CommandLine.h"

#include "app/MainWindow.h"
#include "app/PortSelector.h"

namespace vor {

namespace {
const QString kSimulate = QStringLiteral("--simulate");
const QString kOpen = QStringLiteral("--open");

// What follows the usage line.
constexpr MessagePair kHelp{
    "  CODEFILE            an Intel HEX (.hex, .ihx) or binary code file: it is loaded and a\n"
    "                      download starts at once, so an IDE can start the programmer with\n"
    "                      the file it has just built (power the chip on when the log asks)\n"
    "  --open FILE         opens a project (.vor) or code file without downloading it, as\n"
    "                      the file manager does\n"
    "  --simulate [MODEL]  adds a simulated chip (the default model when none is named) on a\n"
    "                      pseudo-terminal to the port list, to try everything without hardware\n"
    "  -h, --help          this text\n"
    "  --version           the version\n\n"
    "In the window, Ctrl+Shift+D opens the debug console.\n",
    "  CODEFILE            Intel HEX (.hex, .ihx) 或二进制程序文件: 启动时装载并立即开始下载,\n"
    "                      集成开发环境编译后可直接用刚生成的文件启动本程序 "
    "(按日志提示给芯片上电)\n"
    "  --open FILE         打开项目文件 (.vor) 或程序文件, 但不下载 (文件管理器打开文件时使用)\n"
    "  --simulate [MODEL]  在伪终端上提供一个模拟芯片 (未指定型号时为默认型号) 并加入串口列表,\n"
    "                      无需硬件即可试用所有功能\n"
    "  -h, --help          显示本说明\n"
    "  --version           显示版本\n\n"
    "在窗口中按 Ctrl+Shift+D 打开调试控制台。\n"};
}  // namespace

QString guiUsage() {
  return QStringLiteral("Usage: vorisp-gui [--simulate [MODEL]] [CODEFILE | --open FILE]");
}

// The usage line is the same in both languages; only kHelp is chosen by lang. The view's size is
// passed along because a string_view need not end in a null character.
QString guiHelp(Language lang) {
  const std::string_view text = kHelp.in(lang);
  return guiUsage() + QStringLiteral("\n\n") +
         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The port is handed to the selector before the scan, so scanPorts() already finds it there.
void offerSimulatedChip(MainWindow& window, const std::string& device, const ModelRecord& model) {
  PortEntry port;
  port.device = device;
  port.friendlyName = "Simulated " + model.name;
  window.ports()->setSimulatedPort(port);
  window.scanPorts();
  window.selectModelByKey(model.key());
}

GuiArguments parseGuiArguments(const QStringList& args, const ModelTable& table) {
  // The return type must be written out: without it the lambda would return a copy of the table,
  // and the reference handed on would dangle.
  return parseGuiArguments(args, [&table]() -> const ModelTable& { return table; });
}

GuiArguments parseGuiArguments(const QStringList& args, const ModelTableSource& models) {
  GuiArguments out;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (arg == kSimulate || arg.startsWith(kSimulate + QLatin1Char('='))) {
      out.simulate = true;
      if (arg != kSimulate) {
        const QString name = arg.mid(kSimulate.size() + 1);
        out.simulatedModel = models().findByName(name.toStdString());
        if (out.simulatedModel == nullptr) {
          out.error = QStringLiteral("unknown model \"%1\" (see: vorisp models)").arg(name);
          return out;
        }
      } else if (i + 1 < args.size()) {
        // The next word is used up only when it names a model. With "--simulate prog.hex", where
        // prog.hex is no model, i stays put, the next round stores prog.hex as codeFile, and the
        // default model is filled in after the loop.
        if (const ModelRecord* row = models().findByName(args.at(i + 1).toStdString())) {
          out.simulatedModel = row;
          ++i;
        }
      }
      continue;
    }
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      out.help = true;
      continue;
    }
    if (arg == kOpen || arg.startsWith(kOpen + QLatin1Char('='))) {
      if (arg != kOpen) {
        out.openFile = arg.mid(kOpen.size() + 1);
      } else if (i + 1 < args.size()) {
        out.openFile = args.at(++i);
      }
      // Without a file it opens nothing: the desktop entry's "--open %f" started from the menu.
      continue;
    }
    if (arg.startsWith(QLatin1String("--"))) {
      out.error = QStringLiteral("unknown option \"%1\"").arg(arg);
      return out;
    }
    if (out.codeFile.isEmpty()) out.codeFile = arg;  // the first one counts, as it always did
  }
  if (!out.codeFile.isEmpty() && !out.openFile.isEmpty()) {
    out.error = QStringLiteral("a code file to download and --open exclude each other");
    return out;
  }
  if (out.simulate && out.simulatedModel == nullptr) {
    out.simulatedModel = models().findByKey(kDefaultModelKey);
  }
  return out;
}

}  // namespace vor
