/*
 * Answers run/files.h with Win32 ANSI calls: attributes tell what a path names, a find handle
 * lists a folder, '/', '\' and ':' end a folder's name, and case is ignored.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "run/files.h"

PathKind path_kind(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return missing ? PathKind::kMissing : PathKind::kUnknown;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  return attributes & FILE_ATTRIBUTE_DEVICE ? PathKind::kOther : PathKind::kFile;
}

bool is_path_separator(char c) { return c == '/' || c == '\\' || c == ':'; }
const char kPathSeparator = '\\';
const bool kNamesIgnoreCase = true;

bool list_directory(const std::string& directory, std::vector<std::string>& names) {
  WIN32_FIND_DATAA found;
  // `directory` must be "" or end in a separator, since "*" is appended to it as is.
  HANDLE listing = FindFirstFileA((directory + "*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(listing, &found));
  // The loop also stops on a read error; only ERROR_NO_MORE_FILES means every name was read.
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(listing);
  return complete;
}

void set_binary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
