/*
 * Makes the read-only text view and writes a text to a chosen path, telling the user when the
 * write fails and keeping the caller's last title in step.
 */
#include "tools/demo/ui/SourceView.h"

#include <QFileInfo>
#include <QFont>
#include <QPlainTextEdit>

#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "support/AtomicFile.h"
#include "support/MessagePair.h"

namespace vor {

namespace {

constexpr MessagePair kSaveFailed{"Save file \"%1\" failed !", "保存文件 \"%1\" 失败 !"};
constexpr MessagePair kError{"ERROR", "错误"};

}  // namespace

QPlainTextEdit* makeSourceView(QWidget* parent) {
  auto* view = new QPlainTextEdit(parent);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setFont(QFont(QStringLiteral("Monospace")));
  return view;
}

bool saveSourceText(QWidget* page, UserPrompts& prompts, const QString& path, const QString& text,
                    QString& lastTitle) {
  AtomicWriteError error;
  if (!atomicWriteFile(path.toStdString(), text.toStdString(), &error)) {
    lastTitle.clear();
    // The reason is added after arg(), so a "%1" inside it stays as it is.
    prompts.message(page, UserPrompts::Icon::Error, uiText(kError),
                    uiText(kSaveFailed).arg(path) + QStringLiteral("\n") + qs(error.message));
    return false;
  }
  // Only the last extension is dropped: "blink.v2.asm" gives "blink.v2".
  lastTitle = QFileInfo(path).completeBaseName();
  return true;
}

}  // namespace vor
