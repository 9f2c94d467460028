// Per-chip data from the line's own program and outcomes back to it, end to end: the real
// vorisp and its gang against vorisp-sim chips, with small shell scripts as the line's systems.
#include <sys/stat.h>

#include "ProductionLine.h"

namespace vor {
namespace {

using namespace std::chrono_literals;
using namespace vor::test;

// An address and a length: the simulator is asked to watch six bytes from 0x1000, which it prints
// as 12 hex digits. macsHeld searches for that address as literal text, and the scripts write to
// it, so all of these must change together.
constexpr const char* kMacAt = "1000:6";  // where the scripts put a MAC address

// The temporary stream closes at the end of its statement, so the script is complete on disk
// before the path is returned. Callers run it as "sh <path>", so it needs neither an execute bit
// nor an interpreter line.
std::string script(const std::string& name, const std::string& body) {
  const std::string path = linePath(name + ".sh");
  std::ofstream(path) << body;
  return path;
}

// The bytes the chip held at the MAC address after each session that wrote to it.
std::vector<std::string> macsHeld(LineChip& chip) {
  // The output is appended to what the chip printed before, and the whole of it is scanned, so
  // each call returns the values since the chip started, not just the new ones.
  chip.output += chip.process->readAll(100ms);
  std::vector<std::string> out;
  std::istringstream in(chip.output);
  // The prefix is 16 characters long, so substr(16) is the hex value. A value of all FF is erased
  // memory and is skipped; a partly written one such as 01FFFFFFFFFF counts.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  watch 0x1000: ", 0) == 0 && line.substr(16) != "FFFFFFFFFFFF")
      out.push_back(line.substr(16));
  return out;
}

std::vector<std::unique_ptr<LineChip>> chips(int n) {
  std::vector<std::unique_ptr<LineChip>> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(
        std::make_unique<LineChip>(i + 1, false, std::vector<std::string>{"--watch", kMacAt}));
    // A function that returns a value can't use the ASSERT macros, so a missing terminal is
    // recorded as a failure here and the caller carries on.
    EXPECT_FALSE(out.back()->pty.empty());
  }
  return out;
}

// A MAC server: each call hands out the next address of its block, under a lock, and tells
// which port took it. One port's calls fail, as a line's system refusing a chip would.
std::string macServer(const std::string& name, const std::string& refusedPort) {
  // The counter file starts at 16 on each call, so the first address handed out ends in 10, its
  // hex form.
  const std::string next = linePath(name + ".next");
  std::ofstream(next) << "16\n";
  // The refused port exits before it takes the lock or a number, so the other ports get
  // consecutive numbers with no gap. Descriptor 9 keeps the lock until the shell ends, which makes
  // reading and raising the counter one step for ports that call at the same time. Number 16 gives
  // "code 0x1000 02AABBCC0010".
  return script(name, "if [ \"$VORISP_PORT\" = '" + refusedPort +
                          "' ]; then\n"
                          "  echo \"no MAC for $VORISP_PORT\" >&2; exit 4\n"
                          "fi\n"
                          "exec 9>'" +
                          next +
                          ".lock'\n"
                          "flock 9\n"
                          "n=$(cat '" +
                          next +
                          "')\n"
                          "echo $((n + 1)) > '" +
                          next +
                          "'\n"
                          "printf 'code 0x1000 02AABBCC00%02X\\n' \"$n\"\n"
                          "echo \"$VORISP_PORT $n\" >> '" +
                          next + ".log'\n");
}

// Four chips are programmed in one run while the program fails for the third. The outcome is then
// checked in four places: vorisp's own output, the chips' memory, the lines the outcome program
// wrote and the rows in the database.
TEST(ChipDataCli, AGangGivesEachChipItsOwnMacAndOnePortsRefusalStopsOnlyIt) {
  auto line = chips(4);
  const std::string refused = line[2]->pty;
  const std::string server = macServer("gangmac", refused);
  const std::string outcomes = linePath("gangmac.outcomes");
  // The outcome script only appends, so lines left by an earlier run could satisfy the searches
  // below.
  std::remove(outcomes.c_str());
  // The outcome file is also the lock: descriptor 9 is opened for appending and locked before the
  // echo, so lines from different ports don't mix. The digest comes last, and when it is empty the
  // line ends in a space.
  const std::string onResult =
      script("gangmac_result", "exec 9>>'" + outcomes +
                                   "'\nflock 9\necho \"$VORISP_PORT $VORISP_RESULT "
                                   "$VORISP_CAUSE $VORISP_DATA_SHA256\" >&9\n");
  const std::string db = linePath("gangmac.sqlite");
  std::remove(db.c_str());
  std::vector<std::string> args = {"--timeout",
                                   "10",
                                   "--json",
                                   "download",
                                   "-m",
                                   kLineModel,
                                   "--db",
                                   db,
                                   "--chip-data",
                                   "sh " + server,
                                   "--on-result",
                                   "sh " + onResult,
                                   lineCodeFile("gangmac")};
  for (auto& c : line) args.insert(args.end(), {"-p", c->pty});
  const CliOutcome r = runCli(VORISP_EXE, args, linePath("gangmac.err"));
  // One failed port is enough to make the status of the whole run 1, even though three succeeded.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("3 of 4 ports succeeded"), std::string::npos) << r.err;
  // The refused port's log names the program's own words; its result names the cause.
  EXPECT_NE(r.err.find("exit status 4 (it said: no MAC for " + refused + ")"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("{\"port\":\"" + refused +
                       "\",\"ok\":false,\"exit\":1,\"stage\":"
                       "\"programming\",\"cause\":\"chip-data\""),
            std::string::npos)
      << r.out;

  letChipsSettle();
  // Which port takes which number depends on timing, so the addresses are compared as a set. Two
  // chips with the same address would leave it short of three.
  std::set<std::string> macs;
  for (auto& c : line) {
    const std::vector<std::string> held = macsHeld(*c);
    const LineChip::Held h = c->held();
    if (c->pty == refused) {
      // Nothing was written: not even the erase.
      EXPECT_TRUE(held.empty()) << c->output;
      EXPECT_EQ(c->output.find(": erased,"), std::string::npos) << c->output;
      EXPECT_TRUE(h.codeStarts.empty()) << c->output;
      continue;
    }
    ASSERT_EQ(held.size(), 1u) << c->output;
    macs.insert(held[0]);
    EXPECT_EQ(h.codeStarts.size(), 1u) << c->output;
  }
  EXPECT_EQ(macs, (std::set<std::string>{"02AABBCC0010", "02AABBCC0011", "02AABBCC0012"}));

  // The outcome program heard of every chip.
  const std::string told = slurp(outcomes);
  for (auto& c : line) {
    const bool ok = c->pty != refused;
    // "ok none " is followed by a digest, whereas "chip-data " must be followed directly by the
    // line end, which shows that the refused chip has no digest.
    EXPECT_NE(told.find(c->pty + (ok ? " ok none " : " failed chip-data \n")), std::string::npos)
        << told;
  }
  const auto rows = recordRows(db);
  ASSERT_EQ(rows.size(), 4u);
  // Each row keeps the digest of the data its chip took (not the data) and the program's status.
  std::set<std::string> digests;
  // The script's exit status 4 is kept apart from vorisp's own. A SHA-256 digest is 64 hex digits,
  // and the shared start of the addresses must not appear anywhere in a row.
  for (const auto& row : rows) {
    const bool refusedRow = row.port == refused;
    EXPECT_EQ(row.cause, refusedRow ? "chip-data" : "none");
    EXPECT_EQ(row.dataExit, refusedRow ? "4" : "0") << row.json;
    EXPECT_EQ(row.dataSha256.size(), refusedRow ? 0u : 64u) << row.json;
    EXPECT_EQ(row.json.find("02AABBCC"), std::string::npos) << row.json;
    if (!refusedRow) digests.insert(row.dataSha256);
  }
  // Each chip took different data, so three equal or two equal digests would mean that ports
  // shared an address or a digest.
  EXPECT_EQ(digests.size(), 3u);
  EXPECT_NE(told.find(*digests.begin()), std::string::npos) << told;
}

TEST(ChipDataCli, EachWayTheProgramCanFailStopsTheChipBeforeTheErase) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> extra;
    const char* says;
  };
  // The third case writes two bytes at 0x17F2, the upper half of the four-byte counter, so even a
  // partial overlap has to be refused. The first sleeps five seconds against a limit of one.
  const Case cases[] = {
      {"timeout", "sleep 5\n", {"--chip-data-timeout", "1"}, "did not end within 1 s"},
      {"garbage", "echo 'MAC 02AABBCC0001'\n", {}, "line 1 of its output"},
      // The project's counter is at 0x17F0..0x17F3.
      {"overlap",
       "echo 'code 0x17F2 0102'\n",
       {"--project", ""},
       "the chip data at 0x17F2..0x17F3 overlaps the serial number at 0x17F0..0x17F3"},
      {"outside", "echo 'eeprom 0x10000 01'\n", {}, "outside the model's EEPROM area"},
  };
  for (const Case& c : cases) {
    auto line = chips(1);
    std::vector<std::string> args = {"--timeout",
                                     "10",
                                     "download",
                                     "-p",
                                     line[0]->pty,
                                     "--chip-data",
                                     "sh " + script(std::string("fail_") + c.name, c.body)};
    // An empty string in extra stands for the path of a project file, which is created here under
    // the case's own name.
    for (const std::string& e : c.extra)
      args.push_back(e.empty() ? lineProject(std::string("fail_") + c.name, 7) : e);
    // Without a project, the model and the code file have to be given on the command line.
    if (std::find(c.extra.begin(), c.extra.end(), "--project") == c.extra.end())
      args.insert(args.end(), {"-m", kLineModel, lineCodeFile("fail")});
    const CliOutcome r = runCli(VORISP_EXE, args, linePath("fail.err"));
    EXPECT_EQ(r.status, 1) << c.name << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.name << r.out << r.err;
    letChipsSettle();
    line[0]->held();
    EXPECT_EQ(line[0]->output.find(": erased,"), std::string::npos) << c.name << line[0]->output;
  }
}

