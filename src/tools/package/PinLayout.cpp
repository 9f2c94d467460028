/*
 * Computes where a package body, its notch or pin-1 mark and its pin bands go, in plain integers
 * without drawing. layoutPackage walks the sides counter-clockwise with one running counter that
 * starts at the rotation, and addPin turns that counter into pin numbers. nextRotation supplies
 * the start values layoutPackage tells apart.
 */
#include "tools/package/PinLayout.h"

namespace vor::package {

namespace {

// The modulo wraps the counter past the last pin: with n 8 and rotation 4 the left side shows pins
// 5 to 8 and the right side 1 to 4.
void addPin(PackageLayout& out, int& k, int n, Side side, int bandStart, int edge) {
  out.pins.push_back({k % n + 1, k % n, side, bandStart, edge});
  ++k;
}

}  // namespace

PackageLayout layoutPackage(Shape shape, int n, int r, int h, int x, int y) {
  PackageLayout out;
  out.x = x;
  out.y = y;
  if (n <= 0) return out;
  const int d = h + 20;
  out.gap = d;
  int k = r;
  if (shape == Shape::TwoSided) {
    const int perSide = n / 2;
    out.width = 2 * h + 80;
    out.height = (n * h) / 2 + 2 * d;
    out.notchX = x + out.width / 2;
    out.notchOnTop = r == 0;
    out.notchY = out.notchOnTop ? y : y + out.height;
    for (int i = 0; i < perSide; ++i) addPin(out, k, n, Side::Left, y + d + i * h, x);
    // The right side fills upwards: at rotation 0 with n 8 and h 12, d is 32, so pin 5 starts at y
    // + 68 and pin 8 at y + 32.
    const int rightStart = y + (n * h) / 2 + d;
    for (int i = 0; i < perSide; ++i) {
      addPin(out, k, n, Side::Right, rightStart - (i + 1) * h, x + out.width);
    }
    return out;
  }
  const int perSide = n / 4;
  const int s = (n * h) / 4 + 2 * d;
  out.width = s;
  out.height = s;
  const int nearX = x + d + 5, farX = x + s - d - 15;
  const int nearY = y + d + 5, farY = y + s - d - 15;
  // The mark follows pin 1 clockwise; at n / 4 the counter wraps on the left side, so pin 1 is at
  // its top.
  if (r == 0) {
    out.markX = nearX, out.markY = farY;
  } else if (r == n / 4) {
    out.markX = nearX, out.markY = nearY;
  } else if (r == n / 2) {
    out.markX = farX, out.markY = nearY;
  } else {
    out.markX = farX, out.markY = farY;
  }
  for (int i = 0; i < perSide; ++i) addPin(out, k, n, Side::Bottom, x + d + i * h, y + s);
  for (int i = 0; i < perSide; ++i) addPin(out, k, n, Side::Right, y + s - d - (i + 1) * h, x + s);
  for (int i = 0; i < perSide; ++i) addPin(out, k, n, Side::Top, x + s - d - (i + 1) * h, y);
  for (int i = 0; i < perSide; ++i) addPin(out, k, n, Side::Left, y + d + i * h, x);
  return out;
}

int nextRotation(Shape shape, int n, int r) {
  if (shape == Shape::TwoSided) return r == 0 ? n / 2 : 0;
  if (r == 0) return n / 4;
  if (r == n / 4) return n / 2;
  if (r == n / 2) return 3 * n / 4;
  return 0;
}

}  // namespace vor::package
