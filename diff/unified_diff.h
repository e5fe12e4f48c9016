// What a run would change, shown the way `diff -u` shows it, so that `patch`
// can apply it and a reader recognises it at once.
#pragma once

#include <string>
#include <string_view>

// Lines of context around each change.
constexpr int kDiffContextLines = 3;

// The unified diff that turns `old_text` into `new_text`, headed "--- old_name"
// and "+++ new_name"; empty when the two are equal. A line is the bytes up to
// and including its LF (a CR before it is part of the line); a last line
// without LF is marked "\ No newline at end of file". The changes are as few
// as a shortest edit script needs, unless that would cost time quadratic in
// the size of very different files.
std::string unified_diff(std::string_view old_name, std::string_view old_text,
                         std::string_view new_name, std::string_view new_text);
