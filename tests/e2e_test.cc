// Runs the built velkin in a fresh directory and compares its stdout, exit
// status and arena.conf bytes with the expected texts.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/expected_conf.h"
#include "tests/run_output.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

// What a map-name operand that looks like a configuration draws on stderr.
std::string second_config_warning(const std::string& operand) {
  return operand +
         ": warning: read as the map name, not converted: --each converts several "
         "configurations\n";
}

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

#ifndef _WIN32
// Windows' own codes, for the rows both platforms share.
enum : unsigned long {
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_NAME = 123,
};
#endif
// Not in MinGW's headers either.
constexpr unsigned long kDirectoryNotSupported = 336;

// What a run adds on standard error when missing.cfg is not there.
std::string missing_reason() { return reason_line("missing.cfg", ENOENT, ERROR_FILE_NOT_FOUND); }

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
  std::string raw_out;  // as written
};

class EndToEnd : public testing::Test {
 protected:
  Outcome velkin(const std::vector<std::string>& arguments) {
    ProgramResult result = run_velkin(arguments, dir_.path());
    return {result.status, fold_crlf(result.out), result.err, dir_.read("arena.conf", kMissing),
            result.out};
  }
  // `warnings`: what the run says on standard error.
  void expect_converted(const Outcome& run, const std::string& messages,
                        const std::string& expected, const std::string& warnings = "") {
    EXPECT_EQ(run.out, kBanner + messages);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.arena_conf, platform_lines(expected));
    expect_quiet(run, warnings);
  }
  // `reason`: the system's reason that follows on standard error, if any.
  void expect_failed(const Outcome& run, const std::string& messages,
                     const std::string& reason = "") {
    EXPECT_EQ(run.out, kBanner + messages);
    EXPECT_EQ(run.status, 1);
    expect_quiet(run, reason);
  }
  // Forgets the arena.conf of an earlier run in the same directory.
  void forget_arena_conf() {
    std::filesystem::remove(dir_.path() / "arena.conf");
    std::filesystem::remove(dir_.path() / "arena.conf.bak");
  }
  void expect_quiet(const Outcome& run, const std::string& warnings = "") {
#ifdef _WIN32  // Wine writes notes of its own on stderr, around velkin's
    EXPECT_NE(fold_crlf(run.err).find(warnings), std::string::npos) << run.err;
#else
    EXPECT_EQ(run.err, warnings);
#endif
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
  dir_.write("server", kPlainConfig);
  expect_converted(velkin({"server"}), "using default map name (smallmap.lvl).\n",
                   expected_conf("server", "server", "smallmap.lvl", "", {"points_kill"}, ""));
}

