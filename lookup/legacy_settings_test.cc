/*
 * Checks read_legacy_settings against independent answers: a find_setting lookup of its own for
 * each setting on the same stream, a plain reference scan of in-memory bytes for large random
 * files, and the table's defaults. It also checks that a byte-order mark counts only at the very
 * start, and that unreadable or unrewindable input makes the read fail. Files are written into a
 * TempDir, opened in binary mode, and closed by Opened.
 */
#include "lookup/legacy_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "lookup/lookup.h"
#include "tests/fuzz/reference.h"
#include "tests/temp_dir.h"

namespace {

// Owns a FILE and closes it on scope exit. A null file, from a failed fopen or after another
// close, is skipped.
struct Opened {
  explicit Opened(std::FILE* file) : file(file) {}
  ~Opened() {
    if (file) std::fclose(file);
  }
  std::FILE* file;
};

// The record must hold, setting by setting, what a lookup of its own gives.
void expect_same_as_lookups(std::FILE* input) {
  // The one-pass read runs first. Each find_setting then rereads the same stream from its first
  // byte, so the order of the checks does not matter.
  LegacySettings settings;
  ASSERT_TRUE(read_legacy_settings(input, settings));
  // The text comparisons only mean something if these sizes equal each row's max_chars + 1,
  // because another size cuts a long value at another length.
  char map_name[16] = {}, level_files[256] = {};
  find_setting(input, "Notes", "MapName", map_name, sizeof map_name);
  find_setting(input, "Misc", "LevelFiles", level_files, sizeof level_files);
  EXPECT_EQ(std::string(settings.text(kMapNameSetting)), map_name);
  EXPECT_EQ(std::string(settings.text(kLevelFilesSetting)), level_files);
  // The fallbacks passed here repeat the table's own: -1, 0, 256 and 1.
  EXPECT_EQ(settings.number(kFlagModeSetting), find_setting_int(input, "Flag", "FlagMode", -1));
  EXPECT_EQ(settings.number(kMaxFlagsSetting), find_setting_int(input, "Flag", "MaxFlags", 0));
  EXPECT_EQ(settings.number(kRandomFlagsSetting),
            find_setting_int(input, "Flag", "RandomFlags", 0));
  EXPECT_EQ(settings.number(kMinimumVirtualSetting),
            find_setting_int(input, "Prize", "MinimumVirtual", 256));
  EXPECT_EQ(settings.number(kBallCountSetting), find_setting_int(input, "Soccer", "BallCount", 0));
  EXPECT_EQ(settings.number(kSaveSpawnScoreSetting),
            find_setting_int(input, "Misc", "SaveSpawnScore", 1));
  EXPECT_EQ(settings.number(kPeriodicRewardDelaySetting),
            find_setting_int(input, "Periodic", "RewardDelay", 0));
  EXPECT_EQ(settings.number(kPeriodicRewardPointsSetting),
            find_setting_int(input, "Periodic", "RewardPoints", 0));
  EXPECT_EQ(settings.number(kTerritoryRewardDelaySetting),
            find_setting_int(input, "Territory", "RewardDelay", 0));
  EXPECT_EQ(settings.number(kTerritoryRewardPointsSetting),
            find_setting_int(input, "Territory", "RewardPoints", 0));
  EXPECT_EQ(settings.number(kKingExpireTimeSetting),
            find_setting_int(input, "King", "ExpireTime", 0));
  EXPECT_EQ(settings.number(kKingRewardFactorSetting),
            find_setting_int(input, "King", "RewardFactor", 0));
}

// Only an unrelated section is present, so every setting must come out at its default: empty text
// and the table's fallback numbers.
TEST(LegacySettings, DefaultsWhenNothingIsSet) {
  TempDir dir;
  Opened input(std::fopen(dir.write("svs.cfg", "[Other]\nKey=1\n").string().c_str(), "rb"));
  LegacySettings settings;
  ASSERT_TRUE(read_legacy_settings(input.file, settings));
  EXPECT_EQ(std::string(settings.text(kMapNameSetting)), "");
  EXPECT_EQ(std::string(settings.text(kLevelFilesSetting)), "");
  EXPECT_EQ(settings.number(kFlagModeSetting), -1);
  EXPECT_EQ(settings.number(kMinimumVirtualSetting), 256);
  EXPECT_EQ(settings.number(kSaveSpawnScoreSetting), 1);
  EXPECT_EQ(settings.number(kMaxFlagsSetting) + settings.number(kRandomFlagsSetting) +
                settings.number(kBallCountSetting),
            0);
}

// Sections sharing keys, keys found in later sections, headers met twice,
// keys before their header, a UTF-8 byte-order mark: the shared pass must
// still give each setting what its own lookup gives.
TEST(LegacySettings, OnePassAgreesWithSeparateLookups) {
  // In the second file, the RewardDelay line before any header is ignored. Periodic:RewardDelay
  // keeps looking through later sections and takes Territory's 5, and the second [Periodic] header
  // starts nothing new. In the third, FlagMode=2 counts even under [Misc]. The bare "MaxFlags"
  // line ends that search with nothing found, so MaxFlags is 0, not 4.
  const std::string files[] = {
      "[Flag]\nFlagMode=0\nMaxFlags=6\nRandomFlags=1\n[Periodic]\nRewardDelay=12000\n"
      "RewardPoints=-100\n[Prize]\nMinimumVirtual=500\n[Misc]\nLevelFiles=tiles.lvz\n"
      "[Notes]\nMapName=alpha\n",
      "RewardDelay=1\n[Periodic]\n[Territory]\nRewardDelay=5\nRewardPoints=7\n[King]\n"
      "ExpireTime=3\n[Periodic]\nRewardPoints=9\n",
      "[Flag]\r\n[Misc]\r\nFlagMode=2\r\nMaxFlags\r\nMaxFlags=4\r\n[Flag]\r\nRandomFlags=1\r\n",
      "\xEF\xBB\xBF[Notes]\nMapName=bom\n[Misc]\nLevelFiles= a , b \nSaveSpawnScore=0\n",
      "[Soccer]\nBallCount=1" + std::string(2000, 'x') + "\n[Prize]\n" + std::string(766, 'y') +
          "MinimumVirtual=3\nMinimumVirtual=4\n",
  };
  // Each file overwrites the same svs.cfg. Only its first 40 characters name it in a failure.
  TempDir dir;
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(0, 40));
    Opened input(std::fopen(dir.write("svs.cfg", file).string().c_str(), "rb"));
    expect_same_as_lookups(input.file);
  }
}

