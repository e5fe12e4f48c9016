// Reading the legacy configuration line by line, the same way on every
// platform, the way Windows text mode reads a file: a UTF-8 byte-order mark at
// the very start is skipped, a Ctrl-Z byte ends the input, a CR LF pair reads
// as one LF and a lone CR stays. Lines are then cut into pieces the way fgets
// with a 768-byte buffer cuts them. The input is read in blocks kept on the
// heap, so memory does not grow with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

// One piece of a line: `length` characters at `text`, then the line feed when
// `newline` is set. The text is not NUL-terminated, may hold NULs, and stays
// valid until the reader moves on.
struct Piece {
  const char* text;
  std::size_t length;
  bool newline;
  std::uint64_t offset;  // of its first byte in the file, as stored
  std::uint64_t line;    // the physical line holding it, from 1, counted by line feeds
};

// The pairs of first two raw bytes with which a piece could begin one of a few
// texts. Nearly every line fails this test, which costs one load, so a scan
// spends its time finding line ends and little else.
class FirstBytes {
 public:
  void clear() {
    std::memset(bits_, 0, sizeof bits_);
    any_ = false;
  }
  void add(const char* prefix, std::size_t length) {
    auto first = static_cast<unsigned char>(prefix[0]);
    if (length == 0 || first == '\n' || first == '\r') {
      any_ = true;  // such a prefix can begin where a CR LF folds into an LF
    } else if (length == 1 || prefix[1] == '\n' || prefix[1] == '\r') {
      for (unsigned second = 0; second < 256; ++second) set(first | second << 8);
    } else {
      set(first | static_cast<unsigned>(static_cast<unsigned char>(prefix[1])) << 8);
    }
  }
  bool any() const { return any_; }
  // Whether a piece beginning at `raw` (two readable bytes) may begin a text.
  bool may_begin(const char* raw) const {
    unsigned pair = static_cast<unsigned char>(raw[0]) |
                    static_cast<unsigned>(static_cast<unsigned char>(raw[1])) << 8;
    return any_ || (bits_[pair / 64] >> (pair % 64) & 1) != 0;
  }

 private:
  void set(unsigned pair) { bits_[pair / 64] |= std::uint64_t{1} << (pair % 64); }
  std::uint64_t bits_[65536 / 64];
  bool any_ = false;
};

class PieceReader {
 public:
  PieceReader();
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // Rewinds `input` (clearing its end and error state) and reads from its
  // first byte. False when it cannot be rewound; nothing is read then.
  bool start(std::FILE* input);
  // The next piece; false at the end of the input.
  bool next(Piece& piece);
  // Passes over the whole lines ahead that `filter` rules out, as next() would
  // have returned them one by one.
  void skip(const FirstBytes& filter);

  // A read error ended the input.
  bool failed() const;
  // The line the input ended on (once next() has returned false).
  std::uint64_t line() const;
  // A Ctrl-Z byte ended the input, and bytes followed it.
  bool ended_early() const;

  struct Window;  // the block and where the reader stands in it

 private:
  std::unique_ptr<Window> window_;
};
