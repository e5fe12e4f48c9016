/*
 * Tests the rule tables by running translate and decide in-process and comparing the results with
 * expected text. settings_with builds settings at each setting's fallback, with a few values
 * overridden. attached, lines and not_needed render a Translation as three strings: the module
 * list, the --explain line listing, and the reasons settings decided nothing. Further tests check
 * decide's read order, the Map line's source, settled_reason's wording, and the arena.conf text
 * built from the same decisions.
 */
#include "arena/rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "arena/arena_conf.h"

namespace {

// Settings as a conversion reads them from a file holding only `numbers` (and
// LevelFiles when `level_files` is not empty): the rest at their defaults.
LegacySettings settings_with(const std::vector<std::pair<SettingId, int>>& numbers,
                             const char* level_files = "") {
  // Every number starts at its fallback from kSettingNames, so a case lists only what differs.
  // LevelFiles is set as text because kPresent reads the text, not the number.
  LegacySettings settings{};
  for (std::size_t i = 0; i < kSettingCount; ++i)
    settings.values[i].number = kSettingNames[i].fallback;
  for (auto [id, number] : numbers) settings.values[id].number = number;
  std::strcpy(settings.values[kLevelFilesSetting].text, level_files);
  return settings;
}

std::string attached(const Translation& translation) {
  std::string names;
  for (const ModuleDecision& module : translation.modules) {
    // Names of modules whose condition held, in table order and joined by single spaces, such as
    // "fm_normal points_kill".
    if (module.decision.holds) names += std::string(names.empty() ? "" : " ") + module.rule->name;
  }
  return names;
}

// Each line as --explain shows what decided it: "Key = value <- Section:Key, ..."
// or "no Key <- ...".
std::string lines(const Translation& translation) {
  std::string shown;
  for (const LineDecision& line : translation.lines) {
    // A written line shows its text and an unwritten one shows "no " and its key. Either is
    // followed by decided_by after " <- ", with nothing added when that list is empty, as for Map.
    shown += line.decision.holds ? line.line : std::string("no ") + line.rule->key;
    const char* separator = " <- ";
    for (SettingId id : line.decided_by) {
      shown += separator + setting_name(id);
      separator = ", ";
    }
    shown += "\n";
  }
  return shown;
}

std::string not_needed(const Translation& translation) {
  std::string shown;
  // Asks about every setting id in turn and keeps only those that come with a reason.
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    auto id = static_cast<SettingId>(i);
    std::string because = not_needed_because(translation, id);
    if (!because.empty()) shown += setting_name(id) + ": " + because + "\n";
  }
  return shown;
}

struct RulesCase {
  const char* name;
  LegacySettings settings;
  std::string modules;
  std::string lines;
  std::string not_needed;
};

