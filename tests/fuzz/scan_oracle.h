// Holds the fast pass over a file to the reader's piece-by-piece cut: the
// pieces next_candidate() gives must be exactly those next() gives that begin
// with a byte and a pair of bytes of the set, with the same text, place and line, and the input
// must end on the same line.
#pragma once

#include <cstdio>
#include <string>

#include "lookup/reader.h"
#include "lookup/scan.h"

// What differs between the two readings of `bytes` with the scan at `level`;
// empty when nothing does.
inline std::string scan_disagreement(const std::string& bytes, const FirstByteSet& set,
                                     ScanLevel level) {
  auto describe = [](const Piece& piece) {
    return "piece at " + std::to_string(piece.offset) + " line " + std::to_string(piece.line) +
           " length " + std::to_string(piece.length) + (piece.newline ? " newline" : "") +
           (piece.first_of_line ? " first" : "") + (piece.continued ? " continued" : "");
  };
  std::FILE* input = std::tmpfile();
  if (!input) return "no temporary file";
  std::fwrite(bytes.data(), 1, bytes.size(), input);
  use_scan_level(level);
  PieceReader plain, fast;
  std::string difference;
  if (!plain.start(input)) difference = "cannot rewind";
  std::FILE* again = std::tmpfile();
  if (again) std::fwrite(bytes.data(), 1, bytes.size(), again);
  if (!again || !fast.start(again)) difference = "cannot rewind";
  Piece expected{}, got{};
  while (difference.empty()) {
    bool more = false;
    auto wanted = [&set](const Piece& piece) {
      if (piece.length == 0) return false;
      auto first = static_cast<unsigned char>(piece.text[0]);
      auto second = static_cast<unsigned char>(piece.length > 1 ? piece.text[1] : '\n');
      return set.has(first) && set.has(first, second);
    };
    while ((more = plain.next(expected)) && !wanted(expected)) {
    }
    bool fast_more = fast.next_candidate(set, got);
    if (more != fast_more) {
      difference = more ? "missed " + describe(expected) : "extra " + describe(got);
    } else if (!more) {
      break;
    } else if (std::string(expected.text, expected.length) != std::string(got.text, got.length) ||
               describe(expected) != describe(got)) {
      difference = "expected " + describe(expected) + ", got " + describe(got);
    }
  }
  if (difference.empty() && plain.line() != fast.line()) {
    difference =
        "ended on line " + std::to_string(fast.line()) + ", not " + std::to_string(plain.line());
  }
  use_scan_level(best_scan_level());
  std::fclose(input);
  if (again) std::fclose(again);
  return difference;
}
