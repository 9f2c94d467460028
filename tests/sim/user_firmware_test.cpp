// The simulated user firmware: its --user-firmware text, the commands it recognises in what it
// receives, and a chip that runs it, is switched off and on, or held in reset.
#include <gtest/gtest.h>

#include "SimHost.h"
#include "sim/UserFirmware.h"

namespace vor::sim {
namespace {

using test::Bytes;

TEST(UserFirmwareSpec, ParsedAndChecked) {
  auto spec = UserFirmwareSpec::parse(
      "read=A15A,reply=DEADBEEF,reset=a2,entry=,baud=4800,"
      "parity=mark,stop=1.5");
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->read, (Bytes{0xA1, 0x5A}));
  EXPECT_EQ(spec->reply, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(spec->reset, (Bytes{0xA2}));
  EXPECT_TRUE(spec->entry.empty());
  EXPECT_EQ(spec->line.baud, 4800);
  EXPECT_EQ(spec->line.parity, Parity::Mark);
  EXPECT_EQ(spec->line.stopBitCode, 1);
  struct Bad {
    const char* text;
    const char* reason;
  } bad[] = {
      {"read", "is not NAME=VALUE"},         {"read=A", "not hexadecimal bytes"},
      {"reply=GG", "not hexadecimal bytes"}, {"baud=12", "not a rate"},
      {"parity=high", "not none, odd"},      {"stop=3", "not 1, 1.5 or 2"},
      {"speed=1", "unknown item"},
  };
  for (const Bad& b : bad) {
    std::string why;
    EXPECT_FALSE(UserFirmwareSpec::parse(b.text, &why)) << b.text;
    EXPECT_NE(why.find(b.reason), std::string::npos) << b.text << ": " << why;
  }
}

TEST(UserFirmware, RecognisesItsCommandsAmongOtherBytes) {
  UserFirmware fw(*UserFirmwareSpec::parse("read=A15A,reply=01,reset=A25A,entry=1234"));
  using A = UserFirmware::Action;
  std::vector<A> got;
  for (uint8_t b : Bytes{0x00, 0xA1, 0x5A, 0xA1, 0x00, 0x5A, 0x12, 0x34, 0xA2, 0x5A})
    got.push_back(fw.receive(b));
  EXPECT_EQ(got, (std::vector<A>{A::None, A::None, A::Reply, A::None, A::None, A::None, A::None,
                                 A::EnterBootLoader, A::None, A::EnterBootLoader}));
  EXPECT_EQ(fw.replies(), 1u);
  EXPECT_EQ(fw.bootEntries(), 2u);
}

// Running the firmware the chip does not listen for sync bytes; power-on starts the boot loader,
// which gives up after its listening time and starts the firmware again.
TEST(UserFirmwareChip, PowerAndResetStartTheBootLoader) {
  ChipConfig config;
  config.userFirmware = UserFirmwareSpec::parse("read=A1,reply=55,baud=2400");
  test::Host host(test::rowOf(36, 3), FirmwareVersion{7, 2, 5, 'T'}, config);
  EXPECT_TRUE(host.chip().runningUserCode());
  EXPECT_FALSE(host.handshake(500));
  host.line(2400, Parity::None);
  host.sendRaw({0xA1});
  EXPECT_EQ(host.drain(50), (Bytes{0x55}));

  host.chip().setPower(false, host.now());
  EXPECT_FALSE(host.chip().powered());
  host.chip().setPower(true, host.now());
  EXPECT_TRUE(host.chip().listening());
  host.target.clock.advance(1200);
  host.chip().advance(host.now());
  EXPECT_TRUE(host.chip().runningUserCode());

  host.chip().setResetHeld(true, host.now());
  EXPECT_FALSE(host.chip().powered());
  host.chip().setResetHeld(false, host.now());
  host.line(2400, host.chip().protocolVariant() == 0 ? Parity::None : Parity::Even);
  EXPECT_TRUE(host.handshake(500));
}

}  // namespace
}  // namespace vor::sim
