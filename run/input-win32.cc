/*
 * Opens the legacy configuration on Windows and tells files apart by identity. open_input keeps a
 * handle only for a disk file that is no folder and passes it on to a C stream; is_same_file
 * compares the volume serial and file index of that stream with those of the path.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "run/input.h"

namespace {

HANDLE open_existing(const char* path, DWORD access) {
  return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::FILE* open_input(const char* path) {
  // A directory cannot be opened this way; a device or pipe is not a disk file.
  HANDLE handle = open_existing(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                 GetFileInformationByHandle(handle, &info) &&
                 !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  int fd =
      regular ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
  // Until _open_osfhandle succeeds the handle is still ours to close; after that, _close on the
  // descriptor releases it.
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* input = _fdopen(fd, "rb");
  if (!input) _close(fd);
  return input;
}

std::optional<bool> is_same_file(std::FILE* input, const char* path) {
  HANDLE opened = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!GetFileInformationByHandle(opened, &a)) return std::nullopt;
  // Access 0 asks only for attributes, so a file that cannot be read can still be compared.
  HANDLE named = open_existing(path, 0);
  if (named == INVALID_HANDLE_VALUE) return false;
  bool same = GetFileInformationByHandle(named, &b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}
