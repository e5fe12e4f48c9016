#include "run/wildcard.h"

#include <algorithm>

#include "sys/files.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_character(char a, char b, LetterCase letters) {
  return a == b || (letters == LetterCase::kAny && upper(a) == upper(b));
}

}  // namespace

bool has_wildcard(std::string_view text) { return text.find_first_of("*?") != text.npos; }

bool wildcard_match(std::string_view pattern, std::string_view name, LetterCase letters) {
  // Greedy matching with one step back to the last '*': linear enough for names.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same_character(pattern[p], name[n], letters))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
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
  const std::string directory = sys::directory_or_drive_part(pattern);
  const std::string last = pattern.substr(directory.size());
  std::vector<std::string> names, found;
  if (!sys::list_directory(directory, names)) return found;
  for (const std::string& name : names) {
    if (name[0] == '.' && last[0] != '.') continue;
    if (wildcard_match(last, name, letters)) found.push_back(directory + name);
  }
  std::sort(found.begin(), found.end(), listed_before);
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
