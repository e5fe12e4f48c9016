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
#include <memory>

#include "lookup/scan.h"

// One piece of a line: `length` characters at `text`, then the line feed when
// `newline` is set. The text is not NUL-terminated, may hold NULs, and stays
// valid until the reader moves on.
struct Piece {
  const char* text;
  std::size_t length;
  bool newline;
  std::uint64_t offset;  // of its first byte in the file, as stored
  std::uint64_t line;    // the physical line holding it, from 1, counted by line feeds
  bool first_of_line;    // it begins its line
  bool continued;        // more of its line follows in a piece that is not empty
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
  // The next piece that begins with a byte and a pair of bytes of `set`,
  // passing over the others fast; false at the end of the input. Gives what
  // next() would give.
  bool next_candidate(const FirstByteSet& set, Piece& piece);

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
