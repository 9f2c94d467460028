// SHA-256 against published digests and lengths around the padding's block boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Sha256.h"

namespace vor {
namespace {

// Takes the characters without a terminating zero, so "abc" becomes exactly three bytes.
std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(Sha256, PublishedDigests) {
  // With no input, the one block that is hashed consists of padding alone.
  EXPECT_EQ(sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex(bytesOf("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This text is 56 bytes long, the shortest length whose padding spills into a second block.
  EXPECT_EQ(sha256Hex(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million bytes are exactly 15625 blocks, so the padding gets a block of its own. The length
  // of 8000000 bits also needs three bytes of the length field.
  EXPECT_EQ(sha256Hex(std::vector<uint8_t>(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The length field fits in the last block up to 55 bytes of tail; from 56 on it needs another.
TEST(Sha256, LengthsAroundTheBlockBoundary) {
  struct Case {
    size_t length;
    const char* digest;
  };
  // Padding adds one marker byte and eight length bytes: 55 + 9 = 64 fills one block, while 56 + 9
  // = 65 needs two. 119 is the same edge one block later (119 + 9 = 128), and 128 takes a third
  // block.
  const Case cases[] = {
      {55, "16fa57a0a3423a715d594516339f36189d6b5f93754a9714fef202616a9fabfe"},
      {56, "c37b44e5f1b18554b36966f4f8e08bfbf3164c4b6c10374d12d89850892073c5"},
      {63, "bbba992d2c85af960fb2987a1fd05e0aa82a3db3c740dd8982a9e273b75e36a3"},
      {64, "66bd4633ed6f71c4ecfa4763bf7ba1c8ec7612de9aa6c0578a7b675207c71e0b"},
      {65, "9f7dc47107b750a1f3d35db5d9547f24ef40da5b731b9540d4f43710a154f6c9"},
      {119, "a3ed307b730fa77c07531300c6e4a282330011d4d4caf6bb7b63ae05950f4b66"},
      {128, "e462c130fef8c97e34f7dc3ff3ad2f8b3533ab849af21c10531552a2852387a4"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.length);
    // 7 is odd, so within these lengths no byte value occurs twice and bytes taken in the wrong
    // order show up.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(sha256Hex(data), c.digest) << c.length;
  }
}

}  // namespace
}  // namespace vor