TEST_F(EndToEnd, LineBreaksInArgumentsAreRefused) {
  dir_.write("svs.cfg", kPlainConfig);
  Outcome run = velkin({"svs.cfg", "x\n[General]\nMap = y.lvl"});
  expect_failed(run, "cannot use x\n[General]\nMap = y.lvl as map name.\n");
  EXPECT_EQ(run.arena_conf, kMissing);
#ifndef _WIN32  // no Windows file name holds a line break
  dir_.write("a\nb.cfg", kPlainConfig);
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
    EXPECT_EQ(
        run.out,
        usage +
            "  server.cfg         the legacy configuration; without it velkin asks for one\n"
            "  mapname.lvl        the map file; else Notes:MapName, else one made from "
            "server.cfg\n"
            "  -o, --output=FILE  write FILE, or FILE/arena.conf for a folder, or - for stdout\n"
            "      --diff         show what a run would change, as diff -u; write nothing\n"
            "      --check        tell whether the output is up to date; write nothing\n"
            "      --explain      show where each setting came from and what reads oddly\n"
            "  -q, --quiet        print only failures\n"
            "      --strict       fail on any warning, writing nothing\n"
            "      --each         convert every operand into an arena.conf beside it\n"
            "  -b, --backup[=CONTROL]  numbered (.~N~), existing, simple (.bak) or none\n"
            "  -h, --help         show this help and exit\n"
            "  -V, --version      show the version and exit\n"
            "velkin writes arena.conf into the current directory and keeps what follows its\n"
            "\"; changed settings:\" line. --check and --diff end with status 0 when the\n"
            "output is up to date, 1 when it would change, 2 on trouble.\n" +
            manual);
  }
  for (const char* option : {"--version", "-V"}) {
    Outcome run = velkin({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "velkin " VELKIN_VERSION "\nMIT License, copyright the velkin developers\n");
  }
  EXPECT_EQ(dir_.read("arena.conf", kMissing), kMissing);
  // After "--" every argument is a file, whatever it looks like.
  dir_.write("--help", kPlainConfig);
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
  dir_.write("svs.cfg", kPlainConfig);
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
  struct Row {
    std::string path;
    std::string reason;  // on standard error; none where velkin itself refuses
  };
  const Row rows[] = {
      {"missing.cfg", reason_line("missing.cfg", ENOENT, ERROR_FILE_NOT_FOUND)},
      {"folder.cfg", reason_line("folder.cfg", EISDIR, kDirectoryNotSupported)},
      {"", reason_line("", ENOENT, ERROR_PATH_NOT_FOUND)},
      {device, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Outcome run = velkin({row.path});
    expect_failed(run, "cannot open " + row.path + ".\n", row.reason);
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
  dir_.write("one.cfg", kPlainConfig);
  expect_converted(velkin({"*.cfg"}), "generating map name from .cfg name.\n",
                   expected_conf("one.cfg", "one.cfg", "one.lvl", "", {"points_kill"}, ""));
  dir_.write("two.cfg", kPlainConfig);
  forget_arena_conf();
  expect_converted(velkin({"*.cfg"}), "using 'two.cfg' as map name.\n",
                   expected_conf("one.cfg", "one.cfg", "two.cfg", "", {"points_kill"}, ""),
                   second_config_warning("two.cfg"));
  expect_failed(velkin({"none*.ini"}), "cannot open none*.ini.\n",
                reason_line("none*.ini", ENOENT, ERROR_INVALID_NAME));
}

// Only * and ? are wildcards; brackets (and on POSIX a backslash) match themselves.
TEST_F(EndToEnd, OtherCharactersMatchThemselves) {
  dir_.write("arena1.cfg", kPlainConfig);
  dir_.write("arena[1].cfg", kPlainConfig);
  expect_converted(
      velkin({"arena[1]*"}), "generating map name from .cfg name.\n",
      expected_conf("arena[1].cfg", "arena[1].cfg", "arena[1].lvl", "", {"points_kill"}, ""));
#ifndef _WIN32
  forget_arena_conf();
  dir_.write("a\\b.cfg", kPlainConfig);
  expect_converted(velkin({"a\\b*"}), "generating map name from .cfg name.\n",
                   expected_conf("a\\b.cfg", "b.cfg", "b.lvl", "", {"points_kill"}, ""));
#endif
}

#ifdef _WIN32
// POSIX checks this as an unprivileged user (the failure tests).
TEST_F(EndToEnd, ReadOnlyArenaConfIsRefused) {
  dir_.write("svs.cfg", kPlainConfig);
  dir_.write("arena.conf", "; read-only\r\n");
  std::filesystem::permissions(dir_.path() / "arena.conf", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::group_read |
                                                               std::filesystem::perms::others_read);
  Outcome run = velkin({"svs.cfg"});
  expect_failed(run, "generating map name from .cfg name.\ncannot write arena.conf.\n",
                reason_line("arena.conf", EACCES, ERROR_ACCESS_DENIED));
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
  std::string warnings = "";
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
      {"binary junk",
       junk,
       generated,
       "svs.lvl",
       {"points_kill"},
       "",
       "svs.cfg:1: warning: a Ctrl-Z byte ends the input here: what follows it is ignored\n"
       "svs.cfg: warning: none of the sections velkin reads is in this file: [Flag], [Prize], "
       "[Soccer], [Misc], [Periodic], [Territory], [King], [Notes]\n"},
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
       "",
       "svs.cfg:2: warning: this line holds a NUL byte, which ends its text for Notes:MapName\n"},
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
                     expected_conf("svs.cfg", "svs.cfg", c.map, "", c.modules, c.settings),
                     c.warnings);
  }
}

// Re-runs, options, -o, --diff and --check.

#ifdef _WIN32
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif
const std::string kGenerated = "generating map name from .cfg name.\n";
const std::string kBackedUp = "saving the earlier arena.conf as arena.conf.bak.\n";
const std::string kKept = "keeping the changed settings of the earlier arena.conf.\n";
// What svs.cfg (empty) converts to, without its changed-settings block.
const std::string kConverted =
    expected_conf("svs.cfg", "svs.cfg", "svs.lvl", "", {"points_kill"}, "");
const std::string kConvertedHead = kConverted.substr(0, kConverted.size() - 1);

std::string usage_lines() {
  return "usage:   " + std::string(VELKIN_PROGRAM) +
         " <server.cfg> [<mapname.lvl>]\nexample: " + VELKIN_PROGRAM + " svs.cfg alpha.lvl\n";
}

