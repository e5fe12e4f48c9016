#include "lookup/traps.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/messages.h"
#include "common/sizes.h"
#include "lookup/reader.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// UTF-8's no-break space; its second byte alone is the same in the Windows code page.
constexpr char kNoBreakSpace[] = "\xC2\xA0";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::size_t blanks_from(std::string_view text, std::size_t at) {
  while (at < text.size() && is_blank(text[at])) ++at;
  return at;
}

// A line's text as quoted in a warning: cut when long.
std::string excerpt(std::string_view text) {
  if (text.size() <= kExcerptChars) return std::string(text);
  return std::string(text.substr(0, kExcerptChars)) + "...";
}

// The reasons a near miss was missed, joined.
std::string reasons(bool blanks_before, bool blanks_inside, bool other_case) {
  std::string joined;
  for (auto [holds, reason] : {std::pair{blanks_before, message::kBlanksBefore},
                               std::pair{blanks_inside, message::kBlanksInside},
                               std::pair{other_case, message::kOtherCase}}) {
    if (!holds) continue;
    if (!joined.empty()) joined += "; ";
    joined += reason;
  }
  return joined;
}

}  // namespace

TrapFinder::TrapFinder(LegacySettings& settings, const SettingQuery* queries)
    : settings_(settings), queries_(queries) {
  // Notes last, as the manual lists them.
  for (std::size_t i = 1; i <= kSettingCount; ++i) {
    std::string header = section_header(kSettingNames[i % kSettingCount].section);
    bool known = false;
    for (const Section& section : sections_) known = known || section.header == header;
    if (!known) sections_.push_back({header});
  }
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    auto id = static_cast<SettingId>(i);
    all_settings_.push_back(id);
    by_letter_[lower(kSettingNames[i].key[0]) - 'a'].push_back(id);
    key_lengths_[i] = std::strlen(kSettingNames[i].key);
  }
}

