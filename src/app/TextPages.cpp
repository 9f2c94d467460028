#include "app/TextPages.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "support/ResourceArchive.h"

namespace vor {
namespace {
constexpr int kTextMargin = 5;

QPlainTextEdit* readOnlyText(QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setReadOnly(true);
  // Creating the layout with the parent installs it there, so the parent must not have a layout
  // yet.
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(kTextMargin, kTextMargin, kTextMargin, kTextMargin);
  layout->addWidget(edit);
  return edit;
}
}  // namespace

QString archiveText(ArchiveText source) {
  const char* entry = currentLanguage() == Language::Chinese ? source.zh : source.en;
  return uiText(ResourceArchive::loadText(entry));
}

TextPage::TextPage(ArchiveText source, QWidget* parent)
    : QWidget(parent), edit_(readOnlyText(this)), source_(source) {}

TextPage::TextPage(const MessagePair& text, QWidget* parent)
    : QWidget(parent), edit_(readOnlyText(this)), builtIn_(text) {}

void TextPage::ensureLoaded() {
  const int lang = static_cast<int>(currentLanguage());
  if (lang == loadedLanguage_) return;
  // Pages made from a MessagePair keep the null source, which selects the built-in text.
  edit_->setPlainText(source_.zh ? archiveText(source_) : uiText(builtIn_));
  loadedLanguage_ = lang;
}

QString TextPage::text() const {
  return edit_->toPlainText();
}

void TextPage::showEvent(QShowEvent* event) {
  ensureLoaded();
  QWidget::showEvent(event);
}

}  // namespace vor
