// The second reference for the window start-up benchmark: the main window's size with one line
// of text, the least a window that shows words must do (load the font database, shape and draw
// glyphs). Reports its first paint the way vorisp-gui does.
#include <QApplication>
#include <QLabel>

#include "app/FirstPaintReport.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("In-system programming for M1..M8 microcontrollers"));
  window.resize(1024, 600);
  window.show();
  vor::reportFirstPaintIfAsked(window);
  return app.exec();
}
