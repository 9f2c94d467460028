/*
 * Shows a caption as a link and turns a left click into a call of its LinkOpener. Enter and leave
 * events keep hovered_, from which showColour picks the colour; the setters store their value and
 * refresh the label through applyTexts.
 */
#include "support/ui/LinkLabel.h"

#include <QMouseEvent>

#include "gui/QtText.h"

namespace vor {

LinkLabel::LinkLabel(UserPrompts& prompts, const MessagePair& caption, QWidget* parent)
    : QLabel(parent), caption_(caption), opener_(prompts, this) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  showColour();
  applyTexts();
}

void LinkLabel::setTarget(const QString& target) {
  target_ = target;
  applyTexts();
}

void LinkLabel::setTip(const MessagePair& tip) {
  tip_ = tip;
  hasTip_ = true;
  applyTexts();
}

void LinkLabel::applyTexts() {
  setText(uiText(caption_));
  // A tip of its own wins, even when a target is set after it.
  setToolTip(hasTip_ ? uiText(tip_) : target_);
}

void LinkLabel::showColour() {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, hovered_ ? Qt::red : Qt::blue);
  setPalette(colours);
  update();
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  showColour();
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  hovered_ = false;
  showColour();
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the label and released outside it does not follow the link.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) follow();
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::follow() {
  opener_.follow(target_, openResult_, done_);
}

}  // namespace vor