void TrapFinder::add_first_bytes(FirstByteSet& set) const {
  // Every '[' line names the section the lines after it stand in.
  for (unsigned char byte : {'[', ' ', '\t'}) set.add(byte);
  set.add(0xEF, 0xBB);  // a byte-order mark
  set.add(0xC2, 0xA0);  // no-break spaces
  set.add(0xA0);
  // Keys and near keys, in any letter case.
  for (const SettingName& name : kSettingNames) {
    for (char first : {lower(name.key[0]), upper(name.key[0])}) {
      for (char second : {lower(name.key[1]), upper(name.key[1])}) {
        set.add(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
      }
    }
  }
}

void TrapFinder::meet(const Piece& piece) {
  if (piece.length == 0) return;
  // The text as fgets would give it: a NUL ends it.
  std::string_view whole(piece.text, piece.length);
  std::string_view text = whole.substr(0, whole.find('\0'));
  const char first = piece.text[0];
  std::vector<std::string> matched;  // what this piece was matched as
  if (piece.first_of_line && piece.line > 1 && text.substr(0, 3) == kByteOrderMark) {
    warn(piece.line, message::kByteOrderMarkInside, message::kByteOrderMarkInside);
  }
  if (first == '[' && !text.empty()) {
    // Kept as raw bytes, enough to quote: most '[' lines never are.
    std::size_t close = text.find(']');
    std::string_view section = close == std::string_view::npos ? text : text.substr(0, close + 1);
    section_length_ = section.size() < sizeof section_ ? section.size() : sizeof section_;
    std::memcpy(section_, section.data(), section_length_);
    seen_bracket_line_ = true;
    for (bool& in_block : in_block_) in_block = false;
    check_header(piece, text, matched);
  }
  if (first == '[' || is_blank(first)) check_near_header(piece.line, text);
  if (is_blank(first) || first == kNoBreakSpace[0] || first == kNoBreakSpace[1]) {
    check_no_break_space(piece.line, text);
  }
  // Only keys that begin with the piece's first letter, in any case, can be
  // near it, unless blanks come first.
  const std::vector<SettingId>& keys = is_blank(first) ? all_settings_ : by_letter(first);
  for (SettingId id : keys) check_near_key(id, piece, text);
  for (SettingId id : by_letter(first)) check_key_again(id, piece, text);

  std::vector<SettingId> read_here;
  for (SettingId id : by_letter(first)) {
    const MatchedLine& key_line = queries_[id].key_line;
    if (key_line.line != 0 && key_line.offset == piece.offset) {
      read_here.push_back(id);
      matched.push_back(setting_name(id));
    }
  }
  if (matched.empty()) return;
  // Of the key lines and headers that were read.
  std::string names;
  for (const std::string& name : matched) names += (names.empty() ? "" : ", ") + name;
  if (text.size() < piece.length) {
    warn(piece.line, message::kNulByte, message::fill_in(message::kNulByte, names));
  }
  if (!piece.first_of_line) warn_long_line(piece.line, names);
  for (SettingId id : read_here) check_key_line(id, piece.line, text);
  // Read from the first piece of a longer line: said after all else of it.
  if (piece.first_of_line && piece.continued) warn_long_line(piece.line, names);
}

const std::vector<SettingId>& TrapFinder::by_letter(char first) const {
  char letter = lower(first);
  return letter >= 'a' && letter <= 'z' ? by_letter_[letter - 'a'] : no_settings_;
}

void TrapFinder::finish(const PieceReader& reader) {
  if (reader.ended_early()) warn(reader.line(), message::kCtrlZ, message::kCtrlZ);
  bool any = false;
  std::string list;
  for (const Section& section : sections_) {
    any = any || section.first_line != 0;
    list += (list.empty() ? "" : ", ") + section.header;
  }
  if (!any) warn(0, message::kNoSections, message::fill_in(message::kNoSections, list));
}

void TrapFinder::warn(std::uint64_t line, const char* kind, std::string text) {
  settings_.warnings.add(line, kind, std::move(text));
}

void TrapFinder::warn_long_line(std::uint64_t line, const std::string& names) {
  warn(line, message::kLongLine,
       message::fill_in(message::kLongLine, {std::to_string(kLinePieceChars), names}));
}

// An exact header of one of velkin's sections: the first counts, and is matched.
void TrapFinder::check_header(const Piece& piece, std::string_view text,
                              std::vector<std::string>& matched) {
  for (Section& section : sections_) {
    if (text.size() < section.header.size() || text[1] != section.header[1] ||
        text.substr(0, section.header.size()) != section.header) {
      continue;
    }
    if (section.first_line == 0) {
      section.first_line = piece.line;
      matched.push_back(message::fill_in(message::kTheHeader, section.header));
    } else {
      warn(piece.line, message::kSecondHeader,
           message::fill_in(message::kSecondHeader,
                            {section.header, std::to_string(section.first_line)}));
    }
    // "[Flag]junk" is [Flag] to velkin; a ';' comment after it is usual.
    std::size_t after = blanks_from(text, section.header.size());
    if (after < text.size() && text[after] != ';' && text[after] != '\r') {
      warn(piece.line, message::kTextAfterHeader,
           message::fill_in(message::kTextAfterHeader, {excerpt(text), section.header}));
    }
    if (text.find('\r') != std::string_view::npos) {
      warn(piece.line, message::kLoneCr, message::kLoneCr);
    }
  }
}

// "\xC2\xA0MaxFlags=3": blanks a reader cannot see, before a key or a header.
void TrapFinder::check_no_break_space(std::uint64_t line, std::string_view text) {
  std::size_t at = 0;
  bool any = false;
  for (;;) {
    if (text.substr(at, 2) == kNoBreakSpace) {
      at += 2;
      any = true;
    } else if (at < text.size() && text[at] == kNoBreakSpace[1]) {
      ++at;
      any = true;
    } else if (at < text.size() && is_blank(text[at])) {
      ++at;
    } else {
      break;
    }
  }
  if (!any) return;
  std::string_view rest = text.substr(at);
  for (const Section& section : sections_) {
    if (rest.substr(0, section.header.size()) == section.header) {
      warn(line, message::kNoBreakSpace,
           message::fill_in(message::kNoBreakSpace,
                            message::fill_in(message::kTheHeader, section.header)));
      return;
    }
  }
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (rest.substr(0, key_lengths_[i]) == kSettingNames[i].key) {
      warn(line, message::kNoBreakSpace,
           message::fill_in(message::kNoBreakSpace, setting_name(static_cast<SettingId>(i))));
      return;
    }
  }
}

