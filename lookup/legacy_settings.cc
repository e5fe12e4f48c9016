#include "lookup/legacy_settings.h"

#include <cstddef>

#include "lookup/lookup.h"

namespace {

struct IntegerSetting {
  const char* section;
  const char* key;
  int fallback;
  int LegacySettings::*value;
};

const IntegerSetting kIntegerSettings[] = {
    {"Flag", "FlagMode", -1, &LegacySettings::flag_mode},
    {"Flag", "MaxFlags", 0, &LegacySettings::max_flags},
    {"Flag", "RandomFlags", 0, &LegacySettings::random_flags},
    {"Prize", "MinimumVirtual", 256, &LegacySettings::spawn_radius},
    {"Soccer", "BallCount", 0, &LegacySettings::ball_count},
    {"Misc", "SaveSpawnScore", 1, &LegacySettings::save_spawn_score},
    {"Periodic", "RewardDelay", 0, &LegacySettings::periodic_reward_delay},
    {"Periodic", "RewardPoints", 0, &LegacySettings::periodic_reward_points},
    {"Territory", "RewardDelay", 0, &LegacySettings::territory_reward_delay},
    {"Territory", "RewardPoints", 0, &LegacySettings::territory_reward_points},
    {"King", "ExpireTime", 0, &LegacySettings::king_expire_time},
    {"King", "RewardFactor", 0, &LegacySettings::king_reward_factor},
};
constexpr std::size_t kIntegers = sizeof kIntegerSettings / sizeof kIntegerSettings[0];

}  // namespace

bool read_legacy_settings(std::FILE* input, LegacySettings& settings) {
  settings = LegacySettings{};
  char numbers[kIntegers][kIntegerFieldChars + 1] = {};
  SettingQuery queries[2 + kIntegers] = {
      {"Notes", "MapName", settings.map_name, sizeof settings.map_name},
      {"Misc", "LevelFiles", settings.level_files, sizeof settings.level_files},
  };
  for (std::size_t i = 0; i < kIntegers; ++i) {
    queries[2 + i] = {kIntegerSettings[i].section, kIntegerSettings[i].key, numbers[i],
                      sizeof numbers[i]};
  }
  if (!find_settings(input, queries, 2 + kIntegers)) return false;
  for (std::size_t i = 0; i < kIntegers; ++i) {
    const IntegerSetting& setting = kIntegerSettings[i];
    settings.*setting.value =
        queries[2 + i].found ? parse_setting_int(numbers[i], setting.fallback) : setting.fallback;
  }
  return true;
}
