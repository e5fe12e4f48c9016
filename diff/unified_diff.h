// What a run would change, shown the way `diff -u` shows it, so that `patch`
// can apply it and a reader recognises it at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/pieces.h"

// `name` as a diff header names a file: as it stands, or, when it holds a
// space, a control character, '"', '\\' or a byte above 0x7F, quoted the way
// `diff -u` quotes it (C escapes, octal for the rest), so that `patch` and
// `git apply` read back the very name.
std::string header_name(std::string_view name);

// Lines of context around each change.
constexpr int kDiffContextLines = 3;

// Writes the unified diff that turns `old_text` into `new_text` (the pieces in
// order) to `write`, a block at a time, headed "--- old_name" and
// "+++ new_name"; nothing when the two are equal. False as soon as `write`
// fails. A line is the bytes up to and including its LF (a CR before it is
// part of the line); a last line without LF is marked "\ No newline at end of
// file". The changes are as few as a shortest edit script needs, unless that
// would cost time quadratic in the size of very different files.
//
// The lines that begin and end both texts alike are set aside before any line
// is numbered, so that time and memory go to what differs; the diff is the
// very one plain_unified_diff() finds.
bool write_unified_diff(std::string_view old_name, std::string_view old_text,
                        std::string_view new_name, const Pieces& new_text,
                        const std::function<bool(std::string_view)>& write);

// The same diff as one string; empty when the two are equal.
std::string unified_diff(std::string_view old_name, std::string_view old_text,
                         std::string_view new_name, const Pieces& new_text);
std::string unified_diff(std::string_view old_name, std::string_view old_text,
                         std::string_view new_name, std::string_view new_text);

// The same diff found the plain way, every line of both texts numbered and
// searched: slower, for the tests to hold the other to.
std::string plain_unified_diff(std::string_view old_name, std::string_view old_text,
                               std::string_view new_name, std::string_view new_text);
