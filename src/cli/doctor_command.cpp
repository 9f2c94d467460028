// vorisp doctor: why a port or the USB writer may not open on this machine, and the commands
// that fix it. --udev-rule prints the writer's udev rule, for "sudo tee" into udev's folder.
#include <iostream>
#include <string_view>

#include "cli/CliCommon.h"
#include "platform/Doctor.h"
#include "run/MachineOutput.h"
#include "support/Json.h"

// The rule file as the build embedded it (resources/udev/60-vorisp.rules).
extern "C" const unsigned char vor_udev_rule[];
extern "C" const unsigned long vor_udev_rule_size;

namespace vor::cli {

namespace {

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      return "ok";
    case Verdict::Note:
      return "note";
    case Verdict::Problem:
      return "problem";
  }
  return "ok";
}

void printJson(const DoctorReport& report, Language lang, int exit) {
  std::string out = "{\"problems\":";
  out += report.hasProblems() ? "true" : "false";
  out += ",\"findings\":[";
  for (size_t i = 0; i < report.findings.size(); ++i) {
    const Finding& f = report.findings[i];
    out += i ? "," : "";
    out += "{\"verdict\":" + jsonString(verdictName(f.verdict)) +
           ",\"what\":" + jsonString(f.what.in(lang));
    if (!f.fix.in(lang).empty()) out += ",\"fix\":" + jsonString(f.fix.in(lang));
    out += "}";
  }
  out += "]}";
  run::machineOutput().resultObject(out, exit);
}

}  // namespace

void registerDoctorCommand(CLI::App& app, CommandContext& ctx) {
  auto* cmd = app.add_subcommand(
      "doctor", ctx.help({"Check the serial ports, the permissions, the udev rule for the USB "
                          "writer and brltty, and print the fixes",
                          "检查串口、权限、USB 下载器的 udev 规则和 brltty, 并给出修复方法"}));
  static bool printRule = false;
  cmd->add_flag("--udev-rule", printRule,
                ctx.help({"Print the udev rule for the VOR USB Writer and exit",
                          "输出 VOR USB 下载器的 udev 规则后退出"}));
  cmd->callback([&ctx] {
    if (printRule) {
      std::cout << std::string_view(reinterpret_cast<const char*>(vor_udev_rule),
                                    static_cast<size_t>(vor_udev_rule_size));
      ctx.exitStatus = kExitSuccess;
      return;
    }
    const Language lang = ctx.global.language();
    const DoctorReport report = examineSystem(thisSystem());
    if (ctx.global.json) {
      printJson(report, lang, report.hasProblems() ? kExitFailed : kExitSuccess);
    } else {
      std::cout << doctorText(report, lang);
    }
    // A script can tell a machine that needs a fix from one that does not.
    ctx.exitStatus = report.hasProblems() ? kExitFailed : kExitSuccess;
  });
}

}  // namespace vor::cli
