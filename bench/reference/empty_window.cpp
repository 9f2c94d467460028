// The reference for the window start-up benchmark: an empty Qt window of the main window's
// size, reporting its first paint the way vorisp-gui does (the same report, compiled in).
#include <QApplication>
#include <QWidget>

#include "app/FirstPaintReport.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(1024, 600);
  window.show();
  vor::reportFirstPaintIfAsked(window);
  return app.exec();
}
