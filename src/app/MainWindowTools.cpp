// The sample-code, header, selection and Keil pages, and the images they hand to a download.
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <utility>

#include "app/FamilyTreePopup.h"
#include "app/LazyPage.h"
#include "app/LeftColumn.h"
#include "app/MainWindow.h"
#include "app/ModelCombo.h"
#include "app/TabTables.h"
#include "tools/demo/ui/DemoPage.h"
#include "tools/demo/ui/HeaderPage.h"
#include "tools/keil/ui/KeilPage.h"
#include "tools/selection/ui/SelectionPage.h"

namespace vor {

namespace {

// After an emulator chip is programmed the previous model comes back, once the result shows.
constexpr int kRestoreModelAfterMs = 2000;

}  // namespace

// Made when the tab is first shown, as the other tool pages.
QWidget* MainWindow::makeSampleToolPage(int page) {
  namespace p = buffer_pages;
  switch (page) {
    case p::kDemo:
      return new LazyPage([this] {
        auto* demo = new DemoPage(settings_, prompts_);
        connect(demo, &DemoPage::downloadRequested, this,
                [this](const std::vector<uint8_t>& image) {
                  downloadHandedOver(image, Operation::Download, -1);
                });
        return demo;
      });
    case p::kHeader:
      return new LazyPage([this] { return new HeaderPage(settings_, prompts_); });
    case p::kSelection:
      return new LazyPage([this] {
        auto* selection = new SelectionPage(models_);
        // The model's entry in the model tree: the tree opens on it, nothing is chosen yet.
        connect(selection, &SelectionPage::modelRequested, this, [this](ModelKey key) {
          left_->model->showPopup();
          FamilyTreePopup* tree = left_->model->tree();
          for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->childCount() == 0 && (*it)->data(0, Qt::UserRole).toUInt() == key) {
              tree->setCurrentItem(*it);
              tree->scrollToItem(*it);
              break;
            }
          }
        });
        return selection;
      });
    case p::kKeil:
      return new LazyPage([this] {
        auto* keil = new KeilPage(settings_, prompts_, models_);
        connect(keil, &KeilPage::iceDownloadRequested, this,
                [this](long long key, const std::vector<uint8_t>& image) {
                  downloadHandedOver(image, Operation::ProgramEmulatorChip, key);
                });
        return keil;
      });
    default:
      return nullptr;
  }
}

bool MainWindow::downloadHandedOver(std::vector<uint8_t> image, Operation operation,
                                    long long modelKey) {
  if (busy_) return false;
  handedOver_ = std::move(image);
  rowBeforeSpecialRun_ = modelKey != -1 ? current_ : -1;
  const bool started = startDownload(operation, false, modelKey);
  // Taken by the download's settings, or refused: either way it is not kept for another one.
  handedOver_.reset();
  if (!started && rowBeforeSpecialRun_ >= 0) restoreAfterSpecialRun();
  return started;
}

void MainWindow::takeHandedOverImage(DownloadSettings& s) {
  if (!handedOver_) return;
  if (s.operation == Operation::ProgramEmulatorChip) {
    s.specialImage = std::move(*handedOver_);
  } else {
    s.codeImage = std::move(*handedOver_);
  }
  handedOver_.reset();
}

void MainWindow::restoreAfterSpecialRun() {
  if (rowBeforeSpecialRun_ < 0) return;
  const int row = std::exchange(rowBeforeSpecialRun_, -1);
  auto restore = [this, row] {
    // The model was chosen for the download only, without a model change: it goes back alike.
    const QSignalBlocker block(left_->model);
    left_->model->setCurrentIndex(row);
    current_ = row;
  };
  if (busy_) {
    restore();  // the download did not start
    return;
  }
  QTimer::singleShot(kRestoreModelAfterMs, this, [this, restore] {
    if (!busy_) restore();
  });
}

}  // namespace vor
