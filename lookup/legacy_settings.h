// Everything a conversion needs from the legacy configuration, read in one
// pass. Each setting is one row of kSettingNames, named by its SettingId;
// what it changes in arena.conf is in arena/rules.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>

#include "common/sizes.h"
#include "lookup/lookup.h"

// The settings a conversion reads: Notes:MapName, then those it translates,
// in the order of the manual's table.
enum SettingId : std::size_t {
  kMapNameSetting,
  kFlagModeSetting,
  kMaxFlagsSetting,
  kRandomFlagsSetting,
  kMinimumVirtualSetting,
  kBallCountSetting,
  kLevelFilesSetting,
  kSaveSpawnScoreSetting,
  kPeriodicRewardDelaySetting,
  kPeriodicRewardPointsSetting,
  kTerritoryRewardDelaySetting,
  kTerritoryRewardPointsSetting,
  kKingExpireTimeSetting,
  kKingRewardFactorSetting,
  kSettingCount
};

struct SettingName {
  const char* section;
  const char* key;
  bool is_number;
  int fallback;           // a number's default, for a value absent, empty or without a number
  std::size_t max_chars;  // of its value that are kept
};

// A row for each setting, in the order of SettingId.
inline constexpr SettingName kSettingNames[] = {
    {"Notes", "MapName", false, 0, kMapNameChars},
    {"Flag", "FlagMode", true, -1, kIntegerFieldChars},
    {"Flag", "MaxFlags", true, 0, kIntegerFieldChars},
    {"Flag", "RandomFlags", true, 0, kIntegerFieldChars},
    {"Prize", "MinimumVirtual", true, 256, kIntegerFieldChars},
    {"Soccer", "BallCount", true, 0, kIntegerFieldChars},
    {"Misc", "LevelFiles", false, 0, kLevelFilesChars},
    {"Misc", "SaveSpawnScore", true, 1, kIntegerFieldChars},
    {"Periodic", "RewardDelay", true, 0, kIntegerFieldChars},
    {"Periodic", "RewardPoints", true, 0, kIntegerFieldChars},
    {"Territory", "RewardDelay", true, 0, kIntegerFieldChars},
    {"Territory", "RewardPoints", true, 0, kIntegerFieldChars},
    {"King", "ExpireTime", true, 0, kIntegerFieldChars},
    {"King", "RewardFactor", true, 0, kIntegerFieldChars},
};
static_assert(std::size(kSettingNames) == kSettingCount, "a row for each SettingId");

// "Section:Key", as messages name a setting.
std::string setting_name(SettingId id);

// The longest value any setting keeps.
constexpr std::size_t kLongestValueChars = kLevelFilesChars;

// One setting as it was read: its value and how its lookup found it.
struct SettingValue {
  char text[kLongestValueChars + 1];  // the value cut to the setting's size; empty when absent
  int number;                         // numbers only: the value, or the default
  int found;                          // what find_setting reports: 1 for a non-empty value
  MatchedLine header;                 // line 0: its section's header was not found
  MatchedLine key_line;               // line 0: no key line was found
  bool has_equals;
  std::size_t value_length;  // before it was cut to fit
};

struct LegacySettings {
  SettingValue values[kSettingCount];  // by SettingId

  int number(SettingId id) const { return values[id].number; }
  const char* text(SettingId id) const { return values[id].text; }
};

// Reads every setting from `input` in a single pass from its first byte.
// Returns false when the input could not be read to the end of what was needed.
bool read_legacy_settings(std::FILE* input, LegacySettings& settings);
