#include "options/OptionModel.h"

namespace vor {

std::optional<OptionLayout> layoutOfFamily(int family) {
  if (family < 0) return std::nullopt;
  return traitsOf(static_cast<unsigned>(family)).layout;
}

// The version byte packs major and minor, so plain comparison orders versions: 0x71 with 'J'
// passes, 0x66 with 'J' does not.
bool optionsModifiable(const FirmwareVersion& fw) {
  const char l = fw.letter;
  return (fw.version >= 0x66 && l >= 'C' && l <= 'H') ||
         (fw.version >= 0x71 && l >= 'I' && l <= 'L') || fw.version >= 0x72;
}

}  // namespace vor
