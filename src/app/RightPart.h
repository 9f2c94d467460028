#pragma once
// The main window's right part: the buffer and tool tabs above the log (a splitter between
// them), the result banner, the file-path field that gives way to the progress bar during a
// download (and is the debug console in debug mode), and the bottom row of project buttons,
// Beep and the counter.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;

namespace vor {

class LogPane;
class ResultBanner;

class RightPart : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumLogHeight = 140;
  explicit RightPart(QWidget* parent = nullptr);
  void applyTexts();
  // Shows the path field or the progress bar in the field's place.
  void showProgress(bool on);

  QTabWidget* bufferTabs;
  QSplitter* splitter;
  LogPane* log;
  ResultBanner* banner;  // how the last download ended, under the log
  QStackedWidget* pathStack;
  QLineEdit* pathField;
  QProgressBar* progress;
  QPushButton* releaseProject;
  QPushButton* releaseHelp;
  QPushButton* openProject;
  QPushButton* saveProject;
  QCheckBox* beep;
  QLabel* passValue;
  QPushButton* reset;

 private:
  QLabel* passLabel_;
};

}  // namespace vor
