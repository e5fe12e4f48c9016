// File name patterns as Windows reads them: '*' stands for any run of
// characters and '?' for any one; every other character, '[', ']' and '\'
// included, stands for itself. velkin expands them itself, the same way on
// every platform, so that one command picks the same files everywhere (cmd.exe
// expands nothing, and a quoted pattern reaches a POSIX program as typed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

bool has_wildcard(std::string_view text);

// kAny lets an ASCII letter match its other case too, as names do on a Windows
// file system (and in its open-file dialog).
enum class LetterCase { kExact, kAny };

// Whether `name` matches `pattern` as a whole. A character is what the system
// spells names in (sys::character_bytes): '?' stands for a whole é, never for
// one of its bytes.
bool wildcard_match(std::string_view pattern, std::string_view name,
                    LetterCase letters = LetterCase::kExact);

// The order of the names a pattern gives, as Windows lists a folder: ASCII
// letters compared as upper case (a.cfg, B.cfg, _c.cfg), names equal that way
// by their bytes.
bool listed_before(std::string_view a, std::string_view b);

// The regular files (through links) that `pattern` matches. Every part of the
// path may hold wildcards ("arenas/*/*.cfg"): a part before a separator
// matches folders (through links) only, the last part regular files only, so
// that folders, devices and dangling links never count. A name that begins
// with '.' must be matched by a part that begins with '.'. A part without
// wildcards is taken as typed. The matches come folder by folder, each in the
// order above; letters match as the platform's file names do, or in any case.
std::vector<std::string> matching_files(const std::string& pattern);
std::vector<std::string> matching_files(const std::string& pattern, LetterCase letters);

// `operands` with each one that holds a wildcard replaced by the files it
// matches; one that matches nothing stays as typed.
std::vector<std::string> expand_wildcards(const std::vector<std::string>& operands);
