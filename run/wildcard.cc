#include "run/wildcard.h"

#include <algorithm>

#include "sys/files.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `a` and `b` are one character each; only a one-byte letter has another case.
bool same_character(std::string_view a, std::string_view b, LetterCase letters) {
  if (a.size() == 1 && b.size() == 1 && letters == LetterCase::kAny) {
    return upper(a[0]) == upper(b[0]);
  }
  return a == b;
}

std::string_view character_at(std::string_view text, std::size_t at) {
  return text.substr(at, sys::character_bytes(text.substr(at)));
}

// Adds to `found` the matches of `rest`, the pattern's parts after `folder`
// (empty, or ending in a separator or a drive).
void expand(const std::string& folder, std::string_view rest, LetterCase letters,
            std::vector<std::string>& found) {
  std::size_t end = 0;
  while (end < rest.size() && !sys::is_separator(rest[end])) ++end;
  const std::string_view part = rest.substr(0, end);
  const bool last = end == rest.size();
  std::size_t next = end;  // the separators after `part`, kept as typed
  while (next < rest.size() && sys::is_separator(rest[next])) ++next;
  const std::string_view separators = rest.substr(end, next - end);
  const std::string_view after = rest.substr(next);

  auto take = [&](const std::string& path) {
    if (last) {
      if (sys::path_kind(path) == sys::PathKind::kFile) found.push_back(path);
    } else if (sys::path_kind(path) == sys::PathKind::kDirectory) {
      expand(path + std::string(separators), after, letters, found);
    }
  };
  if (!has_wildcard(part)) {
    take(folder + std::string(part));
    return;
  }
  std::vector<std::string> names;
  if (!sys::list_directory(folder, names)) return;
  std::sort(names.begin(), names.end(), listed_before);
  for (const std::string& name : names) {
    if (name[0] == '.' && part[0] != '.') continue;
    if (wildcard_match(part, name, letters)) take(folder + name);
  }
}

}  // namespace

bool has_wildcard(std::string_view text) { return text.find_first_of("*?") != text.npos; }

bool wildcard_match(std::string_view pattern, std::string_view name, LetterCase letters) {
  // Greedy matching with one step back to the last '*': linear enough for
  // names. '*' and '?' are one byte in every encoding names come in, and never
  // part of another character.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    const std::string_view character = character_at(name, n);
    const std::string_view wanted = p < pattern.size() ? character_at(pattern, p) : "";
    if (wanted == "*") {
      star = p++;
      resume = n;
    } else if (wanted == "?" || same_character(wanted, character, letters)) {
      p += wanted.size();
      n += character.size();
    } else if (star != std::string_view::npos) {
      p = star + 1;
      resume += character_at(name, resume).size();
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool listed_before(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    auto x = static_cast<unsigned char>(upper(a[i])), y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<std::string> matching_files(const std::string& pattern) {
  return matching_files(pattern, sys::kNamesIgnoreCase ? LetterCase::kAny : LetterCase::kExact);
}

std::vector<std::string> matching_files(const std::string& pattern, LetterCase letters) {
  // The parts before the first wildcard are one folder, taken as typed: a
  // drive, a root, a share.
  const std::string folder = sys::directory_or_drive_part(
      std::string_view(pattern).substr(0, pattern.find_first_of("*?")));
  std::vector<std::string> found;
  expand(folder, std::string_view(pattern).substr(folder.size()), letters, found);
  return found;
}

std::vector<std::string> expand_wildcards(const std::vector<std::string>& operands) {
  std::vector<std::string> expanded;
  for (const std::string& operand : operands) {
    std::vector<std::string> matches;
    if (has_wildcard(operand)) matches = matching_files(operand);
    if (matches.empty()) matches.push_back(operand);
    expanded.insert(expanded.end(), matches.begin(), matches.end());
  }
  return expanded;
}
