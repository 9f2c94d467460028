// Injected faults, paced timing and the state record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SimHost.h"
#include "sim/ChipState.h"

namespace vor::sim::test {
namespace {

TEST(FaultSpecText, ParsesItemsInAnyOrderAndRejectsTheRest) {
  auto s = FaultSpec::parse(" drop=0.25, seed=9 ,noise=1,repeat=0");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->drop, 0.25);
  EXPECT_EQ(s->noise, 1.0);
  EXPECT_EQ(s->seed, 9u);
  EXPECT_TRUE(s->any());
  EXPECT_FALSE(FaultSpec::parse("")->any());
  struct Bad {
    const char* text;
    const char* says;
  } bad[] = {{"noise", "NAME=VALUE"},         {"noise=1.5", "probability"},
             {"noise=-0.1", "probability"},   {"drop=x", "probability"},
             {"sparks=0.1", "unknown fault"}, {"seed=1.5", "whole number"},
             {"seed=", "whole number"}};
  for (const auto& b : bad) {
    std::string why;
    EXPECT_FALSE(FaultSpec::parse(b.text, &why)) << b.text;
    EXPECT_NE(why.find(b.says), std::string::npos) << b.text << ": " << why;
  }
  auto round = FaultSpec::parse(s->toString());
  ASSERT_TRUE(round);
  EXPECT_EQ(round->drop, s->drop);
  EXPECT_EQ(round->seed, s->seed);
}

ChipConfig withFaults(const char* spec) {
  ChipConfig c;
  c.faults = *FaultSpec::parse(spec);
  return c;
}

TEST(Faults, DroppedAnswersNeverComeAndAreRecorded) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, withFaults("drop=1"));
  EXPECT_FALSE(h.handshake(500));
  EXPECT_FALSE(h.chip().currentSession().faults.empty());
  EXPECT_TRUE(h.chip().currentSession().errors.empty());  // a fault is not a protocol error
}

TEST(Faults, CorruptedAnswersFailTheChecksum) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, withFaults("corrupt=1"));
  ASSERT_TRUE(h.handshake());  // received without verification
  h.send({0x00, 0x02, 0x00, 0x00, 0xFF, 0x00});
  EXPECT_FALSE(h.receive(500));
}

TEST(Faults, NoiseBeforeAnswersStillLetsFramesThrough) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, withFaults("noise=1,seed=3"));
  ASSERT_TRUE(h.handshake());
  int got = 0;
  for (int i = 0; i < 10; ++i) got += h.exchange({0x00, 0x02, 0x00, 0x00, 0xFF, 0x00}) ? 1 : 0;
  EXPECT_GE(got, 7);  // a noise byte may now and then look like a frame start
  EXPECT_GE(h.chip().currentSession().faults.size(), 10u);
}

// The oldest boot loaders enter their session on the host's confirmation; one that refuses it
// answers with another code and leaves its boot loader: nothing more is heard, and the session
// it began counts as never identified.
TEST(Faults, ARefusedConfirmationLeavesNoIdentifiedSession) {
  auto spec = FaultSpec::parse("refuse=1");
  ASSERT_TRUE(spec && spec->any());
  EXPECT_EQ(FaultSpec::parse(spec->toString())->refuse, 1.0);
  for (const char* faults : {"", "refuse=1"}) {
    SCOPED_TRACE(faults);
    const bool refuses = *faults != 0;
    Host h(rowOf(0, 0), {6, 6, 4, 'C'}, withFaults(faults));
    auto status = h.handshake();
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)[0], 0x80);
    EXPECT_EQ(h.exchange({0x80}), (Bytes{static_cast<uint8_t>(refuses ? 0x00 : 0x50)}));
    EXPECT_EQ(h.exchange({0x82}, 500).has_value(), false);  // the end frame has no answer
    h.drain(2000);
    ASSERT_EQ(h.chip().sessions().size(), 1u);
    const SessionRecord& s = h.chip().sessions()[0];
    EXPECT_EQ(s.reached, refuses ? SessionStep::None : SessionStep::Identified);
    EXPECT_EQ(s.endedByHost, !refuses);
    EXPECT_TRUE(s.errors.empty()) << s.errors.front().text;
  }
}

