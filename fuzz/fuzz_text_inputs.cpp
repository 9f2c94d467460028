// The small parsers of text from outside: the update-information file, a published SHA-256 list
// and a reset sequence (from the command line, a project or the window). Each gives a result
// that keeps its own rules or a refusal with a reason, and never reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ResetSequence.h"
#include "support/Digest.h"
#include "support/UpdateCheck.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto remote = vor::findRemoteVersion(text)) {
    check(remote->number() >= 0 && remote->number() <= 0xFFFF);
    check(!remote->text().empty());
  }
  check(vor::ownVersionNumber(text) >= 0);

  // The first line names the file looked for in the rest.
  const size_t newline = text.find('\n');
  const std::string_view name = text.substr(0, newline);
  const std::string_view list =
      newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  if (auto digest = vor::findPublishedDigest(list, name)) {
    check(digest->size() == 64);
    for (char c : *digest) check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  }

  vor::OwnedMessage why;
  if (auto sequence = vor::parseResetSequence(text, &why)) {
    for (const vor::ResetStep& step : sequence->steps)
      check(step.kind != vor::ResetStep::Kind::Wait || (step.waitMs >= 1 && step.waitMs <= 10000));
    // What was accepted reads back as itself.
    auto again = vor::parseResetSequence(sequence->text);
    check(again && again->steps == sequence->steps);
  } else {
    check(!why.en.empty());
  }
  return 0;
}
