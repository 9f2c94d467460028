// Gang programming and the production record end to end: the real vorisp against several
// vorisp-sim chips at once, the record read back with `vorisp log`.
#include <csignal>

#include "ProductionLine.h"

namespace vor {
namespace {

using namespace std::chrono_literals;
using namespace vor::test;

// Starts one vorisp process for several ports and compares what it reports with what the simulated
// chips hold and what the record database says. The port name ties the three together: it prefixes
// the log lines, keys the maps and appears in the record rows. Files that carry state from one run
// to the next are removed before vorisp starts, and the chips get time to settle before their
// contents are read. The last test needs no chip, because its command lines must be refused.
TEST(GangCli, EightPortsFromOneProjectEachGetTheCodeAndTheirOwnSerial) {
  constexpr int kPorts = 8;
  std::vector<std::unique_ptr<LineChip>> chips;
  for (int i = 0; i < kPorts; ++i) {
    chips.push_back(std::make_unique<LineChip>(i + 1));
    ASSERT_FALSE(chips.back()->pty.empty());
  }
  const std::string project = lineProject("gang8", 5000);
  const std::string db = linePath("gang8.sqlite");
  const std::string state = linePath("gang8.state");
  // A database left by an earlier run would add its rows to the eight expected here, and its
  // serial counter could start the numbers past 5000.
  std::remove(db.c_str());
  std::remove(state.c_str());
  std::vector<std::string> args = {"--timeout", "10", "download",  "--project", project,
                                   "--db",      db,   "--station", "bench-8"};
  for (auto& c : chips) args.insert(args.end(), {"-p", c->pty});
  const CliOutcome r = runCli(VORISP_EXE, args, linePath("gang8.err"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // Each port's log lines carry its name; the summary has one line per port.
  for (auto& c : chips) {
    EXPECT_NE(r.out.find(c->pty + ": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n" + c->pty + "  "), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find("8 of 8 ports succeeded"), std::string::npos) << r.out;

  // A set leaves open which port gets which number, as the ports run side by side. A number given
  // twice would collapse into one entry, so the comparison with eight values below would fail.
  std::set<std::string> serials;
  std::map<std::string, std::string> heldBy;  // port -> its chip's field
  const std::vector<uint8_t> code = lineCode();
  const std::string codeStart = hexText({code.begin(), code.begin() + 8});
  letChipsSettle();
  for (auto& c : chips) {
    const LineChip::Held h = c->held();
    ASSERT_EQ(h.serials.size(), 1u) << c->output;
    EXPECT_EQ(h.codeStarts, std::vector<std::string>{codeStart});
    serials.insert(h.serials[0]);
    heldBy[c->pty] = h.serials[0];
  }
  EXPECT_EQ(serials, (std::set<std::string>{"00005000", "00005001", "00005002", "00005003",
                                            "00005004", "00005005", "00005006", "00005007"}));

  // The record holds every chip once, with the number it holds and its own chip ID.
  const std::vector<RecordRow> rows = recordRows(db);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kPorts));
  std::set<std::string> ids;
  for (const RecordRow& row : rows) {
    EXPECT_EQ(row.result, "ok");
    EXPECT_EQ(row.station, "bench-8");
    // This check comes before heldBy is indexed, since operator[] would add an empty entry for an
    // unknown port.
    ASSERT_TRUE(heldBy.count(row.port)) << row.port;
    EXPECT_EQ(fieldOf(row.serials), heldBy[row.port]) << row.port;
    ids.insert(row.chipId);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kPorts));
}

TEST(GangCli, OnePortFailingFailsTheRunAndTheOthersStillProgram) {
  LineChip good(1);
  ASSERT_FALSE(good.pty.empty());
  const std::string db = linePath("gangfail.sqlite");
  std::remove(db.c_str());
  const std::string code = lineCodeFile("gangfail");
  // A second pty with no chip behind it: the handshake times out.
  LineChip silent(2);
  ASSERT_FALSE(silent.pty.empty());
  // A stopped process keeps its pty open but answers nothing. The port therefore opens normally
  // and the run fails later, in the handshake, after the 2 seconds given by --timeout.
  silent.process->signal(SIGSTOP);
  const CliOutcome r = runCli(VORISP_EXE,
                              {"--timeout", "2", "--json", "download", "-m", kLineModel, "-p",
                               good.pty, "-p", silent.pty, "--db", db, code},
                              linePath("gangfail.err"));
  // Resumed before the first assertion that could leave the test, because a stopped process does
  // not act on signals such as SIGTERM until it continues.
  silent.process->signal(SIGCONT);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("vorisp: " + silent.pty + ": handshake"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 of 2 ports succeeded"), std::string::npos) << r.err;
  // With --json the log goes to stderr. The per-port objects start with "port", so the last "ok"
  // opening found is that of the whole result.
  const std::string json = r.out.substr(r.out.rfind("{\"ok\""));
  EXPECT_NE(json.find("{\"port\":\"" + good.pty + "\",\"ok\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"port\":\"" + silent.pty +
                      "\",\"ok\":false,\"exit\":1,\"stage\":"
                      "\"handshake\",\"cause\":\"timeout\""),
            std::string::npos)
      << json;
  const auto rows = recordRows(db);
  ASSERT_EQ(rows.size(), 2u);
  // The failed attempt is recorded as well. Rows are looked up by port, so the order in which the
  // two sessions ended does not matter.
  std::map<std::string, RecordRow> byPort;
  for (const auto& row : rows) byPort[row.port] = row;
  EXPECT_EQ(byPort[good.pty].result, "ok");
  EXPECT_EQ(byPort[silent.pty].result, "failed");
  EXPECT_EQ(byPort[silent.pty].cause, "timeout");
}

TEST(GangCli, CtrlCStopsEveryPortOfARepeatRun) {
  std::vector<std::unique_ptr<LineChip>> chips;
  for (int i = 0; i < 3; ++i) {
    chips.push_back(std::make_unique<LineChip>(i + 1));
    ASSERT_FALSE(chips.back()->pty.empty());
  }
  const std::string project = lineProject("gangstop", 100);
  const std::string state = linePath("gangstop.state");
  std::remove(state.c_str());
  // The ports of one process share the state file, as separate processes do.
  std::vector<std::string> argv = {VORISP_EXE, "download",       "--project", project,
                                   "--repeat", "--serial-state", state};
  for (auto& c : chips) argv.insert(argv.end(), {"-p", c->pty});
  Process vorisp(argv);
  // Wait until every port has programmed a chip, then stop.
  std::set<std::string> done;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (done.size() < chips.size() && std::chrono::steady_clock::now() < deadline) {
    const std::string line = vorisp.readLine(500ms);
    // In repeat mode a port can print this line more than once; the set counts it once, so the
    // loop ends only when every port has had a serial number or 20 seconds have passed.
    for (auto& c : chips)
      if (line.rfind(c->pty + ": serial number ", 0) == 0) done.insert(c->pty);
  }
  ASSERT_EQ(done.size(), chips.size());
  vorisp.signal(SIGINT);
  const std::string rest = vorisp.readAll(8000ms);
  EXPECT_EQ(vorisp.wait(2000ms), 3) << rest;
  EXPECT_NE(rest.find("chips programmed on 3 ports"), std::string::npos) << rest;
  // A multiset keeps duplicates, which a set would hide: if two chips held 00000100, its count
  // would be 2 and the check below would name it.
  std::multiset<std::string> all;
  letChipsSettle();
  for (auto& c : chips)
    for (const std::string& n : c->held().serials) all.insert(n);
  for (const std::string& n : all) EXPECT_EQ(all.count(n), 1u) << "two chips hold " << n;
}

TEST(GangCli, PortsAreCheckedBeforeAnythingRuns) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"-p", "/dev/pts/0", "-p", "/dev/pts/0"}, "port /dev/pts/0 is named twice"},
      {{"--ports", "/dev/no-such-port-*"}, "--ports /dev/no-such-port-* matches no port"},
      {{}, "give the port with -p PORT (repeatable) or --ports GLOB"},
      {{"-p", "/dev/pts/0", "--db", "x.sqlite", "--serial-state", "s"},
       "--serial-state and --db both name where the serial counters live"},
  };
  const std::string code = linePath("gangcheck.bin");
  std::ofstream(code, std::ios::binary) << std::string(64, 'x');
  for (const Case& c : cases) {
    // The model and an existing code file are given in each case, so only the port or counter
    // arguments are left to refuse. The empty case adds nothing and so names no port.
    std::vector<std::string> args = {"download", "-m", kLineModel, code};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliOutcome r = runCli(VORISP_EXE, args, linePath("gangcheck.err"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vor
