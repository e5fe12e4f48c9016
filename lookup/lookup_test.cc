/*
 * Exercises find_setting, find_setting_int and find_settings against legacy configuration bytes
 * written to a temporary file. Each table row names the bytes, the section and key asked for, and
 * the expected return and destination contents, so one row pins down one rule: case-sensitive
 * names, a key matched as a prefix at a line's start, first header and first key line winning, CR,
 * Ctrl-Z and NUL handling, and lines cut into 767-character pieces. The remaining tests cover
 * value truncation, CR LF files, repeated lookups on one stream and null arguments.
 */
#include "lookup/lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/temp_dir.h"

namespace {

// Opens a legacy file holding `bytes`, as the driver does (binary; the lookup
// does its own line-end handling).
class LookupTest : public testing::Test {
 protected:
  // Closes any stream left from an earlier case first, so one fixture serves every table row
  // without leaking handles; the file is rewritten under the same name each time.
  std::FILE* open(const std::string& bytes) {
    close();
    input_ = std::fopen(dir_.write("test.cfg", bytes).string().c_str(), "rb");
    return input_;
  }
  void close() {
    if (input_) std::fclose(input_);
    input_ = nullptr;
  }
  ~LookupTest() override { close(); }

  TempDir dir_;
  std::FILE* input_ = nullptr;
};

struct TextCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  // The return value expected from find_setting, which is not always 1 when the destination
  // changes, nor 0 when it stays.
  int found;
  std::string value;  // what the destination holds afterwards
};

