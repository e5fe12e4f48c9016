// Fuzzes the setting lookup over arbitrary file bytes. The first byte picks the
// section and key, the second the destination's capacity; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lookup/lookup.h"
#include "tests/fuzz/reference.h"

namespace {

const char* const kSections[] = {"Flag",      "Prize", "Soccer", "Misc", "Periodic",
                                 "Territory", "King",  "Notes",  "",     "A\n"};
const char* const kKeys[] = {"FlagMode",  "MaxFlags",   "RandomFlags", "MinimumVirtual",
                             "BallCount", "LevelFiles", "RewardDelay", "MapName",
                             "",          "K\n"};
// Both tables must hold kCount entries, since this one count indexes kKeys too.
constexpr std::size_t kCount = sizeof kSections / sizeof kSections[0];

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char* section = kSections[data[0] % kCount];
  // One byte picks both names: for data[0] = 37, the section is kSections[7] ("Notes") and the key
  // kKeys[3] ("MinimumVirtual").
  const char* key = kKeys[data[0] / kCount % kCount];
  // From 1 to 300, so the terminator at capacity - 1 always fits in the 301-byte field.
  std::size_t capacity = 1 + data[1] % 300;

  std::FILE* input = std::tmpfile();
  if (!input) return 0;
  std::fwrite(data + 2, 1, size - 2, input);

  // A run of capacity - 1 'u's shows whether find_setting wrote anything when it should not have.
  char field[301];
  std::memset(field, 'u', sizeof field);
  field[capacity - 1] = '\0';
  const std::string untouched = field;
  int found = find_setting(input, section, key, field, capacity);

  std::string value;
  bool has_equals = false;
  bool key_found = reference_lookup(data + 2, size - 2, section, key, value, has_equals);
  // A found key with '=' must give its value cut to capacity - 1 bytes; otherwise the field must
  // stay as it was.
  std::string expected = key_found && has_equals ? value.substr(0, capacity - 1) : untouched;
  check(std::string(field) == expected);
  check(found == (key_found && !expected.empty() ? 1 : 0));
  // Its result is not compared; the call is only exercised.
  find_setting_int(input, section, key, -1);
  std::fclose(input);
  return 0;
}
