/*
 * Turns production rows into text: a CSV, a JSON object for a single row, or an aligned table. The
 * three forms take column names from kRecordColumns and values from fieldsOf, and pair them by
 * position, so the two orders have to stay equal. The whole CSV is built from the same line
 * function that streaming exports call, which keeps both outputs identical row for row.
 */
#include "production/RecordExport.h"

#include <algorithm>
#include <array>

#include "support/Json.h"

namespace vor {

// Positions matter beyond this list: recordRowJson treats 0 to 10 as text and 11 to 13 singly, and
// kShown picks table columns by number. A column inserted in the middle means renumbering both.
const char* const kRecordColumns[14] = {
    "time",    "station", "port",  "model", "chip_id",     "firmware",    "image_sha256",
    "serials", "result",  "stage", "cause", "duration_ms", "data_sha256", "data_exit"};

namespace {

constexpr size_t kFields = 14;

// The exit status is empty when no chip-data command ran.
std::array<std::string, kFields> fieldsOf(const ProductionRow& r) {
  return {r.time,        r.station,
          r.port,        r.model,
          r.chipId,      r.firmware,
          r.imageSha256, r.serials,
          r.result,      r.stage,
          r.cause,       std::to_string(r.durationMs),
          r.dataSha256,  r.dataExit < 0 ? std::string() : std::to_string(r.dataExit)};
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  // Quoted form: a"b,c becomes "a""b,c".
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::string recordAsCsv(const std::vector<ProductionRow>& rows) {
  std::string out;
  for (size_t i = 0; i < kFields; ++i) out += std::string(i ? "," : "") + kRecordColumns[i];
  out += "\r\n";
  for (const ProductionRow& r : rows) out += recordCsvLine(r);
  return out;
}

std::string recordRowJson(const ProductionRow& row) {
  const auto fields = fieldsOf(row);
  JsonObject o;
  for (size_t i = 0; i < 11; ++i) o.add(kRecordColumns[i], fields[i]);
  // Added from the row rather than from fields, so that JSON carries a number and not a quoted
  // string.
  o.add(kRecordColumns[11], static_cast<long long>(row.durationMs));
  o.add(kRecordColumns[12], row.dataSha256);
  // No command ran: null, which JsonObject has no call for; the object is never empty here.
  std::string out = o.str();
  // Inserted just before the closing brace, so ...} becomes ...,"data_exit":null}. The leading
  // comma relies on the members added above.
  out.insert(out.size() - 1, "," + jsonString(kRecordColumns[13]) + ":" +
                                 (row.dataExit < 0 ? "null" : std::to_string(row.dataExit)));
  return out;
}

std::string recordCsvLine(const ProductionRow& r) {
  std::string out;
  const auto fields = fieldsOf(r);
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + csvField(fields[i]);
  return out + "\r\n";
}

std::string recordAsTable(const std::vector<ProductionRow>& rows) {
  // Firmware, the image hash and the chip data stay in the exports: they would make the line
  // too wide.
  constexpr size_t kShown[] = {0, 1, 2, 3, 4, 7, 8, 9, 10, 11};
  std::vector<std::array<std::string, kFields>> lines;
  std::array<std::string, kFields> header;
  for (size_t i = 0; i < kFields; ++i) header[i] = kRecordColumns[i];
  // The header is measured like a data line, so a column is at least as wide as its name.
  lines.push_back(header);
  for (const ProductionRow& r : rows) lines.push_back(fieldsOf(r));
  std::array<size_t, kFields> width{};
  for (const auto& l : lines)
    for (size_t i : kShown) width[i] = std::max(width[i], l[i].size());
  std::string out;
  for (const auto& l : lines) {
    std::string line;
    for (size_t i : kShown) {
      line += l[i];
      // Pads to the column width plus a gap of two: "port" in a column 7 wide gets 5 spaces. 11 is
      // the last entry of kShown and needs no padding.
      if (i != 11) line += std::string(width[i] - l[i].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace vor
