#pragma once
// The message boxes and file dialogs the main window asks the user through. The window takes
// them from this interface so that tests answer instead of a person.
#include <QString>

class QWidget;

namespace vor {

class UserPrompts {
 public:
  enum class Icon { Information, Warning, Error };
  virtual ~UserPrompts() = default;
  virtual void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) = 0;
  // Yes/no; true for yes.
  virtual bool ask(QWidget* parent, const QString& caption, const QString& text) = 0;
  // Yes/no with No as the default, for questions where yes risks something.
  virtual bool askDefaultNo(QWidget* parent, const QString& caption, const QString& text) {
    return ask(parent, caption, text);
  }
  // An existing file, or empty when cancelled. filter in the "a|b|c|d||" form.
  virtual QString openFile(QWidget* parent, const QString& title, const char* filter,
                           const QString& start) = 0;
  // A file to write (overwriting asked for), or empty.
  virtual QString saveFile(QWidget* parent, const QString& title, const char* filter,
                           const QString& defaultSuffix, const QString& start) = 0;
};

// The real ones: QMessageBox and QFileDialog.
class DialogPrompts final : public UserPrompts {
 public:
  void message(QWidget* parent, Icon icon, const QString& caption, const QString& text) override;
  bool ask(QWidget* parent, const QString& caption, const QString& text) override;
  bool askDefaultNo(QWidget* parent, const QString& caption, const QString& text) override;
  QString openFile(QWidget* parent, const QString& title, const char* filter,
                   const QString& start) override;
  QString saveFile(QWidget* parent, const QString& title, const char* filter,
                   const QString& defaultSuffix, const QString& start) override;
};

}  // namespace vor
