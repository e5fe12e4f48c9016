// Bytes held as consecutive pieces, so that a large part can stay where it was
// read instead of being copied next to the rest: a re-run writes the new text
// followed by the earlier file's kept block, a view into the earlier file.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

// The bytes are the pieces' bytes in order; any piece may be empty.
using Pieces = std::vector<std::string_view>;

inline std::size_t total_size(const Pieces& pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  return size;
}

// Whether `bytes` holds exactly the bytes of `pieces`. A piece that is the very
// memory it is held against is equal without reading it.
inline bool same_bytes(std::string_view bytes, const Pieces& pieces) {
  if (bytes.size() != total_size(pieces)) return false;
  std::size_t at = 0;
  for (std::string_view piece : pieces) {
    if (!piece.empty() && piece.data() != bytes.data() + at &&
        std::memcmp(piece.data(), bytes.data() + at, piece.size()) != 0) {
      return false;
    }
    at += piece.size();
  }
  return true;
}
