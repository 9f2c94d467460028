#pragma once
// The "Header File" page: our register header of each chip series, to read, copy, save or
// install into Keil.
#include <optional>

#include "tools/common/ui/CodePage.h"
#include "tools/keil/ui/KeilInstallRun.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vor {

class SettingsStore;
class UserPrompts;

class HeaderPage : public ToolPage {
  Q_OBJECT

 public:
  HeaderPage(SettingsStore& settings, UserPrompts& prompts, QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;
  void saveFile();

  QLabel* seriesLabel;
  QComboBox* list;
  QPlainTextEdit* view;
  QPushButton* saveFileButton;
  QPushButton* copyButton;
  QPushButton* addToKeil;
  // How the Keil folder is chosen (a folder dialog; tests answer instead).
  FolderChooser chooseFolder = dialogFolderChooser();

 private:
  void selectionChanged();

  SettingsStore& settings_;
  UserPrompts& prompts_;
  std::optional<int> shown_;
  QString lastTitle_;
};

}  // namespace vor