TEST_F(LookupTest, TextLookups) {
  const std::string long_value(20, 'v');
  // Exactly one piece long, so the line feed or CR LF after it is all that is left of the line.
  const std::string long_line = "X=" + std::string(765, 'x');  // 767 characters
  // Piece arithmetic behind the long cases: 767 filler bytes end a piece, so "K=5" begins the next
  // and matches, while 766 leave 'K' as the piece's last byte and "=5" opening the second, which
  // matches nothing. 1534 is two full pieces, so K starts the third; with 1000 the second piece
  // starts at byte 767 and K=8 sits mid-piece, so the next line's K=9 wins. 700 + CR + 66 is again
  // 767, so a lone CR counts as a character.
  const TextCase cases[] = {
      {"plain", "[Flag]\nMaxFlags=4\n", "Flag", "MaxFlags", 1, "4"},
      {"untrimmed", "[Misc]\nLevelFiles = a.lvl \n", "Misc", "LevelFiles", 1, " a.lvl "},
      {"first '=' splits", "[A]\nK=x=y\n", "A", "K", 1, "x=y"},
      {"key is a prefix", "[Periodic]\nRewardDelayX=5\n", "Periodic", "RewardDelay", 1, "5"},
      {"later section", "[Periodic]\nX=1\n[Territory]\nRewardDelay=100\n", "Periodic",
       "RewardDelay", 1, "100"},
      {"key before its header", "RewardDelay=7\n[Periodic]\n", "Periodic", "RewardDelay", 0,
       "unchanged"},
      {"first header counts", "[A]\nK=1\n[A]\nK=2\n", "A", "K", 1, "1"},
      {"first key line counts", "[A]\nK\nK=2\n", "A", "K", 1, "unchanged"},
      {"rest of header line ignored", "[A] ; note\nK=1\n", "A", "K", 1, "1"},
      {"case-sensitive header", "[flag]\nMaxFlags=4\n", "Flag", "MaxFlags", 0, "unchanged"},
      {"case-sensitive key", "[Flag]\nmaxflags=4\n", "Flag", "MaxFlags", 0, "unchanged"},
      {"indented header", " [Flag]\nMaxFlags=4\n", "Flag", "MaxFlags", 0, "unchanged"},
      {"indented key", "[Flag]\n MaxFlags=4\n", "Flag", "MaxFlags", 0, "unchanged"},
      {"commented key", "[Flag]\n;MaxFlags=4\n", "Flag", "MaxFlags", 0, "unchanged"},
      {"missing section", "[Misc]\nK=1\n", "Flag", "K", 0, "unchanged"},
      {"missing key", "[Flag]\nA=1\n", "Flag", "K", 0, "unchanged"},
      {"empty file", "", "Flag", "K", 0, "unchanged"},
      {"empty value", "[Notes]\nMapName=\n", "Notes", "MapName", 0, ""},
      {"no '='", "[Flag]\nMaxFlags 4\n", "Flag", "MaxFlags", 1, "unchanged"},
      {"no line end", "[A]\nK=last", "A", "K", 1, "last"},
      {"a key of one character", "[A]\nX=1\nKL=2\nK=3\n", "A", "K", 1, "2"},
      {"a key of one character, alone on its line", "[A]\nX=1\nK\nK=3\n", "A", "K", 1, "unchanged"},
      {"CR LF", "[A]\r\nK=1\r\n", "A", "K", 1, "1"},
      {"lone CR cuts", "[A]\nK=ab\rcd\n", "A", "K", 1, "ab"},
      {"CR before '='", "[A]\nK\r=1\n", "A", "K", 1, "unchanged"},
      {"CR CR LF", "[A]\nK=1\r\r\n", "A", "K", 1, "1"},
      {"CR LF reads as the line feed a key may end in", "[A]\r\nK\r\n", "A", "K\n", 1, "unchanged"},
      {"cut to capacity", "[A]\nK=" + long_value + "\n", "A", "K", 1, long_value.substr(0, 15)},
      {"Ctrl-Z ends input", "[A]\nJ=1\x1a\nK=2\n", "A", "K", 0, "unchanged"},
      {"Ctrl-Z cuts value",
       "[A]\nK=12\x1a"
       "3\n",
       "A", "K", 1, "12"},
      {"NUL cuts value", std::string("[A]\nK=ab\0cd\n", 12), "A", "K", 1, "ab"},
      {"NUL in key line", std::string("[A]\nK\0=1\nK=2\n", 13), "A", "K", 1, "unchanged"},
      {"NUL before key", std::string("[A]\n\0K=1\nK=2\n", 13), "A", "K", 1, "2"},
      {"long piece matches", "[A]\n" + std::string(767, 'y') + "K=5\n", "A", "K", 1, "5"},
      {"key split across pieces", "[A]\n" + std::string(766, 'y') + "K=5\n", "A", "K", 0,
       "unchanged"},
      {"piece ends before LF", "[A]\n" + long_line + "\nK=6\n", "A", "K", 1, "6"},
      {"piece ends before CR LF", "[A]\n" + long_line + "\r\nK=6\r\n", "A", "K", 1, "6"},
      {"key at the third piece", "[A]\n" + std::string(1534, 'y') + "K=8\n", "A", "K", 1, "8"},
      {"key inside a long line", "[A]\n" + std::string(1000, 'y') + "K=8\nK=9\n", "A", "K", 1, "9"},
      {"lone CR counts in a piece",
       "[A]\n" + std::string(700, 'y') + "\r" + std::string(66, 'y') + "K=4\n", "A", "K", 1, "4"},
      {"after a 767-character CR LF line", "[A]\n" + std::string(767, 'y') + "\r\nK=3\r\n", "A",
       "K", 1, "3"},
      {"header split off a long line", std::string(767, ' ') + "[A]\nK=7\n", "A", "K", 1, "7"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded with "unchanged" so a lookup that leaves the destination alone shows; its 16 bytes
    // hold at most 15 characters, which is why a 20-character value comes back cut to 15.
    char field[16] = "unchanged";
    EXPECT_EQ(find_setting(open(c.file), c.section, c.key, field, sizeof field), c.found);
    EXPECT_EQ(std::string(field), c.value);
  }
}

TEST_F(LookupTest, ValueCutAtCapacityAndPieceLength) {
  std::string value(1000, 'z');
  char field[1024];
  EXPECT_EQ(find_setting(open("[A]\nK=" + value + "\n"), "A", "K", field, sizeof field), 1);
  // A line's first piece is 767 characters and "K=" takes two, so even a 1024-byte destination
  // receives only 765; with 256 bytes the capacity, 255 characters plus the terminator, is the
  // tighter limit.
  EXPECT_EQ(std::string(field), value.substr(0, 767 - 2));  // "K=" takes two of the piece

  char level_files[256];
  EXPECT_EQ(find_setting(open("[A]\nK=" + value + "\n"), "A", "K", level_files, 256), 1);
  EXPECT_EQ(std::string(level_files), value.substr(0, 255));
}

TEST_F(LookupTest, CrLfAndLfFilesAgree) {
  const std::string lf = "[Flag]\nFlagMode=1\nMaxFlags=3\n[Misc]\nLevelFiles=a.lvz\n";
  std::string crlf;
  // Turns every LF into CR LF, so both files hold the same settings.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& file : {lf, crlf}) {
    char field[256];
    // One stream serves all three lookups, so each must find its setting wherever the previous
    // lookup left the stream.
    std::FILE* input = open(file);
    EXPECT_EQ(find_setting_int(input, "Flag", "FlagMode", -1), 1);
    EXPECT_EQ(find_setting_int(input, "Flag", "MaxFlags", 0), 3);
    EXPECT_EQ(find_setting(input, "Misc", "LevelFiles", field, sizeof field), 1);
    EXPECT_EQ(std::string(field), "a.lvz");
  }
}

