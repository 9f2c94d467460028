#pragma once
// The command line's options of the production store: --db and --station.
#include "cli/CliCommon.h"
#include "run/ProductionLine.h"

namespace vor::cli {

void addDatabaseOption(CLI::App& command, std::string& db, Language helpLanguage, bool forDownload);
void addProductionOptions(CLI::App& command, ProductionArgs& args, Language helpLanguage);

}  // namespace vor::cli
