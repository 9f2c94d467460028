// vorisp-gui: the desktop program. The first argument, when given, is a code file that is
// loaded and downloaded at once (for IDEs that start the programmer after a build); --open FILE
// only opens a project or code file (the desktop entry's way);
// --simulate [MODEL] adds a simulated chip on a pseudo-terminal to the port list.
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>

#include "app/BackgroundJobs.h"
#include "app/CommandLine.h"
#include "app/DownloadWorker.h"
#include "app/FirstPaintReport.h"
#include "app/MainWindow.h"
#include "app/QuitOnSignal.h"
#include "app/SplashWindow.h"
#include "gui/DialogFont.h"
#include "gui/Language.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "sim/PtyChipServer.h"

int main(int argc, char** argv) {
  // --help needs no display: answered before the application connects to one.
  QStringList words;
  for (int i = 0; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  if (words.contains(QStringLiteral("--version"))) {
    std::printf("vorisp-gui %s\n", VOR_VERSION);
    return 0;
  }
  if (vor::parseGuiArguments(words, &vor::ModelTable::shipped).help) {
    const vor::Language lang = vor::languageForLocaleName(QLocale::system().name().toStdString());
    std::fputs(vor::guiHelp(lang).toUtf8().constData(), stdout);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(vor::settings::kApplication));
  QApplication::setOrganizationName(QString::fromLatin1(vor::settings::kOrganisation));
  // The desktop entry and icon that an install puts in place (cmake --install, the package).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.vorisp.VorIsp"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.vorisp.VorIsp")));
  vor::installToolTipTiming(app);

  const vor::GuiArguments arguments =
      vor::parseGuiArguments(QApplication::arguments(), &vor::ModelTable::shipped);
  if (!arguments.error.isEmpty()) {
    std::fprintf(stderr, "vorisp-gui: %s\n%s\n", qPrintable(arguments.error),
                 qPrintable(vor::guiUsage()));
    return 2;
  }

  // The simulated chip outlives the window and the worker, so the last session closes its port
  // before the chip goes.
  std::unique_ptr<vor::sim::PtyChipServer> simulated;
  if (arguments.simulate) {
    std::string why;
    simulated = vor::sim::PtyChipServer::start(*arguments.simulatedModel, &why);
    if (!simulated) {
      std::fprintf(stderr, "vorisp-gui: --simulate: %s\n", why.c_str());
      return 5;
    }
  }

  vor::SettingsStore settings;
  vor::setCurrentLanguage(vor::startLanguage(settings.read(vor::settings::kMainLanguage),
                                             QLocale::system().name().toStdString()));

  // The update check and the driver files join this thread when they exist; nothing waits.
  vor::BackgroundJobs background;
  background.start();

  // The splash is painted before the window is built, so that something is on the screen at once.
  // It is a bitmap: no font is loaded before it is on the screen.
  auto* splash = new vor::SplashWindow;
  QObject::connect(splash, &vor::SplashWindow::firstPainted,
                   [] { vor::reportStartStepIfAsked("splash paint"); });
  splash->start();
  QCoreApplication::processEvents();

  // Every widget is made with the dialog font already, so placing a page into the window does
  // not walk the page's whole tree to change its font.
  QApplication::setFont(vor::dialogFont());

  vor::DialogPrompts prompts;
  vor::DownloadWorker worker;
  vor::MainWindow window(settings, prompts, vor::ModelTable::shipped());
  window.setDownloadRunner(&worker);
  if (simulated)
    vor::offerSimulatedChip(window, simulated->deviceName(), *arguments.simulatedModel);
  vor::closeOnTerminationSignals(window);
  window.show();
  vor::reportFirstPaintIfAsked(window);
  // What the first frame does not show waits for it: the port scan, the update check, the
  // driver step's findings, a download an IDE asked for.
  vor::afterFirstPaint(window, [&window, file = arguments.codeFile, open = arguments.openFile] {
    window.start(file);
    if (!open.isEmpty()) window.openCodeFile(QFileInfo(open).absoluteFilePath());
    window.startServices();
  });
  return app.exec();
}
