// Opening the legacy configuration, and telling files apart.
#pragma once

#include <cstdio>
#include <optional>

// Opens `path` for binary reading when it names a regular file; nullptr for
// anything else (missing, a directory, a pipe, a device), which is never
// opened, so nothing waits on it and no writer of a pipe is woken.
std::FILE* open_input(const char* path);

// Whether `path` names the very file that `input` reads (not just an equal
// one); false when `path` names nothing. Empty when the input's own identity
// cannot be read.
std::optional<bool> is_same_file(std::FILE* input, const char* path);
