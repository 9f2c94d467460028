#pragma once
// The special-function-register headers of the "Header File" page and of the Keil install: one
// text per chip series, each readable by both SDCC and Keil C51 (the syntax is chosen by the
// compiler in use). They hold the standard 8051/8052 registers plus the family registers our
// own code generators write; nothing else is known to us, so nothing else is declared.
#include <array>
#include <span>
#include <string>

#include "support/MessagePair.h"

namespace vor::demo {

inline constexpr const char* kHeaderEntry = "res33.bin";
inline constexpr int kHeaderTextCount = 8;

// Text i's file name (one per series) and the family-level name that gets a copy of text 7.
const char* headerFileName(int text);
inline constexpr const char* kFamilyHeaderName = "vor_m8.h";

// Header text i (0..7), CR LF line ends.
std::string headerText(int text);

// The page's list: caption and item data, in order.
struct HeaderListEntry {
  MessagePair caption;
  int itemData = 0;
};
std::span<const HeaderListEntry> headerList();
inline constexpr int kDefaultHeaderPosition = 4;
// Item data → text index.
int headerTextIndex(int itemData);

}  // namespace vor::demo
