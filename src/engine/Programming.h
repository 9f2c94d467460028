#pragma once
// Erasing the flash (with the password check of the newer boot loaders), assembling the image
// to write, and writing it block by block.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/SessionContext.h"
#include "engine/StepResult.h"
#include "support/MessagePair.h"

namespace vor {

constexpr uint8_t kGuardFirst1 = 0x5A, kGuardFirst2 = 0xA5;
constexpr uint8_t kGuardSecond1 = 0x96, kGuardSecond2 = 0x69;
constexpr uint32_t kFlashLimitReserve = 3072;  // boot loader area kept by the flash limit
constexpr uint32_t kImageCapacity = 0x10000;
constexpr int32_t kEraseTimeoutFirstGenMs = 25000;
constexpr int32_t kEraseTimeoutMs = 15000;
constexpr int32_t kPasswordTimeoutMs = 2000;
constexpr int32_t kBlockTimeoutMs = 2000;
constexpr int32_t kCloseTimeoutMs = 2000;

// The lines of these steps, shared by the serial and the USB session.
inline constexpr MessagePair kErasing{"Erasing MCU flash ...  ", "正在擦除目标区域 ... "};
inline constexpr MessagePair kPasswordError{"\r\nUser password error !\r\n",
                                            "\r\n下载口令错误 !\r\n"};
inline constexpr MessagePair kLocked{"\r\nMCU is locked !\r\n",
                                     "\r\n口令尝试次数已超过5次, 芯片已被锁死 !\r\n"};
inline constexpr MessagePair kProgramming{"Programming user code ... ", "正在下载用户代码 ... "};

// What the session decided about the image before the steps run.
struct ImagePlan {
  bool flashLimit = false;  // cap the length at flashSpan - 3072 when options are fixed
  bool newStyle = false;    // chip ID / reset block handling of the current boot loaders
};

struct ExtraRecord {
  uint16_t address;
  std::vector<uint8_t> data;
};

struct ProgramImage {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kImageCapacity, 0xFF);
  uint32_t length = 0;
  std::vector<ExtraRecord> extras;
};

// Only protocol variant 3 programs with the encrypted-code command; the others would write an
// encrypted image as plain code.
inline bool decryptsWhileProgramming(const ModelRecord& model) {
  return model.protocolVariant() == 3;
}

// The chip decrypts every byte the program stream of an encrypted download carries, so the
// stream holds the user's encrypted code only: it ends before the first byte the download
// places itself (a serial number, the user exchange's reply, the chip ID or the reset block in
// front of it), which then go as records after the code (firmware 7.2 and later).
// The chip's own data (known after identification) cuts the stream as well.
uint32_t encryptedStreamEnd(const DownloadSettings& settings, const ModelRecord& model,
                            std::span<const SerialField> chipData = {});
// An encrypted download as set would have to send image data at or after that end (code under
// a field, EEPROM data): known before the port opens.
bool encryptedDataOverPlacedBytes(const DownloadSettings& settings, const ModelRecord& model);
// Below firmware 7.2 there are no records: whatever the download places would be written into
// the stream and decrypted into garbage.
bool encryptedPlacementNeedsRecords(const SessionContext& ctx);

// The operations that write the user's code image (and what goes into it).
bool programsCodeImage(Operation op);

// The flash limit applies to these families when the model has a separate or IAP data area.
bool flashLimitApplies(const ModelRecord& model);
// The first offset at or beyond limit that holds data (neither the fill byte nor erased 0xFF),
// if any: the part of an image a length cap would drop.
std::optional<uint32_t> dataBeyond(const std::vector<uint8_t>& image, uint32_t limit, uint8_t fill);
// The cap the flash limit puts on this session's image, when it applies.
std::optional<uint32_t> flashLimitCap(const SessionContext& ctx, const ImagePlan& plan);
uint32_t effectiveLength(const SessionContext& ctx, const ImagePlan& plan, bool withIdArea);
// The 512-byte EEPROM sectors the erase clears: those the image reaches beyond the code size.
uint32_t eepromSectorsToErase(const SessionContext& ctx, const ImagePlan& plan);
std::vector<uint8_t> resetBlock(const TargetInfo& target);
ProgramImage buildImage(const SessionContext& ctx, const ImagePlan& plan);

StepResult erase(SessionContext& ctx, const ImagePlan& plan);
StepResult program(SessionContext& ctx, const ProgramImage& image, uint8_t command,
                   bool sendExtraRecords);

}  // namespace vor
