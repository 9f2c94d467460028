#include "project/ProjectSettings.h"


#include "engine/ResetSequence.h"
#include "extensions/ExchangeRules.h"
#include "model/PinChoices.h"
#include "options/OptionItems.h"

namespace vor {

HardwareOptions projectOptions(const ProjectReadResult& reading, const ModelRecord& model) {
  const OptionModel m = optionModelOf(model);
  HardwareOptions options = defaultOptions(m);
  if (reading.fields.has(ProjectField::Options)) {
    for (size_t i = 0; i < HardwareOptions::kPanelBytes; ++i) options[i] = reading.data.options[i];
  }
  const auto items = itemsFor(m);
  for (const OptionEdit& edit : reading.legacyOptions) {
    // An edit whose item is unknown or not stored for this model has no effect. Edits are applied
    // in order, so a later one for the same item wins.
    for (const OptionItem* item : items)
      if (static_cast<uint16_t>(item->id) == edit.itemId && item->storedFor(m))
        setItemValue(*item, edit.value, options);
  }
  for (size_t i = HardwareOptions::kPanelBytes; i < HardwareOptions::kSize; ++i) options[i] = 0xFF;
  return options;
}

void applyRs485Control(const Rs485Control& rs485, HardwareOptions& options) {
  options[16] = 0xFF;
  options[17] = 0xFF;
  options[18] = 0xFF;
  if (!rs485.enableAtNextProgram) return;
  // A cleared bit means "on" or "level 0" here. Receive level 0 with transmit level 1 takes the
  // byte from 0xFF to 0xFE and then to 0xFC.
  options[16] &= static_cast<uint8_t>(~0x01);
  if (rs485.receiveLevel == 0) options[16] &= static_cast<uint8_t>(~0x02);
  if (rs485.transmitLevel == 0) options[16] &= static_cast<uint8_t>(~0x04);
  options[17] = rs485.receivePin;
  options[18] = rs485.transmitPin;
}

void applyProjectToDownload(const ProjectData& project, const ModelTable& table,
                            const ModelRecord& model, DownloadSettings& s) {
  s.modelIndex = table.indexOf(&model);
  s.acceptedMagics.fill(model.magic);
  s.modelName = model.name;
  for (size_t i = 0; i < HardwareOptions::kPanelBytes; ++i) s.options[i] = project.options[i];
  applyRs485Control(project.rs485, s.options);
  s.targetFrequencyHz = project.frequencyHz;
  // Must follow the two option steps above, since codeFillValue reads the finished options.
  s.codeImage = joinDownloadImage(project.code.bytes, project.eeprom.bytes, model.codeSize,
                                  s.options.codeFillValue());
  s.encryptedCode = project.encryption.encryptedCode;
  s.writeUserKey = project.encryption.updateKey && project.encryption.keyPresent;
  // When the key is not to be written, an empty one replaces any key left in the settings by an
  // earlier project.
  s.userKey = s.writeUserKey ? project.encryption.key : std::array<uint8_t, kUserKeySize>{};
  s.rs485Download = project.rs485.programWithRs485;
  s.downloadPassword = project.passwords.current.substr(0, kMaxPasswordLength);
  s.newPassword = project.passwords.next.substr(0, kMaxPasswordLength);
  s.debug.ispFrequency = project.debug.ispFrequency;
  s.debug.ispBaudDelay = project.debug.ispBaudDelay;
  s.debug.isp7FSize = project.debug.isp7FSize;
  s.userExchange = exchangeRequestOf(project.userExchange, exchangeLimitsOf(model));
  s.selfDefine = project.selfDefine;
  // Only checked sequences are saved; one another version accepted and this one does not is
  // left out, as a program that knows no sequences would.
  s.resetSequence = parseResetSequence(project.selfDefine.resetSequence).value_or(ResetSequence{});
  s.assumeDefaultClock();
}

ProjectData newProjectFor(const ModelRecord& model) {
  ProjectData p;
  p.modelKey = model.key();
  p.modelName = model.name;
  p.options = defaultOptions(optionModelOf(model));
  const auto pins = pinChoicesFor(model.family());
  // A family without pin choices keeps the value ProjectData starts with; front() may not be
  // called on an empty list.
  if (!pins.empty()) p.pins = static_cast<uint8_t>(pins.front().data);
  const unsigned f = model.family();
  p.board.highestBaud = f == 32 || f == 33 || f == 35 || f == 41 ? 32 : 17;
  p.board.svccVoltage = model.is5V() ? 1 : 0;
  return p;
}

bool projectHoldsSecrets(const ProjectData& p) {
  return !p.passwords.current.empty() || !p.passwords.next.empty() ||
         (p.encryption.updateKey && p.encryption.keyPresent);
}

std::optional<ProjectSaveError> saveProjectGuarded(const std::string& path,
                                                   const ProjectData& project,
                                                   const ModelTable& models) {
  // Owner-only whatever was there: the new bytes go to a 0600 file beside the old one, which
  // replaces it, so a file (or the file a link points at) that others could read does not lend
  // its permissions to the secret, not even for a moment.
  return saveProject(path, project, models, nullptr,
                     projectHoldsSecrets(project) ? FileAccess::OwnerOnly : FileAccess::Usual);
}

}  // namespace vor
