#pragma once
// A tab's page that is built when it is first shown: the window then paints its first frame
// without constructing the tool pages behind the other tabs.
#include <QWidget>
#include <functional>

namespace vor {

class LazyPage : public QWidget {
  Q_OBJECT

 public:
  using Factory = std::function<QWidget*()>;
  explicit LazyPage(Factory factory, QWidget* parent = nullptr);

  // The page, built now if it was not yet.
  QWidget* page();
  // The page when it has been built, else null.
  QWidget* builtPage() const { return page_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Factory factory_;
  QWidget* body_ = nullptr;  // holds the page, inside the scroll area
  QWidget* page_ = nullptr;
};

// The page a tab holds, looking through a LazyPage (built or not, as build says); null when it
// is not a T.
template <class T>
T* tabPageAs(QWidget* tabWidget, bool build = false) {
  if (auto* lazy = qobject_cast<LazyPage*>(tabWidget)) {
    tabWidget = build ? lazy->page() : lazy->builtPage();
  }
  return qobject_cast<T*>(tabWidget);
}

}  // namespace vor
