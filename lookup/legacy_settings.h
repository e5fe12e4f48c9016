// Everything a conversion needs from the legacy configuration, read in one
// pass. Each setting is one row of kSettingNames, named by its SettingId;
// what it changes in arena.conf is in arena/rules.h.
#pragma once

#include <cstddef>
#include <cstdio>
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
extern const SettingName kSettingNames[kSettingCount];

// "Section:Key", as messages name a setting.
std::string setting_name(SettingId id);

// One setting as it was read: its value and how its lookup found it.
struct SettingValue {
  char text[kLevelFilesChars + 1];  // the value cut to the setting's size; empty when absent
  int number;                       // numbers only: the value, or the default
  int found;                        // what find_setting reports
  MatchedLine header;               // the first header line of its section
  MatchedLine key_line;             // its key line
  bool has_equals;                  // the key line holds a '='
  std::size_t value_length;         // the value's length before it was cut to fit
};

struct LegacySettings {
  SettingValue values[kSettingCount];  // by SettingId

  int number(SettingId id) const { return values[id].number; }
  const char* text(SettingId id) const { return values[id].text; }
};

// Reads every setting from `input` in a single pass from its first byte.
// Returns false when the input could not be read to the end of what was needed.
bool read_legacy_settings(std::FILE* input, LegacySettings& settings);
