/*
 * Turns a link target into an opened file, a browser page or a checked download. follow tries the
 * local folders, then hands addresses that name no document to open_, and sends the rest through
 * the save dialog, downloadWithRetry and verify. Each step returns only when it is finished, so
 * follow reports its result before it returns. The dialogs and the digest fetch run event loops of
 * their own meanwhile.
 */
#include "support/ui/LinkOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "support/Digest.h"
#include "support/Format.h"
#include "support/ui/DownloadDialog.h"
#include "support/ui/HttpsOnly.h"

namespace vor {

namespace {

constexpr MessagePair kErrorCaption{"ERROR", "错误"};
constexpr MessagePair kSaveTitle{"Save As", "另存为"};
constexpr MessagePair kRetryQuestion{"Download fail !\r\nDo you want to try again ?",
                                     "下载失败 !\r\n需要重新下载吗 ?"};
// The arguments are the list's address, the saved file and the reason, in that order. The second
// text names the file first, so it picks its arguments by number; both texts must keep to the same
// argument order.
constexpr MessagePair kNoDigestList{
    "The SHA-256 digest list \"%s\" that vouches for \"%s\" could not be fetched (%s); the "
    "downloaded file has been deleted and is not opened.",
    "无法获取为 \"%2$s\" 作证的 SHA-256 摘要列表 \"%1$s\" (%3$s), 下载的文件已删除, 不会打开。"};
constexpr qint64 kMaxDigestListBytes = 1024 * 1024;
constexpr int kDigestListTimeoutMs = 30000;

const char* const kDocumentTypes[] = {"pdf", "doc", "exe", "zip", "rar"};

QString say(const MessagePair& pair, auto... args) {
  return uiText(formatPrintf(pair.in(currentLanguage()), args...));
}

struct Fetched {
  QByteArray body;
  QString failure;  // empty on success
};

// A small file from the same site, waited for here (the download window has just closed).
Fetched fetchSmall(const QUrl& address) {
  // Declared before the reply is made and destroyed after it: the reply is deleted by hand below
  // while its manager still exists.
  QNetworkAccessManager network;
  QNetworkRequest request = httpsRequest(address, true);
  request.setTransferTimeout(kDigestListTimeoutMs);
  QNetworkReply* reply = network.get(request);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply](qint64 received, qint64) {
                     // A report of 1,048,576 bytes is still accepted, one of 1,048,577 aborts. The
                     // abort sets an error on the reply, so an oversized list comes back as a
                     // failure and not as a truncated body.
                     if (received > kMaxDigestListBytes) reply->abort();
                   });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply that has already finished will not emit finished again, and the loop would then wait
  // for ever.
  if (!reply->isFinished()) loop.exec();
  Fetched fetched;
  if (reply->error() != QNetworkReply::NoError) {
    fetched.failure = reply->errorString();
  } else if (httpStatus(reply) != 200) {
    fetched.failure = QStringLiteral("HTTP %1").arg(httpStatus(reply));
  } else {
    fetched.body = reply->readAll();
  }
  delete reply;
  return fetched;
}

}  // namespace

LinkOpener::LinkOpener(UserPrompts& prompts, QWidget* parent) : prompts_(prompts), parent_(parent) {
  localFolders_ << QCoreApplication::applicationDirPath();
  // The user's data folder, then its docs/ folder, first the user's, then the system's
  // (~/.local/share/vorisp/docs, /usr/share/vorisp/docs).
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!data.isEmpty()) localFolders_ << data + QStringLiteral("/vorisp");
  for (const QString& shared :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    localFolders_ << shared + QStringLiteral("/vorisp/docs");
  saveFolder_ = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // Without a download folder the save dialog starts in the home folder.
  if (saveFolder_.isEmpty()) saveFolder_ = QDir::homePath();
  open_ = [](const QUrl& what) { return QDesktopServices::openUrl(what); };
}

QString LinkOpener::fileNameOf(const QString& target) {
  // "docs/a.pdf" has its last "/" at 4, so the name starts at 5: "a.pdf". Without a "/" the index
  // is -1 and the whole target is the name; a target ending in "/" gives an empty one.
  return target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
}

