// vorisp-gui: the desktop program.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("VOR-ISP");
  label.show();
  return app.exec();
}
