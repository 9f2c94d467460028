// A pseudo-terminal has no modem lines: the kernel refuses TIOCMBIS and TIOCMBIC on it, and the
// port says so instead of pretending a reset sequence ran. Line settings of the user's firmware
// (mark and space parity, two stop bits) are still taken.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "platform/SerialPort.h"

namespace vor {
namespace {

TEST(ModemLines, APseudoTerminalHasNone) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  {
    auto r = SerialPort::open(name);
    ASSERT_TRUE(r) << r.error.message.en;
    for (ModemLine line : {ModemLine::Dtr, ModemLine::Rts}) {
      EXPECT_FALSE(r.port->setModemLine(line, true));
      EXPECT_FALSE(r.port->setModemLine(line, false));
    }
    for (Parity p : {Parity::Mark, Parity::Space, Parity::Odd})
      EXPECT_TRUE(r.port->configure({9600, p, 2}));
  }
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace vor
