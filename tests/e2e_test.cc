// Runs the built velkin in a fresh directory and compares its stdout, exit
// status and arena.conf bytes with the expected texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

const std::string kBanner =
    "velkin v1.4\n"
    "legacy server configuration to arena.conf converter\n"
    "by the velkin developers, free to use and share\n";
const std::string kMissing = "<no arena.conf>";

// On Windows arena.conf is written in text mode, and stdout comes with CR LF.
std::string platform_lines(const std::string& text) {
#ifdef _WIN32
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
#else
  return text;
#endif
}

std::string fold_crlf(const std::string& text) {
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) folded += text[i];
  }
  return folded;
}

// The arena.conf of a run: the fixed head, then `general` lines after Map,
// the modules after fm_normal, and `settings` before the changed-settings block.
std::string conf(const std::string& path, const std::string& base, const std::string& map,
                 const std::string& general, const std::vector<std::string>& modules,
                 const std::string& settings) {
  std::string text = "; put this file and " + path + " in arenas/<arena name of your choice>\n\n" +
                     "#include " + base + "\n\n[General]\nMap = " + map + "\n" + general +
                     "\n[Modules]\nAttachModules = \\\n\tfm_normal";
  for (const std::string& module : modules) text += " \\\n\t" + module;
  return text + "\n\n" + settings + "; changed settings:\n\n";
}

// Runs the built velkin; under valgrind when VELKIN_VALGRIND is set, so that
// the same cases check for memory errors and leaks.
ProgramResult run_velkin(const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory) {
  if (!std::getenv("VELKIN_VALGRIND")) return run_program(VELKIN_PROGRAM, arguments, directory);
  std::vector<std::string> wrapped = {"-q", "--error-exitcode=99", "--leak-check=full",
                                      "--errors-for-leak-kinds=all", VELKIN_PROGRAM};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return run_program("/usr/bin/valgrind", wrapped, directory);
}

struct Outcome {
  int status;
  std::string out;  // with CR LF folded
  std::string err;
  std::string arena_conf;
};

class EndToEnd : public testing::Test {
 protected:
  Outcome velkin(const std::vector<std::string>& arguments) {
    ProgramResult result = run_velkin(arguments, dir_.path());
    return {result.status, fold_crlf(result.out), result.err, dir_.read("arena.conf", kMissing)};
  }
  void expect_converted(const Outcome& run, const std::string& messages,
                        const std::string& expected) {
    EXPECT_EQ(run.out, kBanner + messages);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.arena_conf, platform_lines(expected));
    expect_quiet(run);
  }
  void expect_failed(const Outcome& run, const std::string& messages) {
    EXPECT_EQ(run.out, kBanner + messages);
    EXPECT_EQ(run.status, 1);
    expect_quiet(run);
  }
  void expect_quiet(const Outcome& run) {
#ifndef _WIN32  // Wine writes notes of its own on stderr
    EXPECT_EQ(run.err, "");
#endif
    (void)run;
  }

  TempDir dir_;
};

