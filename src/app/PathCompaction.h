#pragma once
// The file-path field's short form of a long path: the start of the path and the file name
// stay, whole folders in between give way to "...", and a file name that alone is too wide is
// cut at its end with "...". Widths come from the caller (pixels of the field's font).
#include <functional>
#include <string>
#include <string_view>

namespace vor {

using TextWidth = std::function<int(std::string_view)>;

// path as it is when it fits in maxWidth, else "/home/.../build/blink.hex" style.
std::string compactPath(std::string_view path, int maxWidth, const TextWidth& width);

}  // namespace vor
