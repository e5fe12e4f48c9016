// Reads values out of a legacy server configuration: an INI-like file of
// "[Section]" header lines and "Key=Value" lines. There is no parsed copy of
// the file: a lookup reads it from its first byte, once, for all the settings
// it is asked for together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lookup/reader.h"

// "[section]", the header line that opens `section`, as long as a header can
// be (kSectionHeaderBytes, terminator included): a longer name is cut.
std::string section_header(const char* section);

// Copies the value of `key`, looked up from the first line that begins with
// "[section]" on, into `destination` (at most capacity - 1 characters, always
// NUL-terminated). Returns 1 when a key line was found and the destination is
// then non-empty, else 0; a read error ends the scan like the end of the file.
// A key line without '=' leaves the destination as it was. Prints "internal
// error: null pointer" for a missing name.
int find_setting(std::FILE* input, const char* section, const char* key, char* destination,
                 std::size_t capacity);

// The value of `key` read as a decimal integer ("%d" style: leading white
// space, optional sign, digits), saturated to the int range; `fallback` when
// the key is absent, empty, without '=' or holds no number.
int find_setting_int(std::FILE* input, const char* section, const char* key, int fallback);

// A line the lookup matched: where its piece begins in the file, as stored,
// and the physical line holding it, from 1. Line 0: nothing was matched.
struct MatchedLine {
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
};

// One setting of a shared lookup: find_setting's arguments and its result,
// with what an explanation needs to know of how it was found.
struct SettingQuery {
  const char* section;
  const char* key;
  char* destination;
  std::size_t capacity;
  int found = 0;
  MatchedLine header{};          // the first header line of its section
  MatchedLine key_line{};        // its key line
  bool has_equals = false;       // the key line holds a '=' before its text ends
  std::size_t value_length = 0;  // the value's length before it was cut to fit
};

// Gives every query exactly what find_setting would give it, in one pass over
// `input` from its first byte. Returns false when the input could not be
// read or rewound; the queries are then not to be trusted.
bool find_settings(std::FILE* input, SettingQuery* queries, std::size_t count);

// The queries' side of a pass for a caller that reads the pieces itself:
// each query waits for its section's header, then for its key.
class SettingSearch {
 public:
  // Clears the queries' results; prints "internal error: null pointer" for
  // each that lacks a name or a destination (it is then never found).
  SettingSearch(SettingQuery* queries, std::size_t count);
  // Adds the bytes, and pairs of bytes, a header or key looked for begins with.
  void add_first_bytes(FirstByteSet& set) const;
  // Some key can begin a piece with no first byte (a line end): the pass must
  // meet every piece.
  bool needs_every_piece() const;
  // Matches the next piece that begins with one of those bytes, in the order
  // of the file: a key line fills its query, a header starts its key search
  // from the next piece on.
  void meet(const Piece& piece);
  // Every query has found its key line, or cannot.
  bool done() const { return open_ == 0; }

 private:
  struct Search {
    SettingQuery* query;
    std::string header;
    std::size_t key_length;
    bool waiting_for_key;
  };
  std::vector<Search> searches_;
  // The searches by the first byte of their key (in the order given), and
  // those whose key can begin any piece.
  std::vector<std::size_t> by_first_byte_[256];
  std::vector<std::size_t> every_piece_;
  std::size_t open_ = 0;
};

// How a value's text reads as a number, the way find_setting_int reads it.
struct NumberReading {
  int value;        // the number, or the fallback when there is none
  bool has_number;  // the text begins (after white space) with a sign or none and a digit
  bool clamped;     // its digits lay beyond the int range: the nearest end was taken
  std::size_t end;  // where the number ends in the text; 0 without one
};
NumberReading read_setting_number(const char* text, int fallback);

// `text` read as find_setting_int reads a value: `fallback` when it holds no number.
int parse_setting_int(const char* text, int fallback);