// These call find_setting directly. The mark before the header is skipped, so K is found. A mark
// before the key hides it and gives 0. A mark as the value is copied as its three bytes.
TEST(LegacySettings, ByteOrderMarkOnlyAtTheStart) {
  TempDir dir;
  char field[16] = {};
  Opened bom(std::fopen(dir.write("a.cfg", "\xEF\xBB\xBF[A]\nK=1\n").string().c_str(), "rb"));
  EXPECT_EQ(find_setting(bom.file, "A", "K", field, sizeof field), 1);
  Opened later(std::fopen(dir.write("b.cfg", "[A]\n\xEF\xBB\xBFK=1\n").string().c_str(), "rb"));
  EXPECT_EQ(find_setting(later.file, "A", "K", field, sizeof field), 0);
  Opened named(std::fopen(dir.write("c.cfg", "[A]\nK=\xEF\xBB\xBF\n").string().c_str(), "rb"));
  EXPECT_EQ(find_setting(named.file, "A", "K", field, sizeof field), 1);
  EXPECT_EQ(std::string(field), "\xEF\xBB\xBF");
}

// fopen of a directory may fail on some systems, so that case is checked only when it opens.
TEST(LegacySettings, ReadErrorsAreReported) {
  TempDir dir;
  LegacySettings settings;
  // A directory opens, but every read of it fails.
  Opened directory(std::fopen(dir.path().string().c_str(), "rb"));
  if (directory.file) {
    EXPECT_FALSE(read_legacy_settings(directory.file, settings));
  }
  // A pipe cannot be rewound.
  Opened pipe(popen("echo '[Flag]'; echo 'MaxFlags=3'", "r"));
  ASSERT_NE(pipe.file, nullptr);
  EXPECT_FALSE(read_legacy_settings(pipe.file, settings));
  // A popen stream must be closed with pclose. Setting the pointer to null keeps Opened from also
  // calling fclose on it.
  pclose(pipe.file);
  pipe.file = nullptr;
}

