// Reads single values out of a legacy server configuration: an INI-like file
// of "[Section]" header lines and "Key=Value" lines. There is no parsed copy:
// each lookup rewinds the input and scans it from the first line.
#pragma once

#include <cstddef>
#include <cstdio>

// Copies the value of `key`, looked up from the first line that begins with
// "[section]" on, into `destination` (at most capacity - 1 characters, always
// NUL-terminated). Returns 1 when a key line was found and the destination is
// then non-empty, else 0. A key line without '=' leaves the destination as it
// was. Prints "internal error: null pointer" for a missing name.
int find_setting(std::FILE* input, const char* section, const char* key, char* destination,
                 std::size_t capacity);

// The value of `key` read as a decimal integer ("%d" style: leading white
// space, optional sign, digits), saturated to the int range; `fallback` when
// the key is absent, empty, without '=' or holds no number.
int find_setting_int(std::FILE* input, const char* section, const char* key, int fallback);
