#pragma once
// A target chip's boot loader, simulated: it is fed the bytes the host sends (and the line
// settings the host uses), keeps its own notion of time for erasing, writing and rebooting, and
// produces the bytes it answers. It knows nothing about how those bytes travel: the in-process
// SimulatedPort and the pseudo-terminal program are its transports.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/IspFrame.h"
#include "engine/SerialLink.h"
#include "model/ModelRecord.h"
#include "sim/Cipher.h"
#include "sim/Faults.h"
#include "sim/Firmware.h"
#include "sim/Oscillator.h"
#include "sim/Uart.h"
#include "sim/UserFirmware.h"

namespace vor::sim {

// Guard bytes that the 7.2+ boot loaders expect in front of the data of their write commands.
constexpr std::array<uint8_t, 2> kGuardFirst = {0x5A, 0xA5};
constexpr std::array<uint8_t, 2> kGuardSecond = {0x96, 0x69};
// The line a USB transport shares with the chip: any rate would do, as long as both ends use it.
constexpr double kUsbLineBaud = 115200;

// The eight option layouts, by family number.
enum class OptionLayout { A, B, C, D, E, F, G, H, None };
OptionLayout optionLayoutOf(unsigned family);

// How long things take on the chip. The defaults answer at once (unit tests on a virtual clock);
// paced() gives wire time and flash times like a real part, for benchmarks.
struct ChipTiming {
  bool wireTime = false;          // every byte takes its time on the line at the current rate
  uint32_t answerMs = 0;          // from the end of a command to the start of its answer
  uint32_t eraseBaseMs = 0;       // erase: fixed part
  uint32_t eraseMsPerSector = 0;  // erase: per 512-byte sector
  uint32_t writeMsPerBlock = 0;   // flash write time of one program block
  // After a baud change answered at the new rate: time the host gets to switch its own port
  // (it pauses up to 200 ms at the slowest rates before switching).
  uint32_t newRateAnswerMs = 300;
  // Silence after which a started session counts as over (the host closed the port).
  uint32_t sessionIdleMs = 1500;
  // From the end of a session until the boot loader listens again (power cycle, reset).
  uint32_t rebootMs = 300;
  // With user firmware: how long the boot loader listens for sync bytes after a power-on or a
  // jump from the firmware before it starts the user's program.
  uint32_t bootListenMs = 1000;

  static ChipTiming paced();
};

struct ChipConfig {
  uint64_t seed = 1;
  // Crystal or external clock. 0: none, the chip runs from its internal oscillator where it has
  // one and from an 11.0592 MHz crystal otherwise. Non-zero on a chip with a clock-source option
  // selects the external clock in its factory options.
  uint32_t clockHz = 0;
  ChipTiming timing;
  FaultSpec faults;
  // The user's firmware in the flash: the chip starts running it, not its boot loader, and
  // goes back to it after every session.
  std::optional<UserFirmwareSpec> userFirmware;
};

// The furthest a session got.
enum class SessionStep {
  None,        // no handshake
  Identified,  // status frame sent (and confirmed where the protocol asks for it)
  BaudChanged,
  Erased,
  Programmed,
  Complete,  // options written, or nothing left to write for this chip
};
const char* sessionStepName(SessionStep step);

struct BaudUse {
  std::string phase;  // "handshake", "baud test", "download"
  double chipBaud = 0;
  double hostBaud = 0;  // the host's rate at the first good frame at this rate (0: none came)
};

struct ProtocolError {
  double atMs = 0;
  std::string text;
};

// Where a session's time went, from the line's point of view. Every byte counts at the rate and
// framing it travelled with (start bit, 8 data bits, parity bit with even parity, stop bits); the
// chip is busy from the end of a command to the start of its answer (erase, flash writes, its
// fixed answer delays). Meaningful for a paced chip, whose bytes take their wire time.
struct SessionTiming {
  double firstByteMs = 0;  // start of the session's first byte, either direction
  double lastByteMs = 0;   // end of its last byte
  double hostWireMs = 0;   // sum over the bytes the host sent
  double chipWireMs = 0;   // sum over the bytes the chip sent
  double chipBusyMs = 0;   // sum of the chip's answer delays
  // The part of the session in which a line or the chip was busy (the union of the above, so
  // keep-alive bytes sent while the chip works count once): the shortest the session could be.
  double minimumMs = 0;
  // The gaps in which the chip waited for the host, and those of them that were deliberate
  // pauses (at least kPauseMs: the host's waits before a step) rather than its reaction time.
  static constexpr double kPauseMs = 5;
  uint32_t idleGaps = 0;
  uint32_t pauses = 0;
  double pauseMs = 0;
  uint32_t hostBytes = 0;
  uint32_t chipBytes = 0;
  uint32_t answers = 0;
  // The program phase: from the first program block's first byte to the end of the answer to
  // the last one, and the part of it the line or the flash was busy (the chip's own accounting
  // of wire and write time, counted once where they overlap).
  double programFromMs = 0;
  double programToMs = 0;
  double programMinimumMs = 0;
  double programMs() const { return programToMs > programFromMs ? programToMs - programFromMs : 0; }

