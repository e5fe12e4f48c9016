/*
 * Answers run/files.h with POSIX calls: stat tells what a path names, opendir and readdir list a
 * folder, '/' is the only separator and case matters; binary mode needs nothing.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "run/files.h"

PathKind path_kind(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    // Any error but ENOENT, such as a denied folder, is kUnknown.
    return errno == ENOENT ? PathKind::kMissing : PathKind::kUnknown;
  }
  if (S_ISREG(status.st_mode)) return PathKind::kFile;
  return S_ISDIR(status.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

bool is_path_separator(char c) { return c == '/'; }
const char kPathSeparator = '/';
const bool kNamesIgnoreCase = false;

bool list_directory(const std::string& directory, std::vector<std::string>& names) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) return false;
  while (const dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return true;
}

void set_binary(std::FILE*) {}
