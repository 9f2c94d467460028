#pragma once
// The "Package" page: a chip family, one of its packages, and the drawing of its pin-out, which
// can also be saved as an SVG or PNG picture.
#include "tools/common/ui/CodePage.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vor {

class ModelTable;
class PackageView;
class UserPrompts;

class PackagePage : public ToolPage {
  Q_OBJECT

 public:
  PackagePage(UserPrompts& prompts, const ModelTable& models, QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;

  // Writes the drawing: SVG for a .svg path, else PNG. False (and told) on failure.
  bool exportTo(const QString& path);

  QComboBox* family;
  QComboBox* packageList;
  QPushButton* exportButton;
  QLabel* note;
  PackageView* view;

 private:
  void familyChanged();
  void packageChanged();

  UserPrompts& prompts_;
  const ModelTable& models_;
  bool namesMissing_ = false;
};

}  // namespace vor
