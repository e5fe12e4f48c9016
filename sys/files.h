// Files, folders and paths, the same calls on every platform: what a path's
// parts are, what a name stands for, reading a file whole and safely (never
// waiting on a pipe or a device), and how text reaches a file. The facts that
// differ between platforms are defined once, in posix.cc and win32.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// Why a call of this layer failed, in the system's own terms: an errno value
// on POSIX, a GetLastError() code on Windows; 0 where the system gave none.
using ErrorCode = std::uint32_t;

// The reason the last failed call of this layer left; calls that succeed
// leave it as it was.
ErrorCode last_error();
// For this layer's own calls: records why one failed.
void note_error(ErrorCode code);
// The system's text for `code`: strerror's, or on Windows the system message
// without its line end ("error N" where the system has none for it).
std::string error_text(ErrorCode code);
// The code a folder given as a file to read gets ("Is a directory"), and
// that of a name with nothing behind it.
extern const ErrorCode kIsADirectory;
extern const ErrorCode kNoSuchFile;

// The separator put between a folder and a name.
extern const char kPathSeparator;
// Whether file names differ only in case for the system (Windows).
extern const bool kNamesIgnoreCase;

// Whether `c` separates folders in a path: '/', and on Windows '\' too.
bool is_separator(char c);
// Whether `c` ends the folder part of a path: a separator, and on Windows the
// ':' of a drive too ("C:name" is a name in drive C's current folder).
bool is_separator_or_drive(char c);

// The folder part of `path` up to its last separator, included ("a/b" gives
// "a/"); empty for a bare name.
std::string directory_part(std::string_view path);
// The same, where on Windows a drive's ':' also ends it ("C:b" gives "C:").
std::string directory_or_drive_part(std::string_view path);
// The folder holding `path`, as a path to open: its directory part, or "."
// for a bare name; and the same by directory_or_drive_part.
std::string folder_of(std::string_view path);
std::string folder_or_drive_of(std::string_view path);

// How many bytes the character that begins `text` (not empty) takes, as the
// system spells file names: on POSIX a whole well-formed UTF-8 sequence, and
// any other byte alone; on Windows one character of the ANSI code page that
// names and arguments reach velkin in (one byte, or a double-byte character,
// or a UTF-8 sequence where that is the code page).
std::size_t character_bytes(std::string_view text);

enum class PathKind {
  kMissing,    // nothing has that name (nor has a folder on the way)
  kFile,       // a regular file, maybe through links
  kDirectory,  // a folder, maybe through links (a dangling link is kMissing)
  kOther,      // a device, a pipe or the like
  kUnknown,    // the name could not be looked at
};
PathKind path_kind(const std::string& path);

// The names in `directory` ("" for the current one), "." and ".." left out;
// false when it cannot be listed.
bool list_directory(const std::string& directory, std::vector<std::string>& names);

// Opens `path` for binary reading when it names a regular file; nullptr for
// anything else (missing, a directory, a pipe, a device), which is never
// opened, so nothing waits on it and no writer of a pipe is woken. A folder
// fails with kIsADirectory, a pipe or a device with no reason (0).
std::FILE* open_input(const char* path);
// The same, setting `size` to the file's size as it was when opened.
std::FILE* open_input(const char* path, std::uint64_t& size);

// Whether `path` names the very file that `input` reads (not just an equal
// one); false when `path` names nothing. Empty when the input's own identity
// cannot be read.
std::optional<bool> is_same_file(std::FILE* input, const char* path);

// A text that every name of one folder gives and no other folder does (its
// device and number, through links); for a name that cannot be looked at, the
// name itself, marked so that it equals no folder's identity.
std::string folder_identity(const std::string& folder);

// Reads `file` from where it stands to its end, handing `take` one block at a
// time. False when reading failed (its reason noted) or `take` did.
bool read_blocks(std::FILE* file, const std::function<bool(std::string_view)>& take);

// A file's bytes, read whole into one block of memory.
class WholeFile {
 public:
  std::string_view bytes() const { return {data_.get(), size_}; }

 private:
  friend bool read_whole(std::FILE* file, std::uint64_t size, WholeFile& whole);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Reads `file` from where it stands to its end into `whole`, in one block
// sized for the `size` bytes expected, grown only for a file that has grown
// meanwhile. False when reading failed, its reason noted.
bool read_whole(std::FILE* file, std::uint64_t size, WholeFile& whole);

// `text` with the platform's line ends: LF on POSIX, CR LF on Windows, where
// a text file is written so.
std::string native_line_ends(std::string_view text);

// Makes `stream` pass bytes as they are (no CR added on Windows).
void set_binary(std::FILE* stream);

// The reason a standard stream's last read or write failed, as the C library
// left it (on Windows the system's code under it, where it kept one).
ErrorCode stream_error();

}  // namespace sys
