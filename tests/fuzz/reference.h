// The lookup said as plainly as possible, to hold the real one to: the whole
// input read as Windows text mode reads it, cut into the pieces fgets gives,
// scanned piece by piece, one setting at a time.
#pragma once

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Whether a key line was found; `value` is then what followed its '='
// (`has_equals` tells whether there was one), and `line`, when given, the
// number of the physical line that held it, from 1, as an editor counts.
inline bool reference_lookup(const std::uint8_t* data, std::size_t size, const char* section,
                             const char* key, std::string& value, bool& has_equals,
                             std::uint64_t* line = nullptr) {
  std::size_t start = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  std::string text;
  for (std::size_t i = start; i < size && data[i] != 0x1A; ++i) {
    if (!(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')) text += char(data[i]);
  }
  std::vector<std::string> lines;  // each as the C string fgets would give
  std::vector<std::uint64_t> numbers;
  std::uint64_t number = 1;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lf = text.find('\n', at);
    std::size_t length = lf == std::string::npos ? text.size() - at : lf - at + 1;
    if (length > 767) length = 767;
    std::string piece = text.substr(at, length);
    lines.push_back(piece.substr(0, piece.find('\0')));
    numbers.push_back(number);
    if (piece.back() == '\n') ++number;
    at += length;
  }
  char header[29];
  std::snprintf(header, sizeof header, "[%s]", section);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].compare(0, std::strlen(header), header) != 0) ++i;
  if (i++ == lines.size()) return false;
  while (i < lines.size() && lines[i].compare(0, std::strlen(key), key) != 0) ++i;
  if (i == lines.size()) return false;
  if (line) *line = numbers[i];
  std::string text_line = lines[i].substr(0, lines[i].find('\n'));
  text_line = text_line.substr(0, text_line.find('\r'));
  std::size_t equals = text_line.find('=');
  has_equals = equals != std::string::npos;
  if (has_equals) value = text_line.substr(equals + 1);
  return true;
}

// The physical line of the key line a lookup matches; 0 when there is none.
inline std::uint64_t reference_line(const std::uint8_t* data, std::size_t size, const char* section,
                                    const char* key) {
  std::string value;
  bool has_equals = false;
  std::uint64_t line = 0;
  return reference_lookup(data, size, section, key, value, has_equals, &line) ? line : 0;
}

// The text lookup into a zeroed field of `capacity` bytes: what it holds after.
inline std::string reference_text(const std::uint8_t* data, std::size_t size, const char* section,
                                  const char* key, std::size_t capacity) {
  std::string value;
  bool has_equals = false;
  if (!reference_lookup(data, size, section, key, value, has_equals) || !has_equals) return "";
  return value.substr(0, capacity - 1);
}

// A value's first 15 characters read as sscanf's "%d" reads them, saturated;
// `fallback` when they hold no number.
inline int reference_number(const std::string& text, int fallback) {
  if (text.empty()) return fallback;
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return fallback;
  long long number = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    number = number * 10 + (text[at] - '0');
    if (number > 1LL << 32) number = 1LL << 32;
  }
  number = negative ? -number : number;
  return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
}

// The integer lookup: sscanf's "%d" on the first 15 characters, saturated.
inline int reference_int(const std::uint8_t* data, std::size_t size, const char* section,
                         const char* key, int fallback) {
  return reference_number(reference_text(data, size, section, key, 16), fallback);
}