// The decisions behind arena.conf and its explanation, taken in-process: what
// is attached and written, which settings decided it, and which settings
// decided nothing, and why.
TEST(Rules, Decisions) {
  // Shared expectations: the lines left unwritten by default flag, soccer and level-file settings,
  // and the reasons that follow from those defaults.
  const std::string no_level_files = "no LevelFiles <- Misc:LevelFiles\n";
  const std::string no_flag_game =
      "no Flag:GameType <- Flag:FlagMode, Flag:MaxFlags\n"
      "no Flag:FlagCount <- Flag:FlagMode, Flag:MaxFlags\n"
      "no Flag:SpawnRadius <- Flag:FlagMode, Flag:MaxFlags\n";
  const std::string no_soccer = "no Soccer:SpawnRadius <- Soccer:BallCount\n";
  // RandomFlags feeds only the FlagCount line, and MinimumVirtual only the spawn radius lines.
  // When those lines are not written, these settings get the rules' not_written messages. MaxFlags
  // is absent because points_flag always consults it.
  const std::string unused_flag_settings =
      "Flag:RandomFlags: no Flag:FlagCount line is written\n"
      "Prize:MinimumVirtual: no spawn radius is written\n";
  // With every delay at its fallback of zero, the first test of each pair fails. The second member
  // is then left unread and is explained by the first.
  const std::string quiet_pairs =
      "Periodic:RewardPoints: Periodic:RewardDelay is 0\n"
      "Territory:RewardPoints: Territory:RewardDelay is 0\n"
      "King:RewardFactor: King:ExpireTime is 0\n";
  // In "nothing set", points_kill is attached, so SaveSpawnScore's fallback is nonzero; cases that
  // set it to 0 drop it. In the turf case FlagMode 2 fails basic_flag_game's first test, so those
  // lines cite only Flag:FlagMode. In "half a Periodic pair" the Periodic points test fails and
  // Territory holds, so all four settings are consulted and none is listed. King's ExpireTime 5
  // makes RewardFactor read too. In the soccer case MinimumVirtual's fallback gives 256, and that
  // line cites its made_from list.
  const RulesCase cases[] = {
      {"nothing set", settings_with({}), "fm_normal points_kill",
       "Map = alpha.lvl\n" + no_level_files + no_flag_game + no_soccer,
       unused_flag_settings + quiet_pairs},
      {"basic flags, random counts, level files",
       settings_with(
           {{kMaxFlagsSetting, 6}, {kRandomFlagsSetting, 1}, {kMinimumVirtualSetting, 500}},
           "tiles.lvz"),
       "fm_normal points_kill points_flag",
       "Map = alpha.lvl\n"
       "LevelFiles = tiles.lvz <- Misc:LevelFiles\n"
       "Flag:GameType = $FLAGGAME_BASIC <- Flag:FlagMode, Flag:MaxFlags\n"
       "Flag:FlagCount = 1 - 6 <- Flag:RandomFlags, Flag:MaxFlags\n"
       "Flag:SpawnRadius = 500 <- Prize:MinimumVirtual\n"
       "no Soccer:SpawnRadius <- Soccer:BallCount\n",
       quiet_pairs},
      {"turf with flags: no count, no radius, and the settings behind them decide nothing",
       settings_with({{kFlagModeSetting, 2},
                      {kMaxFlagsSetting, 4},
                      {kRandomFlagsSetting, 1},
                      {kMinimumVirtualSetting, 300}}),
       "fm_normal points_kill points_flag fg_turf",
       "Map = alpha.lvl\n"
       "no LevelFiles <- Misc:LevelFiles\n"
       "Flag:GameType = $FLAGGAME_TURF <- Flag:FlagMode\n"
       "no Flag:FlagCount <- Flag:FlagMode\n"
       "no Flag:SpawnRadius <- Flag:FlagMode\n"
       "no Soccer:SpawnRadius <- Soccer:BallCount\n",
       unused_flag_settings + quiet_pairs},
      {"warzone without flags; a fixed count",
       settings_with({{kFlagModeSetting, 1}, {kMaxFlagsSetting, 0}}), "fm_normal points_kill fg_wz",
       "Map = alpha.lvl\n" + no_level_files + no_flag_game + no_soccer,
       unused_flag_settings + quiet_pairs},
      {"soccer alone needs the radius",
       settings_with({{kBallCountSetting, 2}, {kSaveSpawnScoreSetting, 0}, {kMaxFlagsSetting, 8}}),
       "fm_normal points_flag points_goal",
       "Map = alpha.lvl\n"
       "no LevelFiles <- Misc:LevelFiles\n"
       "Flag:GameType = $FLAGGAME_BASIC <- Flag:FlagMode, Flag:MaxFlags\n"
       "Flag:FlagCount = 8 - 8 <- Flag:RandomFlags, Flag:MaxFlags\n"
       "Flag:SpawnRadius = 256 <- Prize:MinimumVirtual\n"
       "Soccer:SpawnRadius = 256 <- Soccer:BallCount, Prize:MinimumVirtual\n",
       quiet_pairs},
      {"the Periodic pair holds: Territory decides nothing",
       settings_with({{kPeriodicRewardDelaySetting, 12000},
                      {kPeriodicRewardPointsSetting, -100},
                      {kTerritoryRewardDelaySetting, 6000}}),
       "fm_normal points_kill points_periodic",
       "Map = alpha.lvl\n" + no_level_files + no_flag_game + no_soccer,
       unused_flag_settings + "Territory:RewardDelay: the Periodic pair attaches points_periodic\n"
                              "Territory:RewardPoints: the Periodic pair attaches points_periodic\n"
                              "King:RewardFactor: King:ExpireTime is 0\n"},
      {"half a Periodic pair, a whole Territory pair, half a King pair",
       settings_with({{kPeriodicRewardDelaySetting, 10},
                      {kTerritoryRewardDelaySetting, 20},
                      {kTerritoryRewardPointsSetting, 30},
                      {kKingExpireTimeSetting, 5}}),
       "fm_normal points_kill points_periodic",
       "Map = alpha.lvl\n" + no_level_files + no_flag_game + no_soccer,
       "Flag:RandomFlags: no Flag:FlagCount line is written\n"
       "Prize:MinimumVirtual: no spawn radius is written\n"},
      {"level files of one character", settings_with({{kSaveSpawnScoreSetting, 0}}, "a"),
       "fm_normal",
       "Map = alpha.lvl\n"
       "LevelFiles = a <- Misc:LevelFiles\n" +
           no_flag_game + no_soccer,
       unused_flag_settings + quiet_pairs},
      {"negative values count as set; a whole King pair",
       settings_with({{kKingExpireTimeSetting, -1}, {kKingRewardFactorSetting, -2}}),
       "fm_normal points_kill koth",
       "Map = alpha.lvl\n" + no_level_files + no_flag_game + no_soccer,
       unused_flag_settings + "Periodic:RewardPoints: Periodic:RewardDelay is 0\n"
                              "Territory:RewardPoints: Territory:RewardDelay is 0\n"},
  };
  // The third name is the map name that each Map line shows.
  const ConversionNames names{"svs.cfg", "svs.cfg", "alpha.lvl"};
  for (const RulesCase& c : cases) {
    SCOPED_TRACE(c.name);
    Translation translation = translate(names, c.settings);
    EXPECT_EQ(attached(translation), c.modules);
    EXPECT_EQ(lines(translation), c.lines);
    EXPECT_EQ(not_needed(translation), c.not_needed);
  }
}

