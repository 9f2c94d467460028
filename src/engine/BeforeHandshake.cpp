/*
 * Answers yes when one of three pre-handshake settings is in use.
 */
#include "engine/BeforeHandshake.h"

namespace vor {

bool wantsStepsBeforeHandshake(const DownloadSettings& s) {
  return s.userExchange.enabled || s.selfDefine.enabled || !s.resetSequence.empty();
}

}  // namespace vor
