#include "app/production/FilterRow.h"

#include <ctime>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/production/ProductionTexts.h"
#include "gui/QtText.h"

namespace vor {

namespace t = production_texts;

namespace {

constexpr FailureCause kCauses[] = {
    FailureCause::Timeout,      FailureCause::WrongAnswer,   FailureCause::PortLost,
    FailureCause::PortOpen,     FailureCause::Stopped,       FailureCause::WrongModel,
    FailureCause::UnknownModel, FailureCause::Unsupported,   FailureCause::TrimOutOfTolerance,
    FailureCause::Refused,      FailureCause::WrongPassword, FailureCause::ChipLocked,
    FailureCause::Other};

}  // namespace

FilterRow::FilterRow(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto edit = [this](int width) {
    auto* e = new QLineEdit(this);
    e->setMinimumWidth(width);
    connect(e, &QLineEdit::returnPressed, this, &FilterRow::changed);
    return e;
  };
  from = edit(90);
  to = edit(90);
  station = edit(70);
  port = edit(90);
  result = new QComboBox(this);
  cause = new QComboBox(this);
  result->addItem({}, QString());
  result->addItem(QStringLiteral("ok"), QStringLiteral("ok"));
  result->addItem(QStringLiteral("failed"), QStringLiteral("failed"));
  cause->addItem({}, QString());
  for (FailureCause c : kCauses) cause->addItem(qs(causeKey(c)), qs(causeKey(c)));
  connect(result, &QComboBox::activated, this, &FilterRow::changed);
  connect(cause, &QComboBox::activated, this, &FilterRow::changed);
  QWidget* fields[] = {from, to, station, port, result, cause};
  for (int i = 0; i < 6; ++i) {
    labels_[i] = new QLabel(this);
    layout->addWidget(labels_[i]);
    layout->addWidget(fields[i], i < 4 ? 1 : 0);
  }
  applyTexts();
}

std::optional<RecordFilter> FilterRow::filter(QString* badTime) const {
  RecordFilter f;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  for (auto [box, out] : {std::pair{from, &f.since}, std::pair{to, &f.until}}) {
    const std::string text = box->text().trimmed().toStdString();
    if (!recordTimeFrom(text, now, *out)) {
      if (badTime) *badTime = box->text().trimmed();
      return std::nullopt;
    }
  }
  f.station = station->text().trimmed().toStdString();
  f.port = port->text().trimmed().toStdString();
  f.result = result->currentData().toString().toStdString();
  f.cause = cause->currentData().toString().toStdString();
  return f;
}

void FilterRow::applyTexts() {
  const MessagePair texts[] = {t::kFrom, t::kTo, t::kStation, t::kPort, t::kResult, t::kCause};
  for (int i = 0; i < 6; ++i) labels_[i]->setText(uiText(texts[i]));
  from->setToolTip(uiText(t::kTimeTip));
  to->setToolTip(uiText(t::kTimeTip));
  result->setItemText(0, uiText(t::kAny));
  cause->setItemText(0, uiText(t::kAny));
}

}  // namespace vor
