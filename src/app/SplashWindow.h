#pragma once
// The start-up splash: a borderless, top-most 680 x 189 window in the middle of the screen that
// fades in over 1.2 s, stays 3 s, fades out over 0.8 s and closes itself. The main window does
// not wait for it. It shows a bitmap only, so that it appears before any font is loaded.
#include <QPixmap>
#include <QWidget>

#include "app/artwork/SplashArtwork.h"

class QPropertyAnimation;

namespace vor {

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = kSplashWidth;
  static constexpr int kHeight = kSplashHeight;
  static constexpr int kFadeInMs = 1200;
  static constexpr int kShowMs = 3000;
  static constexpr int kFadeOutMs = 800;

  explicit SplashWindow(QWidget* parent = nullptr);
  // Centres, shows and starts the fades; the window deletes itself when it has faded out.
  void start();

 signals:
  // Once, when the artwork has been painted for the first time.
  void firstPainted();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fade(double to, int ms);

  QPixmap artwork_;
  bool painted_ = false;
};

}  // namespace vor
