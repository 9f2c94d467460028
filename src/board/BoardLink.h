#pragma once
// The host's side of an offline board: finding and identifying it, its firmware update, the
// transfers into it (family driver, off-line image, cleaning), and the commands that relay a
// download through it to a chip. A session reaches it through BoardBridge.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardCommands.h"
#include "board/BoardIdentity.h"
#include "board/MakerFiles.h"
#include "board/OfflineImage.h"
#include "engine/BoardSettings.h"
#include "engine/LogSink.h"
#include "engine/SessionContext.h"
#include "engine/UserExchange.h"
#include "extensions/SerialNumbers.h"

namespace vor {

struct BoardLinkConfig {
  std::string makerFolder = defaultMakerFolder().string();
  // The firmware-update question ("Yes"); unset: never update.
  std::function<bool(const MessagePair& question)> askFirmwareUpdate;
  NoticeSink* notice = nullptr;
  // The clean operation only finds and identifies the board (vorisp board info).
  bool identifyOnly = false;
  // What an off-line image carries beyond the download settings.
  SerialNumberSettings serials;
  UserExchange exchange;
};

class BoardLink final : public BoardBridge {
 public:
  explicit BoardLink(BoardLinkConfig config);

  // Loads the maker's files the operation needs before anything is sent: the family driver
  // (operation 4) or the control chip's firmware (operation 7). The problem names the file.
  std::optional<OwnedMessage> prepare(Operation operation, const ModelRecord& model);

  StepResult identifyBoard(SessionContext& ctx) override;
  void startTargetHandshake(SessionContext& ctx) override;
  StepResult changeTargetBaud(SessionContext& ctx, uint32_t rate,
                              std::optional<uint8_t> confirmation) override;
  void endSession(SessionContext& ctx, bool success) override;
  StepResult runBoardOperation(SessionContext& ctx) override;
  std::optional<std::vector<uint8_t>> controlChipImage(SessionContext& ctx) override;

  // The steps of the board operations, for the session above and the tests.
  StepResult checkBoard(SessionContext& ctx);
  StepResult updateFirmware(SessionContext& ctx, const std::vector<uint8_t>& firmware,
                            const std::vector<uint8_t>& loader);
  StepResult loadDriver(SessionContext& ctx, bool clean);
  StepResult downloadOfflineImage(SessionContext& ctx);

  // What the next off-line image carries beyond the download settings.
  void setOfflineExtras(const SerialNumberSettings& serials, const UserExchange& exchange) {
    config_.serials = serials;
    config_.exchange = exchange;
  }

  // The last board identified.
  const std::optional<BoardIdentity>& identity() const { return identity_; }
  // The off-line image the settings make (header and data); empty after a refusal.
  std::vector<uint8_t> offlineImage(const SessionContext& ctx) const;
  OfflineImageInputs offlineInputs(const SessionContext& ctx) const;

 private:
  void send(SessionContext& ctx, BoardCommand id, std::initializer_list<uint8_t> parameters = {});
  // A command the board answers with its own code and "T"; the trace masks secret.
  StepResult transfer(SessionContext& ctx, const std::vector<uint8_t>& payload,
                      const TraceMask& secret = {});
  // data from offset from in 128-byte blocks; the command by offset (below / from split).
  // secretBytes, when given, names the bytes of data [at, at + n) the trace must not show.
  StepResult sendBlocks(SessionContext& ctx, const std::vector<uint8_t>& data, BoardCommand low,
                        BoardCommand high, uint32_t split,
                        TraceMask (*secretBytes)(uint32_t at, uint32_t n) = nullptr);
  void notice(SessionContext& ctx, const MessagePair& text);

  BoardLinkConfig config_;
  std::optional<BoardIdentity> identity_;
  std::vector<uint8_t> driver_;
  std::vector<uint8_t> controlFirmware_;
};

// The board type code as the board firmware's last byte carries it.
uint8_t firmwareTypeByte(uint8_t boardTypeCode);
// The 2048-byte header of a firmware update for the (wrapped) firmware.
std::vector<uint8_t> firmwareUpdateHeader(const std::vector<uint8_t>& wrappedFirmware, bool svcc5V);

}  // namespace vor
