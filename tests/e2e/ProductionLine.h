#pragma once
// What the production-line tests share: simulated chips that report the serial field and the
// start of the code after every session, a project with a serial counter, the record read back
// through `vorisp log --json`, and databases of their own on the test PostgreSQL server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "Process.h"
#include "model/ModelTable.h"
#include "production/TestDatabases.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor::test {

using namespace std::chrono_literals;

constexpr const char* kLineModel = "M8-6K-E2K";  // code 0x1800 bytes
constexpr uint32_t kLineSerialAt = 0x17F0;

inline std::string linePath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(::getpid()) + "_line_" + name;
}

inline std::vector<uint8_t> lineCode() {
  std::vector<uint8_t> code(512);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 13 + 5);
  return code;
}

// lineCode() in a file of its own.
inline std::string lineCodeFile(const std::string& name) {
  const std::string path = linePath(name + ".bin");
  const auto bytes = lineCode();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A project whose 4-byte decimal counter at 0x17F0 starts at first.
inline std::string lineProject(const std::string& name, unsigned first) {
  const std::string path = linePath(name + ".vor");
  ProjectData data = newProjectFor(*ModelTable::shipped().findByName(kLineModel));
  data.code.bytes = lineCode();
  data.serialNumbers.code = {true, {first, 0}, {1, 0}, 4, 1, kLineSerialAt};
  EXPECT_FALSE(saveProject(path, data).has_value());
  return path;
}

struct LineChip {
  explicit LineChip(int seed, bool paced = false, const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv = {
        VORISP_SIM_EXE, "--model", kLineModel, "--seed", std::to_string(seed),
        "--watch",      "17f0:4",  "--watch",  "0:8"};
    if (paced) argv.push_back("--pace");
    argv.insert(argv.end(), more.begin(), more.end());
    process = std::make_unique<Process>(argv);
    const std::string first = process->readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  // The serial numbers the chip took in its sessions (a session stopped after the erase may
  // hold one too), and the code's first bytes after each complete session.
  struct Held {
    std::vector<std::string> serials, codeStarts;
  };
  // The chip reports a session shortly after it ends: wait (settle) once before asking.
  Held held(std::chrono::milliseconds wait = 100ms) {
    output += process->readAll(wait);
    Held h;
    std::istringstream in(output);
    bool erased = false, complete = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("session ", 0) == 0) {
        complete = line.find(": complete,") != std::string::npos;
        erased = complete || line.find(": erased,") != std::string::npos ||
                 line.find(": programmed,") != std::string::npos;
      } else if (erased && line.rfind("  watch 0x17F0: ", 0) == 0) {
        const std::string bytes = line.substr(16);
        if (bytes.find_first_not_of('F') != std::string::npos) h.serials.push_back(bytes);
      } else if (complete && line.rfind("  watch 0x0000: ", 0) == 0) {
        h.codeStarts.push_back(line.substr(16));
      }
    }
    return h;
  }
  std::unique_ptr<Process> process;
  std::string pty, output;
};

// Time for the chips to report their last sessions.
inline void letChipsSettle() {
  std::this_thread::sleep_for(2000ms);
}

inline std::string hexText(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

// The text of a JSON string field, or "" (enough for the flat rows of `vorisp log --json`).
inline std::string jsonField(const std::string& json, const std::string& key) {
  const std::string tag = "\"" + key + "\":\"";
  auto at = json.find(tag);
  if (at == std::string::npos) return "";
  at += tag.size();
  return json.substr(at, json.find('"', at) - at);
}

// The text of a JSON number field, or "".
inline std::string jsonNumber(const std::string& json, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  auto at = json.find(tag);
  if (at == std::string::npos) return "";
  at += tag.size();
  return json.substr(at, json.find_first_of(",}", at) - at);
}

struct RecordRow {
  std::string port, result, serials, cause, station, chipId;
  std::string dataExit, dataSha256;  // the chip-data program's status and its data's digest
  std::string json;                  // the row as printed
};

// The record as `vorisp log --db URL --json` prints it, one object per line.
inline std::vector<RecordRow> recordRows(const std::string& db) {
  CliOutcome r = runCli(VORISP_EXE, {"--json", "log", "--db", db}, linePath("log.err"));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<RecordRow> rows;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // Rows, then the result object (which has an exit status and no port).
    if (line.rfind("{", 0) != 0 || line.find("\"exit\":") != std::string::npos) continue;
    rows.push_back({jsonField(line, "port"), jsonField(line, "result"), jsonField(line, "serials"),
                    jsonField(line, "cause"), jsonField(line, "station"),
                    jsonField(line, "chip_id"), jsonNumber(line, "data_exit"),
                    jsonField(line, "data_sha256"), line});
  }
  return rows;
}

// "00005003" as the chip's field holds it (decimal, 4 bytes) for "code=5003".
inline std::string fieldOf(const std::string& serials) {
  const std::string n = serials.rfind("code=", 0) == 0 ? serials.substr(5) : serials;
  return std::string(n.size() < 8 ? 8 - n.size() : 0, '0') + n;
}

}  // namespace vor::test
