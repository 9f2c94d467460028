// vorisp log --stats: the figures of the production record, counted by the store.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cli/LogStats.h"
#include "production/ProductionStore.h"
#include "production/RecordStats.h"
#include "run/MachineOutput.h"
#include "support/Format.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

// Prints the summary of a production record, as one JSON object or as text in the chosen language.
// printLogStats checks the grouping first, has recordStats fill a RecordStats from the store, then
// hands it to statsJson or statsText. Both renderers work from the same StatsLine figures: one
// line for the total, and one per group when a grouping was asked for. addLogStatsOptions has to
// run before parsing, and what it returns must live until the log command's callback has read it.
constexpr MessagePair kBadBy{"--by %s: expected port, station, cause or hour",
                             "--by %s: 应为 port, station, cause 或 hour"};
constexpr MessagePair kTotal{"chips %lld, ok %lld, failed %lld, yield %.1f %%, %.1f chips per hour",
                             "芯片 %lld 片, 成功 %lld, 失败 %lld, 良率 %.1f %%, 每小时 %.1f 片"};
constexpr MessagePair kSpan{" (%s to %s)", " (%s 至 %s)"};
constexpr MessagePair kFailures{"failures by stage and cause:", "失败 (按阶段和原因):"};
constexpr MessagePair kNoFailures{"no failures", "没有失败"};
// Indexed, like kKeyHeader, by the integer value of StatsBy, so both lists must keep the order of
// its enumerators. The empty first pair only holds its place: statsText returns before the lookup
// when there is no grouping.
constexpr MessagePair kBy[] = {{"", ""},
                               {"by port:", "按端口:"},
                               {"by station:", "按工位:"},
                               {"by cause:", "按原因:"},
                               {"by hour (UTC):", "按小时 (UTC):"}};
constexpr MessagePair kKeyHeader[] = {
    {"", ""}, {"port", "端口"}, {"station", "工位"}, {"cause", "原因"}, {"hour", "小时"}};
constexpr MessagePair kChips{"chips", "片数"};
constexpr MessagePair kOk{"ok", "成功"};
constexpr MessagePair kFailed{"failed", "失败"};
constexpr MessagePair kYield{"yield", "良率"};
constexpr MessagePair kPerHour{"chips/h", "片/小时"};

std::string fixed1(double v) {
  return formatPrintf("%.1f", v);
}

// The columns a text takes on a terminal: Chinese characters two, other characters one.
size_t columnsOf(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte of a UTF-8 sequence gives its length, and three or four bytes count as two
    // columns. 片/小时 has 10 bytes but takes 7 columns, so padding by bytes would push the Chinese
    // tables out of line.
    const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    n += bytes >= 3 ? 2 : 1;
    i += bytes;
  }
  return n;
}

