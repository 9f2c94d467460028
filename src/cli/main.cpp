// vorisp: the command-line front end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string_view>

#include "cli/CliCommon.h"
#include "run/MachineOutput.h"
#include "support/Json.h"

namespace {

using namespace vor;
using namespace vor::cli;

// Every command with the function that declares it. Only the command given is declared (all of
// them for the overall help): declaring options costs more than most commands take to run.
struct Command {
  const char* name;
  void (*registerIn)(CLI::App&, CommandContext&);
};
constexpr Command kCommands[] = {
    {"ports", registerPortsCommand},       {"models", registerModelsCommand},
    {"image", registerImageCommand},       {"check", registerCheckCommand},
    {"download", registerDownloadCommand}, {"options", registerOptionsCommand},
    {"calc", registerCalcCommand},         {"project", registerProjectCommand},
    {"key", registerKeyCommand},           {"release", registerReleaseCommand},
    {"board", registerBoardCommand},       {"log", registerLogCommand},
    {"doctor", registerDoctorCommand},
};
// Global options that take a value, so that the value is not taken for the command.
constexpr const char* kValueOptions[] = {"--lang", "--timeout"};

bool takesValue(std::string_view arg) {
  for (const char* o : kValueOptions)
    if (arg == o) return true;
  return false;
}

// The language asked for, read before parsing so that help and parse errors use it too.
Language preScanLanguage(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--lang" && i + 1 < argc)
      return std::string_view(argv[i + 1]) == "zh" ? Language::Chinese : Language::English;
    if (a == "--lang=zh") return Language::Chinese;
  }
  return Language::English;
}

// The first word that is not an option: the command. Empty when there is none.
std::string_view commandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") return i + 1 < argc ? argv[i + 1] : "";
    if (!a.empty() && a[0] == '-') {
      if (takesValue(a)) ++i;
      continue;
    }
    return a;
  }
  return {};
}

// --json anywhere before "--": known before parsing, so that even a parse error ends with its
// result object and nothing but JSON reaches stdout.
bool preScanJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") return false;
    if (a == "--json") return true;
  }
  return false;
}

// Passes what is written to std::cerr on and keeps its last line, for the result object of a
// run that ended before a command could say more (a parse error, an unreadable file).
class LastLine final : public std::streambuf {
 public:
  explicit LastLine(std::streambuf* next) : next_(next) {}
  std::string last() const { return last_.empty() ? current_ : last_; }

 protected:
  int overflow(int c) override {
    if (c == EOF) return 0;
    take(static_cast<char>(c));
    return next_->sputc(static_cast<char>(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) take(s[i]);
    return next_->sputn(s, n);
  }
  int sync() override { return next_->pubsync(); }

 private:
  void take(char c) {
    if (c != '\n') {
      current_ += c;
      return;
    }
    if (!current_.empty()) last_ = std::move(current_);
    current_.clear();
  }
  std::streambuf* next_;
  std::string current_, last_;
};

std::string withoutPrefix(std::string text) {
  if (text.rfind("vorisp: ", 0) == 0) text.erase(0, 8);
  return text;
}

// The program's output could not be written (a full disk, a closed pipe): that is a failure, said
// on stderr, never a silent exit 0.
int checkOutputWritten(int status, Language lang) {
  std::cout.flush();
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout ||
                      !vor::run::machineOutput().healthy();
  if (!failed) return status;
  std::fprintf(stderr, "vorisp: %s\n",
               lang == Language::Chinese ? "无法写出输出 (磁盘已满或管道已关闭)"
                                         : "the output could not be written (a full disk or a "
                                           "closed pipe)");
  return status == kExitSuccess ? kExitFailed : status;
}

int finish(int status, const CommandContext& ctx, const LastLine* errors) {
  vor::run::MachineOutput& machine = vor::run::machineOutput();
  if (machine.enabled() && !machine.resultWritten()) {
    JsonObject o;
    if (errors && !errors->last().empty()) o.add("message", withoutPrefix(errors->last()));
    machine.resultObject(o.str(), status);
  }
  return checkOutputWritten(status, ctx.helpLanguage);
}

}  // namespace