TEST_F(EndToEnd, ShippedExample) {
  std::filesystem::copy_file(std::filesystem::path(VELKIN_EXAMPLES) / "svs.cfg",
                             dir_.path() / "svs.cfg");
  std::ifstream golden(std::filesystem::path(VELKIN_EXAMPLES) / "arena.conf", std::ios::binary);
  std::string expected{std::istreambuf_iterator<char>(golden), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(expected.empty());
  expect_converted(velkin({"svs.cfg"}), "using Notes:Mapname as map name (harbor.lvl).\n",
                   expected);
}

TEST_F(EndToEnd, WorkedExample) {
  dir_.write("svs.cfg",
             "[Flag]\nFlagMode=0\nMaxFlags=6\nRandomFlags=1\n"
             "[Periodic]\nRewardDelay=12000\nRewardPoints=-100\n"
             "[Prize]\nMinimumVirtual=500\n[Misc]\nLevelFiles=tiles.lvz\n[Notes]\nMapName=alpha\n");
  expect_converted(velkin({"svs.cfg"}), "using Notes:Mapname as map name (alpha.lvl).\n",
                   "; put this file and svs.cfg in arenas/<arena name of your choice>\n"
                   "\n"
                   "#include svs.cfg\n"
                   "\n"
                   "[General]\n"
                   "Map = alpha.lvl\n"
                   "LevelFiles = tiles.lvz\n"
                   "\n"
                   "[Modules]\n"
                   "AttachModules = \\\n"
                   "\tfm_normal \\\n"
                   "\tpoints_kill \\\n"
                   "\tpoints_flag \\\n"
                   "\tpoints_periodic\n"
                   "\n"
                   "Flag:GameType = $FLAGGAME_BASIC\n"
                   "Flag:FlagCount = 1 - 6\n"
                   "Flag:SpawnRadius = 500\n"
                   "\n"
                   "; changed settings:\n"
                   "\n");
}

struct MapCase {
  const char* name;
  std::string file_name;
  std::string config;
  std::vector<std::string> arguments;
  std::string message;
  std::string base;
  std::string map;
};

TEST_F(EndToEnd, MapNameAndBaseName) {
  const std::string notes = "[Notes]\nMapName=";
  const std::string generated = "generating map name from .cfg name.\n";
  const std::string defaulted = "using default map name (smallmap.lvl).\n";
  const MapCase cases[] = {
      {"argument",
       "svs.cfg",
       notes + "beta\n",
       {"svs.cfg", "alpha.lvl"},
       "using 'alpha.lvl' as map name.\n",
       "svs.cfg",
       "alpha.lvl"},
      {"long argument",
       "svs.cfg",
       "",
       {"svs.cfg", "abcdefghijklmnopqrst"},
       "using 'abcdefghijklmnopqrst' as map name.\n",
       "svs.cfg",
       "abcdefghijklmno"},
      {"further arguments ignored",
       "svs.cfg",
       "",
       {"svs.cfg", "a.lvl", "b.lvl"},
       "using 'a.lvl' as map name.\n",
       "svs.cfg",
       "a.lvl"},
      {"notes",
       "svs.cfg",
       notes + "alpha\r\n",
       {"svs.cfg"},
       "using Notes:Mapname as map name (alpha.lvl).\n",
       "svs.cfg",
       "alpha.lvl"},
      {"notes with .lvl",
       "svs.cfg",
       notes + "alpha.lvl\n",
       {"svs.cfg"},
       "using Notes:Mapname as map name (alpha.lvl).\n",
       "svs.cfg",
       "alpha.lvl"},
      {"notes with .lvl inside",
       "svs.cfg",
       notes + "my.lvlmap\n",
       {"svs.cfg"},
       "using Notes:Mapname as map name (my.lvlmap).\n",
       "svs.cfg",
       "my.lvlmap"},
      {"notes upper case",
       "svs.cfg",
       notes + "MAP.LVL\n",
       {"svs.cfg"},
       "using Notes:Mapname as map name (MAP.LVL.lvl).\n",
       "svs.cfg",
       "MAP.LVL.lvl"},
      {"notes cut after the message",
       "svs.cfg",
       notes + "abcdefghijkl\n",
       {"svs.cfg"},
       "using Notes:Mapname as map name (abcdefghijkl.lvl).\n",
       "svs.cfg",
       "abcdefghijkl.lv"},
      {"notes value cut to 15",
       "svs.cfg",
       notes + "abcdefghijklmnopq\n",
       {"svs.cfg"},
       "using Notes:Mapname as map name (abcdefghijklmno.lvl).\n",
       "svs.cfg",
       "abcdefghijklmno"},
      {"notes empty", "svs.cfg", notes + "\n", {"svs.cfg"}, generated, "svs.cfg", "svs.lvl"},
      {"notes without '='",
       "svs.cfg",
       "[Notes]\nMapName\n",
       {"svs.cfg"},
       generated,
       "svs.cfg",
       "svs.lvl"},
      {"generated short", "a.b", "", {"a.b"}, generated, "a.b", "a.lvl"},
      {"generated first dot",
       "my.server.cfg",
       "",
       {"my.server.cfg"},
       generated,
       "my.server.cfg",
       "my.lvlver.cfg"},
      {"generated dot 14th",
       "abcdefghijklm.cfg",
       "",
       {"abcdefghijklm.cfg"},
       generated,
       "abcdefghijklm.cfg",
       "abcdefghijklm.l"},
      {"generated dot 16th",
       "abcdefghijklmno.cfg",
       "",
       {"abcdefghijklmno.cfg"},
       generated,
       "abcdefghijklmno.cfg",
       "abcdefghijklmno"},
      {"dot beyond 16",
       "abcdefghijklmnop.cfg",
       "",
       {"abcdefghijklmnop.cfg"},
       defaulted,
       "abcdefghijklmnop.cfg",
       "smallmap.lvl"},
      {"no dot", "svs", "", {"svs"}, defaulted, "svs", "smallmap.lvl"},
      {"dot only in a directory", "d.d/svs", "", {"d.d/svs"}, defaulted, "svs", "smallmap.lvl"},
      {"forward slash",
       "servers/svs.cfg",
       "",
       {"servers/svs.cfg"},
       generated,
       "svs.cfg",
       "svs.lvl"},
      {"backslash", "servers\\svs.cfg", "", {"servers\\svs.cfg"}, generated, "svs.cfg", "svs.lvl"},
      {"base name cut to 31",
       "abcdefghijklmnopqrstuvwxyz0123456789.cfg",
       "",
       {"abcdefghijklmnopqrstuvwxyz0123456789.cfg"},
       defaulted,
       "abcdefghijklmnopqrstuvwxyz01234",
       "smallmap.lvl"},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write(c.file_name, c.config);
    ProgramResult result = run_velkin(c.arguments, dir.path());
    EXPECT_EQ(fold_crlf(result.out), kBanner + c.message);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.read("arena.conf"),
              platform_lines(conf(c.arguments[0], c.base, c.map, "", {"points_kill"}, "")));
  }
}

