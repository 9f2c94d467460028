#pragma once
// A vorisp-sim process on a pseudo-terminal for the window tests (the chip alone, or a board with
// its chip behind it); its state file tells what the chip holds after each session, as hexadecimal
// text the tests compare with hexText.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <vector>

namespace vor::test {

// Bytes as the state file's hexadecimal text writes them.
inline QString hexText(const std::vector<uint8_t>& bytes) {
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
          .toHex()
          .toUpper());
}

struct Simulator {
  Simulator(const char* model, const QString& stateFile, const QStringList& extra = {})
      : state(stateFile) {
    QFile::remove(state);
    process.setProgram(QStringLiteral(VORISP_SIM_EXE));
    process.setArguments(QStringList{"--model", model, "--state", state} + extra);
    process.start();
    process.waitForStarted(5000);
    for (int i = 0; i < 50 && !process.canReadLine(); ++i) process.waitForReadyRead(100);
    const QString first = QString::fromUtf8(process.readLine()).trimmed();
    if (first.startsWith(QStringLiteral("PTY "))) pty = first.mid(4);
  }
  ~Simulator() {
    process.kill();
    process.waitForFinished(5000);
  }
  // The state once its session count (the board's, or the chip's without a board) reaches n.
  QJsonObject stateAfter(int sessions) {
    QJsonObject last;
    for (int i = 0; i < 500; ++i) {
      QFile file(state);
      if (file.open(QIODevice::ReadOnly)) {
        last = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject counted = last.contains(QStringLiteral("board"))
                                        ? last[QStringLiteral("board")].toObject()
                                        : last;
        if (counted[QStringLiteral("sessions")].toInt() >= sessions) return last;
      }
      QThread::msleep(10);
    }
    return last;
  }
  // What the chip's code (or EEPROM) holds at offset, as hexadecimal text.
  static QString chipHex(const QJsonObject& state, const char* area, uint32_t at, int n) {
    const QJsonObject chip =
        state.contains(QStringLiteral("chip")) ? state[QStringLiteral("chip")].toObject() : state;
    return chip[QLatin1String(area)].toObject()[QStringLiteral("hex")].toString().mid(
        static_cast<int>(at) * 2, n * 2);
  }

  QString state;
  QProcess process;
  QString pty;
};

}  // namespace vor::test