struct KeepCase {
  const char* name;
  std::string earlier;
  std::string written;  // platform_lines() of the head, then the block as it stands
  bool kept;
};

TEST_F(EndToEnd, ReRunsKeepTheChangedSettings) {
  using namespace std::string_literals;
  const std::string head = platform_lines(kConvertedHead);
  const KeepCase cases[] = {
      {"CR LF", "; old\r\n; changed settings:\r\nKill:Reward = 5\r\n\r\n",
       head + "Kill:Reward = 5\r\n\r\n", true},
      {"NUL bytes", "; changed settings:\nA = \0\n"s, head + "A = \0\n"s, true},
      {"no final line end", "; changed settings:\nA = 1", head + "A = 1", true},
      {"two markers", "; changed settings:\nA\n; changed settings:\nB\n",
       head + "A\n; changed settings:\nB\n", true},
      {"no marker", "; my own\nA = 1\n", platform_lines(kConverted), false},
      {"empty block", "; old\n; changed settings:\n", platform_lines(kConverted), false},
      {"one empty line", "; old\n; changed settings:\n\n", platform_lines(kConverted), false},
  };
  dir_.write("svs.cfg", kPlainConfig);
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("arena.conf", c.earlier);
    dir_.write("arena.conf.bak", "an earlier backup");
    Outcome run = velkin({"svs.cfg"});
    EXPECT_EQ(run.out, kBanner + kGenerated + (c.kept ? kKept : "") + kBackedUp);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.arena_conf, c.written);
    EXPECT_EQ(dir_.read("arena.conf.bak"), c.earlier);
    // Again: the same bytes, so nothing is written; the block is still found.
    run = velkin({"svs.cfg"});
    EXPECT_EQ(run.out, kBanner + kGenerated + (c.kept ? kKept : ""));
    EXPECT_EQ(run.arena_conf, c.written);
    EXPECT_EQ(dir_.read("arena.conf.bak"), c.earlier);
  }
}

// Folder names here have no wildcards: they are the directory parts of paths.
TEST_F(EndToEnd, OutputOption) {
  struct OutputCase {
    std::vector<std::string> arguments;
    std::string written;   // the file that must hold the conversion
    std::string messages;  // after the banner
    int status;
  };
  const std::string in_arenas = "arenas" + kSeparator + "arena.conf";
  const OutputCase cases[] = {
      {{"-o", "out.conf", "svs.cfg"}, "out.conf", kGenerated, 0},
      {{"svs.cfg", "--output=out.conf"}, "out.conf", kGenerated, 0},
      {{"--output", "out.conf", "svs.cfg"}, "out.conf", kGenerated, 0},
      {{"-oout.conf", "svs.cfg"}, "out.conf", kGenerated, 0},
      {{"-o", "arenas", "svs.cfg"}, "arenas/arena.conf", kGenerated, 0},
      {{"-o", "arenas" + kSeparator, "svs.cfg"}, "arenas/arena.conf", kGenerated, 0},
      {{"-o", "missing/out.conf", "svs.cfg"},
       "",
       kGenerated + "cannot create missing/out.conf.\n",
       1},
      {{"-o", "svs.cfg", "svs.cfg"}, "", "cannot write svs.cfg over its own input svs.cfg.\n", 1},
      {{"-o", "arenas/../svs.cfg", "svs.cfg"},
       "",
       "cannot write arenas/../svs.cfg over its own input svs.cfg.\n",
       1},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    dir_.write("svs.cfg", kPlainConfig);
    std::filesystem::remove_all(dir_.path() / "arenas");
    std::filesystem::remove(dir_.path() / "out.conf");
    std::filesystem::create_directory(dir_.path() / "arenas");
    Outcome run = velkin(c.arguments);
    EXPECT_EQ(run.out, kBanner + c.messages);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.arena_conf, kMissing);
    if (!c.written.empty()) {
      EXPECT_EQ(dir_.read(c.written), platform_lines(kConverted));
    }
    EXPECT_EQ(dir_.read("svs.cfg"), kPlainConfig);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing"));
  }
  // Every message names the file as -o gives it.
  dir_.write("arenas/arena.conf", "; changed settings:\nA = 1\n");
  Outcome run = velkin({"svs.cfg", "-o", "arenas"});
  EXPECT_EQ(run.out, kBanner + kGenerated + "keeping the changed settings of the earlier " +
                         in_arenas + ".\nsaving the earlier " + in_arenas + " as " + in_arenas +
                         ".bak.\n");
  EXPECT_EQ(dir_.read("arenas/arena.conf"), platform_lines(kConvertedHead) + "A = 1\n");
  EXPECT_EQ(dir_.read("arenas/arena.conf.bak"), "; changed settings:\nA = 1\n");
}