struct ModuleCase {
  const char* name;
  std::string config;
  std::vector<std::string> modules;
  std::string settings;
};

TEST_F(EndToEnd, ModulesAndGameSettings) {
  const std::string basic = "Flag:GameType = $FLAGGAME_BASIC\n";
  const ModuleCase cases[] = {
      {"nothing set", "[Other]\nKey=1\n", {"points_kill"}, ""},
      {"no kill points", "[Misc]\nSaveSpawnScore=0\n", {}, ""},
      {"negative counts", "[Misc]\nSaveSpawnScore=-1\n", {"points_kill"}, ""},
      {"turf",
       "[Flag]\nFlagMode=2\nMaxFlags=4\n",
       {"points_kill", "points_flag", "fg_turf"},
       "Flag:GameType = $FLAGGAME_TURF\n\n"},
      {"turf without flags",
       "[Flag]\nFlagMode=2\n",
       {"points_kill", "fg_turf"},
       "Flag:GameType = $FLAGGAME_TURF\n\n"},
      {"warzone without flags", "[Flag]\nFlagMode=1\nMaxFlags=0\n", {"points_kill", "fg_wz"}, ""},
      {"warzone",
       "[Flag]\nFlagMode=1\nMaxFlags=3\n[Prize]\nMinimumVirtual=-5\n",
       {"points_kill", "points_flag", "fg_wz"},
       basic + "Flag:FlagCount = 3 - 3\nFlag:SpawnRadius = -5\n\n"},
      {"random flags",
       "[Flag]\nRandomFlags=1\nMaxFlags=8\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 1 - 8\nFlag:SpawnRadius = 256\n\n"},
      {"fixed flags",
       "[Flag]\nRandomFlags=0\nMaxFlags=8\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 8 - 8\nFlag:SpawnRadius = 256\n\n"},
      {"other flag mode",
       "[Flag]\nFlagMode=3\nMaxFlags=2\n",
       {"points_kill", "points_flag"},
       basic + "Flag:FlagCount = 2 - 2\nFlag:SpawnRadius = 256\n\n"},
      {"soccer",
       "[Soccer]\nBallCount=2\n",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = 256\n\n"},
      {"soccer radius",
       "[Prize]\nMinimumVirtual=700\n[Soccer]\nBallCount=1\n",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = 700\n\n"},
      {"periodic",
       "[Periodic]\nRewardDelay=100\nRewardPoints=5\n",
       {"points_kill", "points_periodic"},
       ""},
      {"periodic half", "[Periodic]\nRewardDelay=100\n", {"points_kill"}, ""},
      {"territory",
       "[Periodic]\nRewardDelay=0\n[Territory]\nRewardDelay=6000\nRewardPoints=10\n",
       {"points_kill", "points_periodic"},
       ""},
      {"king half", "[King]\nExpireTime=6000\n", {"points_kill"}, ""},
      {"king", "[King]\nExpireTime=6000\nRewardFactor=2\n", {"points_kill", "koth"}, ""},
      {"everything",
       "[Flag]\nFlagMode=1\nMaxFlags=5\n[Soccer]\nBallCount=1\n[Periodic]\nRewardDelay=1\n"
       "RewardPoints=1\n[King]\nExpireTime=1\nRewardFactor=1\n[Prize]\nMinimumVirtual=300\n",
       {"points_kill", "points_flag", "points_goal", "points_periodic", "fg_wz", "koth"},
       basic + "Flag:FlagCount = 5 - 5\nFlag:SpawnRadius = 300\n\nSoccer:SpawnRadius = 300\n\n"},
  };
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("svs.cfg", c.config);
    expect_converted(velkin({"svs.cfg"}), "generating map name from .cfg name.\n",
                     conf("svs.cfg", "svs.cfg", "svs.lvl", "", c.modules, c.settings));
  }
}

TEST_F(EndToEnd, LevelFilesLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"[Misc]\nLevelFiles=a.lvz,b.lvz\n", "LevelFiles = a.lvz,b.lvz\n"},
      {"[Misc]\nLevelFiles = a.lvz \n", "LevelFiles =  a.lvz \n"},
      {"[Misc]\nLevelFiles=\n", ""},
      {"[Misc]\nLevelFiles\n", ""},
      {"[Misc]\nLevelFiles=" + std::string(300, 'f') + "\n",
       "LevelFiles = " + std::string(255, 'f') + "\n"},
  };
  for (const auto& [config, general] : cases) {
    SCOPED_TRACE(config);
    dir_.write("svs.cfg", config);
    expect_converted(velkin({"svs.cfg"}), "generating map name from .cfg name.\n",
                     conf("svs.cfg", "svs.cfg", "svs.lvl", general, {"points_kill"}, ""));
  }
}