// Which settings a module's condition read: the tests after a failed one, and
// the alternatives after one that held, are not read.
TEST(Rules, ConditionsReadOnlyUntilTheOutcomeIsKnown) {
  // The cases trace the read order. With nothing set, each delay fails, so only the two delays are
  // read. With a Periodic delay and a Territory delay but no points, both pairs fail at their
  // second test, so all four are read. When Territory holds, Periodic's points are never read.
  const Condition pairs = {{{SettingTest::kNonZero, kPeriodicRewardDelaySetting},
                            {SettingTest::kNonZero, kPeriodicRewardPointsSetting}},
                           {{SettingTest::kNonZero, kTerritoryRewardDelaySetting},
                            {SettingTest::kNonZero, kTerritoryRewardPointsSetting}}};
  struct {
    std::vector<std::pair<SettingId, int>> numbers;
    bool holds;
    std::vector<SettingId> consulted;
  } const cases[] = {
      {{}, false, {kPeriodicRewardDelaySetting, kTerritoryRewardDelaySetting}},
      {{{kPeriodicRewardDelaySetting, 1}, {kPeriodicRewardPointsSetting, 1}},
       true,
       {kPeriodicRewardDelaySetting, kPeriodicRewardPointsSetting}},
      {{{kPeriodicRewardDelaySetting, 1}, {kTerritoryRewardDelaySetting, 1}},
       false,
       {kPeriodicRewardDelaySetting, kPeriodicRewardPointsSetting, kTerritoryRewardDelaySetting,
        kTerritoryRewardPointsSetting}},
      {{{kTerritoryRewardDelaySetting, 1}, {kTerritoryRewardPointsSetting, 1}},
       true,
       {kPeriodicRewardDelaySetting, kTerritoryRewardDelaySetting, kTerritoryRewardPointsSetting}},
  };
  for (const auto& c : cases) {
    Decision decision = decide(pairs, settings_with(c.numbers));
    EXPECT_EQ(decision.holds, c.holds);
    EXPECT_EQ(decision.consulted, c.consulted);
  }
  // An empty condition holds without reading anything.
  EXPECT_TRUE(decide({}, settings_with({})).holds);
}

