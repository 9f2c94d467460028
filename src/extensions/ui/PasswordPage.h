#pragma once
// The "User Password" page: the password the chip asks for now and the one it shall ask for
// from the next download on, each with Open and Save. Both boxes are masked unless "show" is
// checked; typing a current password copies it into the next box, so the chip keeps it. The
// page owns the passwords: a download and a project read them here.
#include <QWidget>

#include "extensions/DownloadPassword.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vor {

class UserPrompts;

class PasswordPage final : public QWidget {
  Q_OBJECT

 public:
  explicit PasswordPage(UserPrompts& prompts, QWidget* parent = nullptr);

  const DownloadPassword& passwords() const { return passwords_; }
  void setPasswords(const DownloadPassword& passwords);

  // The boxes from the settings (a project was loaded); a model change clears both.
  void showSettings();
  void clear();
  void retranslate();

 private:
  void open(bool current);
  void save(bool current);

  DownloadPassword passwords_;
  UserPrompts& prompts_;
  QLabel* currentLabel_;
  QLabel* nextLabel_;
  QLineEdit* current_;
  QLineEdit* next_;
  QPushButton* openCurrent_;
  QPushButton* saveCurrent_;
  QPushButton* openNext_;
  QPushButton* saveNext_;
  QCheckBox* show_;
  QLabel* help_;
};

}  // namespace vor
