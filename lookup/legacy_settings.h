// Everything a conversion needs from the legacy configuration, read in one pass.
#pragma once

#include <cstddef>
#include <cstdio>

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
  int fallback;  // a number's default
};
extern const SettingName kSettingNames[kSettingCount];

// How one setting was read: its lookup's query, without the names and the
// destination, and for a number the text it was read from.
struct SettingSource {
  int found;
  MatchedLine header;
  MatchedLine key_line;
  bool has_equals;
  std::size_t value_length;
  char number_text[kIntegerFieldChars + 1];  // numbers only; empty when not found
};

// Each value is what its own lookup gives; a number that is absent, empty or
// unreadable holds its default, given after the setting's name.
struct LegacySettings {
  char map_name[kMapNameChars + 1];        // Notes:MapName; empty when absent
  char level_files[kLevelFilesChars + 1];  // Misc:LevelFiles; empty when absent
  int flag_mode;                           // Flag:FlagMode, -1
  int max_flags;                           // Flag:MaxFlags, 0
  int random_flags;                        // Flag:RandomFlags, 0
  int spawn_radius;                        // Prize:MinimumVirtual, 256
  int ball_count;                          // Soccer:BallCount, 0
  int save_spawn_score;                    // Misc:SaveSpawnScore, 1
  int periodic_reward_delay;               // Periodic:RewardDelay, 0
  int periodic_reward_points;              // Periodic:RewardPoints, 0
  int territory_reward_delay;              // Territory:RewardDelay, 0
  int territory_reward_points;             // Territory:RewardPoints, 0
  int king_expire_time;                    // King:ExpireTime, 0
  int king_reward_factor;                  // King:RewardFactor, 0
  SettingSource sources[kSettingCount];    // by SettingId
};

// Reads every setting from `input` in a single pass from its first byte.
// Returns false when the input could not be read to the end of what was needed.
bool read_legacy_settings(std::FILE* input, LegacySettings& settings);

// The value of a number setting in `settings`.
int setting_number(const LegacySettings& settings, SettingId id);