TEST_F(EndToEnd, ReplacesAnEarlierArenaConf) {
  dir_.write("arena.conf",
             "old contents that are longer than the new file will be" + std::string(4000, '.'));
  dir_.write("svs.cfg", "");
  expect_converted(velkin({"svs.cfg"}), "generating map name from .cfg name.\n",
                   conf("svs.cfg", "svs.cfg", "svs.lvl", "", {"points_kill"}, ""));
}

TEST_F(EndToEnd, InputThatCannotBeOpened) {
  dir_.write("folder.cfg/inside", "");
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  for (std::string path : {"missing.cfg", "folder.cfg", "", device}) {
    SCOPED_TRACE(path);
    Outcome run = velkin({path});
    expect_failed(run, "cannot open " + path + ".\n");
    EXPECT_EQ(run.arena_conf, kMissing);
  }
}

TEST_F(EndToEnd, NoArgumentAndNothingChosen) {
  Outcome run = velkin({});
  expect_failed(run, "usage:   " + std::string(VELKIN_PROGRAM) +
                         " <server.cfg> [<mapname.lvl>]\nexample: " + VELKIN_PROGRAM +
                         " svs.cfg alpha.lvl\n");
  EXPECT_EQ(run.arena_conf, kMissing);
}

TEST_F(EndToEnd, WildcardArguments) {
  dir_.write("one.cfg", "");
  expect_converted(velkin({"*.cfg"}), "generating map name from .cfg name.\n",
                   conf("one.cfg", "one.cfg", "one.lvl", "", {"points_kill"}, ""));
  dir_.write("two.cfg", "");
  expect_converted(velkin({"*.cfg"}), "using 'two.cfg' as map name.\n",
                   conf("one.cfg", "one.cfg", "two.cfg", "", {"points_kill"}, ""));
  expect_failed(velkin({"none*.ini"}), "cannot open none*.ini.\n");
}

