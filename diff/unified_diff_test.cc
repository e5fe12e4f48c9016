#include "diff/unified_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct DiffCase {
  const char* name;
  std::string before, after;
  std::string hunks;  // the diff after its two header lines
};

std::string numbered(int first, int last) {
  std::string lines;
  for (int n = first; n <= last; ++n) lines += std::to_string(n) + "\n";
  return lines;
}

std::string repeated(const std::string& line, int count) {
  std::string lines;
  for (int n = 0; n < count; ++n) lines += line;
  return lines;
}

TEST(UnifiedDiff, Rows) {
  const std::string ten = numbered(1, 10);
  // Lines longer than those whose lengths are told apart one by one.
  const std::string b = std::string(5000, 'b') + "\n", c = std::string(5000, 'c') + "\n";
  const DiffCase cases[] = {
      {"one line changed, context at the start", ten, "1\n2\nthree\n4\n5\n6\n7\n8\n9\n10\n",
       "@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n"},
      {"a line added at the end", ten, ten + "11\n", "@@ -8,3 +8,4 @@\n 8\n 9\n 10\n+11\n"},
      {"a line removed: one line of the old file", "1\n", "", "@@ -1 +0,0 @@\n-1\n"},
      {"into an empty file", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"changes six lines apart share a hunk", numbered(1, 12),
       "1\n2\nx\n4\n5\n6\n7\n8\n9\ny\n11\n12\n",
       "@@ -1,12 +1,12 @@\n 1\n 2\n-3\n+x\n 4\n 5\n 6\n 7\n 8\n 9\n-10\n+y\n 11\n 12\n"},
      {"seven lines apart they do not", numbered(1, 13),
       "1\n2\nx\n4\n5\n6\n7\n8\n9\n10\ny\n12\n13\n",
       "@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+x\n 4\n 5\n 6\n@@ -8,6 +8,6 @@\n 8\n 9\n 10\n-11\n+y\n 12\n"
       " 13\n"},
      {"no newline at the end of the new file", "a\nb\n", "a\nb",
       "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
      {"nor of the old one", "a\nb", "a\nb\n",
       "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
      {"an unchanged last line without newline as context", "a\nb", "x\nb",
       "@@ -1,2 +1,2 @@\n-a\n+x\n b\n\\ No newline at end of file\n"},
      {"a CR belongs to its line", "a\r\nb\r\n", "a\nb\r\n", "@@ -1,2 +1,2 @@\n-a\r\n+a\n b\r\n"},
      {"a lone CR is inside a line", "a\rb\n", "a\rc\n", "@@ -1 +1 @@\n-a\rb\n+a\rc\n"},
      {"NUL bytes are bytes", std::string("a\0b\n", 4), std::string("a\0c\n", 4),
       std::string("@@ -1 +1 @@\n-a\0b\n+a\0c\n", 22)},
      {"an added block goes below equal lines", "[A]\n\n[B]\n", "[A]\n\nk\n\n[B]\n",
       "@@ -1,3 +1,5 @@\n [A]\n \n+k\n+\n [B]\n"},
      // Both texts end with "a\n"; the added line still goes below it.
      {"a change slides into the lines both texts end with", "c\na\n", "b\nc\na\na\n",
       "@@ -1,2 +1,4 @@\n+b\n c\n a\n+a\n"},
      {"and between lines both begin and end with", "b\na\na\nb\nb\n", "b\na\nb\na\nb\nb\nb\n",
       "@@ -1,5 +1,7 @@\n b\n a\n+b\n a\n b\n b\n+b\n"},
      {"a deletion at the top, the insertion slid to the bottom", "b\na\nb\n", "a\nb\nb\n",
       "@@ -1,3 +1,3 @@\n-b\n a\n b\n+b\n"},
      // "b" is not among the lines that differ in the new text, only among
      // those both end with; the search still counts it as kept.
      {"a line kept because the common lines hold it", "a\nb\na\na\nb\nb\na\nb\n",
       "a\na\nb\na\nb\n", "@@ -1,8 +1,5 @@\n a\n-b\n-a\n a\n b\n-b\n a\n b\n"},
      {"the same with a long line", "a\n" + b + "a\na\n" + b + b + "a\n" + b,
       "a\na\n" + b + "a\n" + b,
       "@@ -1,8 +1,5 @@\n a\n-" + b + "-a\n a\n " + b + "-" + b + " a\n " + b},
      {"and when the smaller middle has it", "bb\na\nccc\nccc\n", "a\nbb\na\na\nccc\n",
       "@@ -1,4 +1,5 @@\n+a\n bb\n a\n-ccc\n+a\n ccc\n"},
      // Here the lines to look for outnumber the common lines.
      {"kept because the common end holds it", "c\nd\nd\nc\nc\n", "d\nc\n",
       "@@ -1,5 +1,2 @@\n-c\n-d\n d\n c\n-c\n"},
      {"the same with a long line", c + "d\nd\n" + c + c, "d\n" + c,
       "@@ -1,5 +1,2 @@\n-" + c + "-d\n d\n " + c + "-" + c},
      // The added "a" goes below the thirty that both texts end with, far past
      // the few common lines first looked at.
      {"a change slides far into the common end", "x\nb\n" + repeated("a\n", 30),
       "y\nb\n" + repeated("a\n", 31),
       "@@ -1,4 +1,4 @@\n-x\n+y\n b\n a\n a\n@@ -30,3 +30,4 @@\n a\n a\n a\n+a\n"},
      {"lines swapped around a common middle", "x\ny\na\nb\nc\n", "x\nb\na\ny\nc\n",
       "@@ -1,5 +1,5 @@\n x\n-y\n-a\n b\n+a\n+y\n c\n"},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unified_diff("old", c.before, "new", c.after), "--- old\n+++ new\n" + c.hunks);
  }
}

TEST(UnifiedDiff, NothingWhenEqual) {
  EXPECT_EQ(unified_diff("a", "", "b", ""), "");
  EXPECT_EQ(unified_diff("a", "same\n", "b", "same\n"), "");
  const std::string old_text = "; head\n; changed settings:\nA = 1\n";
  EXPECT_EQ(unified_diff("a", old_text, "b", Pieces{"; head\n", old_text.substr(7)}), "");
}

// The new text in pieces, as a re-run writes it: the converted text, then
// the kept block, a view into the old text that the diff need not read.
TEST(UnifiedDiff, NewTextInPieces) {
  const std::string old_text = "; changed settings:\nA = 1\nB = 2\n";
  const std::string_view old_view = old_text;
  struct PiecesCase {
    const char* name;
    Pieces pieces;
    std::string hunks;
  };
  const PiecesCase cases[] = {
      {"the kept block is the whole old file",
       {"; head\n\n", old_view},
       "@@ -1,3 +1,5 @@\n+; head\n+\n ; changed settings:\n A = 1\n B = 2\n"},
      {"a block after the first line",
       {"; head\n\n; changed settings:\n", old_view.substr(20)},
       "@@ -1,3 +1,5 @@\n+; head\n+\n ; changed settings:\n A = 1\n B = 2\n"},
      {"an empty kept block",
       {old_view.substr(0, 20), old_view.substr(32)},
       "@@ -1,3 +1 @@\n ; changed settings:\n-A = 1\n-B = 2\n"},
      {"a line split between pieces",
       {"; changed settings:\nA = 1\nB", "", " = 3\n"},
       "@@ -1,3 +1,3 @@\n ; changed settings:\n A = 1\n-B = 2\n+B = 3\n"},
      {"a last line without LF across pieces",
       {"; changed settings:\nA = 1\nB ", "= 2"},
       "@@ -1,3 +1,3 @@\n ; changed settings:\n A = 1\n-B = 2\n+B = 2\n\\ No newline at end of "
       "file\n"},
  };
  for (const PiecesCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unified_diff("old", old_text, "new", c.pieces), "--- old\n+++ new\n" + c.hunks);
  }
}