// The script creates a marker file, so whether it ran can be seen apart from what vorisp reports.
TEST(ChipDataCli, AProjectsProgramsRunOnlyWithTheUsersConsent) {
  const std::string marker = linePath("consent.ran");
  std::remove(marker.c_str());
  const std::string prog = script("consent", "touch '" + marker + "'\necho 'code 0x1000 01'\n");
  const std::string project = linePath("consent.vor");
  CliOutcome saved = runCli(VORISP_EXE,
                            {"project", "save", project, "-m", kLineModel, "--chip-data",
                             "sh " + prog, "--chip-data-timeout", "7", lineCodeFile("consent")},
                            linePath("consent.err"));
  ASSERT_EQ(saved.status, 0) << saved.err;
  CliOutcome shown = runCli(VORISP_EXE, {"project", "show", project}, linePath("consent.err"));
  EXPECT_NE(shown.out.find("sh " + prog), std::string::npos) << shown.out;

  auto line = chips(1);
  CliOutcome refused =
      runCli(VORISP_EXE, {"--timeout", "10", "download", "--project", project, "-p", line[0]->pty},
             linePath("consent.err"));
  // Lack of consent gives status 2, unlike the 1 of a program that fails. The message has to show
  // the command, so that the user knows what would be allowed.
  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_NE(refused.err.find("--allow-project-commands"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("chip data: sh " + prog), std::string::npos) << refused.err;
  struct stat st {};
  EXPECT_NE(::stat(marker.c_str(), &st), 0) << "the program ran without consent";

  CliOutcome allowed = runCli(VORISP_EXE,
                              {"--timeout", "10", "download", "--project", project, "-p",
                               line[0]->pty, "--allow-project-commands"},
                              linePath("consent.err"));
  EXPECT_EQ(allowed.status, 0) << allowed.out << allowed.err;
  EXPECT_EQ(::stat(marker.c_str(), &st), 0);
  letChipsSettle();
  // The script supplies one byte, 01, so the other five watched bytes stay erased. The single
  // entry also shows that the refused run wrote nothing there.
  EXPECT_EQ(macsHeld(*line[0]), std::vector<std::string>{"01FFFFFFFFFF"});
}

}  // namespace
}  // namespace vor
