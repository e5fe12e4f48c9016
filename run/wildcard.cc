#include "run/wildcard.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

bool has_wildcard(std::string_view text) { return text.find_first_of("*?") != text.npos; }

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_character(char in_pattern, char in_name, LetterCase letters) {
  if (in_pattern == in_name) return true;
  return letters == LetterCase::kAny && ascii_lower(in_pattern) == ascii_lower(in_name);
}

}  // namespace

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

std::vector<std::string> matching_files(const std::string& pattern, LetterCase letters) {
  std::size_t slash = pattern.rfind('/');
  std::string directory = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  std::string last = pattern.substr(directory.size());
  std::vector<std::string> found;
  std::error_code error;
  std::filesystem::directory_iterator entries(directory.empty() ? "." : directory, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (name[0] == '.' && last[0] != '.') continue;
    if (wildcard_match(last, name, letters)) found.push_back(directory + name);
  }
  std::sort(found.begin(), found.end());
  return found;
}
