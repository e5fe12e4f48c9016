// The calls of files.h that read the same on every platform, built on the
// facts that posix.cc and win32.cc define.
#include "sys/files.h"

#include <cstring>

#include "common/sizes.h"

namespace sys {
namespace {

// Shared by every call of this layer; note_error overwrites it and success leaves it alone, so
// last_error reports the latest failure.
ErrorCode noted_error = 0;

// Scans back from the end to the last character that ends_part accepts and keeps everything up to
// it, included: "a/b/c" gives "a/b/", and a path with none gives "".
std::string part_before(std::string_view path, bool (*ends_part)(char)) {
  std::size_t end = path.size();
  while (end > 0 && !ends_part(path[end - 1])) --end;
  return std::string(path.substr(0, end));
}

std::string or_current(std::string folder) { return folder.empty() ? "." : folder; }

}  // namespace

ErrorCode last_error() { return noted_error; }

void note_error(ErrorCode code) { noted_error = code; }

std::string directory_part(std::string_view path) { return part_before(path, is_separator); }

std::string directory_or_drive_part(std::string_view path) {
  return part_before(path, is_separator_or_drive);
}

std::string folder_of(std::string_view path) { return or_current(directory_part(path)); }

std::string folder_or_drive_of(std::string_view path) {
  return or_current(directory_or_drive_part(path));
}

bool read_blocks(std::FILE* file, const std::function<bool(std::string_view)>& take) {
  std::string block(kReadBlockBytes, '\0');
  for (;;) {
    // A full block loops again, so a file whose size is a multiple of the block ends on one empty
    // read; a short read means end of file or an error.
    std::size_t got = std::fread(block.data(), 1, block.size(), file);
    // A refusal by take stops the read without noting any error.
    if (got > 0 && !take(std::string_view(block.data(), got))) return false;
    if (got < block.size()) {
      if (!std::ferror(file)) return true;
      note_error(stream_error());
      return false;
    }
  }
}

bool read_whole(std::FILE* file, std::uint64_t size, WholeFile& whole) {
  // A byte more than expected, so that a file that has grown since shows.
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  std::unique_ptr<char[]> data(new char[capacity]);
  std::size_t got = 0;
  for (;;) {
    got += std::fread(data.get() + got, 1, capacity - got, file);
    // A filled buffer may mean more remains: the capacity doubles and reading goes on, so size
    // 1000 on a 200000-byte file grows 1001, 2002, 4004 and so on until a read falls short.
    if (got < capacity) break;
    std::unique_ptr<char[]> larger(new char[2 * capacity]);
    std::memcpy(larger.get(), data.get(), got);
    data = std::move(larger);
    capacity *= 2;
  }
  // On failure `whole` keeps what it held before.
  if (std::ferror(file)) {
    note_error(stream_error());
    return false;
  }
  whole.data_ = std::move(data);
  whole.size_ = got;
  return true;
}

}  // namespace sys