  double wireMs() const { return hostWireMs + chipWireMs; }
  double durationMs() const { return lastByteMs - firstByteMs; }
  // Time inside the session in which the chip waited for the host.
  double idleMs() const { return durationMs() - minimumMs; }
};

struct SessionRecord {
  int index = 0;
  SessionStep reached = SessionStep::None;
  bool endedByHost = false;  // an explicit end-of-session frame, not silence
  std::vector<BaudUse> bauds;
  std::vector<ProtocolError> errors;
  std::vector<std::string> faults;  // faults injected on purpose (not protocol errors)
  uint32_t blocksWritten = 0;
  uint32_t blockRepeatsAsked = 0;
  uint32_t garbageBytes = 0;  // bytes received while the host's line did not match
  double startMs = 0;
  double endMs = 0;      // when the chip took the session as over (end frame, last answer, silence)
  SessionTiming timing;  // complete once the session has ended
};

// The option state the chip keeps, in the chip's own form (HardwareOptions numbering: byte n is
// option byte n as the chip holds it).
struct StoredOptions {
  std::array<uint8_t, 16> bytes{};     // 0..15; 14 is the download-condition byte
  uint8_t trimValue = 0;               // internal oscillator setting used after reset
  uint8_t trimRange = 0;               // range byte as written (Divided: bits 0..1 quarter steps)
  uint8_t divider = 1;                 // Divided group only
  uint32_t programmedHz = 0xFFFFFFFF;  // the frequency the host said it trimmed to; never: all 1s
  std::array<uint8_t, 4> rs485{0xFF, 0xFF, 0xFF, 0xFF};  // block bytes 3, 4, 6, 7
  bool emulatorMark = false;                             // option byte 60 bit 0 cleared
  uint32_t clockHz = 0;  // the clock the host told an older chip it runs at (0: none)
};

class SimulatedChip {
 public:
  SimulatedChip(const ModelRecord& model, FirmwareVersion firmware, ChipConfig config = {});

  // --- transport side ---
  // Times are milliseconds on the transport's clock, with fractions where the transport has
  // them (a paced chip times its bytes to the microsecond); they only ever move forward.
  // The host's line settings now (rate; parity when the transport can see it).
  void setHostLine(const UartLine& line, double nowMs);
  // Bytes the host has just sent.
  void fromHost(std::span<const uint8_t> bytes, double nowMs);
  // Bytes that have reached the host by nowMs, as the host's UART sees them (garbage when its
  // line does not match the chip's). At most max bytes; the rest stays queued.
  std::vector<uint8_t> toHost(double nowMs, size_t max = SIZE_MAX);
  // The host purged its queues: whatever had arrived and was not read is gone.
  void hostPurged(double nowMs);
  // Runs everything due by nowMs (answers, reboots, session ends).
  void advance(double nowMs);
  // The next moment at which something happens by itself, if any.
  std::optional<double> nextEventAt() const;
  // The same rounded up to a whole millisecond, for millisecond clocks.
  std::optional<uint32_t> nextEventMs() const;

