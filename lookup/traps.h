// The lines that do not read as they look ("[flag]", "  MaxFlags=3", a
// second "[Flag]", a key matched by its beginning ...), found in the same pass
// that reads the settings, from the pieces that pass meets.
#pragma once

#include <string>
#include <vector>

#include "common/sizes.h"
#include "lookup/legacy_settings.h"
#include "lookup/lookup.h"
#include "lookup/reader.h"

class TrapFinder {
 public:
  // Adds to `settings`' warnings, and notes where each key line stood. The
  // queries are the pass's, by SettingId, read as the pass fills them.
  TrapFinder(LegacySettings& settings, const SettingQuery* queries);
  // Adds the bytes a piece must begin with to hold a trap.
  void add_first_bytes(FirstByteSet& set) const;
  // Meets the next piece that begins with one of those bytes, in the order of
  // the file, once the search has met it.
  void meet(const Piece& piece);
  // What only the end of the input tells.
  void finish(const PieceReader& reader);

 private:
  // One of the sections velkin reads, with where its first header stood.
  struct Section {
    std::string header;  // "[Name]"
    std::uint64_t first_line = 0;
  };

  void warn(std::uint64_t line, const char* kind, std::string text);
  void warn_long_line(std::uint64_t line, const std::string& names);
  void check_header(const Piece& piece, std::string_view text, std::vector<std::string>& matched);
  void check_near_header(std::uint64_t line, std::string_view text);
  void check_near_key(SettingId id, const Piece& piece, std::string_view text);
  void check_key_line(SettingId id, std::uint64_t line, std::string_view text);
  void check_no_break_space(std::uint64_t line, std::string_view text);
  void check_key_again(SettingId id, const Piece& piece, std::string_view text);

  // The settings whose key begins with `first` in either case.
  const std::vector<SettingId>& by_letter(char first) const;

  LegacySettings& settings_;
  const SettingQuery* queries_;
  std::vector<SettingId> all_settings_;
  const std::vector<SettingId> no_settings_;
  std::vector<SettingId> by_letter_[26];
  std::size_t key_lengths_[kSettingCount];
  std::vector<Section> sections_;
  // The last line that began with '[', up to its ']', as far as a quote of it needs.
  char section_[kExcerptChars + 1];
  std::size_t section_length_ = 0;
  bool seen_bracket_line_ = false;
  // Whether no '[' line stood since the setting's key line.
  bool in_block_[kSettingCount] = {};
};
