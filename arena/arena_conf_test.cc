/*
 * Tests the arena.conf text from a real legacy file. Each case writes a config to a temporary
 * directory, reads it with read_legacy_settings and converts it as svs.cfg with map svs.lvl. The
 * result is compared with expected_conf, built from the expected LevelFiles line, modules and game
 * settings. Rows cover module attachment, flag and soccer settings, saturation of huge numbers,
 * stray bytes, LevelFiles lines and a long base name.
 */
#include "arena/arena_conf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/expected_conf.h"
#include "tests/temp_dir.h"

namespace {

// arena.conf for a legacy file holding `config`, converted as svs.cfg.
std::string translate(const std::string& config) {
  // The temporary directory, and the file in it, last only for this call; the input is closed
  // before converting, so reading must have taken everything.
  TempDir dir;
  std::FILE* input = std::fopen(dir.write("svs.cfg", config).string().c_str(), "rb");
  LegacySettings settings;
  // A failed open or read is reported, but the conversion still runs on whatever the settings then
  // hold.
  EXPECT_TRUE(input && read_legacy_settings(input, settings));
  if (input) std::fclose(input);
  return arena_conf_text({"svs.cfg", "svs.cfg", "svs.lvl"}, settings);
}

// modules are those expected after fm_normal; settings is the text expected between the module
// list and the changed-settings line.
struct ModuleCase {
  const char* name;
  std::string config;
  std::vector<std::string> modules;
  std::string settings;
};

TEST(ArenaConf, ModulesAndGameSettings) {
  // The first line of every row that expects a basic flag game.
  const std::string basic = "Flag:GameType = $FLAGGAME_BASIC\n";
  // "nothing set" shows points_kill attaches unless SaveSpawnScore is 0, and "negative counts"
  // shows any nonzero value attaches it. In "warzone", MaxFlags=3 gives "3 - 3", and
  // MinimumVirtual=-5 becomes the spawn radius unchanged; without MinimumVirtual the radius is
  // 256.
  const ModuleCase cases[] = {
      {"nothing set", "[Other]\nKey=1\n", {"points_kill"}, ""},
      {"no kill points", "[Misc]\nSaveSpawnScore=0\n", {}, ""},
      {"negative counts", "[Misc]\nSaveSpawnScore=-1\n", {"points_kill"}, ""},
      {"turf",
       "[Flag]\nFlagMode=2\nMaxFlags=4\n",
       {"points_kill", "points_flag", "fg_turf"},
       "Flag:GameType = $FLAGGAME_TURF\n\n"},
      {"turf without flags",
       "[Flag]\nFlagMode=2\n",
       {"points_kill", "fg_turf"},
       "Flag:GameType = $FLAGGAME_TURF\n\n"},
      {"warzone without flags", "[Flag]\nFlagMode=1\nMaxFlags=0\n", {"points_kill", "fg_wz"}, ""},
      {"warzone",
       "[Flag]\nFlagMode=1\nMaxFlags=3\n[Prize]\nMinimumVirtual=-5\n",
       {"points_kill", "points_flag", "fg_wz"},
       basic + "Flag:FlagCount = 3 - 3\nFlag:SpawnRadius = -5\n\n"},
      {"random flags",
       "[Flag]\nRandomFlags=1\nMaxFlags=8\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 1 - 8\nFlag:SpawnRadius = 256\n\n"},
      {"negative random flags",
       "[Flag]\nRandomFlags=-1\nMaxFlags=8\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 1 - 8\nFlag:SpawnRadius = 256\n\n"},
      {"fixed flags",
       "[Flag]\nRandomFlags=0\nMaxFlags=8\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 8 - 8\nFlag:SpawnRadius = 256\n\n"},
      {"other flag mode",
       "[Flag]\nFlagMode=3\nMaxFlags=2\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 2 - 2\nFlag:SpawnRadius = 256\n\n"},
      {"soccer",
       "[Soccer]\nBallCount=2\n",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = 256\n\n"},
      {"soccer radius",
       "[Prize]\nMinimumVirtual=700\n[Soccer]\nBallCount=1\n",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = 700\n\n"},
      {"periodic",
       "[Periodic]\nRewardDelay=100\nRewardPoints=5\n",
       {"points_kill", "points_periodic"},
       ""},
      {"periodic half", "[Periodic]\nRewardDelay=100\n", {"points_kill"}, ""},
      {"territory",
       "[Periodic]\nRewardDelay=0\n[Territory]\nRewardDelay=6000\nRewardPoints=10\n",
       {"points_kill", "points_periodic"},
       ""},
      {"territory half", "[Territory]\nRewardDelay=6000\n", {"points_kill"}, ""},
      {"king half", "[King]\nExpireTime=6000\n", {"points_kill"}, ""},
      {"king", "[King]\nExpireTime=6000\nRewardFactor=2\n", {"points_kill", "koth"}, ""},
      {"everything",
       "[Flag]\nFlagMode=1\nMaxFlags=5\n[Soccer]\nBallCount=1\n[Periodic]\nRewardDelay=1\n"
       "RewardPoints=1\n[King]\nExpireTime=1\nRewardFactor=1\n[Prize]\nMinimumVirtual=300\n",
       {"points_kill", "points_flag", "points_goal", "points_periodic", "fg_wz", "koth"},
       basic + "Flag:FlagCount = 5 - 5\nFlag:SpawnRadius = 300\n\nSoccer:SpawnRadius = 300\n\n"},
      {"100,000-character value",
       "[Flag]\nMaxFlags=" + std::string(100000, '7') + "\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 2147483647 - 2147483647\nFlag:SpawnRadius = 256\n\n"},
      {"5,000 digits",
       "[Prize]\nMinimumVirtual=-" + std::string(5000, '9') + "\n[Soccer]\nBallCount=3",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = -2147483648\n\n"},
      {"NUL bytes", std::string("[\0Flag]\nMaxFlags=1\n", 19), {"points_kill"}, ""},
      // Ctrl-Z ends the input in the first read block; the settings lie in later ones.
      {"Ctrl-Z before later blocks",
       "[Misc]\nLevelFiles\x1a\n" + std::string(150000, '\n') +
           "SaveSpawnScore=0\n[Flag]\nMaxFlags=3\n[Soccer]\nBallCount=1\n",
       {"points_kill"},
       ""},
  };
  // Huge values saturate: a 100,000-digit MaxFlags gives 2147483647, and 5,000 negative digits
  // give -2147483648. A NUL inside the section name leaves MaxFlags unread, and Ctrl-Z hides
  // everything after it.
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(translate(c.config),
              expected_conf("svs.cfg", "svs.cfg", "svs.lvl", "", c.modules, c.settings));
  }
}

TEST(ArenaConf, LevelFilesLine) {
  // The value after '=' is kept with its spaces, so "LevelFiles = a.lvz " gives two spaces after
  // '='. An empty value or a key without '=' writes no line, and 300 characters are cut to 255.
  const std::pair<std::string, std::string> cases[] = {
      {"[Misc]\nLevelFiles=a.lvz,b.lvz\n", "LevelFiles = a.lvz,b.lvz\n"},
      {"[Misc]\nLevelFiles = a.lvz \n", "LevelFiles =  a.lvz \n"},
      {"[Misc]\nLevelFiles=\n", ""},
      {"[Misc]\nLevelFiles\n", ""},
      {"[Misc]\nLevelFiles=" + std::string(300, 'f') + "\n",
       "LevelFiles = " + std::string(255, 'f') + "\n"},
  };
  for (const auto& [config, general] : cases) {
    SCOPED_TRACE(config);
    EXPECT_EQ(translate(config),
              expected_conf("svs.cfg", "svs.cfg", "svs.lvl", general, {"points_kill"}, ""));
  }
}

TEST(ArenaConf, IncludesTheWholeBaseName) {
  const std::string base(40, 'b');
  // Value-initialized settings with SaveSpawnScore 0 attach nothing past fm_normal and write no
  // game settings; the 40-character base name still appears whole.
  LegacySettings settings{};
  settings.values[kSaveSpawnScoreSetting].number = 0;
  EXPECT_EQ(arena_conf_text({"dir/" + base, base, "smallmap.lvl"}, settings),
            expected_conf("dir/" + base, base, "smallmap.lvl", "", {}, ""));
}

}  // namespace
