// Password files and the RS485 page's bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "extensions/PasswordFiles.h"
#include "extensions/Rs485Pins.h"
#include "options/OptionWrite.h"

namespace vor {
namespace {

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + name;
}

std::string writeTemp(const std::string& name, const std::string& bytes) {
  const std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// The bytes through a pipe whose writer has closed, as /dev/stdin or <(command) give them.
PasswordRead throughAPipe(const std::string& bytes) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const bool written = ::write(fds[1], bytes.data(), bytes.size()) ==
                       static_cast<ssize_t>(bytes.size());  // within the pipe's buffer
  ::close(fds[1]);
  PasswordRead read =
      readPasswordFile("/dev/fd/" + std::to_string(fds[0]), PasswordSources::FilesAndPipes);
  ::close(fds[0]);
  EXPECT_TRUE(written);
  return read;
}

// The one rule of every front end: up to the first zero byte, one line end at the end dropped,
// more than 63 characters refused; the same from a file and from a pipe.
TEST(PasswordFiles, OneRuleForFilesAndPipes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> password;  // none: refused
  };
  const std::string x63(63, 'x'), zeros(200, '\0');
  const Case cases[] = {
      {"plain", "pw", "pw"},
      {"as echo writes it", "pw\n", "pw"},
      {"CR LF", "pw\r\n", "pw"},
      {"CR", "pw\r", "pw"},
      {"only the last line end", "pw\n\n", "pw\n"},
      {"a line end inside", "a\nb", "a\nb"},
      {"up to a zero", std::string("ab\0cd", 5), "ab"},
      {"zero-filled", "abc" + zeros, "abc"},
      {"line end, then zeros", "abc\n" + zeros, "abc"},
      {"63 characters", x63, x63},
      {"63 characters and CR LF", x63 + "\r\n", x63},
      {"63 characters, zero-filled", x63 + zeros, x63},
      {"64 characters", x63 + "x", std::nullopt},
      {"64 characters and a line end", x63 + "x\n", std::nullopt},
      {"100 characters", std::string(100, 'x'), std::nullopt},
      {"a line end alone", "\n", ""},
      {"zeros alone", zeros, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeTemp("pw.txt", c.bytes);
    for (const PasswordRead& read :
         {readPasswordFile(path), readPasswordFile(path, PasswordSources::FilesAndPipes),
          throughAPipe(c.bytes)}) {
      EXPECT_EQ(read.password, c.password);
      if (!c.password) {
        EXPECT_NE(read.why.en.find("more than 63 characters"), std::string::npos) << read.why.en;
        EXPECT_NE(read.why.zh.find("63"), std::string::npos);
      }
    }
  }
  EXPECT_EQ(readPasswordFile(writeTemp("empty.txt", "")).password, "");
}

TEST(PasswordFiles, WhatCannotBeReadIsNamedAndNothingWaits) {
  const std::string missing = tempPath("no-such-password.txt");
  EXPECT_NE(readPasswordFile(missing).why.en.find("cannot be read: No such file"),
            std::string::npos);
  // A pipe nobody writes to: neither a wait nor an empty password.
  const std::string fifo = tempPath("password.fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readPasswordFile(fifo).why.en, "not a regular file");
  EXPECT_EQ(readPasswordFile(fifo, PasswordSources::FilesAndPipes).why.en,
            "nothing came through the pipe");
  EXPECT_EQ(throughAPipe("").why.en, "nothing came through the pipe");
  EXPECT_EQ(readPasswordFile("/dev/null", PasswordSources::FilesAndPipes).why.en,
            "neither a regular file nor a pipe");
  // "-" is standard input only where pipes are taken; the window would look for a file "-".
  EXPECT_NE(readPasswordFile("-").why.en.find("cannot be read"), std::string::npos);
  std::remove(fifo.c_str());
}

TEST(PasswordFiles, SavedAndOpenedAgainUnchanged) {
  const std::string path = tempPath("pw63.txt");
  std::remove(path.c_str());
  std::string password;
  for (int i = 0; i < 63; ++i) password += static_cast<char>('!' + i);
  ASSERT_TRUE(savePasswordFile(path, password));
  EXPECT_EQ(readPasswordFile(path).password, password);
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