int main(int argc, char** argv) {
  CommandContext ctx;
  ctx.helpLanguage = preScanLanguage(argc, argv);
  const bool zh = ctx.helpLanguage == Language::Chinese;
  std::unique_ptr<LastLine> errors;
  // std::cerr gets its own buffer back before the tee is gone.
  struct RestoreCerr {
    std::streambuf* original = std::cerr.rdbuf();
    ~RestoreCerr() { std::cerr.rdbuf(original); }
  } restore;
  if (preScanJson(argc, argv)) {
    vor::run::machineOutput().enable();
    errors = std::make_unique<LastLine>(std::cerr.rdbuf());
    std::cerr.rdbuf(errors.get());
  }

  std::string_view command = commandWord(argc, argv);
  const Command* chosen = nullptr;
  for (const Command& c : kCommands)
    if (command == c.name) chosen = &c;
  if (!command.empty() && chosen == nullptr) {
    std::cerr << "vorisp: " << (zh ? "未知命令" : "unknown command") << " \"" << command << "\" ("
              << (zh ? "可用命令" : "commands") << ":";
    for (const Command& c : kCommands) std::cerr << " " << c.name;
    std::cerr << ")\n";
    return finish(kExitBadInput, ctx, errors.get());
  }

  CLI::App app{zh ? "VOR-ISP: M1..M8 系列 8051 兼容单片机的在线编程工具"
                  : "VOR-ISP: in-system programming for M1..M8 8051-compatible microcontrollers"};
  app.set_version_flag("--version", std::string("vorisp ") + VOR_VERSION);
  app.set_help_flag("-h,--help", zh ? "显示帮助并退出" : "Print this help message and exit");
  app.require_subcommand(1);
  // Global options may follow the command too.
  app.fallthrough();
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("vorisp: ") + e.what() + " (--help)\n";
  });

  auto& g = ctx.global;
  app.add_option("--lang", g.lang,
                 zh ? "日志和提示的语言: en 或 zh" : "Language of the log and messages: en or zh")
      ->check(CLI::IsMember({"en", "zh"}))
      ->capture_default_str();
  app.add_flag("--debug", g.debug, zh ? "在日志中加入字节跟踪" : "Add the byte trace to the log");
  app.add_option("--timeout", g.timeoutS,
                 zh ? "握手时等待芯片的秒数 (默认: 一直等待)"
                    : "Seconds to wait for the chip at the handshake (default: wait)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(v >= 0 && v <= kMaxTimeoutS))
              return "the time-out is 0 to 2147483 seconds";
            return {};
          },
          "0..2147483"));
  app.add_flag("--beep", g.beep, zh ? "成功和失败时发声" : "Sound on success and failure");
  app.add_flag("-q,--quiet", g.quiet,
               zh ? "只输出结果行和错误" : "Only the result line and errors");
  app.add_flag(
      "-v,--verbose", g.verbose,
      zh ? "日志每行带时间, 最后输出时间统计" : "Time stamps on the log and timing details");
  app.add_flag("--json", g.json,
               zh ? "在标准输出的最后一行输出结果的 JSON 对象"
                  : "One JSON object with the result on the last line of stdout");

  for (const Command& c : kCommands)
    if (chosen == nullptr || chosen == &c) c.registerIn(app, ctx);
  for (CLI::App* sub : app.get_subcommands({}))
    sub->set_help_flag("-h,--help", zh ? "显示帮助并退出" : "Print this help message and exit");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return finish(rc == 0 ? kExitSuccess : kExitBadInput, ctx, errors.get());
  }
  return finish(ctx.exitStatus, ctx, errors.get());
}
