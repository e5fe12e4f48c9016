// Wildcards where POSIX alone can make the names: UTF-8 characters of every
// length and malformed ones, links, pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/wildcard.h"
#include "tests/temp_dir.h"

namespace {

struct CharacterCase {
  const char* name;
  std::size_t characters;  // how many '?' it takes
};

// '?' stands for a whole UTF-8 character; a byte that begins none, or that
// the next byte does not go on, is a character of its own.
TEST(WildcardPosix, QuestionMarkIsOneCharacter) {
  const CharacterCase cases[] = {
      {"\xc3\xa9", 1},          // é
      {"\xe2\x82\xac", 1},      // €
      {"\xf0\x9f\x98\x80", 1},  // U+1F600
      {"\xe0\xa0\x80", 1},      // U+0800, the least of three bytes
      {"\xed\x9f\xbf", 1},      // U+D7FF, below the surrogates
      {"\xf0\x90\x80\x80", 1},  // U+10000, the least of four bytes
      {"\xf4\x8f\xbf\xbf", 1},  // U+10FFFF, the last
      {"\xc3", 1},              // cut short
      {"\xc3(", 2},             // not continued
      {"\xc3\xc3\xa9", 2},      // a lead byte is no continuation
      {"\xe2\x82(", 3},         // not continued in its third byte
      {"\xf0\x9f\x98(", 4},     // nor in its fourth
      {"\xc0\x80", 2},          // overlong
      {"\xc1\xbf", 2},          // overlong
      {"\xe0\x9f\xbf", 3},      // overlong
      {"\xed\xa0\x80", 3},      // a UTF-16 surrogate
      {"\xf0\x8f\xbf\xbf", 4},  // overlong
      {"\xf4\x90\x80\x80", 4},  // beyond U+10FFFF
      {"\xf5\x80\x80\x80", 4},  // no lead byte at all
      {"\x80\xbf", 2},          // continuations alone
      {"a\xc3\xa9z", 3},
  };
  for (const CharacterCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.name)));
    EXPECT_TRUE(wildcard_match(std::string(c.characters, '?'), c.name));
    EXPECT_FALSE(wildcard_match(std::string(c.characters - 1, '?'), c.name));
    EXPECT_FALSE(wildcard_match(std::string(c.characters + 1, '?'), c.name));
  }
}

TEST(WildcardPosix, CharactersMatchWhole) {
  const std::string e = "\xc3\xa9";  // é
  // A byte of é alone in the pattern never matches it.
  EXPECT_FALSE(wildcard_match("*\xa9", e));
  EXPECT_FALSE(wildcard_match("\xc3*", e));
  EXPECT_FALSE(wildcard_match("?\xa9", e));
  EXPECT_TRUE(wildcard_match("*" + e, "x" + e));
  EXPECT_TRUE(wildcard_match("?" + e + "?", "a" + e + e));
  EXPECT_TRUE(wildcard_match("*" + e + "?", e + e + "\xe2\x82\xac"));
  // Only ASCII letters have another case.
  EXPECT_FALSE(wildcard_match(e, "\xc3\x89", LetterCase::kAny));
  EXPECT_TRUE(wildcard_match("?.CFG", e + ".cfg", LetterCase::kAny));
}

// Links count as what they lead to; dangling ones, loops and pipes never count.
TEST(WildcardPosix, LinksAndOtherKinds) {
  TempDir dir;
  dir.write("f.cfg", "");
  dir.write("sub/s.cfg", "");
  const std::filesystem::path& at = dir.path();
  std::filesystem::create_symlink("f.cfg", at / "l.cfg");
  std::filesystem::create_symlink("nowhere", at / "d.cfg");
  std::filesystem::create_symlink("loop.cfg", at / "loop.cfg");
  std::filesystem::create_symlink("sub", at / "dl.cfg");
  std::filesystem::create_symlink("sub", at / "ls");
  std::filesystem::create_symlink("nowhere", at / "dd");
  ASSERT_EQ(mkfifo((at / "p.cfg").c_str(), 0600), 0);
  const std::string in = at.string() + "/";
  EXPECT_EQ(matching_files(in + "*.cfg"), (std::vector<std::string>{in + "f.cfg", in + "l.cfg"}));
  EXPECT_EQ(matching_files(in + "*/s.cfg"),
            (std::vector<std::string>{in + "dl.cfg/s.cfg", in + "ls/s.cfg", in + "sub/s.cfg"}));
  EXPECT_EQ(matching_files(in + "d*/*"), std::vector<std::string>{in + "dl.cfg/s.cfg"});
}

}  // namespace
