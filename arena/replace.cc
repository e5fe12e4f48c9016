#include "arena/replace.h"

#include <algorithm>
#include <fstream>

#include "common/sizes.h"

bool file_holds(const std::string& path, std::string_view bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file || file.tellg() != static_cast<std::streamoff>(bytes.size())) return false;
  file.seekg(0);
  char block[kReadBlockBytes];
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t want = std::min(sizeof block, bytes.size() - at);
    if (!file.read(block, static_cast<std::streamsize>(want))) return false;
    if (bytes.compare(at, want, block, want) != 0) return false;
    at += want;
  }
  return file.peek() == std::char_traits<char>::eof();
}
