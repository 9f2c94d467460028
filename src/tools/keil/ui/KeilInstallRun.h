#pragma once
// The Keil install as the "Keil ICE Settings" and "Header File" pages run it: the folder
// dialog, the install, and its result message.
#include <QString>
#include <functional>

class QWidget;

namespace vor {

class UserPrompts;

// A folder the user picks (empty when cancelled), the dialog starting in start.
using FolderChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
FolderChooser dialogFolderChooser();

// The folder the maker's files are taken from: the one the user set, else the default.
QString makerFolderOrDefault(const QString& chosen);

// 1 installed, 0 failed or incomplete (the message names why), -1 the dialog was cancelled.
int runKeilInstall(QWidget* parent, UserPrompts& prompts, const FolderChooser& chooseFolder,
                   const QString& makerFolder);

}  // namespace vor
