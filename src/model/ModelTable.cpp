/*
 * Parses the two CSV texts into a ModelTable and answers lookups on it. ModelTableBuilder reads
 * the families first, since the checks on a model row need their names, then validates each model
 * row and enters it in the rows and the lookup maps together. The first problem ends the build
 * with a ModelLoadError that holds file, line and column. loadFiles and shipped both end in
 * loadText, and differ in where the text comes from and in how a failure is handled. The maps hold
 * row indexes, so the rows must keep their order after the build.
 */
#include "model/ModelTable.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

// The arrays are declared without a bound, so their length is known only from the size variables.
extern "C" const unsigned char vor_models_csv[];
extern "C" const unsigned long vor_models_csv_size;
extern "C" const unsigned char vor_families_csv[];
extern "C" const unsigned long vor_families_csv_size;

namespace vor {

namespace {

// Compared as a whole with the first line. Fields are read by position, so a change of column
// order must also be made in readRow and in the column indexes used by the checks.
constexpr std::string_view kModelsHeader =
    "flags,name,magic,altMagic,codeSize,eepromSize,eepromBase,flashSpan,reservedTail,subCode";
constexpr std::string_view kFamiliesHeader = "family,displayName";
constexpr std::size_t kModelFieldCount = 10;
constexpr std::size_t kMaxNameLength = 31;
constexpr std::string_view kSeriesZh = "系列";
constexpr std::string_view kSeriesEn = "Series";

// text is a view into the CSV text, which must outlive the field. The column serves error
// messages.
struct Field {
  std::string_view text;
  int column = 0;  // 1-based byte column of the first character
};

struct Line {
  std::string_view text;
  int number = 0;
};

// Splits text into lines (LF or CRLF), dropping a leading UTF-8 byte order mark.
std::vector<Line> splitLines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty()) {
    // Without a further line feed, end is npos and substr takes the rest as the last line. A text
    // that ends in a line feed gives no extra empty line, because the loop stops once text is
    // empty.
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Empty lines are kept and counted, so the numbers agree with an editor's.
    lines.push_back({line, ++number});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool isBlank(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

// At most kModelFieldCount + 1 fields: a row with more is reported as such.
struct Fields {
  // splitFields writes here without a bounds check, so its maxFields must lie between 1 and
  // kModelFieldCount + 1.
  std::array<Field, kModelFieldCount + 1> items;
  std::size_t count = 0;

  std::size_t size() const { return count; }
  const Field& operator[](std::size_t i) const { return items[i]; }
};

// Fields separated by commas; surrounding blanks are not part of a field. The last of maxFields
// fields takes the rest of the line.
Fields splitFields(std::string_view line, std::size_t maxFields) {
  Fields fields;
  std::size_t pos = 0;
  while (true) {
    // On the last permitted field the search for a comma is skipped. With maxFields 2, "3,A,B"
    // gives "3" and "A,B", so a family's display name may contain commas.
    std::size_t end = fields.count + 1 == maxFields ? std::string_view::npos : line.find(',', pos);
    std::string_view raw = line.substr(pos, end == std::string_view::npos ? end : end - pos);
    std::size_t lead = 0;
    while (lead < raw.size() && (raw[lead] == ' ' || raw[lead] == '\t')) ++lead;
    std::string_view trimmed = raw.substr(lead);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
      trimmed.remove_suffix(1);
    // In "5, abc" the second field starts at pos 2 with one blank, so its column is 2 + 1 + 1 = 4,
    // where the a stands.
    fields.items[fields.count++] = {trimmed, static_cast<int>(pos + lead + 1)};
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return fields;
}

// Decimal or 0x-prefixed hexadecimal, no sign; nullopt-like failure via the bool.
bool parseNumber(std::string_view s, uint64_t& value, std::string& why) {
  int base = 10;
  // The length test leaves a bare "0x" to the decimal path, where it fails at the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) {
    why = "a number is missing";
    return false;
  }
  value = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      std::string msg(1, '\'');
      // A NUL byte is spelled out, since a raw one would end the message early when it is printed
      // as a C string.
      msg += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
      msg += base == 16 ? "' is not a hexadecimal digit" : "' is not a decimal digit";
      why = std::move(msg);
      return false;
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // the 64-bit arithmetic cannot overflow.
    if (value > 0xFFFFFFFFull) {
      why = "the number is too large";
      return false;
    }
  }
  return true;
}

// digits is a minimum width: 0xFF prints as 0x00FF, while 0x1F449 keeps its five digits.
std::string hex(uint64_t v, int digits = 4) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

// Changes only A to Z, independent of the locale, by the same rule searchModels applies to its
// needle.
std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> readWholeFile(const std::string& path, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be opened";
    return std::nullopt;
  }
  std::ostringstream buf;
  // An empty file sets the fail state on buf, not on in, so it comes back as an empty string and
  // is reported later as a missing header.
  buf << in.rdbuf();
  if (in.bad()) {
    why = "cannot be read";
    return std::nullopt;
  }
  return std::move(buf).str();
}

}  // namespace

