#include "app/LazyPage.h"

#include <QVBoxLayout>

#include "gui/ScrollBody.h"

namespace vor {

// The page scrolls within the tab when the tab is smaller than the page's least size.
LazyPage::LazyPage(Factory factory, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)) {
  body_ = scrollBody(this);
  auto* layout = new QVBoxLayout(body_);
  layout->setContentsMargins(0, 0, 0, 0);
}

QWidget* LazyPage::page() {
  if (page_ == nullptr) {
    page_ = factory_();
    factory_ = nullptr;
    body_->layout()->addWidget(page_);
  }
  return page_;
}

void LazyPage::showEvent(QShowEvent* event) {
  page();
  QWidget::showEvent(event);
}

}  // namespace vor