// -o - : stdout holds exactly the bytes arena.conf would; everything else
// goes to stderr.
TEST_F(EndToEnd, OutputToStandardOutput) {
  dir_.write("svs.cfg", kPlainConfig);
  dir_.write("arena.conf", "; changed settings:\nA = 1\n");
  Outcome run = velkin({"-o", "-", "svs.cfg"});
  EXPECT_EQ(run.raw_out, platform_lines(kConverted));
  EXPECT_EQ(fold_crlf(run.err), kBanner + kGenerated);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.arena_conf, "; changed settings:\nA = 1\n");
  run = velkin({"-qo-", "missing.cfg"});
  EXPECT_EQ(run.raw_out, "");
  EXPECT_EQ(fold_crlf(run.err), "cannot open missing.cfg.\n" + missing_reason());
  EXPECT_EQ(run.status, 1);
  for (const char* option : {"--check", "--diff"}) {
    run = velkin({"svs.cfg", option, "-o-"});
    EXPECT_EQ(run.raw_out, "");
    EXPECT_EQ(fold_crlf(run.err), "nothing to compare with -o -.\n");
    EXPECT_EQ(run.status, 2);
  }
}

TEST_F(EndToEnd, Check) {
  struct CheckCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string earlier;  // "" for none
    std::string out;
    int status;
    std::string err = "";  // the failure's reason
  };
  const std::string earlier_kept = platform_lines(kConvertedHead) + "A = 1\n";
  const CheckCase cases[] = {
      {"up to date",
       {"--check", "svs.cfg"},
       platform_lines(kConverted),
       kBanner + kGenerated + "arena.conf is up to date.\n",
       0},
      {"up to date with a kept block",
       {"svs.cfg", "--check"},
       earlier_kept,
       kBanner + kGenerated + kKept + "arena.conf is up to date.\n",
       0},
      {"would change",
       {"--check", "svs.cfg"},
       "; changed settings:\nA = 1\n",
       kBanner + kGenerated + kKept + "arena.conf would change.\n",
       1},
      {"missing",
       {"--check", "svs.cfg"},
       "",
       kBanner + kGenerated + "arena.conf would change.\n",
       1},
      {"quiet", {"-q", "--check", "svs.cfg"}, "; old\n", "", 1},
      {"quiet, up to date", {"--check", "svs.cfg", "--quiet"}, platform_lines(kConverted), "", 0},
      {"cannot open",
       {"--check", "-q", "missing.cfg"},
       "",
       "cannot open missing.cfg.\n",
       2,
       missing_reason()},
      {"map name refused",
       {"--check", "svs.cfg", "a\nb"},
       "",
       kBanner + "cannot use a\nb as map name.\n",
       2},
      {"unknown option",
       {"--check", "--bogus", "svs.cfg"},
       "",
       "unknown option --bogus.\n" + usage_lines(),
       2},
      {"missing file name",
       {"--check", "svs.cfg", "-o"},
       "",
       "missing file name after -o.\n" + usage_lines(),
       2},
      {"elsewhere",
       {"--check", "-o", "out.conf", "svs.cfg"},
       "",
       kBanner + kGenerated + "out.conf would change.\n",
       1},
      {"no such folder",
       {"--check", "-o", "missing/out.conf", "svs.cfg"},
       "",
       kBanner + kGenerated + "cannot create missing/out.conf.\n",
       2,
       reason_line("missing/out.conf", ENOENT, ERROR_PATH_NOT_FOUND)},
  };
  dir_.write("svs.cfg", kPlainConfig);
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    forget_arena_conf();
    if (!c.earlier.empty()) dir_.write("arena.conf", c.earlier);
    Outcome run = velkin(c.arguments);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.arena_conf, c.earlier.empty() ? kMissing : c.earlier);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "arena.conf.bak"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.conf"));
    expect_quiet(run, c.err);
  }
}

#ifndef _WIN32
// A tool a test needs: where CI runs the suite (VELKIN_CI set) its absence is
// a failure, elsewhere the test says it skipped.
#define REQUIRE_TOOL(path)                                                 \
  do {                                                                     \
    if (access(path, X_OK) != 0) {                                         \
      if (std::getenv("VELKIN_CI")) FAIL() << path << " is not installed"; \
      GTEST_SKIP() << path << " is not installed";                         \
    }                                                                      \
  } while (false)

