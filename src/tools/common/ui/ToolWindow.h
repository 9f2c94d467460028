#pragma once
// A tool page in a modal window of its own, opened from the tool tabs' context menu: the main
// window hides while it is open and shows again when it is closed.
class QWidget;

namespace vor {

class ToolPage;

// Takes ownership of page.
void runToolWindow(QWidget* mainWindow, ToolPage* page);

}  // namespace vor
