#pragma once
// File-dialog filters written as "text|patterns|text|patterns||" in our text tables, turned into
// the "text (patterns);;..." form of Qt's file dialogs.
#include <string>
#include <string_view>

namespace vor {

// "Intel Hex/Binary (*.hex; *.bin)|*.hex;*.bin|All (*.*)|*.*||" gives
// "Intel Hex/Binary (*.hex *.bin);;All (*)".
std::string dialogFilter(std::string_view pipeFilter);

}  // namespace vor