bool LinkOpener::isDocument(const QString& fileName) {
  // Only the part after the last dot counts, in either case: "manual.v2.PDF" is a document,
  // "manual.pdf.html" is not.
  const QString suffix = QFileInfo(fileName).suffix();
  for (const char* type : kDocumentTypes) {
    if (suffix.compare(QLatin1String(type), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString LinkOpener::localCopy(const QString& fileName) const {
  if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName == QStringLiteral(".."))
    return {};
  for (const QString& folder : localFolders_) {
    const QFileInfo file(QDir(folder).filePath(fileName));
    // The first folder that holds a file of this name wins, so the order of localFolders_ matters;
    // a directory of the same name is passed over.
    if (file.isFile()) return file.absoluteFilePath();
  }
  return {};
}

// Each way out calls done once, when there is one, and a failure hands it an empty path whatever
// was reached before.
void LinkOpener::follow(const QString& target, bool openResult, const Done& done) {
  const auto finish = [&done](bool success, const QString& path) {
    if (done) done(success, success ? path : QString());
  };
  if (target.isEmpty()) return finish(false, {});

  // A query or fragment is no part of the file's name.
  const QUrl address(target);
  const QString name =
      address.isValid() && !address.scheme().isEmpty() ? address.fileName() : fileNameOf(target);
  if (const QString local = localCopy(name); !local.isEmpty()) {
    if (openResult) open_(QUrl::fromLocalFile(local));
    return finish(true, local);
  }
  if (!isDocument(name)) {
    if (openResult) open_(address);
    // There is no local file here, so done gets the target itself as its path, also when
    // openResult is false and nothing was opened.
    return finish(true, target);
  }
  // Tested only now, because a local copy or a page for the browser needs no fetch by the program.
  if (!isHttpsAddress(address)) {
    prompts_.message(parent_, UserPrompts::Icon::Error, uiText(kErrorCaption),
                     httpsOnlyText(address));
    return finish(false, {});
  }

  const QString suffix = QFileInfo(name).suffix();
  // For "a.pdf" this gives "pdf File (*.pdf)|*.pdf||": a description and a pattern parted by "|",
  // with "||" at the end.
  const std::string filter = (suffix + QStringLiteral(" File (*.") + suffix +
                              QStringLiteral(")|*.") + suffix + QStringLiteral("||"))
                                 .toStdString();
  const QString path = prompts_.saveFile(parent_, uiText(kSaveTitle), filter.c_str(), suffix,
                                         QDir(saveFolder_).filePath(name));
  if (path.isEmpty()) return finish(false, {});
  const QString fetched = downloadWithRetry(address, path);
  if (fetched.isEmpty()) return finish(false, {});
  // Must come before open_: on a failed check verify has already deleted the file and told the
  // user why.
  if (!verify(address, fetched)) return finish(false, {});
  if (openResult) open_(QUrl::fromLocalFile(fetched));
  finish(true, fetched);
}

QString LinkOpener::downloadWithRetry(const QUrl& address, const QString& path) {
  for (;;) {
    // Each attempt gets a new window, so nothing of a failed attempt carries over into the next.
    DownloadDialog window(address, path, prompts_, parent_);
    window.exec();
    if (window.succeeded()) return path;
    // The window has already removed its partial file; the target is as it was.
    if (window.cancelledByUser()) return {};
    if (!prompts_.ask(parent_, window.windowTitle(), uiText(kRetryQuestion))) return {};
  }
}

bool LinkOpener::verify(const QUrl& address, const QString& path) {
  const QUrl listAddress = address.resolved(QUrl(QString::fromLatin1(kDigestListName.data())));
  const Fetched list = fetchSmall(listAddress);
  QString failure;
  if (!list.failure.isEmpty()) {
    const QByteArray shownList = listAddress.toDisplayString().toUtf8();
    const QByteArray shownFile = path.toUtf8();
    const QByteArray why = list.failure.toUtf8();
    failure = say(kNoDigestList, shownList.constData(), shownFile.constData(), why.constData());
  } else {
    // The list is searched by the name in the address, not by that of the saved file, since the
    // user may have saved it under another name.
    const DigestCheck check = checkPublishedDigest(
        path.toStdString(), std::string_view(list.body.constData(), list.body.size()),
        address.fileName().toStdString());
    if (check.verdict == DigestVerdict::Match) return true;
    failure = uiText(digestFailureText(check, path.toStdString()).in(currentLanguage()));
  }
  // Anything but a match ends here, a list that could not be fetched included. The file is removed
  // before the message is shown, so it is already gone while the box is open.
  QFile::remove(path);
  prompts_.message(parent_, UserPrompts::Icon::Error, uiText(kErrorCaption), failure);
  return false;
}

}  // namespace vor
