// Everything a conversion needs from the legacy configuration, read in one pass.
#pragma once

#include <cstdio>

#include "common/sizes.h"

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
};

// Reads every setting from `input` in a single pass from its first byte.
// Returns false when the input could not be read to the end of what was needed.
bool read_legacy_settings(std::FILE* input, LegacySettings& settings);
