// Everything a conversion needs from the legacy configuration, read in one
// pass. Each setting is one row of kSettingNames, named by its SettingId;
// what it changes in arena.conf is in arena/rules.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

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
  std::string stood_under;   // the last '[' line before its key line, up to its ']', as quoted
  std::string line_text;     // its key line up to its end, a CR or a NUL
};

// A line that does not read as it looks.
struct Warning {
  std::uint64_t line;  // 0 where no line fits
  const char* kind;    // the message it was made from; nullptr marks where the
                       // warnings about `setting`'s value belong
  std::string text;
  SettingId setting;
};

// The warnings of a pass, in the order of the file: at most
// kWarningsOfAKind of one kind are kept, and the rest only counted, so that
// a huge file of one trap costs no memory.
class Warnings {
 public:
  void add(std::uint64_t line, const char* kind, std::string text);
  // Where the warnings about a value read on `line` go.
  void add_value_of(std::uint64_t line, SettingId setting);

  const std::vector<Warning>& kept() const { return kept_; }
  // Each kind of which some were left out: how many, and the line of the last kept.
  struct LeftOut {
    const char* kind;
    std::uint64_t count;
    std::uint64_t last_kept_line;
  };
  const std::vector<LeftOut>& left_out() const { return left_out_; }

 private:
  struct Tally {
    const char* kind;
    std::uint64_t seen;
  };
  std::vector<Warning> kept_;
  std::vector<Tally> tallies_;
  std::vector<LeftOut> left_out_;
};

struct LegacySettings {
  SettingValue values[kSettingCount];  // by SettingId
  Warnings warnings;

  int number(SettingId id) const { return values[id].number; }
  const char* text(SettingId id) const { return values[id].text; }
};

// Reads every setting from `input`, and the lines that do not read as they
// look, in a single pass over the whole file from its first byte. Returns
// false when the input could not be read to its end.
bool read_legacy_settings(std::FILE* input, LegacySettings& settings);
