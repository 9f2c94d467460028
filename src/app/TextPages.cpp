#include "app/TextPages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/MainTexts.h"
#include "app/QtText.h"
#include "support/ResourceArchive.h"

namespace vor {
namespace {
constexpr int kTextMargin = 5;

QPlainTextEdit* readOnlyText(QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setReadOnly(true);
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

ComingSoonPage::ComingSoonPage(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  label_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  applyTexts();
}

void ComingSoonPage::applyTexts() {
  label_->setText(uiText(main_texts::kComingSoon));
}

TextPage::TextPage(ArchiveText source, QWidget* parent)
    : QWidget(parent), edit_(readOnlyText(this)), source_(source) {}

TextPage::TextPage(const QString& text, QWidget* parent)
    : QWidget(parent), edit_(readOnlyText(this)) {
  edit_->setPlainText(text);
}

void TextPage::ensureLoaded() {
  if (!source_.zh) return;
  const int lang = static_cast<int>(currentLanguage());
  if (lang == loadedLanguage_) return;
  edit_->setPlainText(archiveText(source_));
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
