// Fuzzes the one-pass read of every setting a conversion needs: each value
// must be what a lookup of that setting alone gives, by the plain reference,
// found on the line the reference finds it on; and the explanation of the
// conversion must show those values and lines, and the modules it attaches.
// Also holds the fast pass over the file, at every level, to the reader's
// piece-by-piece cut, on the bytes as they come and shaped into the files
// that are hard for it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/sizes.h"
#include "lookup/legacy_settings.h"
#include "lookup/lookup.h"
#include "lookup/scan.h"
#include "tests/fuzz/explain_oracle.h"
#include "tests/fuzz/reference.h"
#include "tests/fuzz/scan_oracle.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The input made into one of the shapes the fast pass must get right, picked
// by its first byte: many line feeds with the input's bytes among them; each
// byte the length of a line near a piece's length, CR LF or LF; or the input
// after filler that brings it onto a 64-byte chunk's or a read block's edge.
std::string shaped(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size < 2) return bytes;
  std::string shape;
  const std::size_t used = size < 80 ? size : 80;  // of the bytes that make lines
  switch (data[0] % 4) {
    case 0:
      for (std::size_t i = 1; i < used; ++i) shape += std::string(data[i] % 97, '\n') + bytes[i];
      break;
    case 1:
      for (std::size_t i = 1; i < used; ++i) {
        std::string line(kLinePieceChars - 8 + data[i] % 16, 'x');
        line[0] = static_cast<char>(data[i] % 3 == 0 ? '[' : 'M');
        line[kLinePieceChars % line.size()] = static_cast<char>(data[i] % 5 == 0 ? '\r' : 'M');
        shape += line + (data[i] & 0x80 ? "\r\n" : "\n");
      }
      break;
    case 2:
      shape =
          std::string(kScanChunkBytes * (1 + data[1] % 3) - data[1] % 5, '\n') + bytes.substr(2);
      break;
    default:
      shape =
          std::string(kReadBlockBytes - data[1] % 8, data[1] & 1 ? '\n' : 'x') + bytes.substr(2);
  }
  return shape;
}

// The bytes velkin's own pass stops at, and a set made of the input's bytes,
// at a level the input picks (each run compares one, to keep runs fast).
void check_scan(const std::string& bytes, const std::uint8_t* data, std::size_t size) {
  FirstByteSet own, made;
  for (const char* c = "[ \tMmFfRrBbLlSsEe"; *c; ++c) own.add(static_cast<unsigned char>(*c));
  for (std::size_t i = 0; i + 1 < size && i < 4; i += 2) made.add(data[i], data[i + 1]);
  const ScanLevel levels[] = {ScanLevel::kPlain, ScanLevel::kSse2, ScanLevel::kAvx2};
  ScanLevel level = levels[size % 3];
  check(scan_disagreement(bytes, own, level).empty());
  check(scan_disagreement(bytes, made, level).empty());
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

  check_scan(bytes, data, size);
  check_scan(shaped(data, size), data, size);
  return 0;
}
