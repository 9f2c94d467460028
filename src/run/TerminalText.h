#pragma once
// Text for a terminal that the command line and the release program's log echo share.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "image/ImageLoader.h"

namespace vor::run {

// The log's "\r\n" line ends as a terminal wants them.
std::string unixLineEnds(std::string_view text);

// The loaders' messages as the window would show them: log lines and notices on stdout (unless
// onlyErrors), error boxes on stderr with the system's reason, each starting with "vorisp: ".
void printImageMessages(const std::vector<ImageMessage>& messages, Language lang, bool onlyErrors);

// Green or red on a terminal; plain when NO_COLOR is set or the stream is no terminal.
std::string coloured(std::FILE* stream, std::string_view text, bool good);

}  // namespace vor::run
