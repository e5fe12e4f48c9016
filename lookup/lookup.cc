// Matching the settings asked for against the pieces the reader gives: every
// query waits for its section's header, then for its key, and all of them
// share one pass over the file.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/messages.h"
#include "common/sizes.h"
#include "lookup/lookup.h"
#include "lookup/reader.h"

namespace {

// Whether the piece, read as the NUL-terminated text fgets would give, begins
// with `prefix` (which holds no NUL).
bool starts_with(const Piece& piece, const char* prefix, std::size_t prefix_length) {
  if (prefix_length <= piece.length) {
    return prefix_length == 0 || (piece.text[prefix_length - 1] == prefix[prefix_length - 1] &&
                                  std::memcmp(piece.text, prefix, prefix_length) == 0);
  }
  return piece.newline && prefix_length == piece.length + 1 &&
         std::memcmp(piece.text, prefix, piece.length) == 0 && prefix[piece.length] == '\n';
}

// Copies the value of the key line `piece` into the query's destination: the
// text after the first '=', up to the line's end, a lone CR or a NUL.
void take_value(const Piece& piece, SettingQuery& query) {
  std::size_t length = 0;
  while (length < piece.length && piece.text[length] != '\r' && piece.text[length] != '\0') {
    ++length;
  }
  query.key_line = {piece.offset, piece.line};
  const char* equals = static_cast<const char*>(std::memchr(piece.text, '=', length));
  query.has_equals = equals != nullptr;
  if (equals) {
    const char* value = equals + 1;
    std::size_t value_length = length - static_cast<std::size_t>(value - piece.text);
    query.value_length = value_length;
    if (value_length > query.capacity - 1) value_length = query.capacity - 1;
    std::memcpy(query.destination, value, value_length);
    std::memset(query.destination + value_length, 0, query.capacity - value_length);
  }
  query.found = query.destination[0] != '\0' ? 1 : 0;
}

}  // namespace

std::string section_header(const char* section) {
  std::string header = std::string("[") + section + "]";
  return header.substr(0, kSectionHeaderBytes - 1);
}

SettingSearch::SettingSearch(SettingQuery* queries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SettingQuery& query = queries[i];
    query.found = 0;
    query.header = query.key_line = {};
    query.has_equals = false;
    query.value_length = 0;
    if (!query.section || !query.key || !query.destination) {
      std::fputs(message::kNullPointer, stdout);
      continue;
    }
    if (query.capacity == 0) continue;
    searches_.push_back({&query, section_header(query.section), std::strlen(query.key), false});
    // An empty key begins every piece; one that begins with a line end or a
    // CR, the empty pieces too.
    auto first = static_cast<unsigned char>(query.key[0]);
    bool anywhere = first == '\0' || first == '\n' || first == '\r';
    (anywhere ? every_piece_ : by_first_byte_[first]).push_back(searches_.size() - 1);
  }
  open_ = searches_.size();
}

void SettingSearch::add_first_bytes(FirstByteSet& set) const {
  for (const Search& search : searches_) {
    auto pair_of = [&set](const char* prefix, std::size_t length) {
      if (length == 1) set.add(static_cast<unsigned char>(prefix[0]));
      if (length > 1) {
        set.add(static_cast<unsigned char>(prefix[0]), static_cast<unsigned char>(prefix[1]));
      }
    };
    pair_of(search.header.data(), search.header.size());
    pair_of(search.query->key, search.key_length);
  }
}

bool SettingSearch::needs_every_piece() const { return !every_piece_.empty(); }

void SettingSearch::meet(const Piece& piece) {
  // A key is looked for from the piece after its header on, through later
  // sections, up to the first piece that begins with it.
  auto look_for_keys = [this, &piece](const std::vector<std::size_t>& candidates) {
    for (std::size_t index : candidates) {
      Search& search = searches_[index];
      if (search.waiting_for_key && starts_with(piece, search.query->key, search.key_length)) {
        take_value(piece, *search.query);
        search.waiting_for_key = false;
        --open_;
      }
    }
  };
  if (piece.length > 0) look_for_keys(by_first_byte_[static_cast<unsigned char>(piece.text[0])]);
  look_for_keys(every_piece_);
  if (piece.length == 0 || piece.text[0] != '[') return;
  for (Search& search : searches_) {
    if (search.query->header.line == 0 &&
        starts_with(piece, search.header.data(), search.header.size())) {
      search.query->header = {piece.offset, piece.line};
      search.waiting_for_key = true;
    }
  }
}

bool find_settings(std::FILE* input, SettingQuery* queries, std::size_t count) {
  if (!input) {
    for (std::size_t i = 0; i < count; ++i) std::fputs(message::kNullPointer, stdout);
    return false;
  }
  SettingSearch search(queries, count);
  PieceReader reader;
  if (!reader.start(input)) return false;
  auto set = std::make_unique<FirstByteSet>();
  search.add_first_bytes(*set);
  const bool every_piece = search.needs_every_piece();
  Piece piece;
  while (!search.done() &&
         (every_piece ? reader.next(piece) : reader.next_candidate(*set, piece))) {
    search.meet(piece);
  }
  return !reader.failed();
}

int find_setting(std::FILE* input, const char* section, const char* key, char* destination,
                 std::size_t capacity) {
  SettingQuery query{section, key, destination, capacity};
  find_settings(input, &query, 1);
  return query.found;
}

NumberReading read_setting_number(const char* text, int fallback) {
  const char* at = text;
  while (std::isspace(static_cast<unsigned char>(*at))) ++at;
  bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  if (!std::isdigit(static_cast<unsigned char>(*at))) return {fallback, false, false, 0};

  // Accumulate towards the sign's own limit so that INT_MIN itself fits.
  long long magnitude = 0;
  bool clamped = false;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
    magnitude = magnitude * 10 + (*at - '0');
    if (magnitude > limit) {
      magnitude = limit;
      clamped = true;
    }
  }
  return {static_cast<int>(negative ? -magnitude : magnitude), true, clamped,
          static_cast<std::size_t>(at - text)};
}

int parse_setting_int(const char* text, int fallback) {
  return read_setting_number(text, fallback).value;
}

int find_setting_int(std::FILE* input, const char* section, const char* key, int fallback) {
  char field[kIntegerFieldChars + 1] = {};
  if (find_setting(input, section, key, field, sizeof field) == 0) return fallback;
  return parse_setting_int(field, fallback);
}
