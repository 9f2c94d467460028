#pragma once
// The start-up splash: a borderless, top-most 680 x 189 window in the middle of the screen that
// fades in over 1.2 s, stays 3 s, fades out over 0.8 s and closes itself. The main window does
// not wait for it.
#include <QWidget>

class QPropertyAnimation;

namespace vor {

class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 680;
  static constexpr int kHeight = 189;
  static constexpr int kFadeInMs = 1200;
  static constexpr int kShowMs = 3000;
  static constexpr int kFadeOutMs = 800;

  explicit SplashWindow(QWidget* parent = nullptr);
  // Centres, shows and starts the fades; the window deletes itself when it has faded out.
  void start();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fade(double to, int ms);
};

}  // namespace vor
