/*
 * Drives the opening of a session against a scripted chip: a queued status frame is received by
 * the handshake, and identification turns it into a model, a protocol variant and a clock, or into
 * a reason to refuse. The fixture's context() has to run first, because it sets the link's variant
 * and raises the run flag the waits depend on. Log and device records outlive a single case, so
 * loops clear what they search afterwards. The clock and option rules are also checked directly,
 * without a link.
 */
#include <gtest/gtest.h>

#include "ScriptedDevice.h"
#include "engine/Handshake.h"
#include "engine/SessionContext.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

// A chip's status payload: version, letter, sub-code and magic where identification reads them.
Bytes statusPayload(size_t length, uint8_t version, char letter, uint16_t magic,
                    uint8_t subCode = 0) {
  // Positions 0 to 19 are written without a check, so length must be at least 20.
  Bytes p(length, 0x00);
  p[0] = 0x50;
  // Clock counts a chip at 11.0592 MHz reports at 2400 baud (older families, newer firmware).
  p[3] = 0x0A, p[4] = 0x80;
  // 0x0A80 is 2688, and 2688 × 2400 × 12 / 7 = 11059200; 0x0180 is 384, and 384 × 2400 × 12 gives
  // the same, so both places agree on the clock.
  p[13] = 0x01, p[14] = 0x80;
  p[17] = version;
  p[18] = static_cast<uint8_t>(letter);
  p[19] = subCode;
  if (length > 21) {  // the shortest status frames carry no signature
    p[20] = static_cast<uint8_t>(magic >> 8);
    p[21] = static_cast<uint8_t>(magic);
  }
  return p;
}

class HandshakeTest : public test::LinkFixture {
 protected:
  const ModelTable& table = ModelTable::shipped();
  DownloadSettings settings;

  // Builds a session for the named row of the table. Tests that change settings after this call,
  // such as the accepted magics or minBaud, rely on the session seeing the change.
  std::unique_ptr<SessionContext> context(const std::string& modelName, Operation op) {
    const ModelRecord* selected = table.findByName(modelName);
    EXPECT_NE(selected, nullptr) << modelName;
    settings.operation = op;
    settings.modelName = selected->name;
    settings.modelIndex = table.indexOf(selected);
    // Every slot gets the selected magic, so no other model is accepted until a test puts a
    // companion in.
    settings.acceptedMagics.fill(selected->magic);
    link.protocolVariant = selected->protocolVariant();
    running.start();
    return std::make_unique<SessionContext>(link, settings, table, *selected);
  }

  // Runs the first two steps in session order. Noise and frame are separate chunks, so they arrive
  // in separate reads; a failed handshake is returned as it is, without identify.
  StepResult handshakeAndIdentify(SessionContext& ctx, const Bytes& payload, bool twoByte) {
    device->queue(Bytes(3, 0x00));  // line noise before the chip wakes up
    device->queue(buildFrame(kFrameFromTarget, payload, twoByte));
    StepResult r = handshake(ctx);
    if (r != StepResult::Success) return r;
    return identify(ctx);
  }
};