// The diff's header names the output so that patch -p0 and git apply -p0 make
// that very file, whatever its name holds; both write what a run would.
TEST_F(EndToEnd, DiffNamesReadBackByPatchAndGitApply) {
  REQUIRE_TOOL("/usr/bin/patch");
  REQUIRE_TOOL("/usr/bin/git");
  dir_.write("svs.cfg", "[Notes]\nMapName=alpha\n");
  const std::string converted = run_velkin({"-q", "-o", "-", "svs.cfg"}, dir_.path()).out;
  const std::pair<std::string, std::string> names[] = {
      {"my file.conf", "\"my file.conf\""},
      {"tab\there.conf", "\"tab\\there.conf\""},
      {"q\"uote.conf", "\"q\\\"uote.conf\""},
      {"back\\slash.conf", "\"back\\\\slash.conf\""},
      {"-dash.conf", "-dash.conf"},
      {"new\nline.conf", "\"new\\nline.conf\""},
      {"\xC3\xA9t\xC3\xA9.conf", "\"\\303\\251t\\303\\251.conf\""},
      {"plain.conf", "plain.conf"},
  };
  for (const auto& [name, header] : names) {
    for (const char* tool : {"patch", "git"}) {
      SCOPED_TRACE(header + " with " + tool);
      ProgramResult diff = run_velkin({"-q", "--diff", "--output=" + name, "svs.cfg"}, dir_.path());
      EXPECT_EQ(diff.status, 1);
      EXPECT_EQ(diff.out.substr(0, diff.out.find("\n@@")), "--- /dev/null\n+++ " + header);
      dir_.write("change.diff", diff.out);
      ProgramResult applied =
          std::string(tool) == "patch"
              ? run_program("/usr/bin/patch", {"-s", "-p0", "-i", "change.diff"}, dir_.path())
              : run_program("/usr/bin/git", {"apply", "-p0", "change.diff"}, dir_.path());
      EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
      EXPECT_EQ(dir_.read(name, kMissing), converted);
      std::filesystem::remove(dir_.path() / name);
    }
  }
}
#endif

