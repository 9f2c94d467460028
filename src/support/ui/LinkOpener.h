#pragma once
// What following a document link does: a copy of the file in one of the local folders is used
// first; an address that names no document (no pdf, doc, exe, zip or rar) goes to the browser;
// a document is saved through the download window, checked against the digest list its site
// publishes beside it, and only then opened. A failed download deletes its partial file and
// offers a retry, unless the user cancelled it.
#include <functional>

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace vor {

class UserPrompts;

class LinkOpener {
 public:
  using Done = std::function<void(bool success, const QString& localPath)>;
  using Open = std::function<bool(const QUrl& what)>;

  LinkOpener(UserPrompts& prompts, QWidget* parent);

  // Where local copies are looked for, in order. Default: the program's folder, the user's
  // data folder (~/.local/share/vorisp), then the docs/ folders of the user's and the system's
  // data folders.
  void setLocalFolders(const QStringList& folders) { localFolders_ = folders; }
  // Opens a result; default QDesktopServices::openUrl. Tests record instead.
  void setOpen(Open open) { open_ = std::move(open); }
  bool open(const QUrl& what) const { return open_(what); }
  // Where the save dialog starts; default the user's download folder.
  void setSaveFolder(const QString& folder) { saveFolder_ = folder; }

  // Follows target; openResult asks to open what it gives. done receives the result: the local
  // copy's or downloaded file's path, the address for the browser, or empty on failure.
  void follow(const QString& target, bool openResult, const Done& done = {});

  // The file name a target names (after its last "/"), and whether it must be downloaded first.
  static QString fileNameOf(const QString& target);
  static bool isDocument(const QString& fileName);

 private:
  QString localCopy(const QString& fileName) const;
  QString downloadWithRetry(const QUrl& address, const QString& path);
  bool verify(const QUrl& address, const QString& path);

  UserPrompts& prompts_;
  QWidget* parent_;
  QStringList localFolders_;
  QString saveFolder_;
  Open open_;
};

}  // namespace vor
