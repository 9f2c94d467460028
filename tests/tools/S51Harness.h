#pragma once
// Runs generated 8051 code on SDCC's simulator s51: assembles or compiles it beside a small
// harness that calls it at 0x0003 (the routine itself is placed at 0x0100), then asks s51 for the
// clocks, the executed instructions and the registers.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vor::s51 {

inline bool available() {
  return std::system(
             "command -v s51 >/dev/null 2>&1 && command -v sdas8051 >/dev/null 2>&1 && "
             "command -v sdcc >/dev/null 2>&1 && command -v sdld >/dev/null 2>&1") == 0;
}

// The SFRs and bits the routines use, for the assembler and for C. The maker's registers sit at
// addresses the plain 8052 model leaves free, where s51 keeps what is written.
inline const std::map<std::string, int>& registers() {
  static const std::map<std::string, int> kRegisters{
      {"PCON", 0x87},  {"TMOD", 0x89},   {"TL0", 0x8A},    {"TL1", 0x8B},   {"TH0", 0x8C},
      {"TH1", 0x8D},   {"AUXR", 0x8E},   {"TCON", 0x88},   {"SCON", 0x98},  {"S2CON", 0x9A},
      {"BRT", 0x9C},   {"IE", 0xA8},     {"S3CON", 0xAC},  {"S4CON", 0x84}, {"T2CON", 0xC8},
      {"T2MOD", 0xC9}, {"RCAP2L", 0xCA}, {"RCAP2H", 0xCB}, {"TL2", 0xCC},   {"TH2", 0xCD},
      {"T4T3M", 0xD1}, {"T4H", 0xD2},    {"T4L", 0xD3},    {"T3H", 0xD4},   {"T3L", 0xD5},
      {"T2H", 0xD6},   {"T2L", 0xD7}};
  return kRegisters;
}
inline const std::map<std::string, int>& bits() {
  static const std::map<std::string, int> kBits{{"TF0", 0x8D}, {"TR0", 0x8C}, {"TF1", 0x8F},
                                                {"TR1", 0x8E}, {"ET1", 0xAB}, {"TR2", 0xCA}};
  return kBits;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string withoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Keil A51 to sdas, mechanically: "30H" and "#0CDH" become 0x30 and #0x0CD.
inline std::string fromA51(const std::string& text) {
  static const std::regex kHex(R"(\b([0-9][0-9A-F]*)H\b)");
  return std::regex_replace(withoutCr(text), kHex, "0x$1");
}

class Run {
 public:
  Run() {
    dir_ = std::filesystem::temp_directory_path() /
           ("vor-s51-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
  }
  ~Run() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Assembly (sdas syntax) placed at 0x0100 and called by its entry label.
  // presets: harness instructions run before the call.
  bool buildAssembly(const std::string& entry, const std::string& routine,
                     const std::string& presets = {}) {
    std::string source;
    for (const auto& [name, address] : registers()) source += name + " = " + hex(address) + "\n";
    for (const auto& [name, address] : bits()) source += name + " = " + hex(address) + "\n";
    source += harness(entry, presets) + "\t.org 0x0100\n" + withoutCr(routine);
    write("code.asm", source);
    return sh("sdas8051 -plosgff code.asm") && sh("sdld -i code.ihx code.rel");
  }

  // C (SDCC) in its own module, its code area at 0x0100, called as function.
  bool buildC(const std::string& function, const std::string& routine,
              const std::string& presets = {}) {
    std::string source;
    for (const auto& [name, address] : registers()) {
      source += "__sfr __at(" + hex(address) + ") " + name + ";\n";
    }
    for (const auto& [name, address] : bits()) {
      source += "__sbit __at(" + hex(address) + ") " + name + ";\n";
    }
    write("routine.c", source + withoutCr(routine));
    std::string equates;
    for (const auto& [name, address] : registers()) equates += name + " = " + hex(address) + "\n";
    write("harness.asm",
          equates + "\t.globl _" + function + "\n" + harness("_" + function, presets));
    return sh("sdas8051 -plosgff harness.asm") && sh("sdcc -mmcs51 -c routine.c -o routine.rel") &&
           sh("sdld -i code.ihx -b CSEG=0x100 harness.rel routine.rel");
  }

  // Runs s51 on the built code with the given commands; the output.
  std::string simulate(const std::string& commands) {
    write("commands", "file \"" + (dir_ / "code.ihx").string() + "\"\n" + commands + "quit\n");
    const std::string command =
        "cd '" + dir_.string() + "' && s51 -t 8052 -b -C commands </dev/null >s51.out 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return readFile(dir_ / "s51.out");
  }

  std::string log() const { return log_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  static std::string hex(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", value);
    return buffer;
  }
  // Stack above the counters' RAM; the call at 0x0003 (the return lands at 0x0006) unless
  // presets run first, then at 0x0040.
  static std::string harness(const std::string& entry, const std::string& presets) {
    std::string text = "\t.area HARNESS (ABS,CODE)\n\t.org 0\n\tmov sp,#0x60\n";
    if (!presets.empty()) text += "\tljmp 0x0040\n\t.org 0x0040\n" + presets;
    return text + "\tlcall " + entry + "\n\tsjmp .\n";
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  bool sh(const std::string& command) {
    const std::string full = "cd '" + dir_.string() + "' && " + command + " >>build.log 2>&1";
    const bool ok = std::system(full.c_str()) == 0;
    log_ = readFile(dir_ / "build.log");
    if (!ok) log_ += "\n--- failed: " + command + "\n" + readFile(dir_ / "code.asm");
    return ok;
  }

  std::filesystem::path dir_;
  std::string log_;
};

// Register values printed by "get sfr".
inline std::map<int, int> sfrValues(const std::string& output) {
  static const std::regex kLine(
      R"((?:^|\n)0x([0-9a-f]{2})\s+(?:\w+:\s+0b[01]+\s+0x([0-9a-f]{2})|([0-9a-f]{2})\s))");
  std::map<int, int> values;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kLine);
       it != std::sregex_iterator(); ++it) {
    const std::string v = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
    values[std::stoi((*it)[1].str(), nullptr, 16)] = std::stoi(v, nullptr, 16);
  }
  return values;
}

}  // namespace vor::s51
