#pragma once
// The production record as `vorisp log` prints it: a table for people, CSV and JSON for
// spreadsheets and scripts.
#include <string>
#include <vector>

#include "production/ProductionStore.h"

namespace vor {

// The column names, in the order of every export.
extern const char* const kRecordColumns[14];

// RFC 4180: a header line, then one line per row; fields with a comma, quote or line end are
// quoted and their quotes doubled.
std::string recordAsCsv(const std::vector<ProductionRow>& rows);
// One row as one JSON object (a line of `vorisp --json log`).
std::string recordRowJson(const ProductionRow& row);
// One row's line of that CSV, with its line end (for exports that write the rows as they come).
std::string recordCsvLine(const ProductionRow& row);
// Aligned columns (time, station, port, model, chip ID, serials, result, stage, cause, time).
std::string recordAsTable(const std::vector<ProductionRow>& rows);

}  // namespace vor
