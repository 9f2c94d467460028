// vorisp doctor on this machine: a report that ends with the fixes or says none are needed, an
// exit status that tells the two apart, the same findings as JSON, and the rule it prints being
// the project's rule file.
#include <gtest/gtest.h>

#include <string>

#include "CliRun.h"

namespace vor::test {
namespace {

const std::string kErr = "/tmp/vor_doctor_cli_err.txt";

TEST(DoctorCli, ReportsAndExitsByTheFindings) {
  const CliOutcome run = runCli(VORISP_EXE, {"doctor"}, kErr);
  ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << run.err;
  EXPECT_NE(run.out.find("udev rule"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("brltty"), std::string::npos) << run.out;
  if (run.status == 1) {
    EXPECT_NE(run.out.find("PROBLEM"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("To fix:\n  1. "), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(run.out.find("PROBLEM"), std::string::npos) << run.out;
  }

  const CliOutcome json = runCli(VORISP_EXE, {"doctor", "--json"}, kErr);
  EXPECT_EQ(json.status, run.status);
  EXPECT_EQ(json.out.rfind(std::string("{\"ok\":") + (run.status ? "false" : "true") +
                               ",\"exit\":" + std::to_string(run.status) +
                               ",\"problems\":" + (run.status ? "true" : "false"),
                           0),
            0u)
      << json.out;
  EXPECT_NE(json.out.find("\"verdict\":\"ok\""), std::string::npos) << json.out;
}

TEST(DoctorCli, PrintsTheUdevRule) {
  const CliOutcome run = runCli(VORISP_EXE, {"doctor", "--udev-rule"}, kErr);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, slurp(std::string(VOR_SOURCE_DIR) + "/resources/udev/60-vorisp.rules"));
}

}  // namespace
}  // namespace vor::test
