/*
 * Checks the --explain output against a reference on 300 random configurations. Each is built from
 * section headers, setting keys, their near misses, comments and filler, and some are longer than
 * 70000 bytes. explain_bytes must succeed, and explanation_disagrees must return an empty string.
 * The fixed seed makes every run draw the same files.
 */
#include "explain/explain.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/fuzz/explain_oracle.h"

namespace {

// Random configurations made of the lines that matter, their near misses and
// traps, and filler, some larger than a read block: the explanation must show
// what the conversion reads, on the lines the reference finds, every time.
TEST(Explanation, AgreesWithTheConversionOnRandomInputs) {
  // Exact headers and keys sit beside near misses that look alike: a lowercase section, indented
  // or spaced headers, a lowercase key, a leading space, a longer key, a key without '=' and a
  // space before '='.
  const char* const lines[] = {
      "[Flag]",
      "[Prize]",
      "[Soccer]",
      "[Misc]",
      "[Periodic]",
      "[Territory]",
      "[King]",
      "[Notes]",
      "[flag]",
      "  [Misc]",
      "[ King ]",
      "[Other]",
      "FlagMode=",
      "MaxFlags=",
      "RandomFlags=",
      "MinimumVirtual=",
      "BallCount=",
      "LevelFiles=",
      "SaveSpawnScore=",
      "RewardDelay=",
      "RewardPoints=",
      "ExpireTime=",
      "RewardFactor=",
      "MapName=",
      "maxflags=",
      " FlagMode=",
      "MaxFlagsX=",
      "BallCount",
      "RewardDelay =",
      "; a comment",
      "",
      "SomeKey=value",
  };
  // Values cover signs, trailing text, a ';' after the number, no digits, empty, beyond the int
  // range, a hex-looking form and surrounding spaces.
  const char* const values[] = {"1",           "-7",   "12abc", " 4 ; four",      "abc", "",
                                "99999999999", "0x10", " pub ", "trenchwars_ext", "a;b"};
  std::mt19937 random(16);
  for (int round = 0; round < 300; ++round) {
    // About one file in five begins with the byte-order mark.
    std::string file = random() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    // Rounds 0, 20, 40 and so on up to 280 build files of 70000 to 139999 bytes, and the rest
    // build files under 600 bytes. The last line added may run past the size.
    std::size_t size = round % 20 == 0 ? 70000 + random() % 70000 : random() % 600;
    while (file.size() < size) {
      // Of each line: 70 in 100 come from the list, 10 are long filler, 2 are a single control
      // byte and 18 are a short run of 'y'.
      unsigned pick = random() % 100;
      if (pick < 70) {
        const char* line = lines[random() % (sizeof lines / sizeof lines[0])];
        file += line;
        // Headers and the comment line stand alone. Every other entry gets a value, even "" and
        // "BallCount", so "MaxFlags=" may become "MaxFlags= 4 ; four".
        if (line[0] != '[' && line[0] != ';')
          file += values[random() % (sizeof values / sizeof values[0])];
      } else if (pick < 80) {
        // From 700 to 839 bytes of filler, sometimes followed by a key on the same line, so the
        // key does not begin its line.
        file += std::string(700 + random() % 140, 'x');
        if (random() % 2) file += "MaxFlags=3";
      } else if (pick < 82) {
        // A NUL in two cases of three, otherwise the byte 0x1A.
        file += std::string(1, random() % 3 == 0 ? '\x1a' : '\0');
      } else {
        file += std::string(random() % 40, 'y');
      }
      // CR LF about one time in three, else a lone CR about one time in thirty of the rest, else
      // LF.
      file += random() % 3 == 0 ? "\r\n" : random() % 30 == 0 ? "\r" : "\n";
    }
    SCOPED_TRACE(round);
    std::string explanation, conf;
    ASSERT_TRUE(explain_bytes(file, explanation, conf));
    EXPECT_EQ(explanation_disagrees(file, explanation, conf), "");
  }
}

}  // namespace
