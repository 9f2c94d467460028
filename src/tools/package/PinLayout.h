#pragma once
// Where the package drawing puts the body and each pin, in view pixels, for a text height H:
// the body grows with the pin count, each pin takes a band H wide along its side, and the
// rotation says which pin is drawn first (pin 1 at the top left of a two-sided body, at the left
// end of the bottom side of a four-sided one, when it is 0).
#include <vector>

#include "tools/package/PackageTable.h"

namespace vor::package {

enum class Side { Left, Right, Bottom, Top };

struct PinPlace {
  int number = 0;  // 1-based pin number shown
  int line = 0;    // 0-based line of the pin text
  Side side = Side::Left;
  // Left and right sides: band from y = bandStart to bandStart + H, edge at x = edge.
  // Top and bottom: band from x = bandStart to bandStart + H, edge at y = edge.
  int bandStart = 0;
  int edge = 0;
};

struct PackageLayout {
  int x = 0, y = 0, width = 0, height = 0;  // the body
  int gap = 0;                              // d: from a corner to the first band
  // Two-sided: the notch's centre (radius kNotchRadius) on the top or bottom edge.
  int notchX = 0, notchY = 0;
  bool notchOnTop = true;
  // Four-sided: the pin-1 mark's top-left corner (kMarkSize square).
  int markX = 0, markY = 0;
  std::vector<PinPlace> pins;
};

inline constexpr int kNotchRadius = 15;
inline constexpr int kMarkSize = 10;
inline constexpr int kLeadLength = 15;
inline constexpr int kNameGap = 20;

// pinCount 0 gives an empty layout.
PackageLayout layoutPackage(Shape shape, int pinCount, int rotation, int textHeight, int originX,
                            int originY);

// The rotation after a right click: quarter turns for four-sided packages, half turns for
// two-sided ones; an unexpected value goes back to 0.
int nextRotation(Shape shape, int pinCount, int rotation);

inline constexpr int kBaseTextHeight = 12;
inline constexpr int kMinZoom = -6;
inline constexpr int kMaxZoom = 50;

}  // namespace vor::package