// The key of a setting whose value was read, given again in the same block:
// or a key line before any header, which no setting is read from.
void TrapFinder::check_key_again(SettingId id, const Piece& piece, std::string_view text) {
  std::string_view key(kSettingNames[id].key, key_lengths_[id]);
  if (text.substr(0, key.size()) != key) return;
  if (!seen_bracket_line_) {
    warn(piece.line, message::kBeforeAnyHeader,
         message::fill_in(message::kBeforeAnyHeader,
                          {excerpt(text.substr(0, text.find('\r'))), setting_name(id)}));
    return;
  }
  const MatchedLine& key_line = queries_[id].key_line;
  if (!in_block_[id] || key_line.line == 0 || key_line.offset >= piece.offset) return;
  // The same key exactly: what stands before its '=' (or the line end), less
  // trailing blanks, is the key.
  std::string_view written = text.substr(0, text.find_first_of("=\r"));
  while (!written.empty() && is_blank(written.back())) written.remove_suffix(1);
  if (written != key) return;
  warn(piece.line, message::kKeyAgain,
       message::fill_in(message::kKeyAgain, {setting_name(id), std::to_string(key_line.line)}));
}

// "[flag]", "  [Flag]", "[ Flag ]": what would be a header of velkin's but is not.
void TrapFinder::check_near_header(std::uint64_t line, std::string_view text) {
  std::size_t open = blanks_from(text, 0);
  if (open == text.size() || text[open] != '[') return;
  std::size_t name = blanks_from(text, open + 1);
  std::size_t name_end = name;
  while (name_end < text.size() && text[name_end] != ']' && !is_blank(text[name_end])) {
    ++name_end;
  }
  std::size_t close = blanks_from(text, name_end);
  if (close == text.size() || text[close] != ']') return;
  std::string_view written = text.substr(name, name_end - name);
  if (written.empty()) return;
  for (const Section& section : sections_) {
    std::string_view wanted = std::string_view(section.header).substr(1, section.header.size() - 2);
    if (written.size() != wanted.size() || lower(written.back()) != lower(wanted.back()) ||
        !same_but_case(written, wanted) ||
        text.substr(0, section.header.size()) == section.header) {
      continue;
    }
    bool inside = name > open + 1 || close > name_end;
    warn(line, message::kNotAHeader,
         message::fill_in(message::kNotAHeader, {excerpt(text.substr(0, close + 1)), section.header,
                                                 reasons(open > 0, inside, written != wanted)}));
  }
}

// "maxflags=3", "  MaxFlags=3": a line that would be the key looked for,
// from its section's header on, before its key line (or with none).
void TrapFinder::check_near_key(SettingId id, const Piece& piece, std::string_view text) {
  const SettingQuery& query = queries_[id];
  if (query.header.line == 0 || piece.offset <= query.header.offset) return;
  if (query.key_line.line != 0 && piece.offset >= query.key_line.offset) return;
  std::string_view key(kSettingNames[id].key, key_lengths_[id]);
  std::size_t start = blanks_from(text, 0);
  if (text.size() - start < key.size()) return;
  std::string_view written = text.substr(start, key.size());
  // Most lines that begin like a key end differently: the last letter first.
  if (lower(written.back()) != lower(key.back()) || !same_but_case(written, key) ||
      (start == 0 && written == key)) {
    return;
  }
  std::size_t after = blanks_from(text, start + key.size());
  if (after < text.size() && text[after] != '=' && text[after] != '\r') return;
  warn(piece.line, message::kNotAKey,
       message::fill_in(message::kNotAKey,
                        {excerpt(text.substr(0, start + key.size())), setting_name(id),
                         reasons(start > 0, false, written != key)}));
}

// The key line that gave a setting its value.
void TrapFinder::check_key_line(SettingId id, std::uint64_t line, std::string_view text) {
  const bool lone_cr = text.find('\r') != std::string_view::npos;
  text = text.substr(0, text.find('\r'));
  const std::string name = setting_name(id);
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    warn(line, message::kKeyWithoutEquals,
         message::fill_in(message::kKeyWithoutEquals, {excerpt(text), name}));
  } else {
    std::string_view before = text.substr(0, equals);
    while (!before.empty() && is_blank(before.back())) before.remove_suffix(1);
    if (before.size() > std::string_view(kSettingNames[id].key).size()) {
      warn(line, message::kKeyByBeginning,
           message::fill_in(message::kKeyByBeginning, {excerpt(before), name}));
    }
  }
  const std::string own = section_header(kSettingNames[id].section);
  const std::string current_section = excerpt(std::string_view(section_, section_length_));
  if (current_section != own) {
    warn(line, message::kLaterSection,
         message::fill_in(message::kLaterSection, {name, current_section, own}));
  }
  if (lone_cr) warn(line, message::kLoneCr, message::kLoneCr);
  in_block_[id] = true;
  SettingValue& value = settings_.values[id];
  value.stood_under = current_section;
  value.line_text = std::string(text);
  settings_.warnings.add_value_of(line, id);
}
