// Fuzzes the setting lookup over arbitrary file bytes. The first byte picks the
// section and key, the second the destination's capacity; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The lookup said as plainly as possible, to hold the real one to: the whole
// input read as Windows text mode reads it, cut into the pieces fgets gives,
// scanned piece by piece. Returns whether a key line was found; `value` is
// then what followed its '=' (`has_equals` tells whether there was one).
bool reference_lookup(const std::uint8_t* data, std::size_t size, const char* section,
                      const char* key, std::string& value, bool& has_equals) {
  std::string text;
  for (std::size_t i = 0; i < size && data[i] != 0x1A; ++i) {
    if (!(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')) text += char(data[i]);
  }
  std::vector<std::string> lines;  // each as the C string fgets would give
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lf = text.find('\n', at);
    std::size_t length = lf == std::string::npos ? text.size() - at : lf - at + 1;
    if (length > 767) length = 767;
    std::string piece = text.substr(at, length);
    lines.push_back(piece.substr(0, piece.find('\0')));
    at += length;
  }
  char header[29];
  std::snprintf(header, sizeof header, "[%s]", section);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].compare(0, std::strlen(header), header) != 0) ++i;
  if (i++ == lines.size()) return false;
  while (i < lines.size() && lines[i].compare(0, std::strlen(key), key) != 0) ++i;
  if (i == lines.size()) return false;
  std::string line = lines[i].substr(0, lines[i].find('\n'));
  line = line.substr(0, line.find('\r'));
  std::size_t equals = line.find('=');
  has_equals = equals != std::string::npos;
  if (has_equals) value = line.substr(equals + 1);
  return true;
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
  const std::string untouched = field;
  int found = find_setting(input, section, key, field, capacity);

  std::string value;
  bool has_equals = false;
  bool key_found = reference_lookup(data + 2, size - 2, section, key, value, has_equals);
  std::string expected = key_found && has_equals ? value.substr(0, capacity - 1) : untouched;
  check(std::string(field) == expected);
  check(found == (key_found && !expected.empty() ? 1 : 0));
  find_setting_int(input, section, key, -1);
  std::fclose(input);
  return 0;
}