std::string ModelLoadError::toString() const {
  std::string out = file;
  // Position parts are added only when known: "file:12:5: message" with both, "file: message" when
  // line is 0, as for a file that cannot be opened.
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
    if (column > 0) {
      out += ':';
      out += std::to_string(column);
    }
  }
  return out + ": " + message;
}

// Builds a table from the two texts, stopping at the first problem.
class ModelTableBuilder {
 public:
  // Serves for a single build, because build() moves the finished table out.
  ModelTableBuilder(std::string_view modelsName, std::string_view familiesName)
      : modelsName_(modelsName), familiesName_(familiesName) {}

  ModelLoadResult build(std::string_view modelsCsv, std::string_view familiesCsv) {
    // The order matters: checkFlags indexes the family names, which must be complete before the
    // first model row is read.
    if (!readFamilies(familiesCsv) || !readModels(modelsCsv)) return error_;
    // Fits in the reserved space, because the header line was counted there but produced no row.
    // It is in none of the maps, so no lookup returns it.
    table_.rows_.emplace_back();  // the terminating row
    // Moving a vector leaves its elements where they are, so the name views in byName_ stay valid.
    return std::move(table_);
  }

 private:
  // Returns false so that a check can record its error and leave in one statement.
  bool fail(std::string_view file, int line, int column, std::string message) {
    error_ = ModelLoadError{std::string(file), line, column, std::move(message)};
    return false;
  }

