#include "support/ui/DownloadDialog.h"

#include <algorithm>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "support/Format.h"
#include "support/ui/HttpsOnly.h"

namespace vor {

namespace {

constexpr MessagePair kAddressLabel{"URL:", "URL地址:"};
constexpr MessagePair kPathLabel{"Location:", "本地目录:"};
constexpr MessagePair kCancel{"Cancel", "取消下载"};
constexpr MessagePair kDownloadingPercent{"Downloading ... (%d%%)", "正在下载 ... (%d%%)"};
// No length from the server: the bytes so far stand where the percentage would.
constexpr MessagePair kDownloadingBytes{"Downloading ... (%lldK)", "正在下载 ... (%lldK)"};
constexpr MessagePair kDownloadFail{"Download fail !", "下载失败 !"};
constexpr MessagePair kDownloadDone{"Download completed !", "下载完成 !"};
constexpr MessagePair kCancelQuestion{"Are you sure to cancel ?", "确定要取消下载吗 ?"};
constexpr MessagePair kCreateFailed{"Create file \"%s\" failed ! (%s)",
                                    "创建文件 \"%s\" 失败 ! (%s)"};
constexpr MessagePair kShortFile{"The connection ended after %lld of %lld bytes.",
                                 "连接在 %lld / %lld 字节后中断。"};
constexpr MessagePair kBadStatus{"The server answered %d instead of 200.",
                                 "服务器返回 %d, 而不是 200。"};

constexpr qint64 kSizeStep = 102400;  // the size field follows the transfer in 100K steps
constexpr qint64 kBlock = 64 * 1024;
// This limits silence, not the whole download: Qt aborts the reply when no bytes have moved for 60
// seconds.
constexpr int kStallTimeoutMs = 60000;

// The arguments go through printf formats, so each must have exactly the type its specifier names:
// hence the casts to long long for %lld and constData() for %s.
QString text(const MessagePair& pair, auto... args) {
  return uiText(formatPrintf(pair.in(currentLanguage()), args...));
}

}  // namespace

// Only builds the window. The save file gets its path here but is not opened, and nothing is
// requested until begin().
DownloadDialog::DownloadDialog(const QUrl& address, const QString& localPath, UserPrompts& prompts,
                               QWidget* parent)
    : QDialog(parent),
      address_(address),
      localPath_(localPath),
      prompts_(prompts),
      file_(localPath) {
  addressField_ = new QLineEdit(address.toDisplayString(), this);
  pathField_ = new QLineEdit(localPath, this);
  for (QLineEdit* field : {addressField_, pathField_}) {
    field->setReadOnly(true);
    field->setMinimumWidth(360);
  }
  sizeField_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  cancel_ = new QPushButton(uiText(kCancel), this);
  connect(cancel_, &QPushButton::clicked, this, &DownloadDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(uiText(kAddressLabel), addressField_);
  form->addRow(uiText(kPathLabel), pathField_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(sizeField_, 1);
  bottom->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(bar_);
  layout->addLayout(bottom);
  setWindowTitle(text(kDownloadingPercent, 0));
}

// The reply is disconnected before the abort: abort() emits finished(), which would otherwise run
// finishTransfer() on a half-destroyed dialog.
DownloadDialog::~DownloadDialog() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
  // An uncommitted QSaveFile removes its temporary file here.
}

int DownloadDialog::exec() {
  begin();
  return QDialog::exec();
}

// Runs once: started_ lets a caller begin the transfer first and call exec() afterwards without a
// second request.
void DownloadDialog::begin() {
  if (started_) return;
  started_ = true;
  if (!isHttpsAddress(address_)) {
    failure_ = httpsOnlyText(address_);
    // Posted rather than called, so that it runs inside the event loop of exec(). Closing the
    // dialog before that loop starts would leave it open with nothing more to come.
    QTimer::singleShot(0, this, [this] { end(false); });
    return;
  }
  if (!file_.open(QIODevice::WriteOnly)) {
    const QByteArray path = localPath_.toUtf8();
    const QByteArray why = file_.errorString().toUtf8();
    failure_ = text(kCreateFailed, path.constData(), why.constData());
    QTimer::singleShot(0, this, [this] { end(false); });
    return;
  }
  QNetworkRequest request = httpsRequest(address_);
  request.setTransferTimeout(kStallTimeoutMs);
  reply_ = network_.get(request);
  // At most 256 KB wait in memory; when writing to disk is slower than the network, the reply
  // stops reading instead of growing.
  reply_->setReadBufferSize(kBlock * 4);
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    total_ = length.isValid() ? length.toLongLong() : -1;
    showProgress();
  });
  connect(reply_, &QNetworkReply::readyRead, this, &DownloadDialog::readAvailable);
  connect(reply_, &QNetworkReply::finished, this, &DownloadDialog::finishTransfer);
  showProgress();
}

