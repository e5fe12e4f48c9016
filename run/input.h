// Opening the legacy configuration, and telling files apart.
#pragma once

#include <cstdio>

// Opens `path` for binary reading when it names a regular file; nullptr for
// anything else (missing, a directory, a pipe, a device), without blocking.
std::FILE* open_input(const char* path);

// Whether `path` names the very file that `input` reads (not just an equal one).
bool is_same_file(std::FILE* input, const char* path);