TEST(Faults, HungChipAnswersNothingUntilTheSessionEnds) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, withFaults("hang=1"));
  ASSERT_TRUE(h.handshake());
  EXPECT_FALSE(h.exchange({0x00, 0x02, 0x00, 0x00, 0xFF, 0x00}, 500));
  EXPECT_FALSE(h.exchange({0x00, 0x02, 0x00, 0x00, 0xFF, 0x00}, 500));
  h.drain(2000);
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  EXPECT_EQ(h.chip().sessions()[0].faults, std::vector<std::string>{"chip stopped answering"});
}

// Old-protocol blocks with repeat requests: the host sends the block again with 0x30.
uint32_t programWithRepeats(const char* spec) {
  const ModelRecord& row = rowOf(10);
  Host h(row, {6, 6, 4, 'C'}, withFaults(spec));
  EXPECT_TRUE(h.handshake());
  EXPECT_TRUE(h.exchange({0x50, 0x00, 0x00, 0x36, 0x01, static_cast<uint8_t>(row.magic >> 8),
                          static_cast<uint8_t>(row.magic)}));
  h.send({0x8E, 0xC0, 0xFA, 0x3F, 12, 40});
  h.target.clock.advance(200);
  h.baud(115200);
  EXPECT_EQ(h.receive(5000), Bytes{0x84});
  Bytes erase = {0x84, 0x00, 0x00, 0x02, 0x00};
  for (int i = 16; i >= 0; i -= 8) erase.push_back(static_cast<uint8_t>(row.codeSize >> i));
  erase.insert(erase.end(), 11, 0x00);
  for (int i = 0; i < 115; ++i) erase.push_back(static_cast<uint8_t>(0x80 - i));
  EXPECT_TRUE(h.exchange(erase, 15000));
  for (uint32_t block = 0; block < 8; ++block) {
    uint8_t cmd = 0x00;
    for (int attempt = 0; attempt < 50; ++attempt) {
      Bytes b = {
          cmd, 0, 0, static_cast<uint8_t>(block >> 1), static_cast<uint8_t>(block << 7), 0x00, 4, 1,
          2,   3, 4};
      auto a = h.exchange(b);
      EXPECT_TRUE(a);
      if (!a || (*a)[0] == 0x00) break;
      EXPECT_EQ((*a)[0], 0x30);  // asks for the block again
      cmd = 0x30;
    }
  }
  EXPECT_EQ(h.chip().flash()[7 * 128 + 3], 4);
  return h.chip().currentSession().blockRepeatsAsked;
}

TEST(Faults, BlockRepeatRequestsAreRepeatableBySeed) {
  uint32_t a = programWithRepeats("repeat=0.5,seed=4");
  EXPECT_GT(a, 0u);
  EXPECT_EQ(programWithRepeats("repeat=0.5,seed=4"), a);
  EXPECT_EQ(programWithRepeats("repeat=0"), 0u);
}

TEST(Pace, BytesTakeTheirWireTimeAndFlashTakesItsTime) {
  ChipConfig paced;
  paced.timing = ChipTiming::paced();
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, paced);
  uint32_t t0 = h.now();
  ASSERT_TRUE(h.handshake());
  // 64 payload bytes and 8 of framing, 11 bits each at 2400 baud: about 330 ms.
  uint32_t took = h.now() - t0;
  EXPECT_GE(took, 72u * 11 * 1000 / 2400);
  EXPECT_LT(took, 72u * 11 * 1000 / 2400 + 60);

  Host fast(rowOf(36, 3), {7, 2, 5, 'T'});
  t0 = fast.now();
  ASSERT_TRUE(fast.handshake());
  EXPECT_LT(fast.now() - t0, 30u);
}