// Texts that begin and end alike over long runs of equal lines, where the
// changes between slide far into those runs: setting the common lines aside
// must give the plain diff's very text, with the new text whole or in pieces
// whose end is the old text's own memory.
TEST(UnifiedDiff, AsThePlainDiff) {
  std::mt19937 random(7);
  auto pick = [&random](unsigned count) { return static_cast<unsigned>(random() % count); };
  for (int pair = 0; pair < 3000; ++pair) {
    SCOPED_TRACE(pair);
    const unsigned texts = 1 + pick(4);
    const bool crlf = pick(4) == 0;
    auto line = [&] {
      std::string text = pick(6) == 0 ? "" : std::string(1, static_cast<char>('a' + pick(texts)));
      return text + (crlf && pick(3) != 0 ? "\r\n" : "\n");
    };
    auto lines = [&](unsigned most) {
      std::string text;
      const std::string repeated = line();
      for (unsigned n = pick(most); n > 0; --n) text += pick(5) != 0 ? repeated : line();
      return text;
    };
    const std::string start = lines(40), end = lines(40);
    std::string old_text = start + lines(6) + end, new_text = start + lines(6) + end;
    if (pick(5) == 0 && !old_text.empty()) old_text.pop_back();
    if (pick(5) == 0 && !new_text.empty()) new_text.pop_back();
    const std::string plain = plain_unified_diff("a", old_text, "b", new_text);
    EXPECT_EQ(unified_diff("a", old_text, "b", new_text), plain);
    // The new text's end, as much as the two share, taken from the old text.
    std::size_t shared = 0;
    while (shared < std::min(old_text.size(), new_text.size()) &&
           old_text[old_text.size() - 1 - shared] == new_text[new_text.size() - 1 - shared]) {
      ++shared;
    }
    shared = pick(static_cast<unsigned>(shared) + 1);
    const std::string head = new_text.substr(0, new_text.size() - shared);
    const std::size_t cut = pick(static_cast<unsigned>(head.size()) + 1);
    const Pieces pieces = {std::string_view(head).substr(0, cut),
                           std::string_view(head).substr(cut),
                           std::string_view(old_text).substr(old_text.size() - shared)};
    EXPECT_EQ(unified_diff("a", old_text, "b", pieces), plain);
  }
}

