// Runs the built velkin in a fresh directory and compares its stdout, exit
// status and arena.conf bytes with the expected texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/expected_conf.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

const std::string kBanner = "velkin v" VELKIN_VERSION
                            "\n"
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
  // Forgets the arena.conf of an earlier run in the same directory.
  void forget_arena_conf() {
    std::filesystem::remove(dir_.path() / "arena.conf");
    std::filesystem::remove(dir_.path() / "arena.conf.bak");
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

// A few rows of the map-name rules through the real program; the rest are
// tested in-process.
TEST_F(EndToEnd, MapNameDecisions) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"svs.cfg", "alpha.lvl"}, "using 'alpha.lvl' as map name.\n"},
      {{"svs.cfg"}, "using Notes:Mapname as map name (beta.lvl).\n"},
  };
  dir_.write("svs.cfg", "[Notes]\nMapName=beta\n");
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(message);
    std::string map = arguments.size() > 1 ? arguments[1] : "beta.lvl";
    expect_converted(velkin(arguments), message,
                     expected_conf("svs.cfg", "svs.cfg", map, "", {"points_kill"}, ""));
    forget_arena_conf();
  }
  dir_.write("server", "");
  expect_converted(velkin({"server"}), "using default map name (smallmap.lvl).\n",
                   expected_conf("server", "server", "smallmap.lvl", "", {"points_kill"}, ""));
}

TEST_F(EndToEnd, LineBreaksInArgumentsAreRefused) {
  dir_.write("svs.cfg", "");
  Outcome run = velkin({"svs.cfg", "x\n[General]\nMap = y.lvl"});
  expect_failed(run, "cannot use x\n[General]\nMap = y.lvl as map name.\n");
  EXPECT_EQ(run.arena_conf, kMissing);
#ifndef _WIN32  // no Windows file name holds a line break
  dir_.write("a\nb.cfg", "");
  run = velkin({"a\nb.cfg"});
  expect_failed(run, "cannot open a\nb.cfg.\n");
  EXPECT_EQ(run.arena_conf, kMissing);
#endif
}

TEST_F(EndToEnd, HelpAndVersion) {
  const std::string usage = "usage:   " + std::string(VELKIN_PROGRAM) +
                            " <server.cfg> [<mapname.lvl>]\nexample: " + VELKIN_PROGRAM +
                            " svs.cfg alpha.lvl\n";
  // Past the usage lines the program is "velkin", however it was invoked, and
  // the manual is where the platform keeps it.
#ifdef _WIN32
  const std::string manual = "See velkin.txt beside velkin.exe.\n";
#else
  const std::string manual = "See velkin(1).\n";
#endif
  for (const char* option : {"--help", "-h"}) {
    Outcome run = velkin({option, "svs.cfg"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              usage +
                  "  server.cfg   the legacy configuration; without it velkin asks for one\n"
                  "  mapname.lvl  the map file; else Notes:MapName, else one made from server.cfg\n"
                  "velkin writes arena.conf into the current directory.\n" +
                  manual);
  }
  for (const char* option : {"--version", "-V"}) {
    Outcome run = velkin({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "velkin " VELKIN_VERSION "\nMIT License, copyright the velkin developers\n");
  }
  EXPECT_EQ(dir_.read("arena.conf", kMissing), kMissing);
  // After "--" every argument is a file, whatever it looks like.
  dir_.write("--help", "");
  expect_converted(velkin({"--", "--help", "-V"}), "using '-V' as map name.\n",
                   expected_conf("--help", "--help", "-V", "", {"points_kill"}, ""));
}

TEST_F(EndToEnd, ReplacesAnEarlierArenaConfKeepingABackup) {
  const std::string earlier =
      "old contents that are longer than the new file will be" + std::string(4000, '.');
  const std::string expected =
      expected_conf("svs.cfg", "svs.cfg", "svs.lvl", "", {"points_kill"}, "");
  const std::string generated = "generating map name from .cfg name.\n";
  dir_.write("arena.conf", earlier);
  dir_.write("arena.conf.bak", "an earlier backup");
  dir_.write("svs.cfg", "");
  expect_converted(velkin({"svs.cfg"}),
                   generated + "saving the earlier arena.conf as arena.conf.bak.\n", expected);
  EXPECT_EQ(dir_.read("arena.conf.bak"), earlier);
  // The same bytes again: nothing is written, the backup stays.
  auto written = std::filesystem::last_write_time(dir_.path() / "arena.conf");
  expect_converted(velkin({"svs.cfg"}), generated, expected);
  EXPECT_EQ(dir_.read("arena.conf.bak"), earlier);
  EXPECT_EQ(std::filesystem::last_write_time(dir_.path() / "arena.conf"), written);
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
                   expected_conf("one.cfg", "one.cfg", "one.lvl", "", {"points_kill"}, ""));
  dir_.write("two.cfg", "");
  forget_arena_conf();
  expect_converted(velkin({"*.cfg"}), "using 'two.cfg' as map name.\n",
                   expected_conf("one.cfg", "one.cfg", "two.cfg", "", {"points_kill"}, ""));
  expect_failed(velkin({"none*.ini"}), "cannot open none*.ini.\n");
}

// Only * and ? are wildcards; brackets (and on POSIX a backslash) match themselves.
TEST_F(EndToEnd, OtherCharactersMatchThemselves) {
  dir_.write("arena1.cfg", "");
  dir_.write("arena[1].cfg", "");
  expect_converted(
      velkin({"arena[1]*"}), "generating map name from .cfg name.\n",
      expected_conf("arena[1].cfg", "arena[1].cfg", "arena[1].lvl", "", {"points_kill"}, ""));
#ifndef _WIN32
  forget_arena_conf();
  dir_.write("a\\b.cfg", "");
  expect_converted(velkin({"a\\b*"}), "generating map name from .cfg name.\n",
                   expected_conf("a\\b.cfg", "b.cfg", "b.lvl", "", {"points_kill"}, ""));
#endif
}

#ifdef _WIN32
// POSIX checks this as an unprivileged user (the failure tests).
TEST_F(EndToEnd, ReadOnlyArenaConfIsRefused) {
  dir_.write("svs.cfg", "");
  dir_.write("arena.conf", "; read-only\r\n");
  std::filesystem::permissions(dir_.path() / "arena.conf", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::group_read |
                                                               std::filesystem::perms::others_read);
  Outcome run = velkin({"svs.cfg"});
  expect_failed(run, "generating map name from .cfg name.\ncannot write arena.conf.\n");
  EXPECT_EQ(run.arena_conf, "; read-only\r\n");
  std::filesystem::permissions(dir_.path() / "arena.conf", std::filesystem::perms::owner_all);
}
#endif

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
      {"200,000 empty lines",
       std::string(200000, '\n') + "[Soccer]\nBallCount=1\n",
       generated,
       "svs.lvl",
       {"points_kill", "points_goal"},
       "Soccer:SpawnRadius = 256\n\n"},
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
    forget_arena_conf();
    expect_converted(velkin({"svs.cfg"}), c.message,
                     expected_conf("svs.cfg", "svs.cfg", c.map, "", c.modules, c.settings));
  }
}

}  // namespace
