// What the boot loader refuses, the download password and its lock-out, the user key and the
// decryption of encrypted code.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "SimHost.h"
#include "sim/Cipher.h"

namespace vor::sim::test {
namespace {

// Drives the simulated boot loader command by command and checks what it answers, drops and
// stores. Tests that begin with Newest have the handshake and the change to 115200 behind them;
// password check, erase and writes then have to follow in the order the loader demands. A dropped
// command shows as an exchange without an answer, and mentions looks for the reason among the
// chip's recorded errors. HostKey computes keys and encrypted code on its own, so the chip's
// decryption is compared with a second calculation.
const Bytes kGuard = {0x5A, 0xA5};

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Matches a fragment of the error text, so rewording the chip's messages can break these tests.
bool mentions(const SimulatedChip& chip, const std::string& word) {
  for (const auto& e : chip.allErrors()) {
    if (e.text.find(word) != std::string::npos) return true;
  }
  return false;
}

// A newest-family chip (family 36, 7.2.5T) handshaken and switched to 115200.
struct Newest {
  explicit Newest(FirmwareVersion fw = {7, 2, 5, 'T'}) : h(rowOf(36, 3), fw) { start(); }
  // The answer to command 0x01 is still received at 2400 baud; the host changes its rate only
  // afterwards. A test can call this again to open a new session once the chip has ended the last
  // one.
  void start() {
    h.baud(2400);
    EXPECT_TRUE(h.handshake());
    uint8_t trim = h.chip().options().trimValue, range = h.chip().options().trimRange;
    double clock = h.chip().oscillator().frequency(range, trim);
    // Rounded to the nearest divisor: a 24 MHz clock gives 24000000 / 4 / 115200 = 52.08, so 52,
    // and a reload value of 65536 - 52 = 0xFFCC.
    auto reload = static_cast<uint16_t>(65536 - static_cast<uint32_t>(clock / 4 / 115200 + 0.5));
    EXPECT_EQ(h.exchange({0x01, trim, range, static_cast<uint8_t>(reload >> 8),
                          static_cast<uint8_t>(reload), 0, 0, 0x83}),
              (Bytes{0x01, 0x54}));
    h.baud(115200);
  }
  // Returns the raw answer: 0x05 0x54 for a right password, 0x0E for a wrong one, 0x0F once the
  // chip is locked. An empty text sends the command with nothing after the guard bytes.
  std::optional<Bytes> password(const std::string& pw) {
    return h.exchange(cat(cat({0x05, 0x00, 0x00}, kGuard), Bytes(pw.begin(), pw.end())));
  }
  // The password check has to come first, because the loader ignores an erase without it. Program
  // and option writes are refused until this has run.
  void erase() {
    EXPECT_EQ(password(""), (Bytes{0x05, 0x54}));
    EXPECT_TRUE(h.exchange(cat({0x03, 0x00, 0x00}, kGuard)));
  }
  Host h;
};

TEST(Refusal, StepsOutOfOrderGetNoAnswer) {
  Newest n;
  // Program and option writes before the erase; erase before the password check.
  EXPECT_FALSE(n.h.exchange(cat(cat({0x22, 0x00, 0x00}, kGuard), {1, 2, 3}), 300));
  EXPECT_FALSE(n.h.exchange(cat(cat({0x04, 0x00, 0x00}, kGuard), Bytes(64, 0xFF)), 300));
  EXPECT_FALSE(n.h.exchange(cat({0x03, 0x00, 0x00}, kGuard), 300));
  EXPECT_TRUE(mentions(n.h.chip(), "before the erase"));
  EXPECT_TRUE(mentions(n.h.chip(), "without a password check"));

  // This host stops after the handshake, so the loader has not yet seen command 0x01.
  Host early(rowOf(36, 3), {7, 2, 5, 'T'});
  ASSERT_TRUE(early.handshake());
  EXPECT_FALSE(early.exchange({0x05, 0x00, 0x00, 0x5A, 0xA5}, 300));  // before the baud change
  EXPECT_TRUE(mentions(early.chip(), "before the baud change"));
}

TEST(Refusal, BlocksOutsideTheChipOrBeforeTheFirstBlock) {
  Newest n;
  n.erase();
  // One past the last address: the EEPROM follows the code area directly in the download's address
  // space.
  const uint32_t end = n.h.chip().model().codeSize + n.h.chip().model().eepromSize;
  // Following-block command with no first block yet.
  EXPECT_FALSE(n.h.exchange(cat(cat({0x02, 0x00, 0x00}, kGuard), {1, 2, 3}), 300));
  EXPECT_TRUE(mentions(n.h.chip(), "before the first block"));
  // A block that would run past the EEPROM.
  Bytes data(16, 0x55);
  // Sixteen bytes from here put eight inside the EEPROM and eight beyond it; the block is refused
  // as a whole.
  auto at = static_cast<uint16_t>(end - 8);
  EXPECT_FALSE(n.h.exchange(
      cat(cat({0x22, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)}, kGuard), data),
      300));
  EXPECT_TRUE(mentions(n.h.chip(), "outside the chip"));
  // The last byte of the EEPROM is fine.
  at = static_cast<uint16_t>(end - 1);
  // 0x22 marks a first block, and its answer carries 0x02. The refused blocks before it do not
  // stop the loader from accepting this one.
  EXPECT_EQ(
      n.h.exchange(cat(cat({0x22, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)}, kGuard),
                       {0x12})),
      (Bytes{0x02, 0x54}));
  EXPECT_EQ(n.h.chip().eeprom().back(), 0x12);
}

