// The project reader on arbitrary bytes, as a record stream and (with the first byte odd) as a
// legacy text project. It must never read out of bounds, every failure must carry its reason,
// and whatever it read must survive a write and a second reading unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "project/ProjectFile.h"
#include "project/ProjectRecords.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> input;
  if ((data[0] & 1) != 0) {
    input.assign(vor::kLegacyProjectHeader.begin(), vor::kLegacyProjectHeader.end());
  }
  input.insert(input.end(), data + 1, data + size);

  const vor::ModelTable& models = vor::ModelTable::shipped();
  const vor::ModelKey current = vor::kDefaultModelKey;
  const vor::ProjectReadResult first = vor::readProject(input, models, current);
  if (first.error) {
    check(!first.error->reason.en.empty() && !first.error->reason.zh.empty());
    check(first.error->offset <= input.size());
  }
  check(first.data.code.length() <= input.size() && first.data.eeprom.length() <= input.size());
  check(first.data.serialNumbers.code.length >= 1 && first.data.serialNumbers.code.length <= 16);
  check(first.data.serialNumbers.eeprom.length >= 1 && first.data.serialNumbers.eeprom.length <= 8);

  // What was read, written and read again, writes the same bytes.
  const std::vector<uint8_t> written = vor::writeProject(first.data, models);
  const vor::ProjectReadResult second = vor::readProject(written, models, current);
  check(second.ok());
  check(vor::writeProject(second.data, models) == written);
  return 0;
}
