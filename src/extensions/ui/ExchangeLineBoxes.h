#pragma once
// The three line lists both pre-download pages share: an editable baud-rate list (its text is
// the rate), parity and stop bits, whose positions are the codes a download takes.
#include <QObject>

#include "engine/UserExchange.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;

namespace vor {

class ExchangeLineBoxes final : public QObject {
  Q_OBJECT

 public:
  explicit ExchangeLineBoxes(QWidget* parent);
  // Labels in column 0, lists in column 1, from row on.
  void addTo(QGridLayout* grid, int row);
  void retranslate();

  // The positions as the settings store keeps them (the baud list's, -1 for a typed rate).
  int baudIndex() const;
  int parityIndex() const;
  int stopIndex() const;
  void showIndices(int baud, int parity, int stop);
  // The line a download takes: the rate read from the list's text (9600 when it is no rate).
  ExchangeLine line() const;
  void showLine(const ExchangeLine& line);

 signals:
  void changed();

 private:
  QLabel* baudLabel_;
  QLabel* parityLabel_;
  QLabel* stopLabel_;
  QComboBox* baud_;
  QComboBox* parity_;
  QComboBox* stop_;
};

}  // namespace vor
