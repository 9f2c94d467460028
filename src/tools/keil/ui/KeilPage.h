#pragma once
// The "Keil ICE Settings" page: installs what we have into Keil, and programs one of the four
// emulator-capable models with the maker's monitor (taken from the maker's folder) so that
// Keil's Monitor-51 can debug on it.
#include <array>
#include <cstdint>
#include <vector>

#include "tools/common/ui/CodePage.h"
#include "tools/keil/ui/KeilInstallRun.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vor {

class ModelTable;
class SettingsStore;
class UserPrompts;

class KeilPage : public ToolPage {
  Q_OBJECT

 public:
  KeilPage(SettingsStore& settings, UserPrompts& prompts, const ModelTable& models,
           QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;
  // The ICE button i (0..3) pressed: the wiring, then the monitor image or what is missing.
  void setAsIce(int button);
  // While a download runs the ICE buttons are off.
  void enableIce(bool on);

  QGroupBox* group;
  std::array<QPushButton*, 4> iceButtons{};
  QPushButton* installButton;
  QPushButton* makerFolderButton;
  QLabel* makerFolderLabel;
  QPlainTextEdit* wiring;
  FolderChooser chooseFolder = dialogFolderChooser();

 signals:
  // The model (its key) to switch to for the download, and the wrapped monitor image.
  void iceDownloadRequested(long long modelKey, const std::vector<uint8_t>& image);

 private:
  QString makerFolder() const;

  SettingsStore& settings_;
  UserPrompts& prompts_;
  std::array<QString, 4> modelNames_;
};

}  // namespace vor
