/*
 * Tests base_name_of and choose_map_name. Base names follow the last '\' or '/' on any platform. A
 * map name comes from the argument, else Notes:MapName, else the base name, else the default, each
 * with its announcing message. A line break in the argument refuses the run.
 */
#include "arena/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BaseName, AfterTheLastSeparator) {
  // A trailing separator leaves an empty base name; mixed separators split at whichever comes
  // last.
  const std::pair<std::string, std::string> cases[] = {
      {"svs.cfg", "svs.cfg"},
      {"servers/svs.cfg", "svs.cfg"},
      {"servers\\svs.cfg", "svs.cfg"},
      {"C:\\servers\\svs.cfg", "svs.cfg"},
      {"a\\b/c.cfg", "c.cfg"},
      {"a/b\\c.cfg", "c.cfg"},
      {"dir/", ""},
      {std::string(40, 'x'), std::string(40, 'x')},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(base_name_of(path), base) << path;
}

struct MapCase {
  const char* name;
  // nullptr means no argument; an empty notes string means Notes:MapName is absent.
  const char* argument;
  std::string notes;
  std::string base;
  std::string message;
  std::string map;
};

TEST(MapName, Rows) {
  // Generating replaces the three characters after the first dot in the first 16 with "lvl", then
  // cuts to 15. "my.server.cfg" gives "my.lvlver.cfg", and "abcdefghijklm.cfg" gives
  // "abcdefghijklm.l".
  const std::string generated = "generating map name from .cfg name.\n";
  const std::string defaulted = "using default map name (smallmap.lvl).\n";
  // Notes gets ".lvl" unless it already holds ".lvl", case-sensitively, so "MAP.LVL" becomes
  // "MAP.LVL.lvl". The message shows the full name before the cut: "abcdefghijkl" announces
  // "abcdefghijkl.lvl" but keeps "abcdefghijkl.lv".
  const MapCase cases[] = {
      {"argument", "alpha.lvl", "beta", "svs.cfg", "using 'alpha.lvl' as map name.\n", "alpha.lvl"},
      {"argument announced whole, cut to 15", "abcdefghijklmnopqrst", "", "svs.cfg",
       "using 'abcdefghijklmnopqrst' as map name.\n", "abcdefghijklmno"},
      {"notes", nullptr, "alpha", "svs.cfg", "using Notes:Mapname as map name (alpha.lvl).\n",
       "alpha.lvl"},
      {"notes with .lvl", nullptr, "alpha.lvl", "svs.cfg",
       "using Notes:Mapname as map name (alpha.lvl).\n", "alpha.lvl"},
      {"notes with .lvl inside", nullptr, "my.lvlmap", "svs.cfg",
       "using Notes:Mapname as map name (my.lvlmap).\n", "my.lvlmap"},
      {"notes upper case", nullptr, "MAP.LVL", "svs.cfg",
       "using Notes:Mapname as map name (MAP.LVL.lvl).\n", "MAP.LVL.lvl"},
      {"notes cut after the message", nullptr, "abcdefghijkl", "svs.cfg",
       "using Notes:Mapname as map name (abcdefghijkl.lvl).\n", "abcdefghijkl.lv"},
      {"notes of 15", nullptr, "abcdefghijklmno", "svs.cfg",
       "using Notes:Mapname as map name (abcdefghijklmno.lvl).\n", "abcdefghijklmno"},
      {"generated", nullptr, "", "svs.cfg", generated, "svs.lvl"},
      {"generated short", nullptr, "", "a.b", generated, "a.lvl"},
      {"generated trailing dot", nullptr, "", "a.", generated, "a.lvl"},
      {"generated first dot", nullptr, "", "my.server.cfg", generated, "my.lvlver.cfg"},
      {"generated dot 14th", nullptr, "", "abcdefghijklm.cfg", generated, "abcdefghijklm.l"},
      {"generated dot 16th", nullptr, "", "abcdefghijklmno.cfg", generated, "abcdefghijklmno"},
      {"dot beyond 16", nullptr, "", "abcdefghijklmnop.cfg", defaulted, "smallmap.lvl"},
      {"no dot", nullptr, "", "svs", defaulted, "smallmap.lvl"},
      {"empty base name", nullptr, "", "", defaulted, "smallmap.lvl"},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    MapNameChoice choice = choose_map_name(c.argument, c.notes, c.base);
    EXPECT_EQ(choice.message, c.message);
    EXPECT_EQ(choice.map_name, c.map);
    EXPECT_FALSE(choice.refused);
  }
}

TEST(MapName, LineBreaksInTheArgumentAreRefused) {
  // A CR or LF anywhere in the argument refuses, even though notes could supply a name.
  for (const char* argument : {"a\nb.lvl", "a\r.lvl", "\n"}) {
    MapNameChoice choice = choose_map_name(argument, "alpha", "svs.cfg");
    EXPECT_TRUE(choice.refused);
    EXPECT_EQ(choice.message, "cannot use " + std::string(argument) + " as map name.\n");
  }
}

}  // namespace