  bool readFamilies(std::string_view text) {
    std::vector<Line> lines = splitLines(text);
    if (lines.empty() || lines[0].text != kFamiliesHeader)
      return fail(familiesName_, 1, 1,
                  "the first line must be the header \"" + std::string(kFamiliesHeader) + "\"");
    auto& names = table_.familyNames_;
    // Remembers the last line with content, so that a list that is too short is reported on the
    // line after it and not after trailing blank lines.
    int lastLine = 1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const Line& line = lines[i];
      if (isBlank(line.text)) continue;
      lastLine = line.number;
      Fields f = splitFields(line.text, 2);
      // With a limit of 2, splitFields returns one or two fields, so the count in the message can
      // be fixed.
      if (f.size() != 2)
        return fail(familiesName_, line.number, static_cast<int>(line.text.size()) + 1,
                    "expected 2 fields (family,displayName), found 1");
      uint64_t number = 0;
      std::string why;
      if (!parseNumber(f[0].text, number, why))
        return fail(familiesName_, line.number, f[0].column, "family: " + why);
      // A family's number must equal its index in familyNames_, which familyName() relies on.
      // Gaps, repeats and swapped lines all fail here.
      if (number != names.size())
        return fail(familiesName_, line.number, f[0].column,
                    "expected family " + std::to_string(names.size()) + ", found " +
                        std::to_string(number) + " (one line per family, 0 to 58 in order)");
      // Reached by a line numbered 59 after 0 to 58 were read: it passes the order check but has
      // no place.
      if (names.size() == kFamilyCount)
        return fail(familiesName_, line.number, f[0].column, "family numbers end at 58");
      // An empty name is accepted here; checkFlags rejects it once a model uses that family.
      names.emplace_back(f[1].text);
    }
    if (names.size() != kFamilyCount)
      return fail(familiesName_, lastLine + 1, 1,
                  "expected " + std::to_string(kFamilyCount) + " families (0 to 58), found " +
                      std::to_string(names.size()));
    return true;
  }

  // Parses one numeric field and limits it to max, so that readRow can narrow the value without
  // losing bits.
  bool number(const Line& line, const Field& field, std::string_view what, uint64_t max,
              uint64_t& value) {
    std::string why;
    if (!parseNumber(field.text, value, why))
      return fail(modelsName_, line.number, field.column, std::string(what) + ": " + why);
    if (value > max)
      return fail(modelsName_, line.number, field.column,
                  std::string(what) + ": " + std::string(field.text) + " is above " + hex(max));
    return true;
  }

  bool readModels(std::string_view text) {
    std::vector<Line> lines = splitLines(text);
    if (lines.empty() || lines[0].text != kModelsHeader)
      return fail(modelsName_, 1, 1,
                  "the first line must be the header \"" + std::string(kModelsHeader) + "\"");
    // Reserved once: byName_ keys view the row names, which must not move.
    table_.rows_.reserve(lines.size());
    table_.lowerNames_.reserve(lines.size());
    table_.byKey_.reserve(lines.size());
    // A row can be entered under two signatures, magic and altMagic.
    table_.byStatus_.reserve(lines.size() * 2);
    table_.byName_.reserve(lines.size());
    lineOf_.reserve(lines.size());
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (isBlank(lines[i].text)) continue;
      if (!readRow(lines[i])) return false;
    }
    if (table_.rows_.empty()) return fail(modelsName_, 2, 1, "the table has no rows");
    return true;
  }

  bool readRow(const Line& line) {
    // Asks for one field more than a row may have, so that a surplus shows up as an eleventh field
    // whose column can be reported.
    Fields f = splitFields(line.text, kModelFieldCount + 1);
    if (f.size() != kModelFieldCount) {
      int column = f.size() > kModelFieldCount ? f[kModelFieldCount].column
                                               : static_cast<int>(line.text.size()) + 1;
      return fail(modelsName_, line.number, column,
                  "expected " + std::to_string(kModelFieldCount) + " fields, found " +
                      (f.size() > kModelFieldCount ? "more" : std::to_string(f.size())));
    }
    ModelRecord r;
    uint64_t v[kModelFieldCount] = {};
    // Each limit is the range of the record member that takes the value. The 0 for name is never
    // used, as the loop skips that column.
    static constexpr uint64_t kMax[kModelFieldCount] = {
        0xFFFFFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF, 0xFF};
    static constexpr std::string_view kNames[kModelFieldCount] = {
        "flags",      "name",       "magic",     "altMagic",     "codeSize",
        "eepromSize", "eepromBase", "flashSpan", "reservedTail", "subCode"};
    for (std::size_t i = 0; i < kModelFieldCount; ++i) {
      if (i == 1) continue;
      if (!number(line, f[i], kNames[i], kMax[i], v[i])) return false;
    }
    r.flags = static_cast<uint32_t>(v[0]);
    r.name = std::string(f[1].text);
    r.magic = static_cast<uint16_t>(v[2]);
    r.altMagic = static_cast<uint16_t>(v[3]);
    r.codeSize = static_cast<uint32_t>(v[4]);
    r.eepromSize = static_cast<uint32_t>(v[5]);
    r.eepromBase = static_cast<uint32_t>(v[6]);
    r.flashSpan = static_cast<uint32_t>(v[7]);
    r.reservedTail = static_cast<uint8_t>(v[8]);
    r.subCode = static_cast<uint8_t>(v[9]);
    // Runs before add(), so that only checked rows reach the table.
    if (!checkName(line, f[1], r.name) || !checkFlags(line, f[0], r) || !checkSizes(line, f, r))
      return false;
    return add(line, f, std::move(r));
  }

  bool checkName(const Line& line, const Field& field, const std::string& name) {
    if (name.empty()) return fail(modelsName_, line.number, field.column, "name: it is empty");
    // 31 characters pass, 32 fail.
    if (name.size() > kMaxNameLength)
      return fail(modelsName_, line.number, field.column,
                  "name: longer than " + std::to_string(kMaxNameLength) + " characters");
    for (std::size_t i = 0; i < name.size(); ++i) {
      // Through unsigned char, bytes from 0x80 up compare as large values and fail the upper
      // bound, even where char is signed.
      auto c = static_cast<unsigned char>(name[i]);
      if (c < 0x20 || c > 0x7E)
        return fail(modelsName_, line.number, field.column + static_cast<int>(i),
                    "name: only printable ASCII characters are allowed");
    }
    return true;
  }

  bool checkFlags(const Line& line, const Field& field, const ModelRecord& r) {
    auto bad = [&](const std::string& why) {
      return fail(modelsName_, line.number, field.column, "flags " + hex(r.flags, 6) + ": " + why);
    };
    if (r.flags & model_flags::kUnusedMask) return bad("bits 22..31 must be 0");
    // The three bits could hold up to 7, so 5 to 7 have to be refused.
    if (r.protocolVariant() > 4)
      return bad("protocol variant (bits 8..10) " + std::to_string(r.protocolVariant()) +
                 " is above 4");
    if (r.baudScheme() > 3)
      return bad("baud scheme (bits 11..13) " + std::to_string(r.baudScheme()) + " is above 3");
    // Must precede the next check, which uses the family number as an index; the eight bits could
    // hold up to 255.
    if (r.family() >= kFamilyCount)
      return bad("family number (bits 14..21) " + std::to_string(r.family()) + " is above 58");
    if (table_.familyNames_[r.family()].empty())
      return bad("family " + std::to_string(r.family()) + " has no display name in " +
                 familiesName_);
    return true;
  }

  bool checkSizes(const Line& line, const Fields& f, const ModelRecord& r) {
    auto bad = [&](std::size_t field, const std::string& why) {
      return fail(modelsName_, line.number, f[field].column, why);
    };
    // Checked first, because codeSize and eepromSize are measured against flashSpan below.
    if (r.flashSpan != 0x2000 && r.flashSpan != 0x4000 && r.flashSpan != 0x8000 &&
        r.flashSpan != 0x10000)
      return bad(7, "flashSpan: must be 0x2000, 0x4000, 0x8000 or 0x10000");
    if (r.reservedTail != 0 && r.reservedTail != 7) return bad(8, "reservedTail: must be 0 or 7");
    // Keeps usableCodeSize() at 1 or more; with a smaller codeSize its unsigned subtraction would
    // reach 0 or wrap.
    if (r.codeSize <= r.reservedTail || r.codeSize > r.flashSpan)
      return bad(4, "codeSize: must be above reservedTail and at most flashSpan");
    if (r.eepromSize > r.flashSpan) return bad(5, "eepromSize: must be at most flashSpan");
    // The key is 1 when subCode is 0 and magic is 1, which would collide with the "Recent Type"
    // branch in the family tree.
    if (r.key() == kRecentBranchKey) return bad(2, "magic: key 1 is reserved and names no model");
    return true;
  }

  bool add(const Line& line, const Fields& f, ModelRecord r) {
    // The index the row will have once pushed; the maps are filled with it beforehand.
    int index = static_cast<int>(table_.rows_.size());
    if (auto it = table_.byName_.find(r.name); it != table_.byName_.end())
      return fail(modelsName_, line.number, f[1].column,
                  "name: \"" + r.name + "\" is already used on line " +
                      std::to_string(lineOf_[it->second]));
    auto [keyIt, newKey] = table_.byKey_.try_emplace(r.key(), index);
    if (!newKey)
      return fail(modelsName_, line.number, f[2].column,
                  "magic: key " + hex(r.key()) + " (subCode " + std::to_string(r.subCode) +
                      ", magic " + hex(r.magic) + ") is already used on line " +
                      std::to_string(lineOf_[keyIt->second]));
    // First row in table order wins, for either signature.
    table_.byStatus_.try_emplace(makeModelKey(r.magic, r.subCode), index);
    if (r.altMagic != 0) table_.byStatus_.try_emplace(makeModelKey(r.altMagic, r.subCode), index);
    // Pushed together with the row, so lowerNames_ and rows_ share indexes, which searchModels
    // depends on.
    table_.lowerNames_.push_back(toLowerAscii(r.name));
    table_.rows_.push_back(std::move(r));
    // The view must refer to the name inside rows_, not to the one in r, which has been moved from
    // and ends with this call.
    table_.byName_.emplace(table_.rows_.back().name, index);
    lineOf_.push_back(line.number);
    return true;
  }

  std::string modelsName_;
  std::string familiesName_;
  ModelTable table_;
  ModelLoadError error_;
  // Source line of each row, by row index, for the messages about duplicates.
  std::vector<int> lineOf_;
};

