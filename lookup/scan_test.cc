/*
 * Holds skip_pieces to the reader's piece-by-piece cut at every ScanLevel, over texts built so
 * line feeds, CR LF pairs and pieces fall across 64-byte chunks and read blocks. scan_disagreement
 * compares one run against that cut and returns an empty string when they agree. The other tests
 * check that bytes past `end` change nothing, that line ends never enter a FirstByteSet, and that
 * the nibble tables let every member through.
 */
#include "lookup/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/sizes.h"
#include "tests/fuzz/scan_oracle.h"

namespace {

// Only single first bytes are added, never pairs, so these sets test membership by has(first)
// alone.
FirstByteSet set_of(const std::string& bytes) {
  FirstByteSet set;
  for (char c : bytes) set.add(static_cast<unsigned char>(c));
  return set;
}

// Lines of the given lengths (line end not counted), each ending in `end`,
// filled with `fill` but for a '[' at every place a piece could begin.
std::string lines_of(const std::vector<std::size_t>& lengths, const std::string& end, char fill) {
  std::string text;
  for (std::size_t length : lengths) {
    std::string line(length, fill);
    for (std::size_t at = 0; at < length; at += kLinePieceChars) line[at] = '[';
    text += line + end;
  }
  return text;
}

struct Shape {
  const char* name;
  std::string bytes;
};

std::vector<Shape> shapes() {
  const std::size_t block = kReadBlockBytes;
  const std::string piece(kLinePieceChars, 'x');
  std::vector<std::size_t> around_a_piece;
  // Seven lengths, from kLinePieceChars - 3 to kLinePieceChars + 3, each followed by a line of 2 *
  // kLinePieceChars - 1, 2 * kLinePieceChars or 2 * kLinePieceChars + 1 (by length % 3), so lines
  // end just short of, on and just past one and two piece lengths.
  for (std::size_t length = kLinePieceChars - 3; length <= kLinePieceChars + 3; ++length) {
    around_a_piece.push_back(length);
    around_a_piece.push_back(2 * kLinePieceChars - 1 + length % 3);
  }
  std::string all_candidates;
  while (all_candidates.size() < 3 * block) all_candidates += "Ma\n[F\r\n \n\tM\nMaxFlagz=1\n";
  std::string mixed;
  // A fixed seed makes "mixed" the same text on every run, so a failure can be repeated.
  std::mt19937 random(2026);
  const char alphabet[] = "\n\n\n\r\r[M m\tx\x1a";
  while (mixed.size() < 3 * block) mixed += alphabet[random() % (sizeof alphabet - 2)];
  return {
      {"only line feeds", std::string(3 * block + 5, '\n')},
      {"only CR LF",
       [&] {
         std::string s;
         while (s.size() < 3 * block) s += "\r\n";
         return s;
       }()},
      {"all candidates", all_candidates},
      {"pieces across chunks, LF", lines_of(around_a_piece, "\n", 'x')},
      {"pieces across chunks, CR LF", lines_of(around_a_piece, "\r\n", 'x')},
      {"one long line", lines_of({3 * block + 11}, "", 'x')},
      {"one long line ending in CR", lines_of({2 * block}, "\r", 'x')},
      {"a piece and its line end", piece + "\r\n" + piece + "\n" + piece + "\r"},
      {"CR LF split by a chunk",
       std::string(63, 'x') + "\r\n[A]\n" + std::string(62, 'y') + "\r\n["},
      {"CR LF split by a read block",
       std::string(block - 1, '\n') + "\r\n[A]\n" + std::string(block - 3, 'z') + "\r\r\n[B]"},
      {"a piece split by a read block",
       std::string(block - 400, '\n') + piece + piece + "[\n" + std::string(block, '\n')},
      {"Ctrl-Z", std::string(block + 7, '\n') + "[A]\n\x1a[B]\n"},
      {"byte-order mark", "\xEF\xBB\xBF[A]\n\xEF\xBB\xBF[B]\n"},
      {"mixed", mixed},
      {"empty", ""},
  };
}

// Every level passes over the same pieces as the piece-by-piece cut.
TEST(Scan, EveryLevelAgreesWithTheReader) {
  // "x" is the fill byte of the lines_of shapes, so nearly every piece there stops the scan; "["
  // stops it only at the markers lines_of places.
  const std::string sets[] = {"[", "[ \tMm", "x", "[MmRrFfBbLlSsEe \t\xEF\xC2\xA0"};
  for (const Shape& shape : shapes()) {
    for (const std::string& members : sets) {
      for (ScanLevel level : {ScanLevel::kPlain, ScanLevel::kSse2, ScanLevel::kAvx2}) {
        SCOPED_TRACE(std::string(shape.name) + ", set '" + members + "', level " +
                     std::to_string(static_cast<int>(level)));
        EXPECT_EQ(scan_disagreement(shape.bytes, set_of(members), level), "");
      }
    }
  }
}

// What lies past the end of the text, line feeds or members, changes nothing.
TEST(Scan, BytesPastTheEndMeanNothing) {
  const FirstByteSet set = set_of("[M");
  for (const std::string& text :
       {std::string("a\nb"), std::string("ab\n\ncd\r"), std::string(70, 'x') + "\ny",
        std::string(63, '\n') + "z", std::string(800, 'q') + "\nr"}) {
    for (bool last : {true, false}) {
      for (ScanLevel level : {ScanLevel::kPlain, ScanLevel::kSse2, ScanLevel::kAvx2}) {
        SCOPED_TRACE(text.substr(0, 3) + " of " + std::to_string(text.size()) +
                     (last ? ", last" : "") + ", level " + std::to_string(static_cast<int>(level)));
        use_scan_level(level);
        // The NUL padding makes the text readable kScanChunkBytes past `end`, as skip_pieces
        // requires. noisy pads to the same length with line feeds, CRs and members, so any byte
        // past `end` that was counted would show up as a different stop or line.
        std::string quiet = text + std::string(2 * kScanChunkBytes, '\0');
        std::string noisy = text;
        while (noisy.size() < quiet.size()) noisy += "\n[M\r";
        ScanPosition a = skip_pieces(quiet.data(), text.size(), last, {0, 1, true}, set);
        ScanPosition b = skip_pieces(noisy.data(), text.size(), last, {0, 1, true}, set);
        EXPECT_EQ(a.at, b.at);
        EXPECT_EQ(a.line, b.line);
        // Whether or not `last` is set, the stop never lies past the end of the text.
        EXPECT_LE(a.at, text.size());
      }
    }
  }
  // use_scan_level changes what later skip_pieces calls use, so the default is put back.
  use_scan_level(best_scan_level());
}

// A line end never begins a piece worth a look: adding one changes nothing.
TEST(Scan, LineEndsAreNoFirstBytes) {
  FirstByteSet set;
  // Neither call may enrol anything: a piece that begins with a line end is empty.
  set.add('\n');
  set.add('\r');
  set.add('K', '\n');
  EXPECT_FALSE(set.has('\n'));
  EXPECT_FALSE(set.has('\r'));
  EXPECT_TRUE(set.has('K', 'x'));  // a second byte that is a line end stands for any
}

// The vector test lets through every member, and, for a set of few
// distinct shapes, nothing else.
TEST(Scan, NibbleTablesHoldTheSet) {
  for (const std::string& members : {std::string("[MmRrFfBbLlSsEe \t\xEF\xC2\xA0"),
                                     std::string("\x01\x12\x23\x34\x45\x56\x67"
                                                 "\x78\x89\x9A\xAB\xBC\xCD\xDE\xEF")}) {
    FirstByteSet set = set_of(members);
    for (unsigned byte = 0; byte < 256; ++byte) {
      // This is the same per-byte test the vector code applies.
      bool passes = (set.low_nibbles()[byte & 15] & set.high_nibbles()[byte >> 4]) != 0;
      if (set.has(static_cast<unsigned char>(byte))) {
        EXPECT_TRUE(passes) << byte;
      } else if (members[0] == '[') {
        EXPECT_FALSE(passes) << byte;
      }
    }
  }
}

}  // namespace
