#pragma once
// The update window: the newer version, an OK button and a "Download" link to the release's
// archive. Once the archive has arrived and passed its digest check, it asks whether to launch
// it now; yes opens it and asks the main window to close.
#include <QDialog>

#include "support/UpdateCheck.h"

namespace vor {

class LinkLabel;
class UserPrompts;

class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  UpdateDialog(const RemoteVersion& remote, const QString& releasePath, UserPrompts& prompts,
               QWidget* parent = nullptr);
  LinkLabel* downloadLink() const { return link_; }

 signals:
  // The new version has been opened: the program should end.
  void launched();

 private:
  UserPrompts& prompts_;
  LinkLabel* link_;
};

}  // namespace vor
