/*
 * Adds the --db and --station options to a command, with help in the chosen language. The defaults
 * are only described in the help: without the options, the strings keep what they held.
 */
#include "cli/ProductionOptions.h"

namespace vor::cli {

void addDatabaseOption(CLI::App& cmd, std::string& db, Language lang, bool forDownload) {
  const bool zh = lang == Language::Chinese;
  std::string help = zh ? "生产记录: SQLite 文件路径或 postgresql://... (默认 "
                          "$XDG_DATA_HOME/vorisp/production.sqlite)"
                        : "The production record: an SQLite file or postgresql://… (default "
                          "$XDG_DATA_HOME/vorisp/production.sqlite)";
  // The serial series matter only to a download, so other commands get the shorter help.
  if (forDownload)
    help += zh ? "; 序列号系列也保存在其中, 共用此记录的各工位共用"
               : "; the serial series are kept there too, shared by every station that shares it";
  cmd.add_option("--db", db, help);
}

void addProductionOptions(CLI::App& cmd, ProductionArgs& args, Language lang) {
  addDatabaseOption(cmd, args.db, lang, true);
  cmd.add_option("--station", args.station,
                 lang == Language::Chinese ? "生产记录中的工位名 (默认: 主机名)"
                                           : "Station name in the record (default: host name)");
}

}  // namespace vor::cli
