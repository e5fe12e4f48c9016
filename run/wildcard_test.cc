#include "run/wildcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace {

TEST(Wildcard, Matching) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
    bool ignoring_case;
  };
  const Case cases[] = {
      {"*.cfg", "svs.cfg", true, true},
      {"*.cfg", "svs.cfgx", false, false},
      {"s?s.cfg", "svs.cfg", true, true},
      {"s?s.cfg", "ss.cfg", false, false},
      {"*", "", true, true},
      {"?", "", false, false},
      {"a*b*c", "aXbYbZc", true, true},
      {"a*b*c", "aXbYc", true, true},
      {"a*b*c", "acb", false, false},
      {"[ab].cfg", "a.cfg", false, false},
      {"[ab].cfg", "[ab].cfg", true, true},
      {"*.CFG", "svs.cfg", false, true},
      {"S*", "svs.cfg", false, true},
      {"*\xe9", "\xc9", false, false},
      // A '*' in the pattern is a wildcard even where the name holds one.
      {"*x", "*ax", true, true},
      // A byte past ASCII that begins no longer character is one of its own.
      {"?", "\xe9", true, true},
      {"??", "\xe9", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches);
    EXPECT_EQ(wildcard_match(c.pattern, c.name, LetterCase::kAny), c.ignoring_case);
  }
}

// As Windows lists a folder: letters as upper case, then bytes.
TEST(Wildcard, Order) {
  std::vector<std::string> names = {"_c.cfg", "b.cfg", "B.cfg", "a.cfg", "A.cfg",    "ab.cfg",
                                    "a",      "-x",    "[.cfg", "Z",     "\xe9.cfg", "~"};
  std::sort(names.begin(), names.end(), listed_before);
  EXPECT_EQ(names, (std::vector<std::string>{"-x", "a", "A.cfg", "a.cfg", "ab.cfg", "B.cfg",
                                             "b.cfg", "Z", "[.cfg", "_c.cfg", "~", "\xe9.cfg"}));
  EXPECT_FALSE(listed_before("a", "a"));
  EXPECT_TRUE(listed_before("A", "a"));
  EXPECT_FALSE(listed_before("a", "A"));
}

TEST(Wildcard, MatchingFiles) {
  TempDir dir;
  for (const char* name : {"B.cfg", "a.cfg", "_c.cfg", ".hidden.cfg", "notes.txt", "sub/d.cfg"}) {
    dir.write(name, "");
  }
  const std::string at = dir.path().string() + "/";
  EXPECT_EQ(matching_files(at + "*.cfg"),
            (std::vector<std::string>{at + "a.cfg", at + "B.cfg", at + "_c.cfg"}));
  // A name beginning with '.' only for a pattern beginning with one.
  EXPECT_EQ(matching_files(at + "*hidden*"), std::vector<std::string>{});
  EXPECT_EQ(matching_files(at + ".*"), std::vector<std::string>{at + ".hidden.cfg"});
  // A folder is no file, whatever its name.
  EXPECT_EQ(matching_files(at + "s*"), std::vector<std::string>{});
  EXPECT_EQ(matching_files(at + "sub/?.cfg"), std::vector<std::string>{at + "sub/d.cfg"});
  EXPECT_EQ(matching_files(at + "missing/*"), std::vector<std::string>{});

  EXPECT_EQ(
      expand_wildcards({"x", at + "*.txt", at + "none*", at + "?.cfg"}),
      (std::vector<std::string>{"x", at + "notes.txt", at + "none*", at + "a.cfg", at + "B.cfg"}));
}

struct TreeCase {
  const char* pattern;
  LetterCase letters;
  std::vector<std::string> found;  // below the tree's folder
};

// Every part may hold wildcards: folders for the parts before a separator,
// files for the last, each folder's matches in the order Windows lists it.
TEST(Wildcard, MatchingFilesInEveryPart) {
  TempDir dir;
  for (const char* name : {"arenas/a/x.cfg", "arenas/a/y.cfg", "arenas/a-b/w.cfg", "arenas/B/z.cfg",
                           "arenas/.git/h.cfg", "arenas/c.cfg/in.cfg", "arenas/notes.txt"}) {
    dir.write(name, "");
  }
  const LetterCase exact = LetterCase::kExact, any = LetterCase::kAny;
  const TreeCase cases[] = {
      // Folder by folder: a-b/w.cfg after all of a/, though "a-" sorts before "a/".
      {"arenas/*/*.cfg",
       exact,
       {"arenas/a/x.cfg", "arenas/a/y.cfg", "arenas/a-b/w.cfg", "arenas/B/z.cfg",
        "arenas/c.cfg/in.cfg"}},
      {"arenas/*", exact, {"arenas/notes.txt"}},
      {"arenas/*.cfg", exact, {}},
      {"arenas/*.txt/*", exact, {}},
      {"arenas/.*/*", exact, {"arenas/.git/h.cfg"}},
      {"arenas/*/x.cfg", exact, {"arenas/a/x.cfg"}},
      {"ar*/a/?.cfg", exact, {"arenas/a/x.cfg", "arenas/a/y.cfg"}},
      {"arenas/A*/?.CFG", any, {"arenas/a/x.cfg", "arenas/a/y.cfg", "arenas/a-b/w.cfg"}},
      {"arenas/A*/?.CFG", exact, {}},
      // The text around the wildcards stays as typed.
      {"arenas//*//x.cfg", exact, {"arenas//a//x.cfg"}},
      {"arenas/*/", exact, {}},
      {"missing/*/x.cfg", exact, {}},
  };
  const std::string at = dir.path().string() + "/";
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> expected;
    for (const std::string& name : c.found) expected.push_back(at + name);
    EXPECT_EQ(matching_files(at + c.pattern, c.letters), expected);
  }
}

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
