// What a project hands to a download: the option record with its RS485 bytes, the joined image,
// the secrets only as the pages would send them, and the debug variables a project keeps; the
// options of legacy projects; and the narrow mode of new files that hold a secret.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ProjectFixture.h"
#include "options/OptionItems.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace vor::test;

const ModelRecord& modelB() {
  return *ModelTable::shipped().findByKey(kModelB);
}

TEST(ProjectSettings, EveryFieldADownloadReads) {
  const ProjectData p = fullProject();
  DownloadSettings s;
  s.debug.ispComStopBit = 2;  // not kept in projects: stays as it was
  s.debug.isp485Delay = 40;
  applyProjectToDownload(p, ModelTable::shipped(), modelB(), s);

  EXPECT_EQ(s.modelName, "M8-6K-E2K");
  EXPECT_EQ(s.modelIndex, ModelTable::shipped().indexOfKey(kModelB));
  EXPECT_EQ(s.acceptedMagics[3], modelB().magic);
  for (size_t i = 0; i < HardwareOptions::kPanelBytes; ++i) EXPECT_EQ(s.options[i], p.options[i]);
  // RS485 at the next program: enabled, RX "High Enable", TX "Low Enable", and both pins.
  EXPECT_EQ(s.options[16], 0xFC);
  EXPECT_EQ(s.options[17], 0xB4);
  EXPECT_EQ(s.options[18], 0xC7);
  EXPECT_EQ(s.targetFrequencyHz, 24000000u);
  EXPECT_TRUE(s.rs485Download);
  EXPECT_TRUE(s.encryptedCode);
  EXPECT_TRUE(s.writeUserKey);
  EXPECT_EQ(s.userKey, p.encryption.key);
  EXPECT_TRUE(s.downloadPassword == "now-secret");
  EXPECT_TRUE(s.newPassword == "next-secret");
  EXPECT_EQ(s.debug.ispFrequency, 22118400u);
  EXPECT_EQ(s.debug.ispBaudDelay, 30u);
  EXPECT_EQ(s.debug.isp7FSize, 5);
  EXPECT_EQ(s.debug.ispComStopBit, 2);
  EXPECT_EQ(s.debug.isp485Delay, 40u);
  // IspFrequency forces the clock for the whole download.
  EXPECT_TRUE(s.clockForced);
  EXPECT_EQ(s.defaultClockHz, 22118400u);

  // The image: code at 0, EEPROM after the code area, the options' fill byte between.
  ASSERT_EQ(s.codeImage.size(), size_t{kModelBCodeSize + 2048});
  EXPECT_TRUE(std::equal(p.code.bytes.begin(), p.code.bytes.end(), s.codeImage.begin()));
  EXPECT_EQ(s.codeImage[6000], p.options.codeFillValue());
  EXPECT_TRUE(std::equal(p.eeprom.bytes.begin(), p.eeprom.bytes.end(),
                         s.codeImage.begin() + kModelBCodeSize));
}

TEST(ProjectSettings, UserKeyOnlyWhileItsUpdateBoxIsChecked) {
  ProjectData p = fullProject();
  p.encryption.updateKey = false;
  DownloadSettings s;
  applyProjectToDownload(p, ModelTable::shipped(), modelB(), s);
  EXPECT_FALSE(s.writeUserKey);
  EXPECT_EQ(s.userKey, (std::array<uint8_t, kUserKeySize>{}));
}

TEST(ProjectSettings, Rs485Bytes) {
  struct Case {
    Rs485Control rs485;
    uint8_t b16, b17, b18;
  };
  const Case cases[] = {
      {{0xB4, 1, 0xB2, 0, true, false}, 0xFA, 0xB4, 0xB2},  // RX Low, TX High
      {{0x90, 0, 0xC8, 1, true, false}, 0xFC, 0x90, 0xC8},  // RX High, TX Low
      {{0xB4, 0, 0xB5, 0, false, true}, 0xFF, 0xFF, 0xFF},  // not enabled: nothing filled
  };
  for (const Case& c : cases) {
    HardwareOptions o;
    o[16] = 0x00;  // whatever was there before
    applyRs485Control(c.rs485, o);
    EXPECT_EQ(o[16], c.b16);
    EXPECT_EQ(o[17], c.b17);
    EXPECT_EQ(o[18], c.b18);
  }
}

