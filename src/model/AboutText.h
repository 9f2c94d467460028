#pragma once
// The text printed into the cleared log when a model is chosen: a header with the model name
// and the family's note, in the interface language.
#include <string>

#include "model/ModelRecord.h"
#include "support/MessagePair.h"

namespace vor {

std::string aboutText(const ModelRecord& row, Language lang);

}  // namespace vor
