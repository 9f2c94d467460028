#pragma once
// The desktop program's command line: an optional code file that is loaded and downloaded at
// once (for IDEs that start the programmer after a build), --open FILE, which only opens a
// project or code file (the file manager's way: opening a file never programs a chip), and
// --simulate [MODEL], which serves a simulated chip on a pseudo-terminal inside the program so
// that every button can be tried without hardware.
#include <functional>
#include <string>

#include <QString>
#include <QStringList>

#include "model/ModelTable.h"
#include "support/MessagePair.h"

namespace vor {

class MainWindow;

struct GuiArguments {
  QString codeFile;
  QString openFile;  // --open FILE: opened as Open Code File would, no download
  bool simulate = false;
  bool help = false;                            // -h or --help: print guiHelp() and end
  const ModelRecord* simulatedModel = nullptr;  // with simulate: the chip to simulate
  QString error;                                // not empty: the command line is wrong
};

// args as QApplication::arguments() gives them (the program first). The word after --simulate
// is its model when it names one ("--simulate=MODEL" must); otherwise the default model is
// simulated and the word is the code file.
GuiArguments parseGuiArguments(const QStringList& args, const ModelTable& table);
// The same, reading the model table only when --simulate needs it: the program starts without it.
using ModelTableSource = std::function<const ModelTable&()>;
GuiArguments parseGuiArguments(const QStringList& args, const ModelTableSource& models);

// Puts the simulated chip's port ("Simulated MODEL (pts/3)") into the window's port list,
// selected, and chooses its model, so that a download reaches it at once.
void offerSimulatedChip(MainWindow& window, const std::string& device, const ModelRecord& model);

// "Usage: ..." for the error message.
QString guiUsage();
// The text of --help: the usage, what a code file on the command line does, the options.
QString guiHelp(Language lang);

}  // namespace vor
