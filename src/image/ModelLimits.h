#pragma once
// The buffers' limits for a model of the table, with its size-choice list on an entry.
#include "image/ImageBuffer.h"
#include "model/ModelRecord.h"

namespace vor {

// choiceIndex 0 is the smaller entry, which every model change selects; it is ignored for
// models that offer no choice.
AreaLimits areaLimitsFor(const ModelRecord& model, int choiceIndex = 0);

}  // namespace vor
