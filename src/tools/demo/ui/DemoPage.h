#pragma once
// The "Demo Code" page: our demo programs by family, each in assembly and C, to read, copy,
// save as a file or as a Keil (and SDCC) project, and to download as its prebuilt image.
#include <QComboBox>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/common/ui/CodePage.h"
#include "tools/demo/DemoList.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vor {

class SettingsStore;
class UserPrompts;

// The demo list: a click opens the tree of categories and demos instead of the plain list.
class DemoCombo : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  void showPopup() override { emit popupRequested(); }

 signals:
  void popupRequested();
};

class DemoPage : public ToolPage {
  Q_OBJECT

 public:
  DemoPage(SettingsStore& settings, UserPrompts& prompts, QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;

  // Selects the list entry with the value (as a tree leaf does); false when none has it.
  bool selectValue(long long value);
  void saveFile();
  void saveProject();
  void download();
  // Opens or closes the tree below the list.
  void toggleTree();

  QLabel* seriesLabel;
  DemoCombo* list;
  QPlainTextEdit* view;
  QPushButton* copyButton;
  QPushButton* saveFileButton;
  QPushButton* downloadButton;
  QPushButton* saveProjectButton;
  QTreeWidget* tree;

 signals:
  // The demo's image, ready for the chip; the window downloads it once instead of its buffers.
  void downloadRequested(const std::vector<uint8_t>& image);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void selectionChanged();
  void treeItemChosen(QTreeWidgetItem* item);
  uint32_t currentValue() const;

  SettingsStore& settings_;
  UserPrompts& prompts_;
  std::vector<demo::DemoListEntry> entries_;
  std::optional<std::pair<uint32_t, int>> shown_;  // text index and language shown
  std::string imageHex_;
  QString lastTitle_;
};

}  // namespace vor
