#include "app/CommandLine.h"

#include "app/MainWindow.h"
#include "app/PortSelector.h"

namespace vor {

namespace {
const QString kSimulate = QStringLiteral("--simulate");
}  // namespace

QString guiUsage() {
  return QStringLiteral("Usage: vorisp-gui [--simulate [MODEL]] [CODEFILE]");
}

void offerSimulatedChip(MainWindow& window, const std::string& device, const ModelRecord& model) {
  PortEntry port;
  port.device = device;
  port.friendlyName = "Simulated " + model.name;
  window.ports()->setSimulatedPort(port);
  window.scanPorts();
  window.selectModelByKey(model.key());
}

GuiArguments parseGuiArguments(const QStringList& args, const ModelTable& table) {
  GuiArguments out;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (arg == kSimulate || arg.startsWith(kSimulate + QLatin1Char('='))) {
      out.simulate = true;
      if (arg != kSimulate) {
        const QString name = arg.mid(kSimulate.size() + 1);
        out.simulatedModel = table.findByName(name.toStdString());
        if (out.simulatedModel == nullptr) {
          out.error = QStringLiteral("unknown model \"%1\" (see: vorisp models)").arg(name);
          return out;
        }
      } else if (i + 1 < args.size()) {
        if (const ModelRecord* row = table.findByName(args.at(i + 1).toStdString())) {
          out.simulatedModel = row;
          ++i;
        }
      }
      continue;
    }
    if (arg.startsWith(QLatin1String("--"))) {
      out.error = QStringLiteral("unknown option \"%1\"").arg(arg);
      return out;
    }
    if (out.codeFile.isEmpty()) out.codeFile = arg;  // the first one counts, as it always did
  }
  if (out.simulate && out.simulatedModel == nullptr) {
    out.simulatedModel = table.findByKey(kDefaultModelKey);
  }
  return out;
}

}  // namespace vor
