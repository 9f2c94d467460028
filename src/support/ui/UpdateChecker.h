#pragma once
// The update check: fetches the update-information file and says when it names a version newer
// than ours. Any failure (no network, a status other than 200, no version line) ends the check
// without a word, as the start-up check must; only an address that is not https is refused
// with a reason.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "support/UpdateCheck.h"

namespace vor {

class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  // ownNumber: the running program's version number (ownVersionNumber(VOR_VERSION)).
  explicit UpdateChecker(int ownNumber, QObject* parent = nullptr);
  ~UpdateChecker() override;

  // False (and refused is emitted) when the address is not https; otherwise the check runs and
  // ends with ended(), after newerFound() when there is a newer version.
  bool start(const QUrl& infoAddress);
  bool running() const { return reply_ != nullptr; }
  // Why the last check found nothing: the network's error or the status; empty when the file
  // arrived (with or without a newer version).
  QString failure() const { return failure_; }

 signals:
  void newerFound(const vor::RemoteVersion& remote);
  void refused(const QString& why);
  void ended();

 private:
  void finish();

  int ownNumber_;
  QNetworkAccessManager network_;
  QPointer<QNetworkReply> reply_;
  QString failure_;
};

}  // namespace vor