// Files far larger than one read block, with lines of every length around the
// piece limit, CR LF and lone CRs, and the settings scattered among them: the
// one-pass read must agree with the plain reference at every block boundary.
TEST(LegacySettings, LargeFilesAgreeWithTheReference) {
  // Of each line: 2 in 100 are headers, 4 are keys with values from -1000 to 999, and 24 are
  // letter runs of 760 to 775 bytes, half of them followed by a key on the same line. The rest are
  // runs under 60 bytes.
  const char* const headers[] = {"[Flag]",      "[Prize]", "[Soccer]", "[Misc]", "[Periodic]",
                                 "[Territory]", "[King]",  "[Notes]",  "[Other]"};
  const char* const keys[] = {"FlagMode=",     "MaxFlags=",   "RandomFlags=",    "MinimumVirtual=",
                              "BallCount=",    "LevelFiles=", "SaveSpawnScore=", "RewardDelay=",
                              "RewardPoints=", "ExpireTime=", "RewardFactor=",   "MapName="};
  std::mt19937 random(2026);
  TempDir dir;
  // Twelve rounds of at least 300000 bytes each, seeded so every run draws the same files.
  for (int round = 0; round < 12; ++round) {
    std::string file;
    while (file.size() < 300000) {
      unsigned pick = random() % 100;
      if (pick < 2) {
        file += headers[random() % 9];
      } else if (pick < 6) {
        file += keys[random() % 12] + std::to_string(static_cast<int>(random() % 2000) - 1000);
      } else {
        std::size_t length = pick < 30 ? 760 + random() % 16 : random() % 60;
        file += std::string(length, static_cast<char>('a' + random() % 26));
        if (pick < 30 && random() % 2) file += keys[random() % 12] + std::string("7");
      }
      file += random() % 3 == 0 ? "\r\n" : random() % 20 == 0 ? "\r" : "\n";
    }
    SCOPED_TRACE(round);
    Opened input(std::fopen(dir.write("big.cfg", file).string().c_str(), "rb"));
    LegacySettings settings;
    ASSERT_TRUE(read_legacy_settings(input.file, settings));
    // The reference is given the same capacities, 16 and 256, that the lookups above use for text.
    auto data = reinterpret_cast<const std::uint8_t*>(file.data());
    EXPECT_EQ(settings.text(kMapNameSetting),
              reference_text(data, file.size(), "Notes", "MapName", 16));
    EXPECT_EQ(settings.text(kLevelFilesSetting),
              reference_text(data, file.size(), "Misc", "LevelFiles", 256));
    EXPECT_EQ(settings.number(kMaxFlagsSetting),
              reference_int(data, file.size(), "Flag", "MaxFlags", 0));
    EXPECT_EQ(settings.number(kMinimumVirtualSetting),
              reference_int(data, file.size(), "Prize", "MinimumVirtual", 256));
    EXPECT_EQ(settings.number(kTerritoryRewardPointsSetting),
              reference_int(data, file.size(), "Territory", "RewardPoints", 0));
    EXPECT_EQ(settings.number(kKingRewardFactorSetting),
              reference_int(data, file.size(), "King", "RewardFactor", 0));
    // The lines the pass numbered, the ones it skipped over included.
    for (std::size_t i = 0; i < kSettingCount; ++i) {
      const SettingName& name = kSettingNames[i];
      EXPECT_EQ(settings.values[i].key_line.line,
                reference_line(data, file.size(), name.section, name.key))
          << name.section << ":" << name.key;
    }
  }
}

}  // namespace
