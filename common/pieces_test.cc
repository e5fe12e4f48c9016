#include "common/pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SameCase {
  const char* name;
  std::string_view bytes;
  Pieces pieces;
  bool same;
};

// Pieces against one block of bytes, where some pieces are that very memory:
// at the same place they match without being read, anywhere else they are
// compared like any other bytes.
TEST(Pieces, SameBytes) {
  const std::string_view abab = "abab", abcd = "abcd";
  const SameCase cases[] = {
      {"one piece", abcd, {"abcd"}, true},
      {"split anywhere", abcd, {"a", "", "bc", "d"}, true},
      {"no pieces, no bytes", "", {}, true},
      {"empty pieces, no bytes", "", {"", std::string_view()}, true},
      {"differing in the first piece", abcd, {"x", "bcd"}, false},
      {"differing in the last byte", abcd, {"ab", "cx"}, false},
      {"shorter", abcd, {"abc"}, false},
      {"longer", abcd, {"abcd", "e"}, false},
      {"its own memory in place", abcd, {"ab", abcd.substr(2)}, true},
      {"its own memory elsewhere, equal there", abab, {abab.substr(2), abab.substr(0, 2)}, true},
      {"its own memory elsewhere, unequal there", abcd, {abcd.substr(2), abcd.substr(0, 2)}, false},
  };
  for (const SameCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_bytes(c.bytes, c.pieces), c.same);
  }
  EXPECT_EQ(total_size({"ab", "", "cde"}), 5u);
}

}  // namespace
