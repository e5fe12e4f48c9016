// The platform layer on Windows: files and paths, the replacement's steps,
// Ctrl-C, and the console window.
#include <windows.h>
#include <winioctl.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/messages.h"
#include "common/sizes.h"
#include "sys/console.h"
#include "sys/files.h"
#include "sys/interruptions.h"
#include "sys/process.h"
#include "sys/replace_steps.h"
#include "sys/win32.h"

// The MinGW runtime would expand * and ? in the arguments before main; velkin
// does it itself, once the options are read, in the same order everywhere.
int _dowildcard = 0;

namespace sys {

// Why calls fail.

// ERROR_DIRECTORY_NOT_SUPPORTED, which MinGW's headers lack: "An operation
// is not supported on a directory."
const ErrorCode kIsADirectory = 336;
const ErrorCode kNoSuchFile = ERROR_FILE_NOT_FOUND;

std::string error_text(ErrorCode code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

ErrorCode stream_error() { return static_cast<ErrorCode>(_doserrno); }

namespace {

// Notes GetLastError() as the reason of a failed call; false, for `return failed();`.
bool failed() {
  note_error(GetLastError());
  return false;
}

}  // namespace

// Files and paths.

std::string full_path(const std::string& path) {
  DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return "";
  std::string full(size, '\0');
  DWORD length = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return "";
  full.resize(length);
  return full;
}

const char kPathSeparator = '\\';
const bool kNamesIgnoreCase = true;

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_separator_or_drive(char c) { return is_separator(c) || c == ':'; }

std::size_t character_bytes(std::string_view text) {
  // ASCII is one character in every ANSI code page; past it, the shortest run
  // of bytes that the code page reads as a character.
  if (static_cast<unsigned char>(text[0]) < 0x80) return 1;
  for (int length = 1; length <= 4 && static_cast<std::size_t>(length) <= text.size(); ++length) {
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0) > 0) {
      return static_cast<std::size_t>(length);
    }
  }
  return 1;
}

namespace {

PathKind missing_or_unknown() {
  DWORD error = GetLastError();
  bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return missing ? PathKind::kMissing : PathKind::kUnknown;
}

}  // namespace

PathKind path_kind(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return missing_or_unknown();
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The attributes are the link's own: what it leads to is what counts, and
    // a dangling link names nothing. Opening follows the link.
    HANDLE target =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return missing_or_unknown();
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(target, &info);
    CloseHandle(target);
    if (!known) return PathKind::kUnknown;
    attributes = info.dwFileAttributes;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  return attributes & FILE_ATTRIBUTE_DEVICE ? PathKind::kOther : PathKind::kFile;
}

bool list_directory(const std::string& directory, std::vector<std::string>& names) {
  // "." + "*" would be ".*", the names that begin with a dot.
  std::string pattern = directory;
  if (!pattern.empty() && !is_separator_or_drive(pattern.back())) pattern += kPathSeparator;
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA((pattern + "*").c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || failed();
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(listing, &found));
  bool complete = GetLastError() == ERROR_NO_MORE_FILES || failed();
  FindClose(listing);
  return complete;
}