  // --- USB boot loader side (firmware 7.2 and later) ---
  // Plugged in over USB, the boot loader starts its session at once: no sync bytes, no baud
  // change, the download clock from the start; its status answer, which also reports its trim
  // values, is queued on the line it shares with the transport. The transport hands it the
  // requests as the command payloads they stand for and reads the answers back with toHost().
  void usbPlugIn(double nowMs);
  // The prepare request: the session is ready for the password check and the erase.
  void usbPrepare(double nowMs);
  void usbCommand(std::span<const uint8_t> payload, double nowMs);
  // The request that ends the session.
  void usbEnd(double nowMs);
  bool usbAttached() const { return usb_; }

  // --- what the chip holds and saw ---
  const ModelRecord& model() const { return model_; }
  const FirmwareVersion& firmware() const { return firmware_; }
  uint8_t protocolVariant() const { return variant_; }  // raised to 5 for 7.2+ older families
  OptionLayout layout() const { return layout_; }
  const std::vector<uint8_t>& flash() const { return flash_; }    // code area, codeSize bytes
  const std::vector<uint8_t>& eeprom() const { return eeprom_; }  // eepromSize bytes
  const StoredOptions& options() const { return options_; }
  const std::array<uint8_t, 7>& chipId() const { return chipId_; }
  const RcOscillator& oscillator() const { return osc_; }
  // The clock the user program will run from after reset: the trimmed RC frequency, or the
  // external clock.
  double runFrequencyHz() const;
  // The clock the boot loader runs the current download at.
  double downloadClockHz() const { return downloadClockHz_; }
  const UartLine& chipLine() const { return chipLine_; }
  bool usesExternalClock() const;
  // Download password and lock-out.
  const std::vector<uint8_t>& password() const { return password_; }
  bool passwordRequired() const;
  int wrongPasswords() const { return wrongPasswords_; }
  bool locked() const { return locked_; }
  const std::optional<UserKey>& userKey() const { return key_; }
  // Sessions ended so far and the one in progress (index = sessions().size() when active).
  const std::vector<SessionRecord>& sessions() const { return sessions_; }
  const SessionRecord& currentSession() const { return current_; }
  bool inSession() const { return phase_ == Phase::AwaitConfirm || phase_ == Phase::Session; }
  bool listening() const { return phase_ == Phase::Listening; }
  // Every error of every session, oldest first.
  std::vector<ProtocolError> allErrors() const;
  // The status frame payload the chip sends at the handshake (for the transports' logs and tests).
  std::vector<uint8_t> statusPayload() const;
  // Called after every finished session (state files).
  void setSessionEndHandler(std::function<void(const SimulatedChip&, const SessionRecord&)> f) {
    onSessionEnd_ = std::move(f);
  }

  // --- the user's firmware, power and reset (UserFirmwareChip.cpp) ---
  // The program runs (the boot loader does not listen).
  bool runningUserCode() const { return phase_ == Phase::UserCode; }
  bool powered() const { return phase_ != Phase::Off; }
  const UserFirmware* userFirmware() const { return app_ ? &*app_ : nullptr; }
  // The target's supply switched; power-on starts the boot loader.
  void setPower(bool on, double nowMs);
  // The reset pin held or released; release starts the boot loader as a power-on does.
  void setResetHeld(bool held, double nowMs);
  // Bytes the firmware received at another line setting than its own (garbage to it).
  uint32_t garbageToFirmware() const { return garbageToFirmware_; }

  // Test helpers: put data into the chip as if a previous download had left it there.
  void presetFlash(uint32_t address, std::span<const uint8_t> data);
  void presetPassword(std::span<const uint8_t> password);
  void presetOptions(const StoredOptions& options) { options_ = options; }
  // The 256 wrapped key bytes as the host sends them; false when they unwrap to no permutation.
  bool presetUserKey(std::span<const uint8_t> wrapped) {
    auto key = UserKey::fromWrapped(wrapped);
    if (key) key_ = *key;
    return key.has_value();
  }

