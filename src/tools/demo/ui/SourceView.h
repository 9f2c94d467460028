#pragma once
// What the demo and header pages share: a read-only view of source text, and saving it to a
// file the user chose (atomically; a failure is shown and the last title forgotten).
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace vor {

class UserPrompts;

QPlainTextEdit* makeSourceView(QWidget* parent);

// Writes text to path; on success lastTitle becomes the file's name without its extension.
bool saveSourceText(QWidget* page, UserPrompts& prompts, const QString& path, const QString& text,
                    QString& lastTitle);

}  // namespace vor
