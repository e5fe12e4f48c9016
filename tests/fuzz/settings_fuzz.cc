// Fuzzes the one-pass read of every setting a conversion needs: each value
// must be what a lookup of that setting alone gives, by the plain reference,
// found on the line the reference finds it on; and the explanation of the
// conversion must show those values and lines, and the modules it attaches.
// Also holds the vector line-end search to the plain one on the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lookup/legacy_settings.h"
#include "lookup/line_ends.h"
#include "tests/fuzz/explain_oracle.h"
#include "tests/fuzz/reference.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* input = std::tmpfile();
  if (!input) return 0;
  std::fwrite(data, 1, size, input);
  LegacySettings settings;
  check(read_legacy_settings(input, settings));
  std::fclose(input);

  check(settings.text(kMapNameSetting) == reference_text(data, size, "Notes", "MapName", 16));
  check(settings.text(kLevelFilesSetting) == reference_text(data, size, "Misc", "LevelFiles", 256));
  struct {
    int value;
    const char* section;
    const char* key;
    int fallback;
  } const numbers[] = {
      {settings.number(kFlagModeSetting), "Flag", "FlagMode", -1},
      {settings.number(kMaxFlagsSetting), "Flag", "MaxFlags", 0},
      {settings.number(kRandomFlagsSetting), "Flag", "RandomFlags", 0},
      {settings.number(kMinimumVirtualSetting), "Prize", "MinimumVirtual", 256},
      {settings.number(kBallCountSetting), "Soccer", "BallCount", 0},
      {settings.number(kSaveSpawnScoreSetting), "Misc", "SaveSpawnScore", 1},
      {settings.number(kPeriodicRewardDelaySetting), "Periodic", "RewardDelay", 0},
      {settings.number(kPeriodicRewardPointsSetting), "Periodic", "RewardPoints", 0},
      {settings.number(kTerritoryRewardDelaySetting), "Territory", "RewardDelay", 0},
      {settings.number(kTerritoryRewardPointsSetting), "Territory", "RewardPoints", 0},
      {settings.number(kKingExpireTimeSetting), "King", "ExpireTime", 0},
      {settings.number(kKingRewardFactorSetting), "King", "RewardFactor", 0},
  };
  for (const auto& number : numbers) {
    check(number.value == reference_int(data, size, number.section, number.key, number.fallback));
  }

  std::string bytes(reinterpret_cast<const char*>(data), size), explanation, conf;
  check(explain_bytes(bytes, explanation, conf));
  check(explanation_disagrees(bytes, explanation, conf).empty());

  char chunk[kLineEndChunkBytes];
  for (std::size_t at = 0; at < size; at += kLineEndChunkBytes) {
    std::memset(chunk, 0, sizeof chunk);
    std::memcpy(chunk, data + at, size - at < sizeof chunk ? size - at : sizeof chunk);
    check(line_end_mask_vector(chunk) == line_end_mask_plain(chunk));
  }
  return 0;
}