// One sync byte, the status frame, 50 ms of host thinking, one measurement exchange with two
// keep-alive bytes, one right behind the request and one while the chip works: every byte at
// 11 bits (even parity) at 2400 baud, the chip's 20 ms answer delay twice, the keep-alives
// counted once in the minimum (they travel while the chip works), the host's delay as idle time.
TEST(Pace, SessionTimingCountsWireBusyAndIdleTime) {
  ChipConfig paced;
  paced.timing = ChipTiming::paced();
  paced.timing.answerMs = 20;
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, paced);
  h.sendRaw({0x7F});
  ASSERT_TRUE(h.receive(2000, false));
  h.target.clock.advance(50);
  const Bytes measure = {0x00, 0x02, 0x00, 0x00, 0xFF, 0x03};
  h.send(measure);
  h.sendRaw({0xFE});
  h.target.clock.advance(75);  // the request is through after 64 ms; the chip answers at 84
  h.sendRaw({0xFE});
  auto a = h.receive();
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)[0], 0x00);
  h.drain(2000);  // the session ends by silence
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  const SessionRecord& s = h.chip().sessions()[0];
  const SessionTiming& t = s.timing;
  EXPECT_TRUE(s.errors.empty());

  const double byteMs = 11 * 1000.0 / 2400;
  const uint32_t statusBytes = t.chipBytes - 14;  // the answer: 6 payload bytes and 8 of frame
  EXPECT_EQ(t.hostBytes, 1u + 14 + 2);
  EXPECT_EQ(t.answers, 2u);
  EXPECT_EQ(statusBytes, h.chip().statusPayload().size() + 8);
  EXPECT_NEAR(t.hostWireMs, t.hostBytes * byteMs, 1e-6);
  EXPECT_NEAR(t.chipWireMs, t.chipBytes * byteMs, 1e-6);
  EXPECT_NEAR(t.wireMs(), (t.hostBytes + t.chipBytes) * byteMs, 1e-6);
  EXPECT_NEAR(t.chipBusyMs, 40.0, 1e-6);
  EXPECT_NEAR(t.minimumMs, t.wireMs() + t.chipBusyMs - 2 * byteMs, 1e-6);
  EXPECT_NEAR(t.firstByteMs, 0.0, 1e-6);
  EXPECT_NEAR(t.durationMs(), t.minimumMs + t.idleMs(), 1e-6);
  // The host read the status frame within a millisecond of its last byte, then paused 50 ms.
  EXPECT_GE(t.idleMs(), 50.0);
  EXPECT_LT(t.idleMs(), 51.0);
  EXPECT_EQ(t.idleGaps, 1u);
  EXPECT_EQ(t.pauses, 1u);
  EXPECT_NEAR(t.pauseMs, t.idleMs(), 1e-6);

  std::string json = chipStateJson(h.chip(), s);
  char minimum[64];
  std::snprintf(minimum, sizeof minimum, "\"minimumMs\":%.3f", t.minimumMs);
  for (const std::string& field :
       {std::string(minimum), std::string("\"chipBusyMs\":40.000"), std::string("\"hostBytes\":17"),
        std::string("\"wireMs\":"), std::string("\"durationMs\":"), std::string("\"pauses\":1")}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
  }
}

// A pseudo-terminal does not carry the parity: the host's bytes are timed with the chip's
// framing, and two stop bits make a byte one bit longer.
TEST(Pace, HostBytesWithUnknownParityTakeTheChipsFraming) {
  ChipConfig paced;
  paced.timing = ChipTiming::paced();
  struct Case {
    int variant;
    int stopBitCode;
    double bits;
  } cases[] = {{3, 0, 11}, {3, 2, 12}, {0, 0, 10}};
  for (const auto& c : cases) {
    const ModelRecord& row = rowOf(c.variant == 0 ? 2 : 36, c.variant);
    SimulatedChip chip(row, FirmwareVersion::defaultFor(row.family()), paced);
    chip.setHostLine({9600, std::nullopt, c.stopBitCode}, 0);
    chip.fromHost(std::vector<uint8_t>{0x7F}, 0);
    chip.advance(100);
    ASSERT_TRUE(chip.inSession());
    EXPECT_NEAR(chip.currentSession().timing.hostWireMs, c.bits * 1000 / 9600, 1e-9)
        << "variant " << c.variant << ", stop bits " << c.stopBitCode;
  }
}

TEST(StateRecord, DescribesTheChipAfterASessionAndIsWrittenWhole) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'});
  ASSERT_TRUE(h.handshake());
  h.drain(2000);
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  std::string json = chipStateJson(h.chip(), h.chip().sessions()[0]);
  for (const char* field :
       {"\"result\":\"identified\"", "\"bauds\":[{\"phase\":\"handshake\",\"chip\":2400",
        "\"code\":{\"size\":", "\"used\":0", "\"locked\":false", "\"programmedHz\":null",
        "\"errors\":[]"}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << " in " << json;
  }
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.back(), '}');

  auto dir =
      std::filesystem::temp_directory_path() / ("vor_sim_state_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "chip.json").string(), why;
  ASSERT_TRUE(writeFileAtomically(path, json, &why)) << why;
  std::ifstream in(path);
  std::string back((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(back, json + "\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
  EXPECT_FALSE(writeFileAtomically((dir / "missing" / "chip.json").string(), json, &why));
  EXPECT_NE(why.find("missing"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vor::sim::test