#ifndef _WIN32
// Backups as GNU cp keeps them with --backup; VERSION_CONTROL read only with
// -b or --backup alone (the runs here set it or clear it themselves).
TEST_F(EndToEnd, NumberedBackups) {
  auto run_with = [this](const char* version_control, std::vector<std::string> arguments) {
    std::vector<std::string> command = {"-u", "VERSION_CONTROL"};
    if (version_control) command = {std::string("VERSION_CONTROL=") + version_control};
    command.push_back(VELKIN_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_program("/usr/bin/env", command, dir_.path());
  };
  dir_.write("svs.cfg", kPlainConfig);
  const std::string converted = kConverted;
  auto earlier = [this](int n) {
    dir_.write("arena.conf", "; earlier " + std::to_string(n) + "\n");
  };
  earlier(1);
  ProgramResult run = run_with("numbered", {"-q", "svs.cfg"});  // no -b: .bak, as always
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir_.read("arena.conf.bak", kMissing), "; earlier 1\n");
  earlier(2);
  run = run_with("numbered", {"svs.cfg", "-b"});
  EXPECT_EQ(run.out, kBanner + kGenerated + "saving the earlier arena.conf as arena.conf.~1~.\n");
  EXPECT_EQ(dir_.read("arena.conf.~1~", kMissing), "; earlier 2\n");
  dir_.write("arena.conf.~9~", "nine\n");
  earlier(3);
  run = run_with(nullptr, {"-q", "--backup", "svs.cfg"});  // existing: numbered ones are there
  EXPECT_EQ(dir_.read("arena.conf.~10~", kMissing), "; earlier 3\n");
  earlier(4);
  run = run_with("numbered", {"-q", "--backup=simple", "svs.cfg"});
  EXPECT_EQ(dir_.read("arena.conf.bak", kMissing), "; earlier 4\n");
  earlier(5);
  run = run_with(nullptr, {"-q", "--backup=none", "svs.cfg"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir_.read("arena.conf"), platform_lines(converted));
  EXPECT_EQ(dir_.read("arena.conf.bak", kMissing), "; earlier 4\n");
  EXPECT_EQ(dir_.read("arena.conf.~11~", kMissing), kMissing);
  // -o FILE: its own numbers.
  dir_.write("out.conf", "; earlier out\n");
  run = run_with("t", {"-q", "-b", "-o", "out.conf", "svs.cfg"});
  EXPECT_EQ(dir_.read("out.conf.~1~", kMissing), "; earlier out\n");
  // A word that names no kind, from the option or the environment.
  for (const auto& [version_control, option] :
       {std::pair<const char*, const char*>{nullptr, "--backup=sometimes"}, {"sometimes", "-b"}}) {
    earlier(6);
    run = run_with(version_control, {option, "svs.cfg"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("invalid backup type 'sometimes': none, numbered, existing or "
                           "simple.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(dir_.read("arena.conf"), "; earlier 6\n");
  }
}
#endif

TEST_F(EndToEnd, Diff) {
  dir_.write("svs.cfg", "[Notes]\nMapName=alpha\n");
  const std::string alpha =
      platform_lines(expected_conf("svs.cfg", "svs.cfg", "alpha.lvl", "", {"points_kill"}, ""));
  const std::string notes = "using Notes:Mapname as map name (alpha.lvl).\n";
  // No earlier file: all of it is new.
  Outcome run = velkin({"--diff", "svs.cfg"});
  std::string added;
  for (std::size_t at = 0; at < alpha.size(); at = alpha.find('\n', at) + 1) {
    added += "+" + alpha.substr(at, alpha.find('\n', at) + 1 - at);
  }
  EXPECT_EQ(run.raw_out, "--- /dev/null\n+++ arena.conf\n@@ -0,0 +1,14 @@\n" + added);
  EXPECT_EQ(fold_crlf(run.err), kBanner + notes);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.arena_conf, kMissing);

  // One line to change, the operator's block kept.
  const std::string earlier = platform_lines(kConvertedHead) + "A = 1\n";
  dir_.write("arena.conf", earlier);
  run = velkin({"svs.cfg", "--diff", "-o", "arena.conf"});
  EXPECT_EQ(run.raw_out,
            "--- arena.conf\n+++ arena.conf\n@@ -3,7 +3,7 @@\n" +
                platform_lines(" #include svs.cfg\n \n [General]\n-Map = svs.lvl\n"
                               "+Map = alpha.lvl\n \n [Modules]\n AttachModules = \\\n"));
  EXPECT_EQ(fold_crlf(run.err), kBanner + notes + kKept);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.arena_conf, earlier);

  // Nothing to change: no diff at all.
  dir_.write("arena.conf", alpha);
  run = velkin({"--diff", "--check", "svs.cfg"});
  EXPECT_EQ(run.raw_out, "");
  EXPECT_EQ(fold_crlf(run.err), kBanner + notes + "arena.conf is up to date.\n");
  EXPECT_EQ(run.status, 0);

  // A failure: its message on stderr, status 2.
  run = velkin({"--diff", "missing.cfg"});
  EXPECT_EQ(run.raw_out, "");
  EXPECT_EQ(fold_crlf(run.err), kBanner + "cannot open missing.cfg.\n" + missing_reason());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir_.read("arena.conf"), alpha);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "arena.conf.bak"));
}

// Something at the output's name that is not a file: a conversion cannot
// replace it, and --check and --diff cannot read it.
TEST_F(EndToEnd, OutputThatIsAFolder) {
  const std::string name = "arenas" + kSeparator + "arena.conf";
  dir_.write("svs.cfg", kPlainConfig);
  dir_.write("arenas/arena.conf/inside", "");
  const std::string reason = reason_line(name, EISDIR, kDirectoryNotSupported);
  expect_failed(velkin({"svs.cfg", "-o", "arenas"}), kGenerated + "cannot write " + name + ".\n",
                reason);
  Outcome run = velkin({"svs.cfg", "--check", "-o", "arenas"});
  EXPECT_EQ(run.out, kBanner + kGenerated + "cannot read " + name + ".\n");
  expect_quiet(run, reason);
  EXPECT_EQ(run.status, 2);
  run = velkin({"svs.cfg", "--diff", "-o", "arenas"});
  EXPECT_EQ(run.raw_out, "");
  EXPECT_EQ(fold_crlf(run.err), kBanner + kGenerated + "cannot read " + name + ".\n" + reason);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir_.read("arenas/arena.conf/inside"), "");
}

