#include "gui/ScrollBody.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace vor {

QWidget* scrollBody(QWidget* page) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The page's background, not the scroll area's viewport colour.
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget(scroll);
  body->setAutoFillBackground(false);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  return body;
}

}  // namespace vor
