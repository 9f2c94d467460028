// vorisp calc delay|timer|baud: the code calculators of the window's tool pages. The routine goes
// to stdout with plain line ends, the deviation and any refusal to stderr.
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "cli/CliCommon.h"
#include "support/Format.h"
#include "tools/baud/BaudCalc.h"
#include "tools/delay/DelayCalc.h"
#include "tools/timer/TimerCalc.h"

namespace vor::cli {

namespace {

// Both languages take the same %s in the same order, because the callers pass one argument list to
// whichever text the language picks.
constexpr MessagePair kDeviation{"Deviation: %s", "误差: %s"};
// The closing %s extends the list of flags: runTimer passes ", --s" and gets "--us, --ms, --s",
// while runDelay passes an empty text because that command has no --s.
constexpr MessagePair kOneInterval{"give the interval with exactly one of --us, --ms%s",
                                   "请用 --us、--ms%s 中的一个给出时长"};
constexpr MessagePair kFixedClock{"Timer2 of the M1/M2 series runs at 12T only",
                                  "M1/M2 系列的定时器2只能工作在12T模式"};
constexpr MessagePair kNoMode{"timer %s has no mode %s", "定时器 %s 没有 %s 模式"};
constexpr MessagePair kNoGenerator{"UART %s cannot use the generator %s",
                                   "串口 %s 不能使用 %s 作为波特率发生器"};
// The pages read a field that is not a number as 0 (or as 1 MHz); a script gets a refusal
// instead of a routine for a value it never asked for.
constexpr MessagePair kBadClock{"--mhz %s: give the clock in MHz as a number of at least 0.001",
                                "--mhz %s: 请用不小于 0.001 的数字给出系统频率 (MHz)"};
constexpr MessagePair kBadInterval{"%s %s: give the length as a number above 0",
                                   "%s %s: 时长应为大于 0 的数字"};
constexpr MessagePair kBadBaud{"--baud %s: give the baud rate as a whole number above 0",
                               "--baud %s: 波特率应为大于 0 的整数"};
constexpr MessagePair kDelayTooShort{
    "%s %s: shorter than one instruction cycle at %s MHz, there is no delay code to write",
    "%s %s: 短于 %s MHz 下的一个指令周期, 无延时代码可生成"};
constexpr MessagePair kTimerTooShort{"%s %s: shorter than one timer count at %s MHz",
                                     "%s %s: 短于 %s MHz 下定时器的一个计数周期"};

// Indexed by the unit number that Interval::pick returns, so the order here must stay us, ms, s or
// refusals would name the wrong flag.
constexpr const char* kIntervalFlags[3] = {"--us", "--ms", "--s"};

// The --lang check admits just these names, and the run functions dereference parseCodeLang's
// result without testing it. A name added here must therefore be one that parseCodeLang knows.
const std::vector<std::string> kLangs{"c51", "a51", "sdcc", "sdas"};

// The lengths stay as typed text because the calculators take text. An empty string stands for a
// flag that was not given.
struct Interval {
  std::string us, ms, s;
  // The typed text and its unit index (0 us, 1 ms, 2 s); nullopt unless exactly one is given.
  std::optional<std::pair<std::string, int>> pick(bool seconds) const {
    // The comma keeps the assignment and the count under the same if. With --us 50 --ms 2 the pair
    // ends as {"2", 1}, but given is 2, so the caller gets nullopt and not the last one typed.
    int given = 0;
    std::pair<std::string, int> out;
    if (!us.empty()) out = {us, 0}, ++given;
    if (!ms.empty()) out = {ms, 1}, ++given;
    if (seconds && !s.empty()) out = {s, 2}, ++given;
    if (given != 1) return std::nullopt;
    return out;
  }
};

// One record serves all three subcommands, which can share fields since one run takes a single
// subcommand. Empty mode, clock and generator mean "not given", and the run functions then fill in
// the default of the chosen timer or UART.
struct CalcOptions {
  std::string mhz;
  Interval interval;
  std::string lang = "c51";
  std::string cls = "QC";
  std::string timer = "0";
  std::string mode;
  std::string clock;
  std::string baud;
  std::string uart = "1";
  int bits = 8;
  std::string generator;
  bool doubled = false;
};

// The clock is bound as text, so checkClock can quote it back in a refusal and the request carries
// it as typed.
void addCommon(CLI::App* cmd, CalcOptions& o, CommandContext& ctx) {
  cmd->add_option("--mhz", o.mhz, ctx.help({"System clock in MHz", "系统频率 (MHz)"}))->required();
  cmd->add_option("--lang", o.lang,
                  ctx.help({"Output: Keil C (c51), Keil assembly (a51), SDCC C (sdcc) or SDCC "
                            "assembly (sdas)",
                            "输出: Keil C (c51)、Keil 汇编 (a51)、SDCC C (sdcc) 或 SDCC 汇编 "
                            "(sdas)"}))
      ->check(CLI::IsMember(kLangs))
      ->capture_default_str();
}

// No length is marked as required, since each is optional by itself. The rule of exactly one is
// tested after parsing, by Interval::pick.
void addInterval(CLI::App* cmd, CalcOptions& o, CommandContext& ctx, bool seconds) {
  cmd->add_option("--us", o.interval.us, ctx.help({"Length in microseconds", "时长 (微秒)"}));
  cmd->add_option("--ms", o.interval.ms, ctx.help({"Length in milliseconds", "时长 (毫秒)"}));
  if (seconds) cmd->add_option("--s", o.interval.s, ctx.help({"Length in seconds", "时长 (秒)"}));
}

// Returns the exit status so that a run function can refuse in one return statement. The two check
// functions drop that value and return false, and their caller supplies the status.
int fail(const std::string& text) {
  std::cerr << "vorisp: " << text << "\n";
  return kExitBadInput;
}

// The clock and the interval as numbers the calculators can use; false after saying why.
bool checkClock(CommandContext& ctx, const std::string& mhz) {
  // decimalValue reads NaN, infinity and text without a number as 0.
  if (decimalValue(mhz) * 1e6 >= 1000) return true;
  // The limit is 1000 Hz: 0.001 MHz passes, while 0.0009 MHz gives 900 and ends here.
  fail(formatPrintf(ctx.say(kBadClock), mhz.c_str()));
  return false;
}

// Takes the pair from pick, so the refusal can name the flag that was typed: {"0", 1} is reported
// as "--ms 0". Zero and negative lengths are both refused.
bool checkInterval(CommandContext& ctx, const std::pair<std::string, int>& interval) {
  if (decimalValue(interval.first) > 0) return true;
  fail(
      formatPrintf(ctx.say(kBadInterval), kIntervalFlags[interval.second], interval.first.c_str()));
  return false;
}

// Common end of the three run functions. A refusal returns before anything goes to stdout, so a
// redirected output holds no half routine, and an empty deviation prints no line.
int finish(CommandContext& ctx, bool ok, const std::string& text, const std::string& deviation,
           const OwnedMessage& error) {
  if (!ok) return fail(error.in(ctx.global.language()));
  std::cout << withLfEnds(text);
  if (!deviation.empty()) {
    std::cerr << formatPrintf(kDeviation.in(ctx.global.language()), deviation.c_str()) << "\n";
  }
  return kExitSuccess;
}

// The pick comes first because both later checks and the request dereference it. The clock is
// checked before the length, so with both wrong just the clock is reported.
int runDelay(CommandContext& ctx, const CalcOptions& o) {
  const auto interval = o.interval.pick(false);
  if (!interval) return fail(formatPrintf(ctx.say(kOneInterval), ""));
  if (!checkClock(ctx, o.mhz) || !checkInterval(ctx, *interval)) return kExitBadInput;
  DelayRequest request;
  request.frequencyText = o.mhz;
  request.intervalText = interval->first;
  // pick(false) can return unit 0 or 1 alone, so one flag is enough: --ms 5 gives {"5", 1} and
  // sets it, --us 5 leaves it false.
  request.milliseconds = interval->second == 1;
  // Names other than QA and QB fall through to QC. The option's IsMember check has already limited
  // the text to these three.
  request.cls = o.cls == "QA" ? TimingClass::QA : o.cls == "QB" ? TimingClass::QB : TimingClass::QC;
  const DelayResult r = generateDelay(request, *parseCodeLang(o.lang));
  // The calculator can succeed with a plan of zero units. This has to be caught before finish,
  // which looks at ok alone and would print the text as a valid routine.
  if (r.ok && r.plan.units == 0) {
    return fail(formatPrintf(ctx.say(kDelayTooShort), kIntervalFlags[interval->second],
                             interval->first.c_str(), o.mhz.c_str()));
  }
  // The empty braces are the deviation, which the delay command does not report.
  return finish(ctx, r.ok, r.text, {}, r.error);
}

// Starts from the defaults that timerModes gives for the chosen timer, then lets --mode and
// --clock replace them, so an option left out keeps the timer's own choice.
int runTimer(CommandContext& ctx, const CalcOptions& o) {
  const auto interval = o.interval.pick(true);
  if (!interval) return fail(formatPrintf(ctx.say(kOneInterval), ", --s"));
  if (!checkClock(ctx, o.mhz) || !checkInterval(ctx, *interval)) return kExitBadInput;
  // Maps the typed name to the timer number the calculator uses. The two differ from 2 upwards
  // because 2-m12 takes number 2: --timer 2 becomes 3 and --timer 4 becomes 5.
  static const std::map<std::string, int> kTimerData{{"0", 0}, {"1", 1}, {"2", 3},
                                                     {"3", 4}, {"4", 5}, {"2-m12", 2}};
  TimerRequest request;
  request.frequencyText = o.mhz;
  request.intervalText = interval->first;
  request.unit = interval->second;
  request.timer = kTimerData.at(o.timer);
  const TimerModes modes = timerModes(request.timer);
  request.mode = modes.selected;
  if (!o.mode.empty()) {
    // Mode names in each timer's own list order.
    static const std::map<std::string, std::vector<int>> kModeIndex{{"13bit", {0, 0, -1}},
                                                                    {"16bit", {1, 1, -1}},
                                                                    {"8bit-reload", {2, 2, -1}},
                                                                    {"dual-8bit", {3, -1, -1}},
                                                                    {"16bit-reload", {4, 3, 0}}};
    // Timers 0 and 1 have mode lists of their own, and numbers 2 to 5 share the third column. For
    // --timer 3 the number is 4 and the column 2, so 16bit-reload gives mode 0 and 13bit gives -1,
    // which is refused below. The same mode name has index 4 on timer 0 and 3 on timer 1.
    const int column = request.timer <= 1 ? request.timer : 2;
    request.mode = kModeIndex.at(o.mode)[static_cast<std::size_t>(column)];
    if (request.mode < 0) {
      return fail(formatPrintf(ctx.say(kNoMode), o.timer.c_str(), o.mode.c_str()));
    }
  }
  request.twelveT = modes.twelveT;
  if (!o.clock.empty()) {
    // A timer without a clock choice still accepts --clock 12T, since that asks for what it does
    // anyway; 1T is refused instead of being ignored.
    if (!modes.clockChoice && o.clock != "12T") return fail(ctx.say(kFixedClock));
    request.twelveT = o.clock == "12T";
  }
  const TimerResult r = generateTimer(request, *parseCodeLang(o.lang), ctx.global.language());
  // No count at all would load the timer with its whole range: a routine for another interval.
  if (r.ok && r.ticks == 0) {
    return fail(formatPrintf(ctx.say(kTimerTooShort), kIntervalFlags[interval->second],
                             interval->first.c_str(), o.mhz.c_str()));
  }
  return finish(ctx, r.ok, r.text, r.deviation, r.error);
}

// The checks run from the clock to the rate to the generator, and the first one that fails is the
// one reported.
int runBaud(CommandContext& ctx, const CalcOptions& o) {
  // As with the timers, the numbers are not the typed ones: 2-m6 takes 1, so UART 2 is 2 and UART
  // 1 is 0. at() finds each name because the option check admits just these keys.
  static const std::map<std::string, int> kUartData{
      {"1", 0}, {"2", 2}, {"3", 3}, {"4", 4}, {"2-m6", 1}};
  static const std::map<std::string, int> kGeneratorData{{"t1-8bit", 0}, {"brt", 1}, {"t1", 2},
                                                         {"t2", 3},      {"t3", 4},  {"t4", 5}};
  if (!checkClock(ctx, o.mhz)) return kExitBadInput;
  // The parsed number serves this test alone; the request below carries the rate as text.
  if (plainInteger(o.baud) <= 0) return fail(formatPrintf(ctx.say(kBadBaud), o.baud.c_str()));
  BaudRequest request;
  request.frequencyText = o.mhz;
  request.baudText = o.baud;
  request.uart = kUartData.at(o.uart);
  request.nineBits = o.bits == 9;
  const UartSetup setup = uartSetup(request.uart);
  // selected is a position in the UART's list of generators, not a generator number, so it has to
  // go through the list. The list holds the same numbers as kGeneratorData.
  request.generator = setup.generators[static_cast<std::size_t>(setup.selected)];
  if (!o.generator.empty()) {
    request.generator = kGeneratorData.at(o.generator);
    // A known generator name is not enough, since the UART must offer it too. --gen t2 is number 3
    // and passes only when 3 is in this UART's list.
    bool offered = false;
    for (int g : setup.generators) offered = offered || g == request.generator;
    if (!offered) {
      return fail(formatPrintf(ctx.say(kNoGenerator), o.uart.c_str(), o.generator.c_str()));
    }
  }
  request.doubled = o.doubled;
  // An empty clock counts as 1T here. The default_str in the registration merely shows that
  // default in the help and does not fill the field, so the two must be kept in step.
  request.twelveT = o.clock == "12T";
  const BaudResult r = generateBaud(request, *parseCodeLang(o.lang), ctx.global.language());
  return finish(ctx, r.ok, r.text, r.deviation, r.error);
}

}  // namespace

// The callbacks hold the shared pointer, which keeps the record alive after this function returns;
// the options are bound to fields of that same record through o. ctx is held by reference and must
// outlive the parse.
void registerCalcCommand(CLI::App& app, CommandContext& ctx) {
  auto options = std::make_shared<CalcOptions>();
  CalcOptions& o = *options;
  auto* calc = app.add_subcommand(
      "calc", ctx.help({"Write delay, timer and UART set-up routines for 8051 chips",
                        "生成 8051 的软件延时、定时器和串口初始化程序"}));
  // Exactly one subcommand has to follow. This is also what lets the three write to the same
  // record without mixing their values.
  calc->require_subcommand(1);

  auto* delay =
      calc->add_subcommand("delay", ctx.help({"A busy-wait delay routine", "软件延时程序"}));
  addCommon(delay, o, ctx);
  addInterval(delay, o, ctx, false);
  delay
      ->add_option("--class", o.cls,
                   ctx.help({"Instruction timing class of the core", "内核的指令时序类别"}))
      ->check(CLI::IsMember({"QA", "QB", "QC"}))
      ->capture_default_str();
  delay->callback([&ctx, options] { ctx.exitStatus = runDelay(ctx, *options); });

  auto* timer = calc->add_subcommand(
      "timer", ctx.help({"A timer's start value and initialisation", "定时器初值和初始化程序"}));
  addCommon(timer, o, ctx);
  addInterval(timer, o, ctx, true);
  timer
      ->add_option("--timer", o.timer,
                   ctx.help({"Timer 0..4 (2..4 of the M8 series); 2-m12: Timer2 of M1/M2",
                             "定时器 0..4 (2..4 为 M8 系列); 2-m12: M1/M2 系列的定时器2"}))
      ->check(CLI::IsMember({"0", "1", "2", "3", "4", "2-m12"}))
      ->capture_default_str();
  timer
      ->add_option("--mode", o.mode,
                   ctx.help({"Timer mode (default: the timer's 16-bit auto-reload)",
                             "定时器模式 (默认: 该定时器的16位自动重载)"}))
      ->check(CLI::IsMember({"13bit", "16bit", "8bit-reload", "dual-8bit", "16bit-reload"}));
  timer
      ->add_option("--clock", o.clock,
                   ctx.help({"Timer clock: 12T or 1T (default 1T; 12T for 2-m12)",
                             "定时器时钟: 12T 或 1T (默认 1T; 2-m12 为 12T)"}))
      ->check(CLI::IsMember({"12T", "1T"}));
  timer->callback([&ctx, options] { ctx.exitStatus = runTimer(ctx, *options); });

  auto* baud =
      calc->add_subcommand("baud", ctx.help({"A UART's baud-rate set-up", "串口波特率初始化程序"}));
  addCommon(baud, o, ctx);
  baud->add_option("--baud", o.baud, ctx.help({"Baud rate", "波特率"}))->required();
  baud->add_option("--uart", o.uart,
                   ctx.help({"UART 1..4 (2..4 of the M8 series); 2-m6: UART2 of M6",
                             "串口 1..4 (2..4 为 M8 系列); 2-m6: M6 系列的串口2"}))
      ->check(CLI::IsMember({"1", "2", "3", "4", "2-m6"}))
      ->capture_default_str();
  baud->add_option("--bits", o.bits, ctx.help({"Data bits: 8 or 9", "数据位: 8 或 9"}))
      ->check(CLI::IsMember({8, 9}))
      ->capture_default_str();
  baud->add_option("--gen", o.generator,
                   ctx.help({"Baud generator: t1-8bit, brt, t1, t2, t3, t4 (default: the UART's "
                             "first choice)",
                             "波特率发生器: t1-8bit、brt、t1、t2、t3、t4 (默认: 该串口的首选)"}))
      ->check(CLI::IsMember({"t1-8bit", "brt", "t1", "t2", "t3", "t4"}));
  baud->add_option("--clock", o.clock,
                   ctx.help({"Timer clock: 12T or 1T", "定时器时钟: 12T 或 1T"}))
      ->check(CLI::IsMember({"12T", "1T"}))
      ->default_str("1T");
  baud->add_flag("--double", o.doubled,
                 ctx.help({"Double the rate (SMOD/S2MOD) where the generator allows it",
                           "波特率倍速 (SMOD/S2MOD), 仅在该发生器支持时"}));
  baud->callback([&ctx, options] { ctx.exitStatus = runBaud(ctx, *options); });
  // Replaces the help flag of each subcommand with one of the same names whose text follows the
  // help language.
  for (CLI::App* sub : {delay, timer, baud}) {
    sub->set_help_flag("-h,--help",
                       ctx.help({"Print this help message and exit", "显示帮助并退出"}));
  }
}

}  // namespace vor::cli