TEST_F(EndToEnd, OptionsAnywhere) {
  dir_.write("svs.cfg", kPlainConfig);
  Outcome run = velkin({"svs.cfg", "--help"});
  EXPECT_EQ(run.out.substr(0, usage_lines().size()), usage_lines());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.arena_conf, kMissing);

  const std::pair<std::vector<std::string>, std::string> unknown[] = {
      {{"--dry-run", "svs.cfg"}, "--dry-run"},
      {{"svs.cfg", "-qx"}, "-x"},
  };
  for (const auto& [arguments, option] : unknown) {
    run = velkin(arguments);
    EXPECT_EQ(run.out, "unknown option " + option + ".\n" + usage_lines());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.arena_conf, kMissing);
  }
  run = velkin({"svs.cfg", "-o"});
  EXPECT_EQ(run.out, "missing file name after -o.\n" + usage_lines());
  EXPECT_EQ(run.status, 1);

  // Quiet: nothing but failures.
  run = velkin({"svs.cfg", "-q"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.arena_conf, platform_lines(kConverted));
  dir_.write("svs.cfg", "[Notes]\nMapName=x\n");
  dir_.write("arena.conf", "; changed settings:\nA = 1\n");
  run = velkin({"-q", "svs.cfg"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir_.read("arena.conf.bak"), "; changed settings:\nA = 1\n");
  run = velkin({"--quiet", "missing.cfg"});
  EXPECT_EQ(run.out, "cannot open missing.cfg.\n");
  expect_quiet(run, missing_reason());
  EXPECT_EQ(run.status, 1);
}

#ifdef _WIN32
// An earlier output held open by another program that shares it with no one.
// (POSIX checks one that the user may not read, as an unprivileged user.)
TEST_F(EndToEnd, EarlierOutputThatCannotBeRead) {
  dir_.write("svs.cfg", kPlainConfig);
  std::filesystem::path conf = dir_.write("arena.conf", "; changed settings:\nA = 1\n");
  HANDLE held = CreateFileW(conf.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Outcome run = velkin({"svs.cfg"});
  Outcome check = velkin({"svs.cfg", "--check"});
  CloseHandle(held);
  EXPECT_EQ(run.out, kBanner + kGenerated + "cannot read arena.conf.\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(check.out, kBanner + kGenerated + "cannot read arena.conf.\n");
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(dir_.read("arena.conf"), "; changed settings:\nA = 1\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "arena.conf.bak"));
}
#endif

// Options are read first; the names a wildcard gives are files, whatever they
// look like, and come in one order on every platform.
TEST_F(EndToEnd, WildcardsAfterTheOptions) {
  dir_.write("-q.cfg", kPlainConfig);
  expect_converted(velkin({"*.cfg"}), kGenerated,
                   expected_conf("-q.cfg", "-q.cfg", "-q.lvl", "", {"points_kill"}, ""));
  forget_arena_conf();
  std::filesystem::remove(dir_.path() / "-q.cfg");
  for (const char* name : {"B.cfg", "a.cfg", "_c.cfg", ".a.cfg"}) dir_.write(name, kPlainConfig);
  // As Windows lists a folder: a.cfg, B.cfg, _c.cfg; .a.cfg is hidden.
  expect_converted(velkin({"*.cfg"}), "using 'B.cfg' as map name.\n",
                   expected_conf("a.cfg", "a.cfg", "B.cfg", "", {"points_kill"}, ""),
                   second_config_warning("B.cfg"));
  // After "--" a pattern is still expanded, and an option is a file.
  forget_arena_conf();
  expect_failed(velkin({"--", "-q", "*.cfg"}), "cannot open -q.\n",
                reason_line("-q", ENOENT, ERROR_FILE_NOT_FOUND));
}

// `utf8` as this platform's programs spell it: on Windows in the ANSI code
// page, which arguments, output and the names velkin lists come in.
std::string native_spelling(const std::string& utf8) {
#ifdef _WIN32
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
      CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), utf8.size())));
  std::string spelled(wide.size() * 2, '\0');
  spelled.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), spelled.data(),
                          static_cast<int>(spelled.size()), nullptr, nullptr)));
  return spelled;
#else
  return utf8;
#endif
}

// Symbolic links in a test's folder, removed again before the folder is. Wine
// makes no links of its own, and cannot see a dangling one to remove it: under
// Wine they are made and removed on its Linux host, as a Linux user would,
// through Wine's own calls for that.
class Links {
 public:
  Links() = default;
  Links(const Links&) = delete;
  Links& operator=(const Links&) = delete;
  ~Links() {
    for (const std::string& link : made_) {
#ifdef _WIN32
      on_host({"rm", "-f", link});
#else
      std::error_code ignored;
      std::filesystem::remove(link, ignored);
#endif
    }
  }

