// The platform layer's parts that read the same on every platform, built on
// the facts that posix.cc and win32.cc define.
#include "common/sizes.h"
#include "sys/console.h"
#include "sys/files.h"

namespace sys {
namespace {

std::string part_before(std::string_view path, bool (*ends_part)(char)) {
  std::size_t end = path.size();
  while (end > 0 && !ends_part(path[end - 1])) --end;
  return std::string(path.substr(0, end));
}

}  // namespace

std::string directory_part(std::string_view path) { return part_before(path, is_separator); }

std::string directory_or_drive_part(std::string_view path) {
  return part_before(path, is_separator_or_drive);
}

bool read_blocks(std::FILE* file, const std::function<bool(std::string_view)>& take) {
  std::string block(kReadBlockBytes, '\0');
  for (;;) {
    std::size_t got = std::fread(block.data(), 1, block.size(), file);
    if (got > 0 && !take(std::string_view(block.data(), got))) return false;
    if (got < block.size()) return !std::ferror(file);
  }
}

bool holds_window(const ConsoleFacts& facts) {
  return facts.attached_processes == 1 && facts.input_is_console && facts.output_is_console;
}

}  // namespace sys
