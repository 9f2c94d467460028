#include "engine/OptionReportStep.h"

namespace vor {

void reportOptions(SessionContext& ctx, OptionReportSource source) {
  (void)ctx;
  (void)source;
}

}  // namespace vor
