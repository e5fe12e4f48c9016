/*
 * Tests keep_changed_settings. Each row gives the converted text and an earlier arena.conf, with
 * the bytes expected and whether a block was kept. Every row also checks that a kept block is a
 * view into the earlier text reaching its end. It further checks that merging again over the
 * written result changes nothing. A last test checks that arena_conf_text ends with the marker
 * line and one empty line.
 */
#include "arena/changed_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "arena/arena_conf.h"

namespace {

using namespace std::string_literals;

const std::string kHead = "; put this file and svs.cfg in arenas/x\n\n#include svs.cfg\n\n";
const std::string kConverted = kHead + "; changed settings:\n\n";
// A CR LF converted text shows the marker's own line end comes from the converted text, not the
// earlier one.
const std::string kConvertedCrLf = "; head\r\n\r\n; changed settings:\r\n\r\n";

std::string joined(const Pieces& pieces) {
  std::string bytes;
  for (std::string_view piece : pieces) bytes += piece;
  return bytes;
}

struct KeepCase {
  const char* name;
  std::string converted;
  std::string earlier;
  std::string bytes;  // what is written
  bool kept;
};

TEST(ChangedSettings, Rows) {
  const std::string block = "Misc:Greeting = hello\nKill:BountyIncrease = 3\n";
  // Only a line that is exactly the marker followed by LF or CR LF counts. Trailing space, a lone
  // CR, upper case, text before it on the line or no line end make no marker, and a later exact
  // marker still counts. The first marker wins; later ones stay inside the block. A block of two
  // empty lines, or a single space, is kept.
  const KeepCase cases[] = {
      {"no earlier file", kConverted, "", kConverted, false},
      {"no marker: replaced whole", kConverted, "; my own file\nA = 1\n", kConverted, false},
      {"kept", kConverted, "; old head\n; changed settings:\n" + block,
       kHead + "; changed settings:\n" + block, true},
      {"the earlier head does not matter", kConverted,
       "[General]\nMap = old.lvl\n; changed settings:\n" + block,
       kHead + "; changed settings:\n" + block, true},
      {"marker on the first line", kConverted, "; changed settings:\n" + block,
       kHead + "; changed settings:\n" + block, true},
      {"empty block", kConverted, "x\n; changed settings:\n", kConverted, false},
      {"one empty line", kConverted, "x\n; changed settings:\n\n", kConverted, false},
      {"one empty CR LF line", kConverted, "x\n; changed settings:\r\n\r\n", kConverted, false},
      {"two empty lines are kept", kConverted, "; changed settings:\n\n\n",
       kHead + "; changed settings:\n\n\n", true},
      {"a space is kept", kConverted, "; changed settings:\n ", kHead + "; changed settings:\n ",
       true},
      {"CR LF marker and block", kConverted, "; changed settings:\r\nA = 1\r\n",
       kHead + "; changed settings:\nA = 1\r\n", true},
      {"into CR LF text", kConvertedCrLf, "; changed settings:\nA = 1\n",
       "; head\r\n\r\n; changed settings:\r\nA = 1\n", true},
      {"NUL bytes, no final line end", kConverted, "; changed settings:\nA\0B\n\0"s,
       kHead + "; changed settings:\nA\0B\n\0"s, true},
      {"two markers: after the first", kConverted,
       "; changed settings:\nA = 1\n; changed settings:\nB = 2\n",
       kHead + "; changed settings:\nA = 1\n; changed settings:\nB = 2\n", true},
      {"a marker inside a line is none", kConverted, "x ; changed settings:\nA = 1\n", kConverted,
       false},
      {"more on the marker line is none", kConverted, "; changed settings: \nA = 1\n", kConverted,
       false},
      {"a marker without line end is none", kConverted, "A = 1\n; changed settings:", kConverted,
       false},
      {"a lone CR is no line end", kConverted, "; changed settings:\rA = 1\n", kConverted, false},
      {"upper case is another line", kConverted, "; Changed settings:\nA = 1\n", kConverted, false},
      {"a later marker counts", kConverted,
       "; changed settings: no\n; changed settings:x\n; changed settings:\nA = 1\n",
       kHead + "; changed settings:\nA = 1\n", true},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    MergedConf merged = keep_changed_settings(c.converted, c.earlier);
    EXPECT_EQ(joined(merged.bytes), c.bytes);
    EXPECT_EQ(merged.kept_settings, c.kept);
    // The block is the earlier file's own memory, to its end, never a copy.
    std::string_view last = merged.bytes.back();
    if (c.kept) {
      EXPECT_EQ(last.data() + last.size(), c.earlier.data() + c.earlier.size());
    }
    EXPECT_TRUE(same_bytes(c.bytes, merged.bytes));
    // A second run over what the first wrote keeps the same bytes.
    const std::string written = joined(merged.bytes);
    EXPECT_EQ(joined(keep_changed_settings(c.converted, written).bytes), written);
  }
}

// The conversion ends with the line this block begins after, and one empty line.
TEST(ChangedSettings, ConversionEndsWithTheMarker) {
  LegacySettings settings{};
  std::string text = arena_conf_text({"svs.cfg", "svs.cfg", "svs.lvl"}, settings);
  // 21 is the 19 characters of "; changed settings:" plus two LFs.
  EXPECT_EQ(text.substr(text.size() - 21), std::string(kChangedSettingsLine) + "\n\n");
}

}  // namespace