// A legacy project sets panel items, which start from the model's defaults; a binary one
// without an option record leaves the defaults as a model change made them.
TEST(ProjectSettings, OptionsOfProjectsWithoutAnOptionRecord) {
  const std::string text =
      "VER: 1.2\r\nMCU_Type: M8-6K-E2K\r\nHalf_Gain_NO: T\r\nWDT_Prescalar: 3\r\n";
  const ProjectReadResult legacy =
      readProject(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(legacy.ok());
  const OptionModel m = optionModelOf(modelB());
  HardwareOptions expected = defaultOptions(m);
  for (const OptionEdit& e : legacy.legacyOptions)
    for (const OptionItem* item : itemsFor(m))
      if (static_cast<uint16_t>(item->id) == e.itemId) setItemValue(*item, e.value, expected);
  ASSERT_NE(expected.bytes, defaultOptions(m).bytes) << "the lines change nothing";
  const HardwareOptions got = projectOptions(legacy, modelB());
  EXPECT_EQ(got.bytes, expected.bytes);

  const ProjectReadResult bare =
      readProject(StreamBuilder().add(record::kModel, le32Bytes(kModelB)).end());
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(projectOptions(bare, modelB()).bytes, defaultOptions(m).bytes);
}

TEST(ProjectSettings, ANewProjectIsWhatAModelChangeLeaves) {
  const ProjectData p = newProjectFor(modelB());
  EXPECT_EQ(p.modelKey, kModelB);
  EXPECT_EQ(p.options.bytes, defaultOptions(optionModelOf(modelB())).bytes);
  EXPECT_TRUE(p.code.empty());
  EXPECT_FALSE(projectHoldsSecrets(p));
  // Read back, it is the same project.
  const ProjectReadResult r = readProject(writeProject(p));
  ASSERT_TRUE(r.ok());
  expectSameProject(r.data, p);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ProjectSettings, FilesWithASecretAreTheOwnersOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vor_guard_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const mode_t oldMask = ::umask(022);
  struct Case {
    const char* name;
    void (*change)(ProjectData&);
    mode_t mode;
  };
  const Case cases[] = {
      {"current password", [](ProjectData& p) { p.passwords.current = "x"; }, 0600},
      {"next password", [](ProjectData& p) { p.passwords.next = "y"; }, 0600},
      {"user key", [](ProjectData& p) { p.encryption.updateKey = p.encryption.keyPresent = true; },
       0600},
      // A key whose update box is not checked is not stored.
      {"key not stored", [](ProjectData& p) { p.encryption.keyPresent = true; }, 0644},
      {"no secret", [](ProjectData&) {}, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectData p = newProjectFor(modelB());
    p.code.bytes = {1, 2, 3};
    c.change(p);
    const std::string path = (dir / (std::string(c.name) + ".vor")).string();
    ASSERT_FALSE(saveProjectGuarded(path, p).has_value());
    EXPECT_EQ(modeOf(path), c.mode);
    EXPECT_TRUE(readProject(writeProject(p)).ok());
  }
  // A file that others could read, replaced directly or through a link, becomes the owner's
  // only once it holds a secret; the link stays a link. Without a secret the mode is kept.
  ProjectData secret = newProjectFor(modelB());
  secret.passwords.current = "z";
  ProjectData plain = newProjectFor(modelB());
  const std::string wide = (dir / "no secret.vor").string();
  ASSERT_FALSE(saveProjectGuarded(wide, plain).has_value());
  EXPECT_EQ(modeOf(wide), mode_t{0644});
  ASSERT_FALSE(saveProjectGuarded(wide, secret).has_value());
  EXPECT_EQ(modeOf(wide), mode_t{0600});
  const fs::path target = dir / "target.vor", link = dir / "link.vor";
  ASSERT_FALSE(saveProjectGuarded(target.string(), plain).has_value());
  ::chmod(target.c_str(), 0644);
  fs::create_symlink(target, link);
  ASSERT_FALSE(saveProjectGuarded(link.string(), secret).has_value());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(modeOf(target.string()), mode_t{0600});
  EXPECT_EQ(loadProjectFile(target.string()).data.passwords.current, "z");
  // A failed save leaves no placeholder behind.
  const std::string nowhere = (dir / "missing" / "p.vor").string();
  EXPECT_TRUE(saveProjectGuarded(nowhere, secret).has_value());
  EXPECT_FALSE(fs::exists(nowhere));
  ::umask(oldMask);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vor
