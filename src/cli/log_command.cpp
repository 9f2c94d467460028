// vorisp log: the production record, as a table, CSV or JSON.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <regex>

#include "cli/CliCommon.h"
#include "cli/LogStats.h"
#include "cli/ProductionOptions.h"
#include "production/RecordExport.h"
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

struct LogArgs {
  std::string db, since;
  bool csv = false;
};

// Whether the fields of a YYYY-MM-DD[THH:MM[:SS]] text name a time that exists: the store
// compares texts, so 2026-13-45 would quietly select by a date no row can have.
bool realTime(const std::string& t) {
  const auto field = [&t](size_t at, size_t n) { return std::stoi(t.substr(at, n)); };
  const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  if (t.size() < 16) return true;
  if (field(11, 2) > 23 || field(14, 2) > 59) return false;
  return t.size() < 19 || field(17, 2) <= 59;
}

// The record's time form for what --since says; empty text stays empty. Nothing on error, with
// impossible set when the text has the form of a time but names none.
std::optional<std::string> sinceTime(const std::string& text, bool& impossible) {
  impossible = false;
  if (text.empty()) return text;
  static const std::regex age(R"((\d{1,6})([smhd]))");
  static const std::regex when(R"(\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?Z?)");
  std::smatch m;
  if (std::regex_match(text, m, age)) {
    const long n = std::stol(m[1]);
    const long unit = m[2] == "s" ? 1 : m[2] == "m" ? 60 : m[2] == "h" ? 3600 : 86400;
    const std::time_t at = std::time(nullptr) - n * unit;
    std::tm utc{};
    gmtime_r(&at, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
    return std::string(buf);
  }
  if (!std::regex_match(text, when)) return std::nullopt;
  if (!realTime(text)) {
    impossible = true;
    return std::nullopt;
  }
  // Stored times are UTC with a "T": compare like with like.
  std::string t = text;
  if (t.size() > 10) t[10] = 'T';
  if (t.back() == 'Z') t.pop_back();
  return t;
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
