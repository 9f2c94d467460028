/*
 * Shows a hint on the left and five fields on the right of the status bar. The setters keep their
 * input in fields_ and run_, and applyTexts() rebuilds the five fields from these, so it is also
 * the one call needed after a language change. ElidedText shortens a text only while painting; the
 * text accessors return it whole.
 */
#include "app/StatusLine.h"

#include <QEvent>
#include <QPainter>

#include "gui/QtText.h"

namespace vor {

namespace {

// Short forms: the bar must fit small screens beside the hint.
constexpr MessagePair kPortField{"Port %1", "串口 %1"};
constexpr MessagePair kModelField{"%1", "%1"};
constexpr MessagePair kBaudField{"%1-%2 baud", "波特率 %1-%2"};
constexpr MessagePair kResultField{"Last: %1", "上次: %1"};
constexpr MessagePair kNoResult{"none yet", "暂无"};
constexpr MessagePair kPassField{"PassTimes %1", "成功计数 %1"};
constexpr MessagePair kNone{"none", "无"};

// How wide a field may grow before its text is elided, in average characters.
constexpr int kNameChars = 28;
constexpr int kResultChars = 40;

}  // namespace

// One line of text that is elided at the end when its place is narrower than the text.
class ElidedText : public QWidget {
 public:
  ElidedText(int maxChars, QWidget* parent) : QWidget(parent), maxChars_(maxChars) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // An unchanged text returns early, so applyTexts() can set all the fields each time without
  // needless layout and repainting. The tooltip carries the full text for when the field shows it
  // cut.
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }

  // A maxChars_ of 0 means no limit. With 7-pixel average characters, a 300-pixel text wants 307
  // pixels, but a limit of 28 holds it to 196.
  QSize sizeHint() const override {
    const QFontMetrics m = fontMetrics();
    const int full = m.horizontalAdvance(text_) + 2 * kPadding + 1;
    return {maxChars_ > 0 ? std::min(full, m.averageCharWidth() * maxChars_) : full,
            m.height() + 2};
  }
  // Lets a field shrink to about six characters on a narrow window; a shorter text asks for no
  // more than its own width.
  QSize minimumSizeHint() const override {
    const QFontMetrics m = fontMetrics();
    return {std::min(sizeHint().width(), m.averageCharWidth() * 6), m.height() + 2};
  }

 protected:
  // The window's dialog font arrives after the text: the width follows it.
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The same padding that sizeHint() adds, so a field given its full width shows its text uncut.
    const QRect r = rect().adjusted(kPadding, 0, -kPadding, 0);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text_, Qt::ElideRight, r.width()));
  }

 private:
  static constexpr int kPadding = 3;
  int maxChars_;
  QString text_;
};

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(true);
  hintField_ = new ElidedText(0, this);
  // With the Ignored policy the hint's own width does not count: it takes the space left over, and
  // a long hint is elided instead of widening the window.
  hintField_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  port_ = new ElidedText(kNameChars, this);
  model_ = new ElidedText(kNameChars, this);
  baud_ = new ElidedText(0, this);
  result_ = new ElidedText(kResultChars, this);
  pass_ = new ElidedText(0, this);
  addWidget(hintField_, 1);
  // Permanent widgets sit at the right and are not covered by the status bar's temporary messages.
  for (ElidedText* field : {port_, model_, baud_, result_, pass_}) addPermanentWidget(field);
  applyTexts();
}

void StatusLine::setFields(const Fields& fields) {
  fields_ = fields;
  applyTexts();
}

void StatusLine::setLastRun(const std::optional<RunSummary>& run) {
  run_ = run;
  applyTexts();
}

void StatusLine::showHint(const QString& hint) {
  hint_ = hint;
  hintField_->setText(hint);
}

void StatusLine::clearHint() {
  showHint(QString());
}

// The hint is not rebuilt: it arrives as finished text and keeps its language until showHint() is
// called again.
void StatusLine::applyTexts() {
  const auto field = [](const MessagePair& pair) { return uiText(pair); };
  const QString none = field(kNone);
  port_->setText(field(kPortField).arg(fields_.port.isEmpty() ? none : fields_.port));
  model_->setText(field(kModelField).arg(fields_.model.isEmpty() ? none : fields_.model));
  // arg() fills the lowest-numbered marker first, so the order of the calls matters: 2400, then
  // 115200 gives "2400-115200 baud".
  baud_->setText(field(kBaudField).arg(fields_.minBaud).arg(fields_.maxBaud));
  const QString result =
      run_ ? uiText(shortResultText(*run_).in(currentLanguage())) : field(kNoResult);
  result_->setText(field(kResultField).arg(result));
  pass_->setText(field(kPassField).arg(fields_.passTimes));
}

QString StatusLine::portText() const {
  return port_->text();
}
QString StatusLine::modelText() const {
  return model_->text();
}
QString StatusLine::baudText() const {
  return baud_->text();
}
QString StatusLine::resultText() const {
  return result_->text();
}
QString StatusLine::passText() const {
  return pass_->text();
}
QString StatusLine::hintText() const {
  return hintField_->text();
}

}  // namespace vor