// FNV-1a, to hold a long text to a known one.
std::uint64_t fingerprint(const std::string& text) {
  std::uint64_t hash = 14695981039346656037u;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211u;
  return hash;
}

// Where the search gives up on the shortest script depends on all the lines
// both texts keep, the common ones set aside included: over four million of
// them here, which moves that point. The plain diff shares the search, so the
// text is also held to the one velkin printed before the common lines were
// set aside (its size and fingerprint).
TEST(UnifiedDiff, GivingUpCountsTheCommonLines) {
  const std::string common(1050000, '\n');
  std::string before = common, after = common;
  for (int n = 0; n < 20000; ++n) {
    before += "old " + std::to_string(n % 5000) + "\n";
    after += (n % 3 == 0 ? "old " : "new ") + std::to_string(n % 7000) + "\n";
  }
  before += common;
  after += common;
  const std::string fast = unified_diff("a", before, "b", after);
  const std::string plain = plain_unified_diff("a", before, "b", after);
  // Not EXPECT_EQ: printing how two such diffs differ would take minutes.
  const auto differ = std::mismatch(fast.begin(), fast.end(), plain.begin(), plain.end());
  EXPECT_TRUE(fast == plain) << "the diffs part at byte " << differ.first - fast.begin() << " of "
                             << fast.size() << " and " << plain.size();
  EXPECT_EQ(fast.size(), 343408u);
  EXPECT_EQ(fingerprint(fast), 0x66c1cf73ae4e90d1u);
}