  void make(const std::filesystem::path& link, const std::string& destination) {
#ifdef _WIN32
    using UnixName = char* (*)(const wchar_t*);
    auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    ASSERT_TRUE(unix_name) << "links are made only under Wine";
    char* path = unix_name(link.wstring().c_str());
    ASSERT_TRUE(path);
    made_.push_back(path);
    HeapFree(GetProcessHeap(), 0, path);
    EXPECT_EQ(on_host({"ln", "-s", destination, made_.back()}), 0);
#else
    made_.push_back(link.string());
    std::filesystem::create_symlink(destination, link);
#endif
  }

 private:
#ifdef _WIN32
  static long on_host(std::vector<std::string> arguments) {
    using Spawn = long (*)(char* const*, int);
    auto spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll"), "__wine_unix_spawnvp")));
    if (!spawn) return -1;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return spawn(argv.data(), 1);  // and wait for it
  }
#endif
  std::vector<std::string> made_;
};

// One tree, the same matches in the same order on every platform: '?' is one
// character (é too, in UTF-8 or in the code page), every part of a path may
// hold wildcards, folders match only folder parts and only files the last
// part, links count as what they lead to, and dangling ones not at all.
TEST_F(EndToEnd, WildcardsMatchTheSameNamesEverywhere) {
  const std::string e = "\xc3\xa9";  // é in UTF-8
  const std::string names[] = {"ab.cfg",        e + ".cfg",         "x.cfg/in.cfg", "m/t.txt",
                               "m/al/s.cfg",    "m/al/.s.cfg",      "m/Be/s.cfg",   "m/.h/s.cfg",
                               "m/c.cfg/s.cfg", "m/" + e + "/s.cfg"};
  for (const std::string& name : names) {
    const std::filesystem::path path = dir_.path() / std::filesystem::u8path(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << kPlainConfig;
  }
  Links links;
  links.make(dir_.path() / "dangling.cfg", "gone.cfg");
  links.make(dir_.path() / "m/li", "al");
  links.make(dir_.path() / "m/do", "gone");

  struct Case {
    std::string pattern;  // given with the platform's separator for '/', é as it spells it
    std::string first;    // the configuration; empty when nothing matches
    std::string second;   // the map name; empty when only one file matches
  };
  const Case cases[] = {
      // Not the folder x.cfg, nor the two characters ab.
      {"?.cfg", e + ".cfg", ""},
      // Not dangling.cfg, nor the folder x.cfg, both listed before é.cfg.
      {"*.cfg", "ab.cfg", e + ".cfg"},
      // Folder by folder: not the hidden .h, the file t.txt or the dangling do.
      {"m/*/s.cfg", "m/al/s.cfg", "m/Be/s.cfg"},
      {"m/?/s.cfg", "m/" + e + "/s.cfg", ""},
      {"m/l?/s.cfg", "m/li/s.cfg", ""},
      {"m/*", "m/t.txt", ""},
      {"m/*.cfg", "", ""},
      {"m/d*/*", "", ""},
      // A hidden name for a part that begins with '.', through the link li too.
      {"m/*/.*", "m/al/.s.cfg", "m/li/.s.cfg"},
      {"d*.cfg", "", ""},
  };
  auto native = [&](std::string path) {
    for (char& c : path) c = c == '/' ? kSeparator[0] : c;
    return native_spelling(path);
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.pattern);
    forget_arena_conf();
    const std::string pattern = native(c.pattern), first = native(c.first);
    Outcome run = velkin({pattern});
    if (c.first.empty()) {
      expect_failed(run, "cannot open " + pattern + ".\n",
                    reason_line(pattern, ENOENT, ERROR_INVALID_NAME));
      EXPECT_EQ(run.arena_conf, kMissing);
      return;
    }
    const std::string base = first.substr(first.find_last_of(kSeparator) + 1);
    // One match: the map name is made from the configuration's name.
    const std::string map =
        c.second.empty() ? base.substr(0, base.find('.')) + ".lvl" : native(c.second);
    // A second match names the map, with a warning that points to --each.
    expect_converted(run, c.second.empty() ? kGenerated : "using '" + map + "' as map name.\n",
                     expected_conf(first, base, map, "", {"points_kill"}, ""),
                     c.second.empty() ? "" : second_config_warning(map));
  };
  for (const Case& c : cases) check(c);
  // Once its file exists, a link counts as that file.
  std::ofstream(dir_.path() / "gone.cfg", std::ios::binary) << kPlainConfig;
  check({"d*.cfg", "dangling.cfg", ""});
}

}  // namespace
