#pragma once
// Every address the program fetches from is https: the update information, releases and
// documents come from the maker's site, and only TLS tells us it is that site.
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include "support/MessagePair.h"

class QNetworkReply;

namespace vor {

bool isHttpsAddress(const QUrl& address);

// "Only https:// addresses are fetched: ... is refused." in the current language.
QString httpsOnlyText(const QUrl& address);

// A request that follows redirects only to https (never to plain http), or, with sameSite, only
// within the address's own scheme, host and port.
QNetworkRequest httpsRequest(const QUrl& address, bool sameSite = false);

// The status code of a finished reply (0 when there was none).
int httpStatus(const QNetworkReply* reply);

// Texts shared by the update check, the download window and the links.
inline constexpr MessagePair kHttpsOnly{
    "Only https:// addresses are fetched: \"%s\" is refused. Change the address in the "
    "settings file to its https:// form.",
    "只从 https:// 地址下载: 已拒绝 \"%s\"。请在设置文件中把该地址改为 https:// 形式。"};

}  // namespace vor
