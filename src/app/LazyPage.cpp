/*
 * Starts as an empty widget with a marginless layout and runs its factory on the first page()
 * call, from showEvent() or from a caller.
 */
#include "app/LazyPage.h"

#include <QVBoxLayout>

namespace vor {

LazyPage::LazyPage(Factory factory, QWidget* parent)
    : QWidget(parent), factory_(std::move(factory)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

QWidget* LazyPage::page() {
  if (page_ == nullptr) {
    page_ = factory_();
    // This releases whatever the factory captured; page_ guards against a second call.
    factory_ = nullptr;
    layout()->addWidget(page_);
  }
  return page_;
}

void LazyPage::showEvent(QShowEvent* event) {
  page();
  QWidget::showEvent(event);
}

}  // namespace vor
