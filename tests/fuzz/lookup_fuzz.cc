// Fuzzes the setting lookup over arbitrary file bytes. The first byte picks the
// section and key, the second the destination's capacity; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lookup/lookup.h"

namespace {

const char* const kSections[] = {"Flag",      "Prize", "Soccer", "Misc", "Periodic",
                                 "Territory", "King",  "Notes",  "",     "A\n"};
const char* const kKeys[] = {"FlagMode",  "MaxFlags",   "RandomFlags", "MinimumVirtual",
                             "BallCount", "LevelFiles", "RewardDelay", "MapName",
                             "",          "K\n"};
constexpr std::size_t kCount = sizeof kSections / sizeof kSections[0];

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char* section = kSections[data[0] % kCount];
  const char* key = kKeys[data[0] / kCount % kCount];
  std::size_t capacity = 1 + data[1] % 300;

  std::FILE* input = std::tmpfile();
  if (!input) return 0;
  std::fwrite(data + 2, 1, size - 2, input);

  char field[301];
  std::memset(field, 'u', sizeof field);
  field[capacity - 1] = '\0';
  int found = find_setting(input, section, key, field, capacity);
  std::size_t length = std::strlen(field);
  check(length < capacity);
  check(found == (length > 0 ? 1 : 0) || (found == 0 && length > 0 && field[0] == 'u'));
  if (field[0] != 'u') check(std::strpbrk(field, "\r\n") == nullptr);
  find_setting_int(input, section, key, -1);
  std::fclose(input);
  return 0;
}
