#pragma once
// A simulated offline programmer board (B3/B2) with a simulated chip in its socket. Towards the
// host it answers as a board: its "Q" status frame, the board commands (target baud, power,
// result, release), the transfers of driver, firmware and off-line image. Towards the chip it
// relays the ISP frames at the baud the host's board commands set, sending the chip the sync
// bytes itself. With a stored off-line image it can program chips on its own, advancing the
// serial numbers its header carries.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/IspFrame.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

struct BoardConfig {
  uint8_t typeCode = 0x52;  // B3-5V
  uint8_t major = 1;        // V = major × 256 + minor
  uint8_t minor = 31;
  uint32_t flashKb = 0;  // external flash, 0: none
  int offlineRuns = 0;   // chips programmed off line after each image stored
};
// "B3-5V[,fw=1.31,flash=512K]"; empty with a reason in error.
std::optional<BoardConfig> parseBoardSpec(const std::string& text, std::string* error);

// What one stand-alone programming of a chip from the stored image wrote.
struct OfflineRun {
  std::string serial1, serial2;  // the field bytes in hex, empty when the channel is off
  uint32_t dataLength = 0;
};

class SimulatedBoard {
 public:
  SimulatedBoard(BoardConfig config, SimulatedChip& chip);

  // --- transport side, as SimulatedChip's ---
  void setHostLine(const UartLine& line, double nowMs);
  void fromHost(std::span<const uint8_t> bytes, double nowMs);
  std::vector<uint8_t> toHost(double nowMs);
  void advance(double nowMs);
  std::optional<double> nextEventAt() const;

  // --- what the board holds and saw ---
  const BoardConfig& config() const { return config_; }
  uint16_t version() const { return static_cast<uint16_t>(config_.major << 8 | config_.minor); }
  const std::vector<uint8_t>& driver() const { return driver_; }
  const std::vector<uint8_t>& loader() const { return loader_; }
  const std::vector<uint8_t>& firmware() const { return firmware_; }  // header and firmware
  const std::vector<uint8_t>& image() const { return image_; }        // header and data
  bool imageStored() const { return imageStored_; }
  bool powered() const { return powered_; }
  int sessions() const { return sessions_; }
  bool inSession() const { return mode_ != Mode::Listening; }
  // The board commands of the current (or last) session by name, in order.
  const std::vector<std::string>& commands() const { return commands_; }
  const std::vector<OfflineRun>& offlineRuns() const { return runs_; }
  const SimulatedChip& chip() const { return chip_; }
  std::vector<uint8_t> statusPayload() const;

  // Programs the chip in the socket from the stored image, as the board's key does.
  bool runOffline();
  void setSessionEndHandler(std::function<void(const SimulatedBoard&)> f) {
    onSessionEnd_ = std::move(f);
  }

 private:
  enum class Mode { Listening, Board, Update };

  void hostFrame(std::span<const uint8_t> p, double nowMs);
  void boardCommand(std::span<const uint8_t> p, double nowMs);
  void transfer(std::span<const uint8_t> p);
  void relayToChip(std::span<const uint8_t> p, double nowMs);
  void chipBytes(double nowMs);
  void answer(std::span<const uint8_t> payload);
  void endSession();
  void note(const std::string& name) { commands_.push_back(name); }

  BoardConfig config_;
  SimulatedChip& chip_;
  Mode mode_ = Mode::Listening;
  UartLine host_;
  FrameReceiver fromHost_{kFrameFromHost};
  FrameReceiver fromChip_{kFrameFromTarget};
  std::deque<uint8_t> out_;
  bool powered_ = false;
  bool syncing_ = false;  // sending the chip sync bytes until it answers
  double nextSyncMs_ = 0;
  double lastHostMs_ = 0;
  double chipLineBaud_ = 2400;
  bool chipParity_ = false;
  int sessions_ = 0;
  bool imageStored_ = false;
  std::vector<uint8_t> driver_, loader_, firmware_, image_;
  std::vector<std::string> commands_;
  std::vector<OfflineRun> runs_;
  std::function<void(const SimulatedBoard&)> onSessionEnd_;
};

// The board's state record: its configuration, stored header fields and images, the commands
// of the last session, the stand-alone runs, and the chip in its socket.
std::string boardStateJson(const SimulatedBoard& board);

}  // namespace vor::sim