TEST_F(LookupTest, RepeatedLookupsOnOneInput) {
  std::FILE* input = open("[A]\nK=1\n[B]\nK=2\n");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(find_setting_int(input, "B", "K", 0), 2);
    EXPECT_EQ(find_setting_int(input, "A", "K", 0), 1);
    // A missing section yields the default, and the next round must still find B and A from the
    // same stream.
    EXPECT_EQ(find_setting_int(input, "C", "K", 9), 9);  // leaves the input at its end
  }
  // A write to the read-only input leaves its error state set; a lookup clears it.
  std::fputc('x', input);
  // The lookup is checked only when the failed write did set the error state.
  if (std::ferror(input)) {
    EXPECT_EQ(find_setting_int(input, "B", "K", 0), 2);
    EXPECT_FALSE(std::ferror(input));
  }
}

TEST_F(LookupTest, NullNamesReportAndReturnZero) {
  std::FILE* input = open("[A]\nK=1\n");
  char field[16] = "unchanged";
  // A null section or key is reported on standard output, and the lookup returns 0 or the given
  // default without touching the destination.
  testing::internal::CaptureStdout();
  EXPECT_EQ(find_setting(input, nullptr, "K", field, sizeof field), 0);
  EXPECT_EQ(find_setting_int(input, "A", nullptr, 42), 42);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "internal error: null pointer\ninternal error: null pointer\n");
  EXPECT_EQ(std::string(field), "unchanged");
  // No input: a report for each query of a shared lookup.
  char other[16] = "unchanged";
  SettingQuery queries[] = {{"A", "K", field, sizeof field}, {"A", "L", other, sizeof other}};
  testing::internal::CaptureStdout();
  // With no input stream, find_settings reports once per query, twice here, and returns false.
  EXPECT_FALSE(find_settings(nullptr, queries, 2));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "internal error: null pointer\ninternal error: null pointer\n");
}

struct IntCase {
  std::string value_line;
  int expected;
};

TEST_F(LookupTest, IntegerLookups) {
  // The default 99 marks a value holding no number. Digits are read as decimal after blanks and an
  // optional sign, so "0x10" gives 0, "007" gives 7 and "- 5" gives 99; values beyond int range
  // clamp to the nearest limit. Only the first 15 characters of a value count, so 14 spaces leave
  // just "1".
  const IntCase cases[] = {
      {"K=4", 4},
      {"K=-1", -1},
      {"K=+7", 7},
      {"K = 2", 2},
      {"K=\t 5", 5},
      {"K=12abc", 12},
      {"K=0x10", 0},
      {"K=007", 7},
      {"K=abc", 99},
      {"K=", 99},
      {"K=   ", 99},
      {"K=- 5", 99},
      {"K=+", 99},
      {"K", 99},
      {"K 4", 99},
      {"K=2147483647", 2147483647},
      {"K=2147483648", 2147483647},
      {"K=-2147483648", -2147483647 - 1},
      {"K=-2147483649", -2147483647 - 1},
      {"K=" + std::string(5000, '9'), 2147483647},
      {"K=" + std::string(15, ' ') + "12", 99},  // the digits lie beyond the 15 characters
      {"K=" + std::string(14, ' ') + "12", 1},   // only "1" is within them
      {"K=123456789012345678", 2147483647},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.value_line);
    EXPECT_EQ(find_setting_int(open("[A]\n" + c.value_line + "\n"), "A", "K", 99), c.expected);
  }
}

}  // namespace
