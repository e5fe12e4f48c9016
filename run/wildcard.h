// File name patterns as Windows reads them: '*' stands for any run of
// characters and '?' for any one; every other character, '[', ']' and '\'
// included, stands for itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

bool has_wildcard(std::string_view text);

// kAny lets an ASCII letter match its other case too, as names do on a Windows
// file system (and in its open-file dialog).
enum class LetterCase { kExact, kAny };

// Whether `name` matches `pattern` as a whole.
bool wildcard_match(std::string_view pattern, std::string_view name,
                    LetterCase letters = LetterCase::kExact);

// The files that `pattern` matches, sorted; only its last component may hold
// wildcards, and a name that begins with '.' must be matched by a '.'.
std::vector<std::string> matching_files(const std::string& pattern,
                                        LetterCase letters = LetterCase::kExact);
