// vorisp-gui: the desktop program. The first argument, when given, is a code file that is
// loaded and downloaded at once (for IDEs that start the programmer after a build).
#include <QApplication>
#include <QLocale>

#include "app/BackgroundJobs.h"
#include "app/DialogFont.h"
#include "app/Language.h"
#include "app/MainWindow.h"
#include "app/SettingsStore.h"
#include "app/SplashWindow.h"
#include "app/UserPrompts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(vor::settings::kApplication));
  QApplication::setOrganizationName(QString::fromLatin1(vor::settings::kOrganisation));
  vor::installToolTipTiming(app);

  vor::SettingsStore settings;
  vor::setCurrentLanguage(vor::languageForLocaleName(QLocale::system().name().toStdString()));

  // The update check and the driver files join this thread when they exist; nothing waits.
  vor::BackgroundJobs background;
  background.start();

  const QStringList args = QApplication::arguments();
  const QString codeFile = args.size() > 1 ? args.at(1) : QString();

  auto* splash = new vor::SplashWindow;
  splash->start();

  vor::DialogPrompts prompts;
  vor::MainWindow window(settings, prompts);
  window.show();
  window.start(codeFile);
  return app.exec();
}
