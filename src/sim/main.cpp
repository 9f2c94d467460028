// vorisp-sim: a simulated target chip on a pseudo-terminal.
#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"vorisp-sim: a simulated target chip's boot loader on a pseudo-terminal"};
  CLI11_PARSE(app, argc, argv);
  std::cerr << "vorisp-sim: not built yet\n";
  return 1;
}