ModelLoadResult ModelTable::loadText(std::string_view modelsCsv, std::string_view familiesCsv,
                                     std::string_view modelsName, std::string_view familiesName) {
  return ModelTableBuilder(modelsName, familiesName).build(modelsCsv, familiesCsv);
}

ModelLoadResult ModelTable::loadFiles(const std::string& modelsPath,
                                      const std::string& familiesPath) {
  std::string why;
  // Read first, so when neither file can be opened the error names the families file.
  auto families = readWholeFile(familiesPath, why);
  if (!families) return ModelLoadError{familiesPath, 0, 0, why};
  auto models = readWholeFile(modelsPath, why);
  if (!models) return ModelLoadError{modelsPath, 0, 0, why};
  return loadText(*models, *families, modelsPath, familiesPath);
}

const ModelTable& ModelTable::shipped() {
  // Built on the first call and kept until the program ends, so pointers to its rows stay usable.
  // The language makes this initialization safe when several threads call at once.
  static const ModelTable table = [] {
    std::string_view models(reinterpret_cast<const char*>(vor_models_csv), vor_models_csv_size);
    std::string_view families(reinterpret_cast<const char*>(vor_families_csv),
                              vor_families_csv_size);
    ModelLoadResult result = loadText(models, families);
    // Without the built-in table there is no result to return, so an error in the embedded data
    // ends the program after printing its position.
    if (auto* error = std::get_if<ModelLoadError>(&result)) {
      std::fprintf(stderr, "built-in model table: %s\n", error->toString().c_str());
      std::abort();
    }
    return std::get<ModelTable>(std::move(result));
  }();
  return table;
}