 private:
  enum class Phase { Listening, AwaitConfirm, Session, UserCode, Rebooting, Off };

  struct Outgoing {
    double atMs;  // when its stop bit is through
    uint8_t byte;
    UartLine line;  // the chip's line when it sent the byte
  };
  struct Incoming {
    double atMs;  // when it has fully arrived
    uint8_t byte;
    double wireMs;  // its time on the line
  };
  struct Pending {
    double atMs;
    double commandEndMs = 0;           // when the command it answers had arrived
    std::vector<uint8_t> payload;      // an answer frame
    std::optional<double> rateBefore;  // switch the chip's UART to this rate before sending
    std::optional<double> rateAfter;   // ... and to this one once the answer is out
    std::string phase;                 // phase name for the baud log when a rate changes
    bool endsSession = false;
    bool programBlock = false;  // the answer to a program block
  };

  class InputReader;

  void receiveByte(uint8_t byte, double nowMs);
  // A byte that reaches the user's firmware; its answer or its jump into the boot loader.
  void firmwareReceive(uint8_t byte, double nowMs);
  // The boot loader starts (power-on, reset, a jump from the firmware).
  void bootLoaderStarts(double nowMs);
  // Power gone or reset held: whatever ran stops, a session included.
  void stopRunning(double nowMs);
  void handleFrame(std::span<const uint8_t> payload, double nowMs);
  void startSession(double nowMs);
  void endSession(double nowMs, bool byHost);
  void error(double nowMs, std::string text);
  void answer(std::vector<uint8_t> payload, double nowMs, uint32_t delayMs = 0);
  // An answer to the command that ended at nowMs; p.atMs says when it goes out.
  void schedule(Pending p, double nowMs);
  void sendAnswer(const Pending& p, double nowMs);
  // Accounting of the session's time: bytes and busy spans as they happen.
  void noteHostByte(const Incoming& in);
  void noteActivity(double fromMs, double toMs);
  void closeTiming();
  void setChipRate(double baud, const std::string& phase);
  void reach(SessionStep step);
  std::vector<uint8_t> ack(uint8_t command) const;  // newer loaders: low four bits and "T"

  // Command handlers; each returns false when it refused the frame (error already recorded).
  bool onConfirm(std::span<const uint8_t> p, double now);
  bool onPrepare(std::span<const uint8_t> p, double now);
  bool onClassicTrim(std::span<const uint8_t> p, double now);
  bool onMeasure(std::span<const uint8_t> p, double now);
  bool onBaud(std::span<const uint8_t> p, double now);
  bool onCheck80(std::span<const uint8_t> p, double now);
  bool onOldErase(std::span<const uint8_t> p, double now);
  bool onPasswordCheck(std::span<const uint8_t> p, double now);
  bool onErase(std::span<const uint8_t> p, double now);
  bool onOldBlock(std::span<const uint8_t> p, double now);
  bool onBlock(std::span<const uint8_t> p, double now);
  bool onClose69(std::span<const uint8_t> p, double now);
  bool onOldOptions(std::span<const uint8_t> p, double now);
  bool onOptions(std::span<const uint8_t> p, double now);
  bool onVariant0Finish(std::span<const uint8_t> p, double now);
  bool onUserKey(std::span<const uint8_t> p, double now);
  bool onNewPassword(std::span<const uint8_t> p, double now);

  bool checkGuard(std::span<const uint8_t> p, size_t at, double now);
  bool checkMagic(std::span<const uint8_t> p, size_t at, double now);
  bool writeBytes(uint32_t address, std::span<const uint8_t> data, double now);
  void eraseAll(uint32_t eepromSectors);
  void decodeOptionBlock(std::span<const uint8_t> block);
  double clockForDownload(uint8_t trim0, uint8_t trim1) const;
  std::vector<uint8_t> oldOptionsEcho() const;
  void placeOptionBytes(std::vector<uint8_t>& s, bool oldStatusForm) const;
  uint32_t eraseTimeMs(uint32_t sectors) const;

