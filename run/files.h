// The few facts about files and folders that differ between platforms, for
// the output file, the folders -o may name and the wildcard expansion.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class PathKind {
  kMissing,    // nothing has that name (nor has a folder on the way)
  kFile,       // a regular file, maybe through links
  kDirectory,  // a folder, maybe through links
  kOther,      // a device, a pipe or the like
  kUnknown,    // the name could not be looked at
};

PathKind path_kind(const std::string& path);

// Whether `c` ends a folder's name in a path ('/'; on Windows '\' and the ':'
// of a drive too).
bool is_path_separator(char c);
// The separator put between a folder and a name.
extern const char kPathSeparator;
// Whether file names differ only in case for the system (Windows).
extern const bool kNamesIgnoreCase;

// The names in `directory` ("" for the current one), "." and ".." left out;
// false when it cannot be listed.
bool list_directory(const std::string& directory, std::vector<std::string>& names);

// Makes `stream` pass bytes as they are (no CR added on Windows).
void set_binary(std::FILE* stream);
