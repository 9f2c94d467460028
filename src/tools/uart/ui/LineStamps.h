#pragma once
// Time stamps at the start of received lines. Text arrives in pieces that cut lines anywhere:
// the stamp goes before the first character of each line, when that character arrives. A line
// ends at LF, at CR, or at CR LF (one end, not two).
#include <QString>

namespace vor {

class LineStamps {
 public:
  // The text with stamp before every line that starts in it.
  QString apply(const QString& text, const QString& stamp) {
    QString out;
    out.reserve(text.size() + stamp.size());
    for (const QChar c : text) {
      const bool end = c == QLatin1Char('\n') || c == QLatin1Char('\r');
      if (c == QLatin1Char('\n') && afterCr_) {
        afterCr_ = false;  // the LF of a CR LF ends the line the CR ended
        out += c;
        continue;
      }
      if (!end && atLineStart_) {
        out += stamp;
        atLineStart_ = false;
      }
      out += c;
      afterCr_ = c == QLatin1Char('\r');
      if (end) atLineStart_ = true;
    }
    return out;
  }
  // The view was cleared: the next character starts a line.
  void reset() {
    atLineStart_ = true;
    afterCr_ = false;
  }

 private:
  bool atLineStart_ = true;
  bool afterCr_ = false;
};

}  // namespace vor
