#pragma once
// The splash's artwork: a gradient with the program's name and version. It is drawn once, when
// the program is built, into the bitmap the splash shows, so that the first window on the screen
// needs no fonts: loading the font database is a good part of the window's start.
#include <QImage>

namespace vor {

constexpr int kSplashWidth = 680;
constexpr int kSplashHeight = 189;
// Where the window finds the drawn artwork: bare RGB32 pixels, kSplashWidth per row.
inline constexpr const char* kSplashResource = ":/vorisp/splash.rgb32";

QImage drawSplashArtwork();

}  // namespace vor