TEST_F(EndToEnd, RefusesToOverwriteItsOwnInput) {
  const std::string legacy = "[Notes]\nMapName=alpha\n";
  dir_.write("arena.conf", legacy);
  dir_.write("sub/keep", "");
  for (std::string path : {"arena.conf", "./arena.conf", "sub/../arena.conf"}) {
    SCOPED_TRACE(path);
    Outcome run = velkin({path});
    expect_failed(run, "cannot write arena.conf over its own input " + path + ".\n");
    EXPECT_EQ(run.arena_conf, legacy);
  }
}

struct UnusualCase {
  const char* name;
  std::string config;
  std::string message;  // the map-name message
  std::string map;
  std::vector<std::string> modules;
  std::string settings;
};

TEST_F(EndToEnd, UnusualInputsConvert) {
  std::string junk;
  for (unsigned seed = 7; junk.size() < 100000;) {
    seed = seed * 1103515245u + 12345u;
    junk += static_cast<char>(seed >> 16);
  }
  std::string filler = "[Filler]\r\n";
  while (filler.size() < 50 * 1000 * 1000) filler += "SomeKey=some value of a setting\r\n";
  const std::string generated = "generating map name from .cfg name.\n";
  const std::string flags = "Flag:GameType = $FLAGGAME_BASIC\nFlag:FlagCount = ";
  const UnusualCase cases[] = {
      {"binary junk", junk, generated, "svs.lvl", {"points_kill"}, ""},
      {"100,000-character line",
       "[Flag]\nMaxFlags=" + std::string(100000, '7') + "\n",
       generated,
       "svs.lvl",
       {"points_kill", "points_flag"},
       flags + "2147483647 - 2147483647\nFlag:SpawnRadius = 256\n\n"},
      {"200,000 empty lines",
       std::string(200000, '\n') + "[Soccer]\nBallCount=1\n",
       generated,
       "svs.lvl",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = 256\n\n"},
      {"5,000 digits",
       "[Prize]\nMinimumVirtual=-" + std::string(5000, '9') + "\n[Soccer]\nBallCount=3",
       generated,
       "svs.lvl",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = -2147483648\n\n"},
      {"bytes above 0x7F",
       "[Notes]\nMapName=\xe9t\xe9\xff\n",
       "using Notes:Mapname as map name (\xe9t\xe9\xff.lvl).\n",
       "\xe9t\xe9\xff.lvl",
       {"points_kill"},
       ""},
      {"NUL bytes",
       std::string("[Notes]\nMapName=ab\0cd\n[\0Flag]\nMaxFlags=1\n", 41),
       "using Notes:Mapname as map name (ab.lvl).\n",
       "ab.lvl",
       {"points_kill"},
       ""},
      {"50 MB file",
       filler + "[Flag]\r\nMaxFlags=2\r\n",
       generated,
       "svs.lvl",
       {"points_kill", "points_flag"},
       flags + "2 - 2\nFlag:SpawnRadius = 256\n\n"},
  };
  for (const UnusualCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("svs.cfg", c.config);
    expect_converted(velkin({"svs.cfg"}), c.message,
                     conf("svs.cfg", "svs.cfg", c.map, "", c.modules, c.settings));
  }
}

}  // namespace
