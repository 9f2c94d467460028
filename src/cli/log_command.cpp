// vorisp log: the production record, as a table, CSV or JSON.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/LogStats.h"
#include "cli/ProductionOptions.h"
#include "production/RecordExport.h"
#include "production/RecordStats.h"
#include "run/MachineOutput.h"
#include "support/Format.h"

namespace vor::cli {

namespace {

constexpr MessagePair kBadSince{
    "--since %s: expected a UTC time YYYY-MM-DD[THH:MM[:SS]] or an age such as 30m, 8h, 7d",
    "--since %s: 应为 UTC 时间 YYYY-MM-DD[THH:MM[:SS]] 或时长, 如 30m, 8h, 7d"};
constexpr MessagePair kNoSuchTime{"--since %s: there is no such date or time",
                                  "--since %s: 没有这个日期或时间"};
constexpr MessagePair kNoRecord{"%s: no production record yet", "%s: 尚无生产记录"};

// since holds the text as typed; sinceTime turns it into the record's form when the command runs.
struct LogArgs {
  std::string db, since;
  bool csv = false;
};

// The record's time form for what --since says; empty text stays empty. Nothing on error, with
// impossible set when the text has the form of a time but names none. One rule with the window's
// record filter.
std::optional<std::string> sinceTime(const std::string& text, bool& impossible) {
  std::string time;
  if (!recordTimeFrom(text, static_cast<int64_t>(std::time(nullptr)), time, &impossible))
    return std::nullopt;
  return time;
}

}  // namespace

void registerLogCommand(CLI::App& app, CommandContext& ctx) {
  auto args = std::make_shared<LogArgs>();
  CLI::App* cmd = app.add_subcommand(
      "log", ctx.help({"The production record: one row per chip of vorisp download",
                       "生产记录: vorisp download 的每片芯片一行"}));
  addDatabaseOption(*cmd, args->db, ctx.helpLanguage, false);
  cmd->add_option(
      "--since", args->since,
      ctx.help({"Rows from this UTC time on (YYYY-MM-DD[THH:MM[:SS]]) or of this "
                "age (30m, 8h, 7d)",
                "从此 UTC 时间 (YYYY-MM-DD[THH:MM[:SS]]) 或此时长 (30m, 8h, 7d) 起的记录"}));
  cmd->add_flag("--csv", args->csv,
                ctx.help({"CSV with a header line (the global --json: one JSON object per row, "
                          "then the result)",
                          "带标题行的 CSV (全局 --json: 每行一个 JSON 对象, 最后是结果)"}));
  auto stats = addLogStatsOptions(*cmd, ctx);
  cmd->callback([args, stats, &ctx] {
    const Language lang = ctx.global.language();
    bool impossible = false;
    const auto since = sinceTime(args->since, impossible);
    if (!since) {
      std::cerr << "vorisp: "
                << formatPrintf((impossible ? kNoSuchTime : kBadSince).in(lang),
                                args->since.c_str())
                << "\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
    const std::string url = args->db.empty() ? defaultProductionDbPath() : args->db;
    if (stats->wanted()) return printLogStats(ctx, url, *since, *stats);
    std::vector<ProductionRow> rows;
    if (!isPostgresUrl(url) && !std::filesystem::exists(url)) {
      // Reading makes no database: an empty record is said, not created.
      if (ctx.global.json)
        run::machineOutput().resultObject("{\"rows\":0}", kExitSuccess);
      else if (args->csv)
        std::fputs(recordAsCsv(rows).c_str(), stdout);
      else
        std::cerr << "vorisp: " << formatPrintf(kNoRecord.in(lang), url.c_str()) << "\n";
      return;
    }
    std::string error;
    auto store = openProductionStore(url, error);
    if (!store || !store->rowsSince(*since, rows, error)) {
      std::cerr << "vorisp: " << error << "\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
    if (ctx.global.json) {
      // One line per row, then the result with their number.
      for (const ProductionRow& row : rows) run::machineOutput().event(recordRowJson(row));
      run::machineOutput().resultObject("{\"rows\":" + std::to_string(rows.size()) + "}",
                                        kExitSuccess);
      return;
    }
    const std::string out = args->csv ? recordAsCsv(rows) : recordAsTable(rows);
    std::fwrite(out.data(), 1, out.size(), stdout);
  });
}

}  // namespace vor::cli
