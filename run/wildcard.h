// File name patterns as Windows reads them: '*' stands for any run of
// characters and '?' for any one; every other character, '[', ']' and '\'
// included, stands for itself. velkin expands them itself, the same way on
// every platform, so that one command picks the same files everywhere.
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

// The order of the names a pattern gives, as Windows lists a folder: ASCII
// letters compared as upper case (a.cfg, B.cfg, _c.cfg), names equal that way
// by their bytes.
bool listed_before(std::string_view a, std::string_view b);

// The files that `pattern` matches, in that order; only its last component may
// hold wildcards, and a name that begins with '.' must be matched by a '.'.
// Letters match as the platform's file names do, or in any case.
std::vector<std::string> matching_files(const std::string& pattern);
std::vector<std::string> matching_files(const std::string& pattern, LetterCase letters);

// `operands` with each one that holds a wildcard replaced by the files it
// matches; one that matches nothing stays as typed.
std::vector<std::string> expand_wildcards(const std::vector<std::string>& operands);