TEST(Refusal, WrongGuardBytesOrChecksumAreDropped) {
  Newest n;
  EXPECT_FALSE(n.h.exchange({0x05, 0x00, 0x00, 0x96, 0x69}, 300));  // the other pair
  EXPECT_TRUE(mentions(n.h.chip(), "guard bytes"));
  auto frame = buildFrame(kFrameFromHost, Bytes{0x05, 0x00, 0x00, 0x5A, 0xA5}, true);
  // The end byte comes last, so this flips one bit in the second checksum byte and leaves the
  // payload as it was.
  frame[frame.size() - 2] ^= 0x01;
  n.h.sendRaw(frame);
  EXPECT_FALSE(n.h.receive(300));
  EXPECT_TRUE(mentions(n.h.chip(), "checksum"));
  // A one-byte-checksum frame to a loader that expects two is no frame either.
  n.h.twoByte = false;
  EXPECT_FALSE(n.h.exchange({0x05, 0x00, 0x00, 0x5A, 0xA5}, 300));
  n.h.twoByte = true;
  EXPECT_EQ(n.password(""), (Bytes{0x05, 0x54}));  // and the loader is still listening
}

TEST(Refusal, UnknownCommandsAndOtherGenerationsCommands) {
  Newest n;
  EXPECT_FALSE(n.h.exchange({0x8D, 0xFF}, 300));  // an older generation's option write
  EXPECT_FALSE(n.h.exchange({0x77}, 300));
  EXPECT_TRUE(mentions(n.h.chip(), "not one this boot loader knows"));
}

TEST(Password, FiveWrongTriesLockTheChipForGood) {
  Newest n;
  n.h.chip().presetPassword(Bytes{'s', 'e', 'c', 'r', 'e', 't'});
  EXPECT_EQ(n.password("secret"), (Bytes{0x05, 0x54}));
  // The fifth wrong try is still answered with 0x0E although it sets the lock. From then on even
  // the right password gets 0x0F.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(n.password("guess"), Bytes{0x0E}) << "try " << i;
    EXPECT_EQ(n.h.chip().locked(), i == 5);
  }
  EXPECT_EQ(n.password("secret"), Bytes{0x0F});
  // Still locked in the next session, after the silence ended this one and the chip rebooted.
  n.h.drain(2500);
  EXPECT_EQ(n.h.chip().sessions().size(), 1u);
  n.start();
  EXPECT_EQ(n.password("secret"), Bytes{0x0F});
}

// Four wrong tries are one short of the lock, so the right password still works and has to bring
// the count back to 0.
TEST(Password, ARightPasswordResetsTheCountOfWrongOnes) {
  Newest n;
  n.h.chip().presetPassword(Bytes{'p', 'w'});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(n.password("x"), Bytes{0x0E});
  EXPECT_EQ(n.password("pw"), (Bytes{0x05, 0x54}));
  EXPECT_EQ(n.h.chip().wrongPasswords(), 0);
  EXPECT_FALSE(n.h.chip().locked());
}