TEST_F(HandshakeTest, IdentifiesEveryFirmwareGeneration) {
  struct Case {
    const char* name;
    std::string selected;
    size_t payloadLength;
    uint8_t version;
    char letter;
    uint16_t magic;
    uint8_t subCode;
    size_t thirdPos;  // where the third number is put (0: nowhere)
    const char* versionLine;
    int variant;
    const char* typeLine;
  };
  // Where the third number lies depends on version and letter: byte 22 for 7.2T, but 52, 35 or 43
  // for 6.6 with C, D or G. For 7.1Q the 5 does lie at byte 22 of the 24, yet the expected line
  // has no third number.
  const Case cases[] = {
      {"new firmware", "M8-6K-E2K", 40, 0x72, 'T', 0xF440, 0, 22, "  F/W version: 7.2.5T\r\n", 3,
       "  MCU type: M8-6K-E2K\r\n"},
      {"old family on 7.2 speaks variant 5", "M1-2K-E4K", 40, 0x72, 'S', 0xC000, 0, 22,
       "  F/W version: 7.2.5S\r\n", 5, "  MCU type: M1-2K-E4K\r\n"},
      {"7.1Q with 27 bytes has no third number", "M8-6K-E2K", 24, 0x71, 'Q', 0xF440, 0, 22,
       "  F/W version: 7.1Q\r\n", 3, "  MCU type: M8-6K-E2K\r\n"},
      {"6.6C at byte 52", "M6a-4K-IAP-L", 60, 0x66, 'C', 0xD100, 0, 52, "  F/W version: 6.6.5C\r\n",
       1, "  MCU type: M6a-4K-IAP-L\r\n"},
      {"6.6D at byte 35", "M6a-4K-IAP-L", 40, 0x66, 'D', 0xD100, 0, 35, "  F/W version: 6.6.5D\r\n",
       1, "  MCU type: M6a-4K-IAP-L\r\n"},
      {"6.6G at byte 43", "M6a-4K-IAP-L", 50, 0x66, 'G', 0xD100, 0, 43, "  F/W version: 6.6.5G\r\n",
       1, "  MCU type: M6a-4K-IAP-L\r\n"},
      {"7.1I at byte 52", "M6a-4K-IAP-L", 60, 0x71, 'I', 0xD100, 0, 52, "  F/W version: 7.1.5I\r\n",
       1, "  MCU type: M6a-4K-IAP-L\r\n"},
      {"6.6D too short for byte 35", "M6a-4K-IAP-L", 30, 0x66, 'D', 0xD100, 0, 35,
       "  F/W version: 6.6D\r\n", 1, "  MCU type: M6a-4K-IAP-L\r\n"},
      {"shared magic, sub-code 3", "M8-4K-L", 40, 0x72, 'T', 0xF294, 3, 22,
       "  F/W version: 7.2.5T\r\n", 3, "  MCU type: M8-4K-L\r\n"},
      {"shared magic, sub-code 0: the other row, shown by the selected name", "M8-4K-L", 40, 0x72,
       'T', 0xF294, 0, 22, "  F/W version: 7.2.5T\r\n", 3, "  MCU type: M8-4K-L\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.clear();
    auto ctx = context(c.selected, Operation::CheckOnly);
    Bytes payload = statusPayload(c.payloadLength, c.version, c.letter, c.magic, c.subCode);
    // A 30-byte payload has no byte 35, so nothing is written there and the expected line is 6.6D
    // alone.
    if (c.thirdPos < payload.size()) payload[c.thirdPos] = 5;
    bool twoByte = ctx->selected.protocolVariant() != 0;
    EXPECT_EQ(handshakeAndIdentify(*ctx, payload, twoByte), StepResult::CheckOnlyDone);
    EXPECT_NE(sink.text.find(c.typeLine), std::string::npos) << sink.text;
    EXPECT_NE(sink.text.find(c.versionLine), std::string::npos) << sink.text;
    EXPECT_EQ(ctx->target.protocolVariant, c.variant);
    // The link must follow the variant identify settled on: one checksum byte for variant 0, two
    // for the others.
    EXPECT_EQ(link.twoByteChecksum(), c.variant != 0);
  }
}

TEST_F(HandshakeTest, StatusWithoutSignatureMatchesTheNoMagicRow) {
  auto ctx = context("M1-16K", Operation::CheckOnly);
  // With 21 bytes the helper writes no magic, so the 0 passed here goes nowhere; identify has to
  // supply kNoSignatureMagic for the row to match.
  Bytes payload = statusPayload(21, 0x48, 'C', 0);
  EXPECT_EQ(handshakeAndIdentify(*ctx, payload, false), StepResult::CheckOnlyDone);
  EXPECT_EQ(ctx->target.magic, kNoSignatureMagic);
  EXPECT_EQ(ctx->target.model->name, "M1-16K");
}

TEST_F(HandshakeTest, RefusesUnknownWrongAndTooOldChips) {
  struct Case {
    const char* name;
    std::string selected;
    Operation op;
    uint16_t magic;
    uint8_t version;
    StepResult result;
    const char* line;
  };
  // The third case has the selected magic and is refused for its firmware, 7.0. The last is the
  // counterpart of the second: the same set-up with the selected model's own magic succeeds.
  const Case cases[] = {
      {"unknown magic", "M8-6K-E2K", Operation::Download, 0x1234, 0x72, StepResult::WrongAnswer,
       "  Unknown MCU type\r\n"},
      {"another model", "M8-6K-E2K", Operation::Download, 0xF540, 0x72, StepResult::WrongModel,
       "MCU type is incorrect .\r\n"},
      {"emulator chip needs 7.1.3", "M8-6K-E2K", Operation::ProgramEmulatorChip, 0xF440, 0x70,
       StepResult::FailureReported, "  The firmware version is too old for this function .\r\n"},
      {"same model downloads", "M8-6K-E2K", Operation::Download, 0xF440, 0x72, StepResult::Success,
       "  MCU type: M8-6K-E2K\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink.clear();
    auto ctx = context(c.selected, c.op);
    EXPECT_EQ(handshakeAndIdentify(*ctx, statusPayload(40, c.version, 'T', c.magic), true),
              c.result);
    EXPECT_NE(sink.text.find(c.line), std::string::npos) << sink.text;
  }
}

TEST_F(HandshakeTest, CompanionMagicIsAccepted) {
  auto ctx = context("M8-6K-E2K", Operation::ProgramBoardControlChip);
  // Set after context(), which fills the list with 0xF440 alone. With that list a 0xF540 chip ends
  // as WrongModel in the test above; here the second entry lets it pass.
  settings.acceptedMagics = {0xF440, 0xF540, 0xF540, 0xF540};
  EXPECT_EQ(handshakeAndIdentify(*ctx, statusPayload(40, 0x72, 'T', 0xF540), true),
            StepResult::Success);
  EXPECT_NE(sink.text.find("  MCU type: M8-20K-E4K-L\r\n"), std::string::npos) << sink.text;
}

TEST_F(HandshakeTest, SyncBytesStopWhileAFrameIsComing) {
  auto ctx = context("M8-6K-E2K", Operation::CheckOnly);
  link.tuning.syncBurst = 3;
  Bytes frame = buildFrame(kFrameFromTarget, statusPayload(40, 0x72, 'T', 0xF440), true);
  // An empty chunk makes one read return 0 without moving the virtual clock, unlike an empty
  // queue, which lets the time-out pass.
  device->queue({});  // first round: nothing
  device->queue(Bytes(frame.begin(), frame.begin() + 3));
  device->queue(Bytes(frame.begin() + 3, frame.end()));
  ASSERT_EQ(handshake(*ctx), StepResult::Success);
  // Bursts of three before the frame began, none while it was coming in.
  EXPECT_EQ(device->written.size() % 3, 0u);
  // Zero is a multiple of three as well, so this is what shows that at least one burst went out.
  EXPECT_GE(device->written.size(), 3u);
  EXPECT_EQ(device->lines.at(0).parity, Parity::Even);
  EXPECT_EQ(device->lines.at(0).baud, kDefaultMinBaud);
}

TEST_F(HandshakeTest, ConfirmationPathOfTheOldestBootLoaders) {
  struct Case {
    uint8_t confirmAnswer;
    StepResult result;
  };
  // A status answer of 0x80 asks the host to send 0x80 back in a frame of its own. The chip's
  // reply to that decides: 0x50 is success, 0x51 a wrong answer.
  for (const Case c : {Case{0x50, StepResult::Success}, Case{0x51, StepResult::WrongAnswer}}) {
    auto ctx = context("M1-2K-E4K", Operation::CheckOnly);
    Bytes status = statusPayload(40, 0x48, 'C', 0xC000);
    status[0] = 0x80;
    // Otherwise the confirmation sent in the first case would still be found in the second.
    device->written.clear();
    device->queue(buildFrame(kFrameFromTarget, status, false));
    device->queue(buildFrame(kFrameFromTarget, Bytes{c.confirmAnswer}, false));
    EXPECT_EQ(handshake(*ctx), c.result);
    Bytes confirm = buildFrame(kFrameFromHost, Bytes{0x80}, false);
    EXPECT_NE(
        std::search(device->written.begin(), device->written.end(), confirm.begin(), confirm.end()),
        device->written.end());
    // The list of line settings grows over both cases, so the last entry belongs to this one; it
    // is None whether or not the reply was accepted.
    EXPECT_EQ(device->lines.back().parity, Parity::None);
  }
}

TEST_F(HandshakeTest, StopEndsTheEndlessWait) {
  auto ctx = context("M8-6K-E2K", Operation::CheckOnly);
  // context() raises the flag, so the stop has to come after it. Nothing is queued, so no frame
  // can end the wait instead.
  running.stop();
  EXPECT_EQ(handshake(*ctx), StepResult::Terminated);
}

TEST(StatusClock, CountsGiveTheClock) {
  struct Case {
    unsigned family;
    int variant;
    uint8_t version;
    size_t pos;
    uint16_t count;
    uint32_t expected;
  };
  // Each clock reported here comes to 11059200 Hz; for family 36, 65536 - 64384 = 1152, and 1152 ×
  // 4 × 2400 is that value. Families 2 and 5 run the same firmware, but their counts lie at
  // different positions and scale differently.
  const Case cases[] = {
      {0, 0, 0x48, 3, 2688, 2688u * 2400 * 12 / 7},  // old firmware
      {5, 0, 0x72, 3, 2688, 2688u * 2400 * 12 / 7},  // family 5 always
      {2, 5, 0x72, 13, 384, 384u * 2400 * 12},       // new firmware, families 0..4
      {10, 5, 0x72, 13, 4608, 4608u * 2400},         // families 6..13
      {36, 4, 0x72, 13, 64384, (65536u - 64384) * 4 * 2400},
      {36, 3, 0x72, 13, 64384, 0},  // trimmed chips report no clock here
  };
  for (const auto& c : cases) {
    // Only the two bytes at pos are filled, so a count read from a wrong position does not give
    // the expected clock.
    uint8_t status[64] = {};
    status[c.pos] = static_cast<uint8_t>(c.count >> 8);
    status[c.pos + 1] = static_cast<uint8_t>(c.count);
    EXPECT_EQ(statusClockHz(c.family, c.variant, c.version, status, 2400).value_or(0), c.expected)
        << c.family;
  }
}

TEST(Identification, OptionsModifiableRule) {
  struct Case {
    uint8_t version;
    char letter;
    bool expected;
  };
  // The letter sets the limit within a version: 6.6 passes with H but not I, 7.1 with L but not M.
  // A later version alone is not enough, as 7.1M fails where 6.6H passes.
  const Case cases[] = {{0x66, 'C', true},  {0x66, 'H', true}, {0x66, 'I', false},
                        {0x65, 'D', false}, {0x71, 'L', true}, {0x71, 'M', false},
                        {0x72, 'A', true}};
  for (const auto& c : cases) EXPECT_EQ(optionsModifiable(c.version, c.letter), c.expected);
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A garbled clock count gives a clock no chip runs at (beyond 32 bits at fast handshake rates):
// identification refuses it instead of carrying on with a wrong frequency.
TEST_F(HandshakeTest, AnImpossibleClockIsAWrongAnswer) {
  auto ctx = context("M1-2K-E4K", Operation::Download);
  settings.minBaud = 115200;
  Bytes payload = statusPayload(40, 0x72, 'S', 0xC000);
  payload[13] = 0xFF, payload[14] = 0xFF;  // 65535 × 115200 × 12 Hz
  EXPECT_EQ(handshakeAndIdentify(*ctx, payload, true), StepResult::WrongAnswer);
  EXPECT_NE(sink.text.find("which cannot be right"), std::string::npos) << sink.text;
  // The function hands back the full product, 90595584000, although 32 bits end at 4294967295;
  // refusing it is left to identify. The uint64_t operand keeps the expected value from wrapping.
  EXPECT_EQ(statusClockHz(0, 5, 0x72, payload.data(), 115200).value_or(0),
            uint64_t{65535} * 115200 * 12);
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// The status frame is taken without verifying its checksum; but a frame that fails it and
// names what cannot be the chip (another model, an unknown signature, a firmware no chip of the
// family has, no chip's answer) is not acted on: the handshake waits on, takes a frame that
// follows, and otherwise ends with its own cause.
TEST_F(HandshakeTest, ADamagedStatusFrameIsNotActedOn) {
  // Damage on the line: one byte of the frame (payload position, or -1 for the checksum byte).
  struct Damage {
    int pos;
    uint8_t value;
  };
  struct Case {
    const char* name;
    std::string selected;
    uint8_t answer;  // 0x50, or 0x80 for a chip that asks to be confirmed
    uint16_t magic;
    uint8_t version;
    char letter;
    std::optional<Damage> damage;
    bool goodFrameFollows;
    StepResult result;
    FailureCause cause;
    const char* line;  // in the log, or nullptr for no checksum line at all
  };
  const char* kTaken = "failed its checksum ; what it names is as expected, so it is taken";
  const char* kNotTaken = "failed its checksum and names another chip or firmware";
  const char* kDamaged = "The chip's status frame was damaged on the line .";
  // Position 20 is the high byte of the magic: 0xF5 turns 0xF440 into 0xF540, another model's,
  // while 0x12 makes 0x1240, expected to match no row. Position 21 is the low byte and turns
  // 0xC000 into 0xC077.
  const Case cases[] = {
      {"only the checksum byte damaged", "M8-6K-E2K", 0x50, 0xF440, 0x72, 'T', Damage{-1, 0x11},
       false, StepResult::Success, FailureCause::None, kTaken},
      {"the magic names another model", "M8-6K-E2K", 0x50, 0xF440, 0x72, 'T', Damage{20, 0xF5},
       false, StepResult::WrongAnswer, FailureCause::StatusFrameDamaged, kDamaged},
      {"the magic names no model", "M8-6K-E2K", 0x50, 0xF440, 0x72, 'T', Damage{20, 0x12}, false,
       StepResult::WrongAnswer, FailureCause::StatusFrameDamaged, kDamaged},
      {"a firmware outside the family's", "M8-6K-E2K", 0x50, 0xF440, 0x72, 'T', Damage{17, 0x2C},
       false, StepResult::WrongAnswer, FailureCause::StatusFrameDamaged, kNotTaken},
      {"a letter that is none", "M8-6K-E2K", 0x50, 0xF440, 0x72, 'T', Damage{18, 0x94}, false,
       StepResult::WrongAnswer, FailureCause::StatusFrameDamaged, kNotTaken},
      {"a board's answer code", "M8-6K-E2K", 0x50, 0xF440, 0x72, 'T', Damage{0, 0x51}, false,
       StepResult::WrongAnswer, FailureCause::StatusFrameDamaged, kNotTaken},
      {"another frame follows and is taken", "M8-6K-E2K", 0x50, 0xF440, 0x72, 'T', Damage{20, 0xF5},
       true, StepResult::Success, FailureCause::None, kNotTaken},
      {"a chip asking for confirmation gets none", "M1-2K-E4K", 0x80, 0xC000, 0x48, 'C',
       Damage{21, 0x77}, false, StepResult::WrongAnswer, FailureCause::StatusFrameDamaged,
       kDamaged},
      // A sound frame in another generation's checksum width is a chip of that generation.
      {"another generation's sound frame", "M8-6K-E2K", 0x80, 0xC000, 0x48, 'C', std::nullopt,
       false, StepResult::WrongModel, FailureCause::None, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.clear();
    device->written.clear();
    // A frame that is not acted on leaves the handshake waiting, so the cases with nothing behind
    // it need a time-out to end. On the virtual clock it costs no real time.
    settings.handshakeTimeoutMs = 3000;
    auto ctx = context(c.selected, Operation::Download);
    Bytes payload = statusPayload(40, c.version, c.letter, c.magic);
    payload[0] = c.answer;
    // The width is that of the chip in the frame, not of the selected model, which is what makes
    // the last case a sound frame.
    const bool twoByte = table.findByStatus(c.magic, 0)->protocolVariant() != 0;
    const Bytes good = buildFrame(kFrameFromTarget, payload, twoByte);
    Bytes frame = good;
    // The payload starts at frame byte 5, so position 20 is byte 25; the last checksum byte is the
    // one before the closing byte. The checksum is not computed again, so the changed frame fails
    // it.
    if (c.damage) frame[c.damage->pos < 0 ? frame.size() - 2 : 5 + c.damage->pos] = c.damage->value;
    device->queue(frame);
    if (c.goodFrameFollows) device->queue(good);
    // In the session's order: the frame named first, then confirmed.
    StepResult r = receiveStatus(*ctx);
    if (r == StepResult::Success) r = identify(*ctx);
    // Confirming comes last, so a chip that identify refuses is sent no confirmation.
    if (r == StepResult::Success) r = confirmReady(*ctx);
    EXPECT_EQ(r, c.result) << sink.text;
    EXPECT_EQ(ctx->cause, c.cause) << sink.text;
    if (c.line) {
      EXPECT_NE(sink.text.find(c.line), std::string::npos) << sink.text;
    } else {
      EXPECT_EQ(sink.text.find("failed its checksum"), std::string::npos) << sink.text;
    }
    if (c.cause == FailureCause::StatusFrameDamaged) {
      // A type logged here would have been read from damaged bytes.
      EXPECT_EQ(sink.text.find("MCU type"), std::string::npos) << sink.text;
      EXPECT_EQ(sink.text.find("Unknown MCU type"), std::string::npos) << sink.text;
      // Both widths are searched, so a confirmation framed for the other generation would be
      // noticed too.
      for (bool width : {false, true}) {
        const Bytes confirmation = buildFrame(kFrameFromHost, Bytes{0x80}, width);
        EXPECT_EQ(std::search(device->written.begin(), device->written.end(), confirmation.begin(),
                              confirmation.end()),
                  device->written.end());
      }
    }
    if (c.goodFrameFollows) {
      EXPECT_EQ(ctx->target.model->name, c.selected);
    }
  }
}

// A two-byte frame damaged so that, read with one checksum byte, it happens to hold: only the
// width of the generation it names counts.
TEST_F(HandshakeTest, ADamagedFrameDoesNotPassInTheOtherWidth) {
  settings.handshakeTimeoutMs = 3000;
  auto ctx = context("M8-6K-E2K", Operation::Download);
  Bytes payload = statusPayload(40, 0x72, 'T', 0xF440);
  // These 17 bytes add 4335 to the sum, so its high byte is at least 0x10 and taking it off the
  // firmware byte below really changes the frame.
  std::fill(payload.begin() + 23, payload.end(), 0xFF);  // bytes no layout uses
  Bytes frame = buildFrame(kFrameFromTarget, payload, true);
  const uint8_t high = frame[frame.size() - 3];
  // Read with one checksum byte, the stored high byte counts as data. Lowering the firmware byte
  // by the same amount cancels it, so the low byte still matches, while the two-byte sum is now
  // too small by that amount.
  frame[5 + 17] = static_cast<uint8_t>(0x72 - high);  // the sum read with one byte still holds
  FrameReceiver rx;
  struct Reader final : ByteReader {
    Bytes bytes;
    size_t at = 0;
    size_t read(uint8_t* b, size_t n) override {
      size_t k = std::min(n, bytes.size() - at);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), k, b);
      at += k;
      return k;
    }
  } reader;
  reader.bytes = frame;
  // These three prove the set-up: the frame is received whole, holds with one checksum byte and
  // fails with two. Otherwise the refusal below could have another reason.
  ASSERT_TRUE(rx.receive(reader, false, true, false));
  ASSERT_TRUE(rx.checksumHolds(false));
  ASSERT_FALSE(rx.checksumHolds(true));
  device->queue(frame);
  EXPECT_EQ(handshake(*ctx), StepResult::WrongAnswer) << sink.text;
  EXPECT_EQ(ctx->cause, FailureCause::StatusFrameDamaged);
}

}  // namespace
}  // namespace vor
