// Password files and the RS485 page's bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "extensions/PasswordFiles.h"
#include "extensions/Rs485Pins.h"
#include "options/OptionWrite.h"

namespace vor {
namespace {

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + name;
}

// The read ends at 63 bytes or at the first zero byte, whichever comes first. An empty file gives
// an empty password, which differs from the missing file below that gives none.
TEST(PasswordFiles, First63BytesUpToAZero) {
  struct Case {
    std::string name, bytes, password;
  };
  const std::string hundred(100, 'x');
  for (const Case& c :
       {Case{"long.txt", hundred, hundred.substr(0, 63)},
        Case{"zero.txt", std::string("ab\0cd", 5), "ab"}, Case{"empty.txt", "", ""}}) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before it is loaded.
    std::ofstream(tempPath(c.name), std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(loadPasswordFile(tempPath(c.name)), c.password);
  }
  EXPECT_FALSE(loadPasswordFile(tempPath("no-such-password.txt")));
}

TEST(PasswordFiles, SavedAndOpenedAgainUnchanged) {
  const std::string path = tempPath("pw63.txt");
  // Removes what an earlier run left, so that the mode checked below is that of a newly created
  // file.
  std::remove(path.c_str());
  std::string password;
  // Runs from '!' (33) to '_' (95): 63 different printable characters, with no zero that would end
  // the password early.
  for (int i = 0; i < 63; ++i) password += static_cast<char>('!' + i);
  ASSERT_TRUE(savePasswordFile(path, password));
  EXPECT_EQ(loadPasswordFile(path), password);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 63);  // no terminator, no line end
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Rs485, PinListCodes) {
  const auto& pins = rs485Pins();
  EXPECT_EQ(pins.front().name, "P0.0");
  EXPECT_EQ(pins.front().code, 0x80);
  EXPECT_EQ(pins[24].name, "P3.2");
  EXPECT_EQ(pins[24].code, 0xB2);
  EXPECT_EQ(pins.back().name, "P5.7");
  EXPECT_EQ(pins.back().code, 0xCF);
  // The default pin is P3.2, entry 24 of the list. Names are accepted in lower case too.
  EXPECT_EQ(rs485PinIndex(kDefaultRs485Pin), 24u);
  EXPECT_FALSE(rs485PinIndex(0xB0));  // P3.0 is the download line
  EXPECT_EQ(rs485PinCode("p1.7"), 0x97);
}

// transmitPin is left unset, so byte 18 shows the default, 0xB2 for P3.2. Byte 16 carries the
// enable and both levels, bytes 17 and 18 the pin codes.
TEST(Rs485, ExampleBytesInRecordAndBlock) {
  Rs485Control r;
  r.enableAtNextProgram = true;
  r.receivePin = 0xB4;  // P3.4
  r.receiveLevel = 1;   // Low Enable
  r.transmitLevel = 0;  // High Enable
  HardwareOptions o;
  applyRs485(r, o);
  EXPECT_EQ(o[16], 0xFA);
  EXPECT_EQ(o[17], 0xB4);
  EXPECT_EQ(o[18], 0xB2);
  EXPECT_EQ(blockConditionByte(OptionLayout::H, o, 0) & 0x0C, 0x08);  // RS485 on, no password

  r.enableAtNextProgram = false;
  applyRs485(r, o);
  // With RS485 off every bit of byte 16 is set again, whatever the levels still say.
  EXPECT_EQ(o[16], 0xFF);
}

// The two parts may come in either order. "low" becomes level 1 and "high" level 0, and a valid
// spec also switches the enable on.
TEST(Rs485, CommandLineSpec) {
  OwnedMessage why;
  auto r = parseRs485Spec("tx=P3.5:high,rx=P3.4:low", why);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->receivePin, 0xB4);
  EXPECT_EQ(r->receiveLevel, 1);
  EXPECT_EQ(r->transmitPin, 0xB5);
  EXPECT_EQ(r->transmitLevel, 0);
  EXPECT_TRUE(r->enableAtNextProgram);
  // In turn: no tx part, a pin that is not in the list, an unknown level, rx given twice, nothing
  // at all, and levels left out.
  for (const char* bad : {"rx=P3.4:low", "rx=P3.0:low,tx=P3.5:high", "rx=P3.4:mid,tx=P3.5:high",
                          "rx=P3.4:low,rx=P3.5:high", "", "rx=P3.4,tx=P3.5"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseRs485Spec(bad, why));
    EXPECT_FALSE(why.en.empty());
  }
}

}  // namespace
}  // namespace vor
