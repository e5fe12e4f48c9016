/*
 * Fills a LegacySettings from one pass over a legacy configuration. Each kSettingNames row becomes
 * a SettingQuery that writes straight into its SettingValue's text. SettingSearch and TrapFinder
 * see the same candidate pieces, chosen by the first bytes both asked for. The pass runs to the
 * end of the file, and each query's result is then copied into its value, with numbers parsed
 * against the row's fallback. Warnings keeps a limited number of messages of each kind and only
 * counts the rest.
 */
#include "lookup/legacy_settings.h"

#include <algorithm>
#include <memory>
#include <string>

#include "lookup/reader.h"
#include "lookup/traps.h"

namespace {

// Each query gets capacity max_chars + 1 inside a text of kLongestValueChars + 1 bytes. This check
// proves at compile time that no row can write past it.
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

// Kinds are compared as pointers, not as text, so two equal messages at different addresses tally
// apart.
void Warnings::add(std::uint64_t line, const char* kind, std::string text) {
  auto tally = std::find_if(tallies_.begin(), tallies_.end(),
                            [kind](const Tally& known) { return known.kind == kind; });
  if (tally == tallies_.end()) tally = tallies_.insert(tallies_.end(), {kind, 0});
  // The first kWarningsOfAKind of a kind are kept in file order. Each later one only raises its
  // LeftOut count.
  if (++tally->seen <= kWarningsOfAKind) {
    kept_.push_back({line, kind, std::move(text), kSettingCount});
    return;
  }
  auto left = std::find_if(left_out_.begin(), left_out_.end(),
                           [kind](const LeftOut& known) { return known.kind == kind; });
  if (left == left_out_.end()) {
    // The line is found once, when the first of a kind is left out, because no later warning of
    // that kind is ever kept.
    std::uint64_t last_kept_line = 0;
    for (const Warning& warning : kept_) {
      if (warning.kind == kind) last_kept_line = warning.line;
    }
    left = left_out_.insert(left_out_.end(), {kind, 0, last_kept_line});
  }
  ++left->count;
}

void Warnings::add_value_of(std::uint64_t line, SettingId setting) {
  kept_.push_back({line, nullptr, std::string(), setting});
}

bool read_legacy_settings(std::FILE* input, LegacySettings& settings) {
  // The reset clears values and warnings from any earlier call. On a false return the record stays
  // cleared, not set to the fallbacks.
  settings = LegacySettings{};
  SettingQuery queries[kSettingCount];
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const SettingName& name = kSettingNames[i];
    // The search writes each value directly into settings.values[i].text, with one byte kept for
    // the NUL.
    queries[i] = {name.section, name.key, settings.values[i].text, name.max_chars + 1};
  }
  SettingSearch search(queries, kSettingCount);
  TrapFinder traps(settings, queries);
  PieceReader reader;
  if (!input || !reader.start(input)) return false;
  auto set = std::make_unique<FirstByteSet>();
  search.add_first_bytes(*set);
  traps.add_first_bytes(*set);
  // To the end of the file, whatever was found: a trap may stand anywhere.
  for (Piece piece; reader.next_candidate(*set, piece);) {
    search.meet(piece);
    traps.meet(piece);
  }
  // A read failure returns before finish and before any result is copied.
  if (reader.failed()) return false;
  traps.finish(reader);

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
      // found is 0 for an empty value, so "FlagMode=" gives -1 without parsing. "FlagMode=abc" is
      // found, but parsing still gives -1, and "MaxFlags=12abc" gives 12.
      value.number = query.found ? parse_setting_int(value.text, fallback) : fallback;
    }
  }
  return true;
}