// Columns padded to their widest entry, two spaces apart, with an indent.
std::string table(const std::vector<std::vector<std::string>>& rows) {
  // The widths must be known before the first line is written, hence two passes over the rows.
  // Rows may differ in length, since the list of widths grows to the longest one.
  std::vector<size_t> width;
  for (const auto& r : rows) {
    width.resize(std::max(width.size(), r.size()));
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], columnsOf(r[c]));
  }
  std::string out;
  for (const auto& r : rows) {
    // This blank and the one before each cell make the indent of two. In a column five wide the
    // cell "ok" gets 5 - 2 + 1 = 4 blanks, and the next cell's own blank completes the gap. The
    // fill after the last cell is stripped.
    std::string line = " ";
    for (size_t c = 0; c < r.size(); ++c)
      line += " " + r[c] + std::string(width[c] - columnsOf(r[c]) + 1, ' ');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string lineJson(const StatsLine& l, bool withKey) {
  JsonObject o;
  if (withKey) o.add("key", l.key);
  // "good": "ok" is the result's own field in every --json result.
  o.add("chips", static_cast<long long>(l.chips)).add("good", static_cast<long long>(l.ok));
  o.add("failed", static_cast<long long>(l.failed()));
  o.add("first", l.first).add("last", l.last);
  std::string text = o.str();
  // The closing brace comes off so that the two rates can be appended as bare numbers with one
  // decimal, and is put back at the end.
  text.pop_back();
  return text + ",\"yield\":" + fixed1(l.yieldPercent()) +
         ",\"chipsPerHour\":" + fixed1(l.chipsPerHour()) + "}";
}

std::string statsJson(const RecordStats& s) {
  std::string out = lineJson(s.total, false);
  // Reopens the object of the total, so that its figures stay at the top level beside "failures",
  // "by" and "lines".
  out.pop_back();
  out += ",\"failures\":[";
  for (size_t i = 0; i < s.failures.size(); ++i) {
    JsonObject f;
    f.add("stage", s.failures[i].stage).add("cause", s.failures[i].cause);
    f.add("chips", static_cast<long long>(s.failures[i].chips));
    out += (i ? "," : "") + f.str();
  }
  out += "]";
  if (s.by != StatsBy::None) {
    out += ",\"by\":" + jsonString(statsByKey(s.by)) + ",\"lines\":[";
    for (size_t i = 0; i < s.lines.size(); ++i) out += (i ? "," : "") + lineJson(s.lines[i], true);
    out += "]";
  }
  return out + "}";
}

std::string statsText(const RecordStats& s, Language lang) {
  const StatsLine& t = s.total;
  std::string out =
      formatPrintf(kTotal.in(lang), static_cast<long long>(t.chips), static_cast<long long>(t.ok),
                   static_cast<long long>(t.failed()), t.yieldPercent(), t.chipsPerHour());
  // Without a first time there is no span to name, and the brackets are left out.
  if (!t.first.empty()) out += formatPrintf(kSpan.in(lang), t.first.c_str(), t.last.c_str());
  out += "\n";
  if (s.failures.empty()) {
    out += std::string(kNoFailures.in(lang)) + "\n";
  } else {
    out += std::string(kFailures.in(lang)) + "\n";
    std::vector<std::vector<std::string>> rows;
    for (const FailureCount& f : s.failures)
      rows.push_back({f.stage, f.cause, std::to_string(f.chips)});
    out += table(rows);
  }
  if (s.by == StatsBy::None) return out;
  const int by = static_cast<int>(s.by);
  out += std::string(kBy[by].in(lang)) + "\n";
  std::vector<std::vector<std::string>> rows{
      {std::string(kKeyHeader[by].in(lang)), std::string(kChips.in(lang)),
       std::string(kOk.in(lang)), std::string(kFailed.in(lang)), std::string(kYield.in(lang)),
       std::string(kPerHour.in(lang))}};
  // These cells do not pass through formatPrintf, so the percent sign stands single here, while
  // kTotal has to double it.
  for (const StatsLine& l : s.lines)
    rows.push_back({l.key, std::to_string(l.chips), std::to_string(l.ok),
                    std::to_string(l.failed()), fixed1(l.yieldPercent()) + " %",
                    fixed1(l.chipsPerHour())});
  return out + table(rows);
}

}  // namespace

std::shared_ptr<LogStatsArgs> addLogStatsOptions(CLI::App& log, const CommandContext& ctx) {
  // Parsing writes into these fields after this function has returned, so they are shared: the
  // caller's pointer keeps them alive.
  auto args = std::make_shared<LogStatsArgs>();
  log.add_flag("--stats", args->stats,
               ctx.help({"The figures instead of the rows: chips, yield, chips per hour and the "
                         "failures by stage and cause (the global --json: one JSON object)",
                         "统计而非记录: 片数, 良率, 每小时片数, 按阶段和原因的失败 (全局 --json: "
                         "一个 JSON 对象)"}));
  log.add_option("--by", args->by,
                 ctx.help({"With --stats: one line per port, station, cause or hour",
                           "与 --stats 同用: 按端口, 工位, 原因或小时分行"}));
  return args;
}

void printLogStats(CommandContext& ctx, const std::string& url, const std::string& since,
                   const LogStatsArgs& args) {
  const Language lang = ctx.global.language();
  StatsBy by = StatsBy::None;
  // An empty --by means no grouping. An unknown word ends the command before the store is opened;
  // under --json, main makes the last line on stderr the message of the result object.
  if (!args.by.empty() && !parseStatsBy(args.by, by)) {
    std::cerr << "vorisp: " << formatPrintf(kBadBy.in(lang), args.by.c_str()) << "\n";
    ctx.exitStatus = kExitBadInput;
    return;
  }
  RecordStats stats;
  // Set before the store is asked, so that a missing record still shows its grouping: an empty
  // "lines" list in JSON, a lone header row in text.
  stats.by = by;
  // Reading makes no database: a record that is not there has no chips.
  if (isPostgresUrl(url) || std::filesystem::exists(url)) {
    std::string error;
    auto store = openProductionStore(url, error);
    RecordFilter filter;
    filter.since = since;
    if (!store || !recordStats(*store, filter, by, stats, error)) {
      std::cerr << "vorisp: " << error << "\n";
      ctx.exitStatus = kExitBadInput;
      return;
    }
  }
  if (ctx.global.json) {
    run::machineOutput().resultObject(statsJson(stats), kExitSuccess);
    return;
  }
  const std::string out = statsText(stats, lang);
  // Written by length and not as a format, because the text itself holds percent signs.
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace vor::cli
