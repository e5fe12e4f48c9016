#include "lookup/legacy_settings.h"

#include <string>

namespace {

constexpr bool every_value_fits() {
  for (const SettingName& name : kSettingNames) {
    if (name.max_chars > kLongestValueChars) return false;
  }
  return true;
}
static_assert(every_value_fits(), "SettingValue::text holds every setting's value");

}  // namespace

std::string setting_name(SettingId id) {
  return std::string(kSettingNames[id].section) + ":" + kSettingNames[id].key;
}

bool read_legacy_settings(std::FILE* input, LegacySettings& settings) {
  settings = LegacySettings{};
  SettingQuery queries[kSettingCount];
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const SettingName& name = kSettingNames[i];
    queries[i] = {name.section, name.key, settings.values[i].text, name.max_chars + 1};
  }
  if (!find_settings(input, queries, kSettingCount)) return false;

  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const SettingQuery& query = queries[i];
    SettingValue& value = settings.values[i];
    value.found = query.found;
    value.header = query.header;
    value.key_line = query.key_line;
    value.has_equals = query.has_equals;
    value.value_length = query.value_length;
    int fallback = kSettingNames[i].fallback;
    if (kSettingNames[i].is_number) {
      value.number = query.found ? parse_setting_int(value.text, fallback) : fallback;
    }
  }
  return true;
}
