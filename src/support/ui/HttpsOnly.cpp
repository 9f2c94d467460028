/*
 * Decides which addresses may be fetched and builds the requests for them. httpsRequest does not
 * test the scheme itself, so callers ask isHttpsAddress first and show httpsOnlyText when it says
 * no.
 */
#include "support/ui/HttpsOnly.h"

#include <QNetworkReply>

#include "gui/QtText.h"
#include "support/Format.h"

namespace vor {

bool isHttpsAddress(const QUrl& address) {
  return address.isValid() && address.scheme() == QStringLiteral("https") &&
         !address.host().isEmpty();
}

QString httpsOnlyText(const QUrl& address) {
  // toDisplayString leaves out a password in the address.
  const QByteArray shown = address.toDisplayString().toUtf8();
  return uiText(formatPrintf(kHttpsOnly.in(currentLanguage()), shown.constData()));
}

QNetworkRequest httpsRequest(const QUrl& address, bool sameSite) {
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       sameSite ? QNetworkRequest::SameOriginRedirectPolicy
                                : QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QByteArray("vorisp/") + QByteArray(VOR_VERSION));
  return request;
}

int httpStatus(const QNetworkReply* reply) {
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace vor