TEST(Password, NewPasswordAfterTheOptionsIsRequiredNextTime) {
  Newest n;
  n.erase();
  Bytes block(64, 0xFF);
  block[22] = 3;
  block[31] = 0xF7;  // bit 3 cleared: check the password next time
  ASSERT_EQ(n.h.exchange(cat(cat({0x04, 0x00, 0x00}, kGuard), block)), (Bytes{0x04, 0x54}));
  ASSERT_EQ(n.h.exchange(cat(cat({0x07, 0x00, 0x00}, kGuard), {'a', 'b', 'c'})),
            (Bytes{0x07, 0x54}));
  // Nothing is sent after the new password; within these 100 ms the session has to be recorded as
  // Complete.
  n.h.drain(100);
  EXPECT_EQ(n.h.chip().password(), (Bytes{'a', 'b', 'c'}));
  EXPECT_TRUE(n.h.chip().passwordRequired());
  ASSERT_EQ(n.h.chip().sessions().size(), 1u);
  EXPECT_EQ(n.h.chip().sessions()[0].reached, SessionStep::Complete);
}

TEST(Password, EarlyFirmwareWantsThePasswordBeforeTheOptions) {
  Newest n({7, 2, 1, 'T'});
  n.erase();
  Bytes block(64, 0xFF);
  block[22] = 0;
  EXPECT_FALSE(n.h.exchange(cat(cat({0x04, 0x00, 0x00}, kGuard), block), 300));
  // This firmware takes the options only after command 0x07, even when there is no new password to
  // set. The same option block that went unanswered above is then accepted.
  ASSERT_EQ(n.h.exchange(cat({0x07, 0x00, 0x00}, kGuard)), (Bytes{0x07, 0x54}));  // empty
  ASSERT_EQ(n.h.exchange(cat(cat({0x04, 0x00, 0x00}, kGuard), block)), (Bytes{0x04, 0x54}));
}

// The key as the host makes it: Q the inverse of a random permutation P, K = Wrap(Q) with the key
// step, with W[i] = rotl8((167 i + 89) mod 256, 3).
struct HostKey {
  // p and q are inverses of each other, and so are w and wi. k is the wrapped key in the form
  // sendKey transmits.
  std::array<uint8_t, 256> p{}, q{}, w{}, wi{};
  Bytes k;
  explicit HostKey(unsigned seed) {
    for (unsigned i = 0; i < 256; ++i) {
      // 167 is odd, so the 256 values of v are all different, and rotating keeps them so; that is
      // why the loop fills each entry of wi. For i = 0, v = 0x59 and w[0] = 0xC8 | 0x02 = 0xCA.
      auto v = static_cast<uint8_t>((167 * i + 89) & 0xFF);
      w[i] = static_cast<uint8_t>((v << 3) | (v >> 5));
      wi[w[i]] = static_cast<uint8_t>(i);
    }
    for (unsigned i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    // The seed makes a key repeatable, but the order std::shuffle gives may differ between
    // standard libraries. The tests compare with p and q, not with fixed bytes.
    std::shuffle(p.begin(), p.end(), std::mt19937(seed));
    for (unsigned i = 0; i < 256; ++i) q[p[i]] = static_cast<uint8_t>(i);
    uint8_t s = 0x3C, t = 0;
    for (unsigned i = 0; i < 256; ++i) {
      uint8_t x = q[i];
      // s + 1 is cut to a byte so that s = 0xFF looks up entry 0 instead of running past the
      // table.
      k.push_back(w[static_cast<uint8_t>(
          static_cast<uint8_t>(w[x] - wi[static_cast<uint8_t>(s + 1)]) ^ wi[s])]);
      // s takes in the unwrapped byte x, and uses t before it is raised. With q[0] = 0x05, s
      // becomes 0 + (0x3C ^ 0x05) = 0x39 and t becomes 0x11 for the next byte.
      s = static_cast<uint8_t>(t + (s ^ x));
      t = static_cast<uint8_t>(t + 0x11);
    }
  }
  // The same chain as for the key, with p and q in place of w and wi, and i added to s where the
  // key adds 0x11 * i. Each byte depends on the plain bytes before it, so code has to be encrypted
  // in one pass from its start.
  Bytes encrypt(const Bytes& plain) const {
    Bytes c;
    uint8_t s = 0x3C;
    for (size_t i = 0; i < plain.size(); ++i) {
      uint8_t x = plain[i];
      c.push_back(p[static_cast<uint8_t>(
          static_cast<uint8_t>(p[x] - q[static_cast<uint8_t>(s + 1)]) ^ q[s])]);
      s = static_cast<uint8_t>((s ^ x) + i);
    }
    return c;
  }
};

TEST(Cipher, WrappingTableMatchesItsDefinition) {
  EXPECT_EQ(wrapTable()[0], 0xCA);  // rotl8(89, 3)
  EXPECT_EQ(wrapTable()[1], 0x00);  // 167 + 89 = 256
  EXPECT_EQ(wrapTable()[2], 0x3D);  // rotl8(167, 3)
  for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(unwrapTable()[wrapTable()[i]], i);
  HostKey key(3);
  // key.k comes from HostKey's own arithmetic, so this checks unwrap by itself and not merely that
  // it undoes wrap.
  auto back = unwrap(key.k, kKeyStep);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), key.q.begin()));
  EXPECT_EQ(wrap(back, kKeyStep), key.k);
}

