#pragma once
// The debug console as a small window of its own: what it understands, what the commands said,
// and a line to type them into. The main window opens it when debug mode goes on and ends debug
// mode when the user closes it.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vor {

class DebugConsoleWindow : public QDialog {
  Q_OBJECT

 public:
  explicit DebugConsoleWindow(QWidget* parent = nullptr);
  void applyTexts();
  // A command and what it printed (nothing for a command that was not understood).
  void showOutput(const QString& command, const QString& output);
  QLineEdit* input() const { return input_; }
  QString output() const;

 signals:
  void commandEntered(const QString& line);
  // The user closed the window (its close button or Escape); hide() says nothing.
  void closedByUser();

 private:
  QLabel* help_;
  QPlainTextEdit* output_;
  QLineEdit* input_;
};

}  // namespace vor
