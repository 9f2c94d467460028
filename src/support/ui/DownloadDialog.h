#pragma once
// The download window: fetches one https address into a local file with the address, the
// path, the size so far and a progress bar, and a Cancel button that asks first. The bytes go
// to a temporary file beside the target, which replaces the target only when the whole file
// has arrived, so a cancelled or broken download leaves no partial file and no damaged old one.
#include <QDialog>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vor {

class UserPrompts;

class DownloadDialog : public QDialog {
  Q_OBJECT

 public:
  DownloadDialog(const QUrl& address, const QString& localPath, UserPrompts& prompts,
                 QWidget* parent = nullptr);
  ~DownloadDialog() override;

  // Starts the transfer; exec() does it too. The window closes itself when the transfer ends:
  // accepted when the whole file arrived and replaced the target, rejected otherwise.
  void begin();
  bool running() const { return reply_ != nullptr; }
  bool succeeded() const { return succeeded_; }
  // The user cancelled (as opposed to a network failure): no retry question then.
  bool cancelledByUser() const { return cancelled_; }
  qint64 received() const { return received_; }
  // -1 while the server has not said how long the file is.
  qint64 total() const { return total_; }
  QString sizeText() const;
  // Why the transfer failed, for the log or a message; empty on success and on cancel.
  QString failure() const { return failure_; }

  // The size field's text ("512K/2048K", or "512K" with no length) and the percentage; both
  // hold files beyond 2 GB.
  static QString sizeText(qint64 received, qint64 total);
  static int percentOf(qint64 received, qint64 total);

  int exec() override;
  void reject() override;  // the Cancel button, Escape and closing the window

 signals:
  void progressed(qint64 received, qint64 total);

 private:
  void readAvailable();
  void finishTransfer();
  void showProgress();
  void end(bool success);

  QUrl address_;
  QString localPath_;
  UserPrompts& prompts_;
  QNetworkAccessManager network_;
  QPointer<QNetworkReply> reply_;
  QSaveFile file_;
  qint64 received_ = 0;
  qint64 total_ = -1;
  qint64 shownHundredK_ = -1;
  bool started_ = false;
  bool keepGoing_ = true;
  bool cancelled_ = false;
  bool succeeded_ = false;
  QString failure_;

  QLineEdit* addressField_;
  QLineEdit* pathField_;
  QLabel* sizeField_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace vor
