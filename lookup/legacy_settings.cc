#include "lookup/legacy_settings.h"

const SettingName kSettingNames[kSettingCount] = {
    {"Notes", "MapName", false, 0},         {"Flag", "FlagMode", true, -1},
    {"Flag", "MaxFlags", true, 0},          {"Flag", "RandomFlags", true, 0},
    {"Prize", "MinimumVirtual", true, 256}, {"Soccer", "BallCount", true, 0},
    {"Misc", "LevelFiles", false, 0},       {"Misc", "SaveSpawnScore", true, 1},
    {"Periodic", "RewardDelay", true, 0},   {"Periodic", "RewardPoints", true, 0},
    {"Territory", "RewardDelay", true, 0},  {"Territory", "RewardPoints", true, 0},
    {"King", "ExpireTime", true, 0},        {"King", "RewardFactor", true, 0},
};

namespace {

int LegacySettings::*number_field(SettingId id) {
  switch (id) {
    case kFlagModeSetting:
      return &LegacySettings::flag_mode;
    case kMaxFlagsSetting:
      return &LegacySettings::max_flags;
    case kRandomFlagsSetting:
      return &LegacySettings::random_flags;
    case kMinimumVirtualSetting:
      return &LegacySettings::spawn_radius;
    case kBallCountSetting:
      return &LegacySettings::ball_count;
    case kSaveSpawnScoreSetting:
      return &LegacySettings::save_spawn_score;
    case kPeriodicRewardDelaySetting:
      return &LegacySettings::periodic_reward_delay;
    case kPeriodicRewardPointsSetting:
      return &LegacySettings::periodic_reward_points;
    case kTerritoryRewardDelaySetting:
      return &LegacySettings::territory_reward_delay;
    case kTerritoryRewardPointsSetting:
      return &LegacySettings::territory_reward_points;
    case kKingExpireTimeSetting:
      return &LegacySettings::king_expire_time;
    case kKingRewardFactorSetting:
      return &LegacySettings::king_reward_factor;
    default:
      return nullptr;
  }
}

}  // namespace

int setting_number(const LegacySettings& settings, SettingId id) {
  return settings.*number_field(id);
}

bool read_legacy_settings(std::FILE* input, LegacySettings& settings) {
  settings = LegacySettings{};
  SettingQuery queries[kSettingCount];
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const SettingName& name = kSettingNames[i];
    SettingSource& source = settings.sources[i];
    queries[i] = {name.section, name.key, source.number_text, sizeof source.number_text};
  }
  queries[kMapNameSetting].destination = settings.map_name;
  queries[kMapNameSetting].capacity = sizeof settings.map_name;
  queries[kLevelFilesSetting].destination = settings.level_files;
  queries[kLevelFilesSetting].capacity = sizeof settings.level_files;
  if (!find_settings(input, queries, kSettingCount)) return false;

  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const SettingQuery& query = queries[i];
    SettingSource& source = settings.sources[i];
    source.found = query.found;
    source.header = query.header;
    source.key_line = query.key_line;
    source.has_equals = query.has_equals;
    source.value_length = query.value_length;
    if (!kSettingNames[i].is_number) continue;
    int fallback = kSettingNames[i].fallback;
    settings.*number_field(static_cast<SettingId>(i)) =
        query.found ? parse_setting_int(query.destination, fallback) : fallback;
  }
  return true;
}
