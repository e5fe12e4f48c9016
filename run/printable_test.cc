/*
 * Tests printable() against a table of inputs: each row names a case, gives the bytes to show and
 * what must appear, covering controls, malformed UTF-8 and the edges of each valid range; a second
 * test checks that a cut view is read only up to its end.
 */
#include "run/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `name` only labels a failure; `text` is a std::string so that an embedded NUL survives, which a
// row builds with an explicit length.
struct PrintableCase {
  const char* name;
  std::string text;
  std::string shown;
};

// A well-formed control becomes one '?' for its whole sequence (U+009B in two bytes gives one),
// while every byte of a malformed sequence becomes its own '?'.
TEST(Printable, ControlsAndMalformedBytesShowAsQuestionMarks) {
  const PrintableCase cases[] = {
      {"plain ASCII, every printable byte", " ~abc.cfg[1]", " ~abc.cfg[1]"},
      {"empty", "", ""},
      {"a title-setting sequence", "t\x1b]0;owned\x07.cfg", "t?]0;owned?.cfg"},
      {"clearing the screen", "\x1b[2J\x1b[H.cfg", "?[2J?[H.cfg"},
      {"line ends and tabs", "a\r\nb\tc", "a??b?c"},
      {"NUL and 0x1F", std::string("a\0b\x1f", 4), "a?b?"},
      {"DEL", "a\x7f", "a?"},
      {"UTF-8 letters stay", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
      {"U+00A0, the first character after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
      {"C1 controls U+0080, U+009B (CSI), U+009F", "\xc2\x80\xc2\x9b\xc2\x9f", "???"},
      {"raw C1 byte 0x9B, a CSI on some terminals",
       "a\x9b"
       "2J",
       "a?2J"},
      {"a stray continuation byte", "\x80x", "?x"},
      {"a Latin-1 byte", "caf\xe9.cfg", "caf?.cfg"},
      {"a cut sequence at the end", "a\xe2\x82", "a??"},
      {"a cut sequence before ASCII", "\xe2\x82x", "??x"},
      {"a cut sequence whose start is no control", "\xe4\xb8x", "??x"},
      {"the last two- and three-byte leads: U+07FF, U+FFFD", "\xdf\xbf\xef\xbf\xbd",
       "\xdf\xbf\xef\xbf\xbd"},
      {"overlong slash", "\xc0\xaf", "??"},
      {"overlong three-byte form", "\xe0\x80\xaf", "???"},
      {"overlong four-byte form", "\xf0\x8f\xbf\xbf", "????"},
      {"smallest three- and four-byte forms", "\xe0\xa0\x80\xf0\x90\x80\x80",
       "\xe0\xa0\x80\xf0\x90\x80\x80"},
      {"UTF-16 surrogates, the first and the last", "\xed\xa0\x80\xed\xbf\xbf", "??????"},
      {"last code points before and after the surrogates", "\xed\x9f\xbf\xee\x80\x80",
       "\xed\x9f\xbf\xee\x80\x80"},
      {"U+10FFFF and beyond", "\xf4\x8f\xbf\xbf\xf4\x90\x80\x80", "\xf4\x8f\xbf\xbf????"},
      {"leads that start nothing", "\xc1\xbf\xf5\x80\xff", "?????"},
      {"0xF8 and 0x88 start nothing, even before three continuations",
       "\xf8\x90\x80\x80\x88\x90\x80\x80", "????????"},
  };
  for (const PrintableCase& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.name;
}

// A sequence cut by the end of the text stays cut, whatever lies beyond it.
TEST(Printable, ReadsNothingPastTheEndOfTheText) {
  // The view ends after 0xE2 0x82, so the 0xAC beyond it must not complete the euro sign: two '?'
  // for the two bytes.
  const std::string euro_sign = "a\xe2\x82\xac";
  EXPECT_EQ(printable(std::string_view(euro_sign).substr(0, 3)), "a??");
}

}  // namespace
