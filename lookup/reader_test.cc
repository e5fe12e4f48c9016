/*
 * Runs PieceReader over small files and checks each piece it yields, its text, whether a line feed
 * followed, its byte offset and its line number, plus the line the input ended on and whether a
 * Ctrl-Z cut it short. Further tests check when a full 767-character piece is marked continued,
 * and that next_candidate counts the lines it passes over.
 */
#include "lookup/reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/sizes.h"
#include "tests/temp_dir.h"

namespace {

// A copy of a piece's fields, kept because a Piece's text is valid only until the reader moves on.
struct Cut {
  std::string text;
  bool newline;
  std::uint64_t offset;
  std::uint64_t line;
};

bool operator==(const Cut& a, const Cut& b) {
  return a.text == b.text && a.newline == b.newline && a.offset == b.offset && a.line == b.line;
}

// Prints only the first 12 characters so that a failing full-length piece stays readable.
std::ostream& operator<<(std::ostream& out, const Cut& cut) {
  return out << "{" << cut.text.size() << " chars '" << cut.text.substr(0, 12) << "', "
             << cut.newline << ", at " << cut.offset << ", line " << cut.line << "}";
}

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<Cut> pieces;  // none listed: a file of empty lines
  std::uint64_t last_line;  // where the input ended
  bool ended_early;         // by a Ctrl-Z with bytes after it
};

// Every piece the reader gives, with where it stands in the file.
TEST(PieceReader, PiecesLinesAndOffsets) {
  const std::string piece(kLinePieceChars, 'p');
  const ReaderCase cases[] = {
      {"LF and CR LF",
       "a\r\nb\nc",
       {{"a", true, 0, 1}, {"b", true, 3, 2}, {"c", false, 5, 3}},
       3,
       false},
      {"byte-order mark", "\xEF\xBB\xBF[A]\n", {{"[A]", true, 3, 1}}, 2, false},
      {"lone CR stays", "a\rb\n", {{"a\rb", true, 0, 1}}, 2, false},
      {"a line of one piece", piece + "\n", {{piece, false, 0, 1}, {"", true, 767, 1}}, 2, false},
      {"a line of two pieces",
       piece + "xy\r\nz",
       {{piece, false, 0, 1}, {"xy", true, 767, 1}, {"z", false, 771, 2}},
       2,
       false},
      {"Ctrl-Z at the very end", "a\n\x1a", {{"a", true, 0, 1}}, 2, false},
      {"Ctrl-Z before the end", "a\nb\x1a\nc\n", {{"a", true, 0, 1}, {"b", false, 2, 2}}, 2, true},
      {"Ctrl-Z closing the first read block",
       std::string(kReadBlockBytes - 2, '\n') + "\x1a" + "[A]",
       {},
       kReadBlockBytes - 1,
       true},
      {"Ctrl-Z as the last byte of a block, then more",
       std::string(kReadBlockBytes - 1, '\n') + "\x1a" + "[A]",
       {},
       kReadBlockBytes,
       true},
      {"Ctrl-Z as the last byte of a block",
       std::string(kReadBlockBytes - 1, '\n') + "\x1a",
       {},
       kReadBlockBytes,
       false},
  };
  TempDir dir;
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* input = std::fopen(dir.write("in.cfg", c.bytes).string().c_str(), "rb");
    ASSERT_NE(input, nullptr);
    PieceReader reader;
    ASSERT_TRUE(reader.start(input));
    std::vector<Cut> pieces;
    for (Piece p; reader.next(p);) {
      pieces.push_back({std::string(p.text, p.length), p.newline, p.offset, p.line});
    }
    std::fclose(input);
    // Cases listing no pieces are files of empty lines, checked only by their last line and Ctrl-Z
    // flag.
    if (!c.pieces.empty()) {
      EXPECT_EQ(pieces, c.pieces);
    }
    EXPECT_EQ(reader.line(), c.last_line);
    EXPECT_EQ(reader.ended_early(), c.ended_early);
    EXPECT_FALSE(reader.failed());
  }
}

// A full piece without its line feed is continued only when more than its
// line end follows it.
TEST(PieceReader, AFullPieceIsContinuedByMoreText) {
  const std::string piece(kLinePieceChars, 'p');
  // A lone CR after the piece is text, so more follows; a Ctrl-Z ends the input, so the x after it
  // does not count.
  const std::pair<std::string, bool> cases[] = {
      {piece + "\n", false},        {piece + "\r\n", false}, {piece + "\r\nnext\n", false},
      {piece + "\nnext", false},    {piece, false},          {piece + "x", true},
      {piece + "\r", true},         {piece + "\rx\n", true}, {piece + "\x1a" + "x", false},
      {piece + piece + "\n", true},
  };
  TempDir dir;
  for (const auto& [bytes, continued] : cases) {
    SCOPED_TRACE(bytes.substr(kLinePieceChars));
    std::FILE* input = std::fopen(dir.write("in.cfg", bytes).string().c_str(), "rb");
    ASSERT_NE(input, nullptr);
    PieceReader reader;
    ASSERT_TRUE(reader.start(input));
    Piece first{};
    ASSERT_TRUE(reader.next(first));
    EXPECT_EQ(first.length, kLinePieceChars);
    EXPECT_TRUE(first.first_of_line);
    EXPECT_EQ(first.continued, continued);
    std::fclose(input);
  }
}

// Lines passed over by next_candidate() are counted all the same.
TEST(PieceReader, SkippedLinesAreCounted) {
  std::string bytes;
  // Lines alternate LF and CR LF endings and none begins with 'K', so all 100000 of them and the
  // header are passed over.
  for (int i = 0; i < 100000; ++i) bytes += i % 3 ? "filler line\n" : "other\r\n";
  bytes += "[A]\nK=1\n";
  TempDir dir;
  std::FILE* input = std::fopen(dir.write("in.cfg", bytes).string().c_str(), "rb");
  ASSERT_NE(input, nullptr);
  PieceReader reader;
  ASSERT_TRUE(reader.start(input));
  FirstByteSet set;
  set.add('K');
  Piece piece;
  ASSERT_TRUE(reader.next_candidate(set, piece));
  EXPECT_EQ(std::string(piece.text, piece.length), "K=1");
  // K=1 follows the 100000 filler lines and "[A]", and its four bytes "K=1\n" end the file.
  EXPECT_EQ(piece.line, 100002u);
  EXPECT_EQ(piece.offset, bytes.size() - 4);
  std::fclose(input);
}

}  // namespace
