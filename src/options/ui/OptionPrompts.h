#pragma once
// The boxes the option panel asks the user through: the level warnings and the typed
// confirmation. The panel takes them from this interface so that tests answer instead of a
// person; DialogOptionPrompts is the real thing.
#include <optional>

#include <QString>

class QWidget;

namespace vor {

// The confirmation dialog's texts, already in the user's language.
struct ConfirmPrompt {
  QString title;
  QString text;
  QString okText;
  QString cancelText;
  int maxLength = 256;
};

class OptionPrompts {
 public:
  virtual ~OptionPrompts() = default;
  // A message with an OK button only.
  virtual void warn(QWidget* parent, const QString& caption, const QString& text) = 0;
  // Yes/No; true for Yes.
  virtual bool ask(QWidget* parent, const QString& caption, const QString& text) = 0;
  // What the user typed and confirmed with OK; nothing for Cancel.
  virtual std::optional<QString> input(QWidget* parent, const ConfirmPrompt& prompt) = 0;
};

// QMessageBox for the warnings, a small modal dialog with an edit box for the confirmation.
class DialogOptionPrompts final : public OptionPrompts {
 public:
  void warn(QWidget* parent, const QString& caption, const QString& text) override;
  bool ask(QWidget* parent, const QString& caption, const QString& text) override;
  std::optional<QString> input(QWidget* parent, const ConfirmPrompt& prompt) override;
};

}  // namespace vor
