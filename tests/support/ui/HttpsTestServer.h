#pragma once
// A small HTTPS server on the loopback address for the network tests: a certificate made with
// openssl for the test run (and trusted by this process only), and a table of paths with how
// each answers: whole, without a length, broken off, stalled after a first part, or an error.
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

namespace vor::test {

class HttpsTestServer : public QObject {
 public:
  enum class Mode { Whole, NoLength, BrokenOff, Stalled, NotFound };
  struct Route {
    QByteArray body;
    Mode mode = Mode::Whole;
    int breaksLeft = 0;  // BrokenOff this many times, then Whole
  };

  // False when openssl or TLS is not available here.
  bool start() {
    if (!dir_.isValid() || !QSslSocket::supportsSsl()) return false;
    const QString key = dir_.filePath(QStringLiteral("key.pem"));
    const QString cert = dir_.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return false;
    QFile keyFile(key), certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) return false;
    const QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
    const QSslKey privateKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    QSslConfiguration serverConfig = QSslConfiguration::defaultConfiguration();
    serverConfig.setLocalCertificate(certificate);
    serverConfig.setPrivateKey(privateKey);
    serverConfig.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(serverConfig);
    // The program under test trusts this certificate, as it would a site's real one.
    QSslConfiguration client = QSslConfiguration::defaultConfiguration();
    client.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(client);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
    return server_.listen(QHostAddress::LocalHost);
  }

  QString address(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  void add(const QString& path, Route route) { routes_[path] = std::move(route); }
  int requests(const QString& path) const { return counts_.value(path); }

 private:
  void serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      request_[socket] += socket->readAll();
      if (!request_[socket].contains("\r\n\r\n")) return;
      const QList<QByteArray> words = request_[socket].split(' ');
      const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
      request_.remove(socket);
      answer(socket, path);
    });
  }

  void answer(QTcpSocket* socket, const QString& path) {
    ++counts_[path];
    auto found = routes_.find(path);
    if (found == routes_.end() || found->mode == Mode::NotFound) {
      socket->write(
          "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
          "not found");
      socket->disconnectFromHost();
      return;
    }
    Route& route = *found;
    Mode mode = route.mode;
    if (mode == Mode::BrokenOff && route.breaksLeft-- <= 0) mode = Mode::Whole;
    QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (mode != Mode::NoLength)
      head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    switch (mode) {
      case Mode::Whole:
      case Mode::NoLength:
        socket->write(route.body);
        socket->disconnectFromHost();
        break;
      case Mode::BrokenOff:
        socket->write(route.body.left(route.body.size() / 2));
        socket->disconnectFromHost();
        break;
      case Mode::Stalled:
        socket->write(route.body.left(64 * 1024));  // and then nothing, until cancelled
        break;
      case Mode::NotFound:
        break;
    }
  }

  QTemporaryDir dir_;
  QSslServer server_;
  QHash<QString, Route> routes_;
  QHash<QString, int> counts_;
  QHash<QTcpSocket*, QByteArray> request_;
};

}  // namespace vor::test
