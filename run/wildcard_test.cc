#include "run/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool exact;     // with LetterCase::kExact
  bool any_case;  // with LetterCase::kAny
};

TEST(Wildcard, LetterCase) {
  const MatchCase cases[] = {
      {"*.cfg", "svs.cfg", true, true},
      {"*.cfg", "UPPER.CFG", false, true},
      {"*.cfg", "Arena.Cfg", false, true},
      {"*.CFG", "svs.cfg", false, true},
      {"S?S.cfg", "svs.cfg", false, true},
      {"*.lvl", "MAP.LVL", false, true},
      {"*.cfg", "svs.cfgx", false, false},
      {"*.cfg", "svs.cf", false, false},
      // Only letters have another case: '[' and '{' are not one letter.
      {"a[", "a{", false, false},
      {"a@", "a`", false, false},
      {"*.cfg", "svs.cfg.bak", false, false},
      {"a*b*c", "AxxBxxC", false, true},
      {"z*", "Zone.cfg", false, true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.exact) << c.pattern << " " << c.name;
    EXPECT_EQ(wildcard_match(c.pattern, c.name, LetterCase::kAny), c.any_case)
        << c.pattern << " " << c.name;
  }
}

}  // namespace
