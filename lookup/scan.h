// Passing over the lines of the legacy file that cannot matter, fast: the one
// place of vector code in velkin. Line feeds, and the bytes a line of interest
// begins with, are found as bit masks over 64 bytes at a time; lines are
// counted by counting bits. A plain version gives the same results on every
// processor, and the reader's piece-by-piece cut is the reference for both.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes examined at once.
constexpr std::size_t kScanChunkBytes = 64;

// The bytes a piece must begin with to be worth a closer look, and the pairs
// of first two bytes. A line feed or a carriage return never begins one: a
// piece that begins with either is empty; as a second byte either stands for
// the end of a piece of one byte.
class FirstByteSet {
 public:
  // Pieces that begin with `first`, whatever follows.
  void add(unsigned char first);
  // Pieces that begin with `first` then `second`.
  void add(unsigned char first, unsigned char second);
  bool has(unsigned char first) const { return members_[first]; }
  bool has(unsigned char first, unsigned char second) const {
    unsigned pair = first * 256u + second;
    return (pairs_[pair / 64] >> (pair % 64) & 1) != 0;
  }
  // For the vector code: byte b may be a first byte only when
  // low_nibbles()[b & 15] & high_nibbles()[b >> 4] is not 0 (never the
  // other way round: every member passes).
  const std::uint8_t* low_nibbles() const { return low_; }
  const std::uint8_t* high_nibbles() const { return high_; }

 private:
  void add_first(unsigned char first);
  bool members_[256] = {};
  std::uint64_t pairs_[256 * 256 / 64] = {};
  alignas(16) std::uint8_t low_[16] = {};
  alignas(16) std::uint8_t high_[16] = {};
};

// Where a scan stands: at the start of a piece.
struct ScanPosition {
  std::size_t at;      // in the text
  std::uint64_t line;  // of the piece there, from 1, counted by line feeds
  bool line_start;     // the piece begins its line
};

// From `from`, the start of a piece that does not begin with a byte and a
// pair of `set`, passes over that piece and the ones after it that do not
// either, cut as PieceReader::next() cuts text[0, end). Stops at the start of
// the first piece that does (or may: its second byte is not at hand); or of
// the first that cannot be cut without bytes beyond `end`, unless `last` says
// the input ends there (then at `end`, past the last piece). `text` must be
// readable kScanChunkBytes past `end`.
ScanPosition skip_pieces(const char* text, std::size_t end, bool last, ScanPosition from,
                         const FirstByteSet& set);

// The ways of computing the masks; each gives the same results.
enum class ScanLevel { kPlain, kSse2, kAvx2 };
// The widest level this processor runs.
ScanLevel best_scan_level();
// Makes skip_pieces use `level` (at most best_scan_level()); the default is
// the best. For tests, which hold every level to the same results.
void use_scan_level(ScanLevel level);
