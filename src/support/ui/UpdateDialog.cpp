/*
 * Builds the window that announces a newer version and wires its download link. The link's
 * LinkLabel does the download and the digest check; its completion callback then asks whether to
 * launch the file. Yes opens it, emits launched and closes the window, while no leaves the window
 * open with the file saved.
 */
#include "support/ui/UpdateDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "support/ui/LinkLabel.h"

namespace vor {

UpdateDialog::UpdateDialog(const RemoteVersion& remote, const QString& releasePath,
                           UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
  setWindowTitle(uiText(kUpgradeTitle));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setModal(true);
  auto* icon = new QLabel(this);
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
  auto* text = new QLabel(uiText(upgradeText(remote).in(currentLanguage())), this);
  link_ = new LinkLabel(prompts, kUpgradeDownload, this);
  // No release path set: the link has no target and does nothing.
  if (!releasePath.isEmpty()) {
    link_->setTarget(
        QString::fromStdString(releaseArchiveAddress(releasePath.toStdString(), remote)));
  }
  // The link must not open the file by itself: that waits for the answer to the question below.
  link_->setOpenResult(false);
  // Capturing this is sound because the link is a child of this window and goes with it.
  link_->setCompletion([this](bool success, const QString& path) {
    if (!success) return;
    if (!prompts_.ask(this, windowTitle(), uiText(kLaunchNewerQuestion))) return;
    // The archive has passed its digest check by now.
    link_->opener().open(QUrl::fromLocalFile(path));
    emit launched();
    accept();
  });
  auto* ok = new QPushButton(uiText(kUpgradeOk), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(text, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(link_);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
}

}  // namespace vor
