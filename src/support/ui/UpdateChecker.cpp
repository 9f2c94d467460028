/*
 * Runs one download at a time: start() sends the request, finish() judges the reply and emits
 * newerFound() before ended(). reply_ doubles as the running flag. A refused address emits
 * refused() without ended().
 */
#include "support/ui/UpdateChecker.h"

#include <QNetworkReply>

#include "support/ui/HttpsOnly.h"

namespace vor {

namespace {
// The information file is a few lines; anything far longer is not it.
constexpr qint64 kMaxInfoBytes = 64 * 1024;
constexpr int kInfoTimeoutMs = 30000;
}  // namespace

UpdateChecker::UpdateChecker(int ownNumber, QObject* parent)
    : QObject(parent), ownNumber_(ownNumber) {}

UpdateChecker::~UpdateChecker() {
  if (reply_) reply_->abort();
}

bool UpdateChecker::start(const QUrl& infoAddress) {
  if (reply_) return true;
  failure_.clear();
  if (!isHttpsAddress(infoAddress)) {
    emit refused(httpsOnlyText(infoAddress));
    return false;
  }
  QNetworkRequest request = httpsRequest(infoAddress);
  request.setTransferTimeout(kInfoTimeoutMs);
  reply_ = network_.get(request);
  // Aborting makes the reply finish with an error, so an oversized file ends in finish() as a
  // failure.
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (received > kMaxInfoBytes && reply_) reply_->abort();
  });
  connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::finish);
  return true;
}

void UpdateChecker::finish() {
  QNetworkReply* reply = reply_;
  // Cleared before the signals go out, so a listener sees running() as false and may start again.
  reply_ = nullptr;
  reply->deleteLater();
  failure_.clear();
  if (reply->error() != QNetworkReply::NoError) {
    failure_ = reply->errorString();
  } else if (httpStatus(reply) != 200) {
    // Reached when the network reports no error but the status is, say, 204.
    failure_ = QStringLiteral("HTTP %1").arg(httpStatus(reply));
  } else {
    const QByteArray text = reply->readAll();
    const auto remote = findRemoteVersion(std::string_view(text.constData(), text.size()));
    if (remote && offersUpdate(*remote, ownNumber_)) emit newerFound(*remote);
  }
  emit ended();
}

}  // namespace vor