// `before` changed by the hunks of `diff`, read as patch reads them.
std::string patched(const std::string& before, const std::string& diff) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < before.size();) {
    std::size_t end = std::min(before.find('\n', at), before.size() - 1) + 1;
    lines.push_back(before.substr(at, end - at));
    at = end;
  }
  std::string after;
  std::size_t next = 0;  // the first line of `before` not yet used
  char last = ' ';       // how the line before the current one was marked
  std::size_t at = diff.find("\n@@ ");
  for (at = at == std::string::npos ? diff.size() : at + 1; at < diff.size();) {
    std::size_t end = diff.find('\n', at) + 1;
    std::string line = diff.substr(at, end - at);
    at = end;
    if (line[0] == '\\' && last != '-') after.pop_back();  // no line feed after it
    last = line[0];
    if (line.rfind("@@ -", 0) == 0) {
      std::size_t digits = 0;
      std::size_t first = std::stoul(line.substr(4), &digits);
      bool empty = line.compare(4 + digits, 3, ",0 ") == 0;
      for (first -= empty ? 0 : 1; next < first; ++next) after += lines[next];
    } else if (line[0] == ' ') {
      after += lines[next++];
    } else if (line[0] == '-') {
      ++next;
    } else if (line[0] == '+') {
      after += line.substr(1);
    }
  }
  for (; next < lines.size(); ++next) after += lines[next];
  return after;
}

// Unrelated files of many lines: the search gives up on the shortest script
// in time, and the diff still turns one into the other.
TEST(UnifiedDiff, LargeUnrelatedFiles) {
  std::string before, after;
  for (int n = 0; n < 20000; ++n) {
    before += "old " + std::to_string(n % 5000) + "\n";
    after += (n % 3 == 0 ? "old " : "new ") + std::to_string(n % 7000) + "\n";
  }
  before += "shared\n";
  after += "shared\n";
  std::string diff = unified_diff("a", before, "b", after);
  EXPECT_EQ(diff.substr(0, 12), "--- a\n+++ b\n");
  EXPECT_EQ(diff.substr(diff.size() - 8), " shared\n");
  EXPECT_EQ(patched(before, diff), after);
}

// The reader above, on diffs whose hunks it must place right.
TEST(UnifiedDiff, ReaderOfTheTests) {
  for (const auto& [before, after] :
       {std::pair<std::string, std::string>{"1\n2\n3\n", "1\n3\n"},
        {"", "a\n"},
        {"a\n", ""},
        {"a\nb", "a\nc\n"},
        {numbered(1, 20), "0\n" + numbered(1, 9) + numbered(11, 21)}}) {
    EXPECT_EQ(patched(before, unified_diff("a", before, "b", after)), after) << before << after;
  }
}

}  // namespace

namespace {

// Names quoted as GNU diff 3.8 quotes them in its headers.
TEST(UnifiedDiff, HeaderNamesQuotedAsDiffQuotesThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"arena.conf", "arena.conf"},
      {"/dev/null", "/dev/null"},
      {"p'q$r~#(x)", "p'q$r~#(x)"},
      {"z\x7f", "z\x7f"},  // DEL alone is left as it is
      {"a b", "\"a b\""},
      {"a \x7f?", "\"a \x7f?\""},
      {"c\"d", "\"c\\\"d\""},
      {"g\\h", "\"g\\\\h\""},
      {"\a\b\t\n\v\f\r", "\"\\a\\b\\t\\n\\v\\f\\r\""},
      {"u\x01v\x1f", "\"u\\001v\\037\""},
      {"z\x80\xff", "\"z\\200\\377\""},
      {"\xC3\xA9", "\"\\303\\251\""},
  };
  for (const auto& [name, header] : cases) EXPECT_EQ(header_name(name), header) << header;
  EXPECT_EQ(unified_diff("a b", "x\n", "c d", "y\n"),
            "--- \"a b\"\n+++ \"c d\"\n@@ -1 +1 @@\n-x\n+y\n");
}

}  // namespace
