#include "tools/common/ui/ToolWindow.h"

#include <QDialog>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "tools/common/ui/CodePage.h"

namespace vor {

void runToolWindow(QWidget* mainWindow, ToolPage* page) {
  QDialog window(mainWindow);
  window.setWindowTitle(uiText(page->title()));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  // The page's layout sets the window's least size; it opens at least as large as the tab.
  window.resize(
      page->sizeHint().expandedTo(QSize(CodePage::kMinimumWidth, CodePage::kMinimumHeight)));
  mainWindow->hide();
  window.exec();
  mainWindow->show();
}

}  // namespace vor