// Expects 256 bytes and sends four blocks at offsets 0x00, 0x40, 0x80 and 0xC0, the first with
// 0x26 and the rest with 0x06; all are answered with 0x06. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void sendKey(Host& h, const Bytes& k) {
  for (unsigned off = 0; off < 256; off += 64) {
    uint8_t cmd = off == 0 ? 0x26 : 0x06;
    Bytes part(k.begin() + off, k.begin() + off + 64);
    ASSERT_EQ(h.exchange(cat(cat({cmd, 0x00, static_cast<uint8_t>(off)}, kGuard), part)),
              (Bytes{0x06, 0x54}));
  }
}

TEST(Cipher, EncryptedCodeIsDecryptedWithTheStoredKey) {
  Newest n;
  n.erase();
  HostKey key(11);
  sendKey(n.h, key.k);
  ASSERT_TRUE(n.h.chip().userKey());
  EXPECT_EQ(n.h.chip().userKey()->p, key.p);

  // 300 bytes make blocks of 128, 128 and 44, which covers a short last block and an address above
  // 0xFF.
  Bytes plain(300);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 13 + 1);
  Bytes code = key.encrypt(plain);
  for (size_t pos = 0; pos < code.size(); pos += 128) {
    uint8_t cmd = pos == 0 ? 0xA2 : 0x82;
    Bytes chunk(code.begin() + static_cast<std::ptrdiff_t>(pos),
                code.begin() + static_cast<std::ptrdiff_t>(std::min(code.size(), pos + 128)));
    // The code was encrypted as one run, so the chip has to carry its cipher state from one block
    // to the next.
    auto a = n.h.exchange(
        cat(cat({cmd, static_cast<uint8_t>(pos >> 8), static_cast<uint8_t>(pos)}, kGuard), chunk));
    ASSERT_EQ(a, (Bytes{0x02, 0x54}));
  }
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), n.h.chip().flash().begin()));

  // A key left by an earlier download works the same.
  Newest later;
  // Preset before the erase, so the key also has to survive it.
  ASSERT_TRUE(later.h.chip().presetUserKey(key.k));
  later.erase();
  // A beginning of the code can be decrypted alone, since a byte depends only on those before it.
  Bytes first(code.begin(), code.begin() + 16);
  ASSERT_EQ(later.h.exchange(cat(cat({0xA2, 0x00, 0x00}, kGuard), first)), (Bytes{0x02, 0x54}));
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 16, later.h.chip().flash().begin()));
}

TEST(Cipher, EncryptedCodeWithoutAKeyAndBadKeysAreRefused) {
  Newest n;
  n.erase();
  EXPECT_FALSE(n.h.exchange(cat(cat({0xA2, 0x00, 0x00}, kGuard), {1, 2, 3}), 300));
  EXPECT_TRUE(mentions(n.h.chip(), "no user key"));
  // Blocks out of order, then 256 bytes that unwrap to no permutation.
  EXPECT_FALSE(n.h.exchange(cat(cat({0x06, 0x00, 0x40}, kGuard), Bytes(64, 0)), 300));
  // Each block is answered as usual; the key is rejected as a whole, which shows in the missing
  // userKey and the recorded error.
  sendKey(n.h, Bytes(256, 0x00));
  EXPECT_FALSE(n.h.chip().userKey());
  EXPECT_TRUE(mentions(n.h.chip(), "permutation"));
}

TEST(Cipher, OlderGenerationsKnowNoUserKey) {
  Host h(rowOf(10), {6, 6, 4, 'C'});
  ASSERT_TRUE(h.handshake());
  EXPECT_FALSE(h.exchange(cat({0x26, 0x00, 0x00}, Bytes(64, 1)), 300));
}

}  // namespace
}  // namespace vor::sim::test