std::string native_line_ends(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

void set_binary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

namespace {

HANDLE open_existing(const char* path, DWORD access) {
  return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::FILE* open_input(const char* path, std::uint64_t& size) {
  // A directory cannot be opened this way; a device or pipe is not a disk file.
  HANDLE handle = open_existing(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS: Windows
    // says access is denied, where the folder is what counts.
    if (path_kind(path) == PathKind::kDirectory) {
      note_error(kIsADirectory);
    } else {
      failed();
    }
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                 GetFileInformationByHandle(handle, &info) &&
                 !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  if (!regular) note_error(0);
  int fd =
      regular ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* input = _fdopen(fd, "rb");
  if (!input) _close(fd);
  size = input ? (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow : 0;
  return input;
}

std::FILE* open_input(const char* path) {
  std::uint64_t size;
  return open_input(path, size);
}

std::optional<bool> is_same_file(std::FILE* input, const char* path) {
  HANDLE opened = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!GetFileInformationByHandle(opened, &a)) {
    failed();
    return std::nullopt;
  }
  HANDLE named = open_existing(path, 0);
  if (named == INVALID_HANDLE_VALUE) return false;
  bool same = GetFileInformationByHandle(named, &b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

std::string folder_identity(const std::string& folder) {
  // Only this flag lets a folder be opened as a handle.
  HANDLE handle =
      CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return '\0' + folder;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!known) return '\0' + folder;
  return std::to_string(info.dwVolumeSerialNumber) + ':' + std::to_string(info.nFileIndexHigh) +
         ':' + std::to_string(info.nFileIndexLow);
}

// The replacement's steps, and Ctrl-C.

namespace {

// What a Ctrl-C exit looks like to whoever started the process.
constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT
// How long the console's handler thread waits for the main line to act on an
// interruption before letting the default handler end the process.
constexpr DWORD kHandlerPatienceMs = 10000;

std::atomic<bool> interrupted{false};
// The tracked names, whole, copied when tracked: a handler builds nothing.
char tracked_paths[2][2 * MAX_PATH];
std::atomic<bool> tracked[2];
// Test-only: VELKIN_TEST_NOTED_CTRL_C names a file that the handler creates
// once it has noted Ctrl-C, so that a test can hold a slowed step until then
// rather than guess how long the console takes. Read once at start.
char noted_path[MAX_PATH];

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The console calls this on a thread of its own. It never touches the
// replacement's files: a step may be using them. The main line acts on the
// note between steps.
BOOL WINAPI note_interruption(DWORD) {
  interrupted = true;
  if (noted_path[0] != '\0') {
    HANDLE noted = CreateFileA(noted_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (noted != INVALID_HANDLE_VALUE) CloseHandle(noted);
  }
  Sleep(kHandlerPatienceMs);
  return FALSE;
}

// Windows' own limit on a chain of symbolic links.
constexpr int kMaxLinks = 63;

std::wstring to_wide(const std::string& text) {
  int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// `wide` in the code page that names reach velkin in; false where the code
// page has no character for one of it (it would come back as another).
bool to_ansi(const std::wstring& wide, std::string& text) {
  int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  text.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return to_wide(text) == wide;
}

// The name Windows gives the file `path` names: the folder as given and the
// last name as Windows spells it ("arena.conf." is arena.conf), or the full
// path where only that names the folder (the current folder of drive C, not
// the current one, holds "C:name"). Empty for a path that names no file.
std::string as_windows_names(const std::string& path) {
  std::string full = full_path(path);
  if (full.empty() || is_separator(full.back())) return "";
  std::string spelled = directory_part(path) + full.substr(directory_part(full).size());
  return full_path(spelled) == full ? spelled : full;
}

// The name `file` was reached by at the end of its links: \\?\C:\a\b as C:\a\b
// and \\?\UNC\host\share as \\host\share, where they fit in the length plain
// paths may have. Empty when Windows cannot tell, or velkin cannot spell it.
std::string final_path(HANDLE file) {
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(file, wide.data(), static_cast<DWORD>(wide.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return "";
    bool fits = length < wide.size();
    wide.resize(length);
    if (fits) break;
  }
  std::wstring plain = wide;
  if (plain.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    plain = L"\\" + plain.substr(7);
  } else if (plain.compare(0, 4, L"\\\\?\\") == 0) {
    plain = plain.substr(4);
  }
  std::string path;
  if (!to_ansi(plain.size() < MAX_PATH ? plain : wide, path)) return "";
  return path;
}

bool same_name(const std::string& a, const std::string& b) {
  std::wstring wide_a = to_wide(a), wide_b = to_wide(b);
  return CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                              static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

// Where the symbolic link `link` leads, read from the link itself: what a
// dangling link would have created. False when `link` is no symbolic link.
bool link_destination(const std::string& link, std::string& destination) {
  HANDLE handle = CreateFileA(
      link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The head of REPARSE_DATA_BUFFER's symbolic-link form (only the driver
  // kit's headers declare it); the names follow it.
  struct SymbolicLinkHead {
    DWORD tag;
    WORD data_length, reserved;
    WORD substitute_offset, substitute_length, print_offset, print_length;
    ULONG flags;
  };
  constexpr ULONG kRelative = 1;  // SYMLINK_FLAG_RELATIVE
  union {
    SymbolicLinkHead head;
    char bytes[16 * 1024];  // MAXIMUM_REPARSE_DATA_BUFFER_SIZE
  } buffer;
  DWORD got = 0;
  bool read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, &buffer, sizeof buffer,
                              &got, nullptr);
  CloseHandle(handle);
  const SymbolicLinkHead& head = buffer.head;
  if (!read || got < sizeof head || head.tag != IO_REPARSE_TAG_SYMLINK ||
      sizeof head + head.substitute_offset + head.substitute_length > got) {
    return false;
  }
  std::wstring name(head.substitute_length / sizeof(WCHAR), L'\0');
  std::memcpy(name.data(), buffer.bytes + sizeof head + head.substitute_offset,
              name.size() * sizeof(WCHAR));
  if (name.empty()) return false;
  if (head.flags & kRelative) {
    // Relative to the link's own folder.
    std::string relative;
    if (!to_ansi(name, relative)) return false;
    destination = directory_part(link) + relative;
    return true;
  }
  // An absolute destination is an NT path: \??\C:\a, \??\UNC\host\share\a.
  if (name.compare(0, 8, L"\\??\\UNC\\") == 0) {
    name = L"\\" + name.substr(7);
  } else if (name.compare(0, 4, L"\\??\\") == 0) {
    name = name.substr(4);
  } else {
    return false;
  }
  return to_ansi(name, destination);
}

}  // namespace

Target::~Target() = default;

namespace {

std::string in_folder(const Target& target, const std::string& name) {
  return target.directory + name;
}

// Settles the target's names from `path`, the name Windows writes.
void name_target(const std::string& path, Target& target) {
  target.path = path;
  target.directory = directory_or_drive_part(path);
  target.name = path.substr(target.directory.size());
}

}  // namespace

LookUp look_up(const std::string& path, Target& target) {
  std::string at = as_windows_names(path);
  for (int hop = 0;; ++hop) {
    if (at.empty()) return note_error(ERROR_INVALID_NAME), LookUp::kFailed;
    name_target(at, target);
    DWORD attributes = GetFileAttributesA(at.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return failed(), LookUp::kFailed;
      }
      // No folder is made for the file.
      if (path_kind(folder_or_drive_of(at)) == PathKind::kDirectory) return LookUp::kFound;
      note_error(ERROR_PATH_NOT_FOUND);
      return LookUp::kNoFolder;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
      target.kind = Target::Kind::kOther;
      return LookUp::kFound;
    }
    // Opened only to be looked at, through its links. Nothing is held open:
    // Windows will not rename a file onto one that is.
    HANDLE file = CreateFileA(at.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // A dangling link: its file is created where it leads, where Windows
      // would follow it (a link whose kind of destination is refused fails
      // in another way).
      DWORD error = GetLastError();
      bool dangling = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
      std::string destination;
      if (!dangling || hop == kMaxLinks || !link_destination(at, destination)) {
        return note_error(error), LookUp::kFailed;
      }
      at = as_windows_names(destination);
      continue;
    }
    bool disk = GetFileType(file) == FILE_TYPE_DISK;
    // Links lead elsewhere: the file at their end is what is replaced, beside
    // itself. A folder on the way reached through a link of its own is still
    // the same folder, and keeps the name it was given.
    std::string reached = final_path(file);
    CloseHandle(file);
    if (!disk) {
      target.kind = Target::Kind::kOther;
      return LookUp::kFound;
    }
    if (reached.empty()) {
      // Windows cannot name the files of every volume (one without a drive
      // letter): a name that is no link is taken as it was given.
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return note_error(ERROR_CANT_RESOLVE_FILENAME), LookUp::kFailed;
      }
      reached = at;
    }
    bool same_place = same_name(reached.substr(directory_part(reached).size()),
                                at.substr(directory_part(at).size())) &&
                      folder_identity(folder_of(reached)) == folder_identity(folder_of(at));
    name_target(same_place ? at : reached, target);
    target.kind = Target::Kind::kFile;
    return LookUp::kFound;
  }
}

bool read_earlier(const Target& target, WholeFile& whole) {
  std::uint64_t size = 0;
  std::FILE* file = open_input(target.path.c_str(), size);
  if (!file) return false;
  bool read = read_whole(file, size, whole);
  std::fclose(file);
  return read;
}

bool may_replace(Target& target) {
  if (target.kind == Target::Kind::kMissing) return true;
  if (target.kind == Target::Kind::kOther) {
    note_error(path_kind(target.path) == PathKind::kDirectory ? kIsADirectory : 0);
    return false;
  }
  // Windows' own verdict on replacing it: its access rules, and another
  // program holding it open without sharing its deletion, which would refuse
  // the rename only once the earlier file had a second name that could not
  // be removed again. Nothing is truncated.
  HANDLE file = CreateFileA(target.path.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed();
  // The read-only attribute of the file itself (Wine run by root would open
  // a read-only file for writing).
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(file, &info) || failed();
  CloseHandle(file);
  if (!known) return false;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return true;
  note_error(ERROR_ACCESS_DENIED);
  return false;
}

bool may_create_in(const Target& target) {
  // A folder's read-only attribute does not stop files being made in it, and
  // an access check against its security descriptor is what creating a file
  // does anyway: a folder that exists is taken to accept one.
  DWORD attributes = GetFileAttributesA(folder_or_drive_of(target.path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  note_error(ERROR_DIRECTORY);
  return false;
}

bool name_fits(const Target&, const std::string& name) {
  // NTFS, exFAT and FAT's long names alike, counted in UTF-16 units.
  constexpr int kLongestName = 255;
  int units =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (units > 0 && units <= kLongestName) return true;
  note_error(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

bool create(const Target& target, const std::string& name, NewFile& file, bool& taken) {
  HANDLE handle = CreateFileA(in_folder(target, name).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = GetLastError();
  taken = handle == INVALID_HANDLE_VALUE &&
          (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  return handle != INVALID_HANDLE_VALUE || failed();
}

// A new file takes its access rules from its folder, as Windows' own copies do.
bool copy_permissions(const NewFile&, const Target&) { return true; }

bool copy_earlier(const Target& target, const NewFile& file) {
  std::uint64_t size = 0;
  std::FILE* from = open_input(target.path.c_str(), size);
  if (!from) return false;
  bool copied =
      read_blocks(from, [&file](std::string_view block) { return write_all(file, block); });
  std::fclose(from);
  return copied;
}

bool write_all(const NewFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD want = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(as_handle(file.handle), bytes.data(), want, &written, nullptr)) return failed();
    if (written == 0) {
      note_error(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool flush_and_close(NewFile& file) {
  HANDLE handle = as_handle(file.handle);
  file.handle = -1;
  bool flushed = FlushFileBuffers(handle) || failed();
  return (CloseHandle(handle) || failed()) && flushed;
}

LinkResult link(const Target& target, const std::string& name) {
  if (CreateHardLinkA(in_folder(target, name).c_str(), target.path.c_str(), nullptr)) {
    return LinkResult::kLinked;
  }
  failed();
  switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return LinkResult::kTaken;
    case ERROR_FILE_NOT_FOUND:  // replaced by another run meanwhile: try again
      return path_kind(target.path) == PathKind::kFile ? LinkResult::kTaken : LinkResult::kFailed;
    case ERROR_INVALID_FUNCTION:  // FAT and exFAT
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_ACCESS_DENIED:  // what Wine makes of a Unix file system's EPERM
      return LinkResult::kNoLinks;
    default:
      return LinkResult::kFailed;
  }
}

bool rename_over(const Target& target, const std::string& from, const std::string& to) {
  return MoveFileExA(in_folder(target, from).c_str(), in_folder(target, to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         failed();
}

bool remove(const Target& target, const std::string& name) {
  return DeleteFileA(in_folder(target, name).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
         failed();
}

std::optional<bool> exists(const Target& target, const std::string& name) {
  if (GetFileAttributesA(in_folder(target, name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  failed();
  return std::nullopt;
}

bool list_folder(const Target& target, std::vector<std::string>& names) {
  return list_directory(target.directory, names);
}

// MOVEFILE_WRITE_THROUGH has flushed the rename already.
void flush_directory(const Target&) {}

std::uint64_t entropy() {
  static std::uint64_t calls = 0;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^
         static_cast<std::uint64_t>(counter.QuadPart) ^ (++calls << 56);
}

Interruptions::Interruptions() { watching_ = SetConsoleCtrlHandler(note_interruption, TRUE); }

Interruptions::~Interruptions() {
  if (!watching_) return;
  SetConsoleCtrlHandler(note_interruption, FALSE);
  act_on_pending();
}

// Interruptions are only noted, so there is nothing to hold back.
void Interruptions::hold() {}
void Interruptions::release() {}

void Interruptions::remove_tracked() {
  for (int slot = 0; slot < 2; ++slot) {
    if (tracked[slot].exchange(false)) DeleteFileA(tracked_paths[slot]);
  }
}

void Interruptions::track(int slot, const Target& target, const std::string* name) {
  tracked[slot] = false;
  if (!name) return;
  const std::string path = target.directory + *name;
  if (path.size() >= sizeof tracked_paths[slot]) return;
  path.copy(tracked_paths[slot], path.size());
  tracked_paths[slot][path.size()] = '\0';
  tracked[slot] = true;
}

void Interruptions::act_on_pending() {
  if (!interrupted) return;
  remove_tracked();
  ExitProcess(kInterruptedStatus);
}

// The process and the console window.

void prepare_process() {
  DWORD length = GetEnvironmentVariableA("VELKIN_TEST_NOTED_CTRL_C", noted_path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) noted_path[0] = '\0';
}

namespace {

bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

// The zip has velkin.txt beside velkin.exe; Windows has no man.
const char* manual_pointer() { return message::kManualText; }

void keep_window_until_read() {
  // GetConsoleProcessList answers the whole count even when the list is short.
  DWORD processes[2];
  ConsoleFacts facts;
  facts.attached_processes = GetConsoleProcessList(processes, 2);
  facts.input_is_console = is_console(STD_INPUT_HANDLE);
  facts.output_is_console = is_console(STD_OUTPUT_HANDLE);
  if (!holds_window(facts)) return;
  std::fputs(message::kPressEnter, stdout);
  std::fflush(stdout);
  // The console hands over a line only once Enter is pressed (or Ctrl-Z
  // ends the input), so one character read is the whole wait.
  std::getchar();
}

}  // namespace sys
