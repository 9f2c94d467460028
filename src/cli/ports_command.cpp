#include <iostream>

#include "cli/CliCommon.h"
#include "platform/PortList.h"

namespace vor::cli {

void registerPortsCommand(CLI::App& app, CommandContext& ctx) {
  auto* cmd = app.add_subcommand("ports", "List the serial ports of this machine");
  cmd->callback([&ctx] {
    const auto ports = listSerialPorts();
    if (ports.empty()) {
      static constexpr MessagePair kNoPorts{"No serial ports found.", "未找到串口。"};
      std::cout << kNoPorts.in(ctx.global.language()) << "\n";
    }
    for (const auto& port : ports) std::cout << port.label() << "\n";
    ctx.exitStatus = kExitSuccess;
  });
}

}  // namespace vor::cli