// Moves what has arrived into the save file, for readyRead and once more from finishTransfer(). It
// works through reply_, which must therefore be set.
void DownloadDialog::readAvailable() {
  if (!reply_ || !keepGoing_) return;
  // Only a 200 answer is the file; an error page is not written, and not waited for.
  const int status = httpStatus(reply_);
  if (status != 200) {
    // Redirect answers (3xx) are passed over without writing their body. Another status, say 404,
    // ends the transfer, with the reason stored before the abort.
    if (status < 300 || status >= 400) {
      failure_ = text(kBadStatus, status);
      reply_->abort();
    }
    return;
  }
  while (reply_->bytesAvailable() > 0) {
    const QByteArray block = reply_->read(kBlock);
    if (block.isEmpty()) break;
    // A short write, as on a full disk, counts as failure. The return after abort() matters, since
    // finishTransfer() may already have cleared reply_.
    if (file_.write(block) != block.size()) {
      const QByteArray path = localPath_.toUtf8();
      const QByteArray why = file_.errorString().toUtf8();
      failure_ = text(kCreateFailed, path.constData(), why.constData());
      reply_->abort();
      return;
    }
    received_ += block.size();
  }
  showProgress();
}

void DownloadDialog::showProgress() {
  if (total_ > 0) {
    const int percent = percentOf(received_, total_);
    bar_->setRange(0, 100);
    bar_->setValue(percent);
    setWindowTitle(text(kDownloadingPercent, percent));
  } else {
    bar_->setRange(0, 0);  // a moving bar: there is nothing to divide by
    setWindowTitle(text(kDownloadingBytes, static_cast<long long>(received_ / 1024)));
  }
  // The label changes only when a 102400-byte step is crossed: 250000 bytes are step 2, and it
  // stays until 307200. The start value of -1 makes the first call write "0K".
  if (received_ / kSizeStep != shownHundredK_) {
    shownHundredK_ = received_ / kSizeStep;
    sizeField_->setText(sizeText(received_, total_));
  }
  emit progressed(received_, total_);
}

// reply_ is cleared first, so running() is false and a cancel question still open finds the
// transfer over. The reply is deleted later because this slot runs inside its own signal.
void DownloadDialog::finishTransfer() {
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->deleteLater();
  if (keepGoing_ && failure_.isEmpty()) {
    if (reply->error() == QNetworkReply::NoError && httpStatus(reply) == 200) {
      reply_ = reply;  // the last bytes
      readAvailable();
      reply_ = nullptr;
    }
  }
  sizeField_->setText(sizeText(received_, total_));
  bool complete = false;
  // The order of these tests decides the message. A cancel beats everything, and a reason we
  // stored beats Qt's error, which after our own abort() would only say that the operation was
  // cancelled.
  if (!keepGoing_) {
    failure_.clear();  // cancelled: nothing to report
  } else if (!failure_.isEmpty()) {
  } else if (reply->error() != QNetworkReply::NoError) {
    failure_ = reply->errorString();
  } else if (httpStatus(reply) != 200) {
    failure_ = text(kBadStatus, httpStatus(reply));
  } else if (total_ >= 0 && received_ < total_) {
    failure_ = text(kShortFile, static_cast<long long>(received_), static_cast<long long>(total_));
  } else if (!file_.commit()) {
    const QByteArray path = localPath_.toUtf8();
    const QByteArray why = file_.errorString().toUtf8();
    failure_ = text(kCreateFailed, path.constData(), why.constData());
  } else {
    // Reached only after commit() has put the temporary file in the target's place.
    complete = true;
  }
  end(complete);
}

// The common exit for every outcome. succeeded_ is set before the window closes, so whoever waits
// on the dialog reads the final value.
void DownloadDialog::end(bool success) {
  succeeded_ = success;
  if (!success && file_.isOpen()) {
    // After cancelWriting(), commit() throws the data away instead of replacing the target.
    file_.cancelWriting();
    file_.commit();  // discards the temporary file now, not when the window goes
  }
  setWindowTitle(uiText(success ? kDownloadDone : kDownloadFail));
  if (success) {
    accept();
  } else {
    done(QDialog::Rejected);
  }
}

// While a transfer runs, this only asks and aborts; the window closes through finishTransfer() and
// end(). With none running it closes at once, except after success, where the accepted result must
// stand.
void DownloadDialog::reject() {
  if (reply_) {
    // Once the user has said yes, further presses do nothing: the transfer is ending.
    if (!keepGoing_) return;
    if (!prompts_.ask(this, windowTitle(), uiText(kCancelQuestion))) return;
    if (!reply_) return;  // it ended while the question was open
    // Both flags come before abort(), because finishTransfer() can run within that call and must
    // already see a cancel, not a network error.
    keepGoing_ = false;
    cancelled_ = true;
    reply_->abort();
    return;
  }
  if (!started_ || !succeeded_) done(QDialog::Rejected);
}

// Kilobytes are rounded down: 1536 of 4096 bytes give "1K/4K". A negative total means the length
// is unknown.
QString DownloadDialog::sizeText(qint64 received, qint64 total) {
  const qint64 k = received / 1024;
  if (total < 0) return QStringLiteral("%1K").arg(k);
  return QStringLiteral("%1K/%2K").arg(k).arg(total / 1024);
}

int DownloadDialog::percentOf(qint64 received, qint64 total) {
  // 64-bit throughout: received x 100 overflows only beyond 90 PB.
  if (total <= 0) return 0;
  // The clamp covers a server that sends more than it announced: 1500 of 1000 bytes gives 150,
  // shown as 100.
  return static_cast<int>(std::clamp<qint64>(received * 100 / total, 0, 100));
}

// What the label shows now, which during a transfer can lag behind received() by up to one 100K
// step.
QString DownloadDialog::sizeText() const {
  return sizeField_->text();
}

}  // namespace vor