// The Map line is the map name the run settled: Notes:MapName decides it only
// when the name came from there, and nothing when the argument named the map.
TEST(Rules, TheMapLineFollowsWhereTheNameCameFrom) {
  // Only kNotes adds Notes:MapName to the Map line, and only kArgument gives a reason why
  // Notes:MapName decided nothing; generated and default names give neither.
  const struct {
    MapSource source;
    std::string map_line;
    std::string map_name_unused;
  } cases[] = {
      {MapSource::kArgument, "Map = alpha.lvl\n", "the map-name argument names the map"},
      {MapSource::kNotes, "Map = alpha.lvl <- Notes:MapName\n", ""},
      {MapSource::kGenerated, "Map = alpha.lvl\n", ""},
      {MapSource::kDefault, "Map = alpha.lvl\n", ""},
  };
  for (const auto& c : cases) {
    const ConversionNames names{"svs.cfg", "svs.cfg", "alpha.lvl", c.source};
    Translation translation = translate(names, settings_with({}));
    std::string shown = lines(translation);
    // Only the first line of the listing is compared, and that is always Map's, first in the table
    // and always written.
    EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), c.map_line);
    EXPECT_EQ(not_needed_because(translation, kMapNameSetting), c.map_name_unused);
  }
}

// A failed test other than a number's zero names the value that settled it.
TEST(Rules, WhatSettledAnAlternative) {
  const Condition condition = {
      {{SettingTest::kNotEquals, kFlagModeSetting, 2}, {SettingTest::kNonZero, kMaxFlagsSetting}},
      {{SettingTest::kPresent, kLevelFilesSetting}, {SettingTest::kNonZero, kBallCountSetting}}};
  // FlagMode 2 fails the kNotEquals test, leaving MaxFlags unread and settled by that test's value
  // 2. The second alternative fails on the empty LevelFiles, leaving BallCount settled by a
  // kPresent test and so reported as empty.
  Decision decision = decide(condition, settings_with({{kFlagModeSetting, 2}}));
  EXPECT_FALSE(decision.holds);
  const std::vector<std::pair<SettingId, std::string>> not_read = {
      {kMaxFlagsSetting, "Flag:FlagMode is 2"}, {kBallCountSetting, "Misc:LevelFiles is empty"}};
  std::vector<std::pair<SettingId, std::string>> reasons;
  for (const Decision::NotRead& entry : decision.not_read) {
    reasons.emplace_back(entry.setting, settled_reason(entry));
  }
  EXPECT_EQ(reasons, not_read);
}

// arena.conf's text is the decisions written out, in the tables' order.
TEST(Rules, ArenaConfWritesTheDecisions) {
  const ConversionNames names{"svs.cfg", "svs.cfg", "alpha.lvl"};
  LegacySettings settings = settings_with({{kFlagModeSetting, 2},
                                           {kMaxFlagsSetting, 4},
                                           {kBallCountSetting, 1},
                                           {kSaveSpawnScoreSetting, 0}});
  // SaveSpawnScore 0 drops points_kill. FlagMode 2 with 4 flags gives turf with no count or radius
  // line. One ball writes the soccer radius from MinimumVirtual's fallback of 256.
  EXPECT_EQ(arena_conf_text(names, settings),
            "; put this file and svs.cfg in arenas/<arena name of your choice>\n\n"
            "#include svs.cfg\n\n"
            "[General]\nMap = alpha.lvl\n\n"
            "[Modules]\nAttachModules = \\\n\tfm_normal \\\n\tpoints_flag \\\n\tpoints_goal \\\n"
            "\tfg_turf\n\n"
            "Flag:GameType = $FLAGGAME_TURF\n\n"
            "Soccer:SpawnRadius = 256\n\n"
            "; changed settings:\n\n");
}

}  // namespace
