#pragma once
// A link in a page: blue text that turns red under the pointer, the hand cursor, and a tooltip
// with the target (or a tip of its own). A click follows the target through LinkOpener and
// hands the result to the completion callback; a label without a target only reports failure.
#include <QLabel>

#include "support/MessagePair.h"
#include "support/ui/LinkOpener.h"

namespace vor {

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  LinkLabel(UserPrompts& prompts, const MessagePair& caption, QWidget* parent = nullptr);

  void setTarget(const QString& target);
  QString target() const { return target_; }
  // A tooltip of its own instead of the target.
  void setTip(const MessagePair& tip);
  // Open what the click gives (a local copy, the web page, the downloaded file).
  void setOpenResult(bool open) { openResult_ = open; }
  void setCompletion(LinkOpener::Done done) { done_ = std::move(done); }
  LinkOpener& opener() { return opener_; }
  bool hovered() const { return hovered_; }

  // The caption and tip in the current language.
  void applyTexts();
  // What a click does.
  void follow();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showColour();

  MessagePair caption_;
  MessagePair tip_{};
  bool hasTip_ = false;
  QString target_;
  bool openResult_ = true;
  bool hovered_ = false;
  LinkOpener::Done done_;
  LinkOpener opener_;
};

}  // namespace vor
