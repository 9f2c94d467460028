#pragma once
// The chip model table: loaded once from the two embedded CSV files (or from a user's own
// copies), validated, then immutable and shared by every thread without locking.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "model/ModelRecord.h"
#include "support/MessagePair.h"

namespace vor {

constexpr int kFamilyCount = 59;  // family numbers 0..58

// The first problem found while loading; line and column are 1-based (column counts bytes).
struct ModelLoadError {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;

  // "file:line:column: message"
  std::string toString() const;
};

class ModelTable;
using ModelLoadResult = std::variant<ModelTable, ModelLoadError>;

class ModelTable {
 public:
  // The tables linked into the executable, loaded on first use (thread-safe). The shipped data
  // is checked by the tests, so a failure here is a build fault and aborts with the message.
  static const ModelTable& shipped();

  // A user's own tables (for example with added models). Nothing is kept on failure.
  static ModelLoadResult loadFiles(const std::string& modelsPath, const std::string& familiesPath);
  // The same from text; the names are used in error messages only.
  static ModelLoadResult loadText(std::string_view modelsCsv, std::string_view familiesCsv,
                                  std::string_view modelsName = "models.csv",
                                  std::string_view familiesName = "families.csv");

  // The rows in table order. One terminating row (empty name, all fields 0) follows the last
  // row in memory, at rows().data()[rows().size()], for scans that stop at an empty name.
  std::span<const ModelRecord> rows() const { return {rows_.data(), rows_.size() - 1}; }
  std::size_t size() const { return rows_.size() - 1; }
  const ModelRecord& at(std::size_t index) const { return rows_.at(index); }

  // First row in table order whose magic, or non-zero altMagic, is the reported signature and
  // whose subCode is the reported sub-code.
  const ModelRecord* findByStatus(uint16_t magic, uint8_t subCode) const;
  // Exact, case-sensitive name.
  const ModelRecord* findByName(std::string_view name) const;
  const ModelRecord* findByKey(ModelKey key) const;
  // Row (= drop-down list) index of a key or of a row of this table; -1 when absent.
  int indexOfKey(ModelKey key) const;
  int indexOf(const ModelRecord* row) const;

  // The family's display name as stored ("... 系列"), empty for family numbers without rows.
  std::string_view familyName(unsigned family) const;
  // As shown: in English "系列" reads "Series".
  std::string familyDisplayName(unsigned family, Language lang) const;

  // Row names lower-cased (ASCII), in table order, for the incremental search.
  std::span<const std::string> lowerNames() const { return lowerNames_; }

 public:
  // Move-only: the name index views the names held in rows_.
  ModelTable(ModelTable&&) = default;
  ModelTable& operator=(ModelTable&&) = default;
  ModelTable(const ModelTable&) = delete;
  ModelTable& operator=(const ModelTable&) = delete;

 private:
  ModelTable() = default;
  friend class ModelTableBuilder;

  std::vector<ModelRecord> rows_;  // the rows plus the terminating empty row
  std::vector<std::string> lowerNames_;
  std::vector<std::string> familyNames_;  // kFamilyCount entries
  std::unordered_map<ModelKey, int> byKey_;
  std::unordered_map<uint32_t, int> byStatus_;        // (subCode << 16 | signature) -> first row
  std::unordered_map<std::string_view, int> byName_;  // views of rows_[i].name
};

}  // namespace vor
