#include "tools/package/PackageTable.h"

#include <algorithm>

namespace vor::package {

namespace {
constexpr Shape T = Shape::TwoSided;
constexpr Shape F = Shape::FourSided;

// Per family number its packages; LQFP and QFN are four-sided.
constexpr PackageEntry kTable[] = {
    {36, 18, T, 40, 0},
    {36, 19, F, 44, 1},
    {36, 16, F, 32, 2},
    {36, 17, F, 32, 2},
    {36, 11, T, 28, 3},
    {36, 12, T, 28, 3},
    {36, 9, T, 20, 4},  // DIP40, LQFP44, LQFP32, QFN32, SKDIP28, SOP28, TSSOP20
    {35, 0, T, 8, 5},
    {35, 1, T, 8, 5},
    {35, 2, T, 8, 5},  // DIP8, SOP8, DFN8
    {41, 0, T, 8, 5},
    {41, 1, T, 8, 5},
    {41, 2, T, 8, 5},  // DIP8, SOP8, DFN8
    {43, 1, T, 8, 6},
    {43, 3, T, 16, 7},
    {43, 4, T, 16, 7},  // SOP8, DIP16, SOP16
    {46, 11, T, 28, 8},
    {46, 12, T, 28, 8},
    {46, 13, T, 28, 8},
    {46, 14, F, 28, 9},
    {46, 7, T, 20, 10},
    {46, 8, T, 20, 10},
    {46, 9, T, 20, 10},
    {46, 3, T, 16, 11},
    {46, 4, T, 16, 11},  // SKDIP28, SOP28, TSSOP28, QFN28, DIP20, SOP20, TSSOP20, DIP16, SOP16
    {45, 18, T, 40, 12},
    {45, 19, F, 44, 13},
    {45, 16, F, 32, 14},
    {45, 17, F, 32, 14},
    {45, 11, T, 28, 15},
    {45, 12, T, 28, 15},  // DIP40, LQFP44, LQFP32, QFN32, SKDIP28, SOP28
    {44, 18, T, 40, 12},
    {44, 19, F, 44, 13},
    {44, 16, F, 32, 14},
    {44, 17, F, 32, 14},
    {44, 11, T, 28, 15},
    {44, 12, T, 28, 15},
    {44, 9, T, 20, 16},  // DIP40, LQFP44, LQFP32, QFN32, SKDIP28, SOP28, TSSOP20
    {37, 11, T, 28, 17},
    {37, 12, T, 28, 17},
    {37, 16, F, 32, 18},  // SKDIP28, SOP28, LQFP32
    {47, 18, T, 40, 19},
    {47, 19, F, 44, 20},
    {47, 21, F, 48, 21},
    {47, 22, F, 48, 21},
    {47, 25, F, 64, 22},
    {47, 24, F, 64, 22},
    {47, 27, F, 64, 22},
    {47, 16, F, 32, 23},
    {47, 11, T, 28, 24},
    {47, 12, T, 28,
     24},  // DIP40, LQFP44, LQFP48, QFN48, LQFP64L, LQFP64S, QFN64, LQFP32, SKDIP28, SOP28
    {48, 11, T, 28, 25},
    {48, 12, T, 28, 25},
    {48, 16, F, 32, 26},  // SKDIP28, SOP28, LQFP32
    {49, 25, F, 64, 27},
    {49, 24, F, 64, 27},
    {49, 27, F, 64, 27},  // LQFP64L, LQFP64S, QFN64
    {10, 18, T, 40, 28},
    {10, 19, F, 44, 29},
    {10, 21, F, 48, 30},  // DIP40, LQFP44, LQFP48
    {11, 18, T, 40, 31},
    {11, 19, F, 44, 32},  // DIP40, LQFP44
    {12, 18, T, 40, 31},
    {12, 19, F, 44, 32},  // DIP40, LQFP44
    {13, 7, T, 20, 33},
    {13, 8, T, 20, 33},
    {13, 3, T, 16, 34},
    {13, 4, T, 16, 34},
    {13, 5, T, 18, 35},  // DIP20, SOP20, DIP16, SOP16, DIP18
    {9, 7, T, 20, 36},
    {9, 8, T, 20, 36},
    {9, 11, T, 28, 37},
    {9, 12, T, 28, 37},
    {9, 5, T, 18, 38},
    {9, 3, T, 16, 39},
    {9, 4, T, 16, 39},
    {9, 16, F, 32, 40},  // DIP20, SOP20, SKDIP28, SOP28, DIP18, DIP16, SOP16, LQFP32
    {8, 11, T, 28, 41},
    {8, 12, T, 28, 41},
    {8, 7, T, 20, 42},
    {8, 8, T, 20, 42},
    {8, 16, F, 32, 43},  // SKDIP28, SOP28, DIP20, SOP20, LQFP32
    {7, 11, T, 28, 41},
    {7, 12, T, 28, 41},
    {7, 7, T, 20, 42},
    {7, 8, T, 20, 42},
    {7, 16, F, 32, 43},  // SKDIP28, SOP28, DIP20, SOP20, LQFP32
    {6, 11, T, 28, 41},
    {6, 12, T, 28, 41},
    {6, 7, T, 20, 42},
    {6, 8, T, 20, 42},
    {6, 16, F, 32, 43},  // SKDIP28, SOP28, DIP20, SOP20, LQFP32
    {2, 18, T, 40, 44},
    {2, 19, F, 44, 45},  // DIP40, LQFP44
    {3, 18, T, 40, 44},
    {3, 19, F, 44, 45},  // DIP40, LQFP44
    {0, 18, T, 40, 44},
    {0, 19, F, 44, 45},  // DIP40, LQFP44
    {1, 18, T, 40, 44},
    {1, 19, F, 44, 45},  // DIP40, LQFP44
};
}  // namespace

uint32_t packEntry(const PackageEntry& e) {
  return (e.family & 0xFFu) | ((e.package & 0x7Fu) << 8) |
         (e.shape == Shape::FourSided ? 1u << 15 : 0u) | ((e.pinCount & 0xFFu) << 16) |
         ((e.textIndex & 0xFFu) << 24);
}

PackageEntry unpackEntry(uint32_t word) {
  return {word & 0xFFu, (word >> 8) & 0x7Fu, (word >> 15) & 1u ? Shape::FourSided : Shape::TwoSided,
          (word >> 16) & 0xFFu, word >> 24};
}

std::span<const PackageEntry> packageTable() {
  return kTable;
}

std::vector<unsigned> packageFamilies() {
  std::vector<unsigned> families;
  for (const PackageEntry& e : kTable) {
    if (families.empty() || families.back() != e.family) families.push_back(e.family);
  }
  return families;
}

std::vector<PackageEntry> packagesOf(unsigned family) {
  std::vector<PackageEntry> found;
  std::copy_if(std::begin(kTable), std::end(kTable), std::back_inserter(found),
               [family](const PackageEntry& e) { return e.family == family; });
  return found;
}

std::optional<PackageEntry> findPackage(unsigned family, unsigned package) {
  for (const PackageEntry& e : kTable) {
    if (e.family == family && e.package == package) return e;
  }
  return std::nullopt;
}

}  // namespace vor::package
