// vorisp: the command-line front end.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "cli/CliCommon.h"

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

}  // namespace

int main(int argc, char** argv) {
  CommandContext ctx;
  ctx.helpLanguage = preScanLanguage(argc, argv);
  const bool zh = ctx.helpLanguage == Language::Chinese;

  std::string_view command = commandWord(argc, argv);
  const Command* chosen = nullptr;
  for (const Command& c : kCommands)
    if (command == c.name) chosen = &c;
  if (!command.empty() && chosen == nullptr) {
    std::cerr << "vorisp: " << (zh ? "未知命令" : "unknown command") << " \"" << command << "\" ("
              << (zh ? "可用命令" : "commands") << ":";
    for (const Command& c : kCommands) std::cerr << " " << c.name;
    std::cerr << ")\n";
    return kExitBadInput;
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
    return rc == 0 ? kExitSuccess : kExitBadInput;
  }
  return ctx.exitStatus;
}
