#pragma once
// Which packages each chip family comes in: package name, pin count, shape and the index of its
// pin names in the pin-text entry of the resource archive.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vor::package {

inline constexpr std::array<std::string_view, 28> kPackageNames{
    "DIP8",   "SOP8",  "DFN8",    "DIP16",   "SOP16",   "DIP18",   "SOP18",
    "DIP20",  "SOP20", "TSSOP20", "LSSOP20", "SKDIP28", "SOP28",   "TSSOP28",
    "QFN28",  "SOP32", "LQFP32",  "QFN32",   "DIP40",   "LQFP44",  "PLCC44",
    "LQFP48", "QFN48", "LQFP64",  "LQFP64S", "LQFP64L", "LQFP64M", "QFN64"};

// Two-sided packages have pins on the left and right; four-sided ones on every side.
enum class Shape { TwoSided, FourSided };

struct PackageEntry {
  unsigned family = 0;
  unsigned package = 0;  // index into kPackageNames
  Shape shape = Shape::TwoSided;
  unsigned pinCount = 0;
  unsigned textIndex = 0;  // pin text in the archive entry
};

// The packed form: family in bits 0..7, package 8..14, four-sided 15, pins 16..23, text 24..31.
uint32_t packEntry(const PackageEntry& entry);
PackageEntry unpackEntry(uint32_t word);

// Every (family, package) pair in the order the page lists them.
std::span<const PackageEntry> packageTable();
// The families in table order, each once.
std::vector<unsigned> packageFamilies();
// A family's entries in table order.
std::vector<PackageEntry> packagesOf(unsigned family);
std::optional<PackageEntry> findPackage(unsigned family, unsigned package);

}  // namespace vor::package