  bool newFirmware() const { return firmware_.atLeast(0x72); }
  // Where the chip keeps its ID in the last code bytes. Families 32/33 before 7.1 report it in
  // the status frame only; the host clears those bytes like any other code.
  bool idInCodeTail() const {
    return model_.reservedTail != 0 &&
           !((family() == 32 || family() == 33) && !firmware_.atLeast(0x71));
  }
  unsigned family() const { return model_.family(); }
  bool twoByteChecksum() const { return twoByte_; }
  std::array<uint8_t, 2> guard() const;

  ModelRecord model_;
  FirmwareVersion firmware_;
  ChipConfig config_;
  uint8_t baseVariant_ = 0;
  uint8_t variant_ = 0;
  OptionLayout layout_ = OptionLayout::None;
  RcOscillator osc_;
  FaultInjector faults_;

  std::vector<uint8_t> flash_;
  std::vector<uint8_t> eeprom_;
  StoredOptions options_;
  std::array<uint8_t, 7> chipId_{};
  uint16_t wakeupCount_ = 0xFFFF;
  double factoryRcHz_ = 0;   // fixed-option chips of the newest families run from this
  uint8_t factoryTrim_ = 0;  // the calibrated trim value reported in status byte 4
  std::vector<uint8_t> password_;
  int wrongPasswords_ = 0;
  bool locked_ = false;
  std::optional<UserKey> key_;
  std::array<uint8_t, 256> keyBuffer_{};
  unsigned keyBytes_ = 0;
  CodeDecryptor decryptor_;

  // Line and protocol state.
  UartLine host_;
  UartLine chipLine_;
  uint32_t handshakeBaud_ = 2400;
  double downloadClockHz_ = 0;
  uint8_t probeRange_ = 0x58;  // the Classic group's range for the download clock
  bool twoByte_ = false;
  Phase phase_ = Phase::Listening;
  double phaseUntilMs_ = 0;      // Rebooting / UserCode: when it ends
  double lastActivityMs_ = 0;    // for the idle end of a session
  double busyUntilMs_ = 0;       // flash busy: answers wait for it
  double frameStartMs_ = 0;      // when the frame being handled began on the wire
  bool answeringBlock_ = false;  // the next answer is a program block's
  FrameReceiver receiver_{kFrameFromHost};
  std::deque<Incoming> input_;
  std::deque<Outgoing> output_;
  std::vector<Pending> pending_;
  double inputWireMs_ = 0;   // wire time: when the last host byte has fully arrived
  double outputWireMs_ = 0;  // wire time: when the chip's line is free again
  uint32_t noiseCounter_ = 0;
  bool inGarbage_ = false;         // the last byte received was garbage (one error per burst)
  std::optional<double> endAtMs_;  // the session ends by itself then (last step answered)
  bool hung_ = false;
  bool usb_ = false;  // plugged in as a USB boot loader: no line, no idle end of a session
  std::optional<UserFirmware> app_;
  std::optional<double> listenUntilMs_;  // with user firmware: when the boot loader gives up
  bool supplyOn_ = true;
  bool resetHeld_ = false;
  uint32_t garbageToFirmware_ = 0;

  // Session progress.
  bool prepared_ = false;
  bool baudChanged_ = false;
  bool baudTested_ = false;
  bool passwordOk_ = false;
  bool erased_ = false;
  bool firstBlockSeen_ = false;
  bool encryptedStream_ = false;
  bool passwordSentFirst_ = false;
  bool optionsWritten_ = false;
  int checks80_ = 0;
  SessionRecord current_;
  // The session's busy spans (bytes on either line, the chip at work), merged where they touch.
  std::vector<std::pair<double, double>> activity_;
  std::vector<SessionRecord> sessions_;
  std::function<void(const SimulatedChip&, const SessionRecord&)> onSessionEnd_;
};

}  // namespace vor::sim