// Accepts a row's magic or its altMagic; when rows share a signature, the earliest in the table is
// returned.
const ModelRecord* ModelTable::findByStatus(uint16_t magic, uint8_t subCode) const {
  auto it = byStatus_.find(makeModelKey(magic, subCode));
  return it == byStatus_.end() ? nullptr : &rows_[it->second];
}

const ModelRecord* ModelTable::findByName(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &rows_[it->second];
}

const ModelRecord* ModelTable::findByKey(ModelKey key) const {
  int index = indexOfKey(key);
  return index < 0 ? nullptr : &rows_[index];
}

// Returns -1 for an unknown key, which findByKey turns into a null pointer.
int ModelTable::indexOfKey(ModelKey key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? -1 : it->second;
}

int ModelTable::indexOf(const ModelRecord* row) const {
  // std::less orders unrelated pointers too, where a plain < gives no specified result, so a
  // record from outside the table can be passed and yields -1.
  std::less<const ModelRecord*> before;
  if (before(row, rows_.data()) || !before(row, rows_.data() + size())) return -1;
  return static_cast<int>(row - rows_.data());
}

// A number beyond the list gives an empty view rather than an out-of-range access.
std::string_view ModelTable::familyName(unsigned family) const {
  return family < familyNames_.size() ? std::string_view(familyNames_[family]) : std::string_view{};
}

std::string ModelTable::familyDisplayName(unsigned family, Language lang) const {
  std::string text(familyName(family));
  if (lang == Language::English) {
    // Replaces every occurrence and resumes after the inserted word, so "X系列" becomes "XSeries".
    // Chinese gets the stored name unchanged.
    for (std::size_t pos = text.find(kSeriesZh); pos != std::string::npos;
         pos = text.find(kSeriesZh, pos + kSeriesEn.size()))
      text.replace(pos, kSeriesZh.size(), kSeriesEn);
  }
  return text;
}

}  // namespace vor
