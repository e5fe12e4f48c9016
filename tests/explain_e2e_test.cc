// velkin --explain, run for real: each small configuration holds one trap and
// gets its warning, on its line, whether its lines end in LF or in CR LF;
// realistic configurations get none; nothing is ever written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/run_output.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

// Every LF becomes CR LF, one character at a time; a CR already in the text is copied as it
// stands, so "[Flag]\rMaxFlags" keeps its lone CR, and "a\r\n" would become "a\r\r\n". Each trap
// is written in LF form and run a second time through this, so both line ends come from one text.
std::string crlf(const std::string& text) {
  std::string converted;
  for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return converted;
}

// Reads a whole file under VELKIN_FIXTURES in binary mode, so CR LF bytes and any odd byte reach
// the test unchanged; a file that cannot be opened gives an empty string, because the stream
// iterators then meet the end at once.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(VELKIN_FIXTURES) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// One trap: the configuration, operands placed after svs.cfg (a map name, for instance), and the
// exact warning text expected; an empty `warnings` means the case must warn of nothing.
struct TrapCase {
  const char* name;
  std::string config;  // with LF line ends; CR LF must give the same
  std::vector<std::string> more_arguments;
  std::string warnings;
};

// Each test gets its own dir_, in which every run starts. The three run helpers differ: velkin
// also checks that stderr is empty and no arena.conf was left, run_velkin may wrap the program in
// valgrind, and run_plain never does.
class ExplainEndToEnd : public testing::Test {
 protected:
  // Runs velkin (under valgrind when VELKIN_VALGRIND is set); the run must
  // leave the directory as it found it.
  ProgramResult velkin(const std::vector<std::string>& arguments) {
    // Goes through run_velkin, so every explanation also gets the valgrind pass when it is
    // switched on.
    ProgramResult result = run_velkin(arguments);
#ifndef _WIN32  // Wine writes notes of its own on stderr
    // --explain prints its warnings on stdout, so a run through this helper must leave stderr
    // empty; runs whose refusals go to stderr use run_velkin instead.
    EXPECT_EQ(result.err, "");
#endif
    // The no-write rule, checked after every explanation; a leftover arena.conf would also make
    // each later check through this helper fail.
    EXPECT_EQ(dir_.read("arena.conf", kMissing), kMissing);
    return result;
  }

  // A run never under valgrind: the many conversions of one table would make
  // the valgrind pass slow, and they take the paths the explanations take.
  ProgramResult run_plain(const std::vector<std::string>& arguments) {
    // The same run as run_velkin without the valgrind branch; stdout is folded the same way, so
    // comparisons do not depend on the line ends the program prints.
    ProgramResult result = run_program(VELKIN_PROGRAM, arguments, dir_.path());
    result.out = fold_crlf(result.out);
    return result;
  }

  // Any run, conversions too; what it wrote stays.
  ProgramResult run_velkin(const std::vector<std::string>& arguments) {
    ProgramResult result;
    // Only whether the variable is set counts, not its value: set to an empty string, it still
    // turns valgrind on.
    if (std::getenv("VELKIN_VALGRIND")) {
      // --error-exitcode=99 turns a memory error, or any leak once --errors-for-leak-kinds=all
      // counts every kind, into status 99, which no test expects (they expect 0, 1 or 2), so it
      // fails the test; the program path becomes valgrind's operand, followed by the test's own
      // arguments.
      std::vector<std::string> wrapped = {"-q", "--error-exitcode=99", "--leak-check=full",
                                          "--errors-for-leak-kinds=all", VELKIN_PROGRAM};
      wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
      // The run starts in dir_ just as without valgrind, so relative operands such as svs.cfg
      // resolve the same way.
      result = run_program("/usr/bin/valgrind", wrapped, dir_.path());
    } else {
      result = run_program(VELKIN_PROGRAM, arguments, dir_.path());
    }
    // Folded in both branches, after valgrind or not.
    result.out = fold_crlf(result.out);
    return result;
  }

  // Runs the trap's configuration as a conversion, plainly, with -q and under --strict in three
  // modes; it expects svs.cfg to be in dir_ already.
  void expect_warned_in_every_run(const TrapCase& c);

  TempDir dir_;
};

// How many warnings `printed` stands for: a line each, and those a count
// line says were not shown.
std::uint64_t warning_count(const std::string& printed) {
  // Every warning text given here ends in '\n', so the last step lands on printed.size() and ends
  // the loop.
  std::uint64_t count = 0;
  for (std::size_t at = 0; at < printed.size(); at = printed.find('\n', at) + 1) {
    std::string line = printed.substr(at, printed.find('\n', at) - at);
    std::size_t more = line.find(" more warnings like the one on line ");
    // Worked through the "many of one kind" case: ten shown second-header lines, the '[flag]' line
    // and 3 from the count line make 14, hence "14 warnings; nothing written."
    count +=
        more == std::string::npos ? 1 : std::stoull(line.substr(line.rfind(' ', more - 1) + 1));
  }
  return count;
}

// A conversion prints the warnings of --explain on standard error and writes
// as it would without them; --strict makes them fail the run, -q or not, and
// writes nothing.
void ExplainEndToEnd::expect_warned_in_every_run(const TrapCase& c) {
  // Options come first, then svs.cfg, then the trap's extra operands, so a map-name argument
  // always follows the file.
  auto with = [&c](std::vector<std::string> options) {
    options.push_back("svs.cfg");
    options.insert(options.end(), c.more_arguments.begin(), c.more_arguments.end());
    return options;
  };
  // A conversion without options: its warnings go to stderr, never stdout, and it still exits 0
  // and writes arena.conf.
  ProgramResult converted = run_plain(with({}));
  EXPECT_EQ(converted.status, 0);
  EXPECT_EQ(converted.out.find("warning"), std::string::npos) << converted.out;
  EXPECT_NE(dir_.read("arena.conf", kMissing), kMissing);
  // Removed after each run, so the next run's check of presence or absence sees only what that run
  // wrote.
  std::filesystem::remove(dir_.path() / "arena.conf");
  // -q silences the warnings of a conversion too: its stderr must be empty.
  ProgramResult quiet = run_plain(with({"-q"}));
  EXPECT_EQ(quiet.status, 0);
  std::filesystem::remove(dir_.path() / "arena.conf");
#ifndef _WIN32  // Wine writes notes of its own on stderr
  EXPECT_EQ(converted.err, c.warnings);
  EXPECT_EQ(quiet.err, "");
#endif
  // A trap that warns of nothing gives --strict nothing to refuse, so the strict runs stop here.
  if (c.warnings.empty()) return;
  std::uint64_t count = warning_count(c.warnings);
  // Singular for exactly one warning, so 1 gives "1 warning; nothing written." and 14 gives "14
  // warnings; nothing written."
  const std::string refused = count == 1 ? "1 warning; nothing written.\n"
                                         : std::to_string(count) + " warnings; nothing written.\n";
  // --strict refuses in each mode: plain conversion exits 1, --check and --diff exit 2, and none
  // of them writes.
  for (const auto& [options, status] :
       {std::pair<std::vector<std::string>, int>{{"--strict", "-q"}, 1},
        {{"--strict", "-q", "--check"}, 2},
        {{"--strict", "-q", "--diff"}, 2}}) {
    ProgramResult strict = run_plain(with(options));
    EXPECT_EQ(strict.status, status) << options.back();
    EXPECT_EQ(dir_.read("arena.conf", kMissing), kMissing);
    // A refused --diff prints no patch on stdout; stdout of the other two is left unchecked.
    if (options.back() == "--diff") {
      EXPECT_EQ(strict.out, "");
    }
#ifndef _WIN32
    // Even under -q the warnings print, followed by the refusal line on the same stream.
    EXPECT_EQ(strict.err, c.warnings + refused) << options.back();
#endif
  }
}

// Each trap alone, with -q: only the warnings print.
TEST_F(ExplainEndToEnd, EachTrapIsWarnedOfOnItsLine) {
  // 767 characters on their own: with "MaxFlags=3" after them the line holds 777, and with "[Flag]
  // ;" before them 775, both past the 767 the warnings name.
  const std::string long_text(767, 'x');
  // Every case runs twice, with LF and with CR LF ends, and the expected text must be the same for
  // both.
  const TrapCase cases[] = {
      {"header in lower case",
       "[Misc]\nSaveSpawnScore=1\n[flag]\nMaxFlags=3\n",
       {},
       "svs.cfg:3: warning: '[flag]' is not read as the header [Flag]: its letters differ in "
       "case\n"},
      {"indented header",
       "[Misc]\n  [Flag]\nMaxFlags=3\n",
       {},
       "svs.cfg:2: warning: '  [Flag]' is not read as the header [Flag]: spaces or tabs stand "
       "before it\n"},
      {"a space before the closing bracket",
       "[Misc]\n[Flag ]\nMaxFlags=3\n",
       {},
       "svs.cfg:2: warning: '[Flag ]' is not read as the header [Flag]: spaces or tabs stand "
       "inside its brackets\n"},
      {"spaces inside the brackets",
       "[Misc]\n[ Flag ]\nMaxFlags=3\n",
       {},
       "svs.cfg:2: warning: '[ Flag ]' is not read as the header [Flag]: spaces or tabs stand "
       "inside its brackets\n"},
      {"a space after the opening bracket",
       "[ Misc]\nSaveSpawnScore=0\n[Flag]\n",
       {},
       "svs.cfg:1: warning: '[ Misc]' is not read as the header [Misc]: spaces or tabs stand "
       "inside its brackets\n"},
      {"a comment is no header", "[Misc]\n; Flag] is set below\n", {}, ""},
      {"key in lower case",
       "[Flag]\nmaxflags=3\n",
       {},
       "svs.cfg:2: warning: 'maxflags' is not read as Flag:MaxFlags: its letters differ in case\n"},
      {"key in lower case alone on its line",
       "[Flag]\nmaxflags\n",
       {},
       "svs.cfg:2: warning: 'maxflags' is not read as Flag:MaxFlags: its letters differ in case\n"},
      {"indented key before the line read",
       "[Flag]\n\tMaxFlags = 3\nFlagMode=1\nMaxFlags=4\n",
       {},
       "svs.cfg:2: warning: '\tMaxFlags' is not read as Flag:MaxFlags: spaces or tabs stand "
       "before it\n"},
      {"key read by its beginning",
       "[Flag]\nMaxFlagsPerTeam=9\nMaxFlags=3\n",
       {},
       "svs.cfg:2: warning: 'MaxFlagsPerTeam' is read as Flag:MaxFlags: a key is matched by its "
       "beginning\n"
       "svs.cfg:3: warning: Flag:MaxFlags is given again here: the value on line 2 is the one "
       "read\n"},
      {"key line without '='",
       "[Flag]\nMaxFlags 4\n",
       {},
       "svs.cfg:2: warning: 'MaxFlags 4' has no '=': Flag:MaxFlags counts as absent\n"},
      {"value from a later section",
       "[Periodic]\nRewardPoints=5\n[Territory]\nRewardDelay=100\nRewardPoints=5\n",
       {},
       "svs.cfg:4: warning: Periodic:RewardDelay is read from the later section [Territory]: "
       "[Periodic] holds no such line\n"},
      {"no number",
       "[Flag]\nMaxFlags=four\n",
       {},
       "svs.cfg:2: warning: Flag:MaxFlags = 'four' holds no number: the default 0 applies\n"},
      {"text after the number",
       "[Flag]\nMaxFlags=4 ; four flags\n",
       {},
       "svs.cfg:2: warning: Flag:MaxFlags = '4 ; four flags': the text after the number 4 is "
       "ignored\n"},
      {"beyond the 32-bit range",
       "[Prize]\nMinimumVirtual=-3000000000\n",
       {},
       "svs.cfg:2: warning: Prize:MinimumVirtual = '-3000000000' is beyond the 32-bit range: it "
       "is read as -2147483648\n"},
      {"the 32-bit ends themselves are no trap",
       "[Prize]\nMinimumVirtual=-2147483648\n[Flag]\nMaxFlags=2147483647\n",
       {},
       ""},
      {"number longer than 15 characters",
       "[Prize]\nMinimumVirtual=500             ; the radius\n",
       {},
       "svs.cfg:2: warning: Prize:MinimumVirtual is longer than 15 characters: only '500        "
       "    ' is read\n"},
      {"a number of 15 characters is read whole",
       "[Prize]\nMinimumVirtual=000000000000500\n",
       {},
       ""},
      {"map name beginning with a space",
       "[Notes]\nMapName = pub\n",
       {},
       "svs.cfg:2: warning: Notes:MapName = ' pub' begins with a space or tab, which arena.conf "
       "carries as it stands\n"},
      {"level files ending with a space",
       "[Misc]\nLevelFiles=a.lvz \n",
       {},
       "svs.cfg:2: warning: Misc:LevelFiles = 'a.lvz ' ends with a space or tab, which arena.conf "
       "carries as it stands\n"},
      {"';' in the map name",
       "[Notes]\nMapName=pub;2\n",
       {},
       "svs.cfg:2: warning: Notes:MapName = 'pub;2' holds ';', which arena.conf carries as it "
       "stands, not as a comment\n"},
      {"level files longer than 255 characters",
       "[Misc]\nLevelFiles=" + std::string(300, 'f') + "\n",
       {},
       "svs.cfg:2: warning: Misc:LevelFiles is longer than 255 characters: the rest is cut off\n"},
      {"map name cut",
       "[Notes]\nMapName=trenchwars_ext\n",
       {},
       "svs.cfg:2: warning: the map name 'trenchwars_ext.lvl' is cut to 15 characters: Map = "
       "trenchwars_ext. loses 'lvl'\n"},
      {"map-name argument cut",
       "[Notes]\nMapName=alpha\n",
       {"abcdefghijklmnopqrst.lvl"},
       "svs.cfg: warning: the map name 'abcdefghijklmnopqrst.lvl' is cut to 15 characters: Map = "
       "abcdefghijklmno loses 'pqrst.lvl'\n"},
      {"a map name of 15 characters is whole", "[Notes]\nMapName=alpha\n", {"abcdefghijk.lvl"}, ""},
      {"the map from the argument: MapName is not carried",
       "[Notes]\nMapName = pub ; the pub map\n",
       {"alpha.lvl"},
       ""},
      {"key in a piece of a long line",
       "[Flag]\n" + long_text + "MaxFlags=3\n",
       {},
       "svs.cfg:2: warning: this line is longer than 767 characters and is read in pieces: "
       "Flag:MaxFlags is read from one of them\n"},
      {"header cut off a long line",
       "[Flag] ;" + long_text + "\nMaxFlags=3\n",
       {},
       "svs.cfg:1: warning: this line is longer than 767 characters and is read in pieces: the "
       "header [Flag] is read from one of them\n"},
      {"NUL byte",
       std::string("[Notes]\nMapName=ab\0cd\n", 22),
       {},
       "svs.cfg:2: warning: this line holds a NUL byte, which ends its text for Notes:MapName\n"},
      {"Ctrl-Z before the end",
       "[Flag]\nMaxFlags=3\n\x1a[Soccer]\nBallCount=1\n",
       {},
       "svs.cfg:3: warning: a Ctrl-Z byte ends the input here: what follows it is ignored\n"},
      {"second header",
       "[Flag]\nMaxFlags=3\n[Misc]\n[Flag]\nFlagMode=1\n",
       {},
       "svs.cfg:4: warning: a second [Flag] header: keys are looked for after the first, on line "
       "1\n"},
      {"many of one kind: ten shown, the rest counted",
       "[Flag]\n" + repeated("[Flag]\n", 13) + "[flag]\n",
       {},
       [] {
         std::string ten;
         for (int line = 2; line <= 11; ++line) {
           ten += "svs.cfg:" + std::to_string(line) +
                  ": warning: a second [Flag] header: keys are looked for after the first, on "
                  "line 1\n";
         }
         return ten +
                "svs.cfg:15: warning: '[flag]' is not read as the header [Flag]: its letters "
                "differ in case\n"
                "svs.cfg: warning: 3 more warnings like the one on line 11 are not shown\n";
       }()},
      {"a key in capitals",
       "[Flag]\nMAXFLAGS=4\nMaxFlags=3\n",
       {},
       "svs.cfg:2: warning: 'MAXFLAGS' is not read as Flag:MaxFlags: its letters differ in "
       "case\n"},
      {"a key that differs in a letter inside, not in case: no warning",
       "[Flag]\nMaxFlxgs=4\nMaxFlags=3\n",
       {},
       ""},
      {"the same key again in its block",
       "[Flag]\nMaxFlags=4\nRandomFlags=1\nMaxFlags = 6\n",
       {},
       "svs.cfg:4: warning: Flag:MaxFlags is given again here: the value on line 2 is the one "
       "read\n"},
      {"the same key again in another block, or a longer key: no warning",
       "[Flag]\nMaxFlags=4\nMaxFlagsPerTeam=2\n[Misc]\nMaxFlags=6\n",
       {},
       ""},
      {"a byte-order mark inside the file",
       "[Misc]\nSaveSpawnScore=1\n\xEF\xBB\xBF[Flag]\nMaxFlags=3\n",
       {},
       "svs.cfg:3: warning: a byte-order mark (EF BB BF) begins this line: what follows it is not "
       "read as a header or key\n"},
      {"a lone CR in a header",
       "[Misc]\n[Flag]\rMaxFlags=3\n",
       {},
       "svs.cfg:2: warning: a lone CR inside this line: some editors show two lines where velkin "
       "reads one\n"},
      {"a lone CR in a key line",
       "[Flag]\nMaxFlags=3\r4\n",
       {},
       "svs.cfg:2: warning: a lone CR inside this line: some editors show two lines where velkin "
       "reads one\n"},
      {"a no-break space before a key",
       "[Flag]\n\xC2\xA0MaxFlags=3\n",
       {},
       "svs.cfg:2: warning: a no-break space stands before Flag:MaxFlags: the line is not read as "
       "it\n"},
      {"a no-break space of the Windows code page before a header, a key line before any header",
       " \xA0[Flag]\nMaxFlags=3\n[Misc]\n",
       {},
       "svs.cfg:1: warning: a no-break space stands before the header [Flag]: the line is not "
       "read as it\n"
       "svs.cfg:2: warning: 'MaxFlags=3' stands before any header: Flag:MaxFlags is never read "
       "from it\n"},
      {"text after a header",
       "[Flag]junk\nMaxFlags=3\n",
       {},
       "svs.cfg:1: warning: '[Flag]junk' is read as the header [Flag]: the text after ']' is "
       "ignored\n"},
      {"spaces and a comment after a header: no warning",
       "[Flag] \t; the flag game\nMaxFlags=3\n",
       {},
       ""},
      {"no section at all",
       "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n",
       {},
       "svs.cfg: warning: none of the sections velkin reads is in this file: [Flag], [Prize], "
       "[Soccer], [Misc], [Periodic], [Territory], [King], [Notes]\n"},
  };
  for (const TrapCase& c : cases) {
    for (bool windows_lines : {false, true}) {
      // The trace names the case and its line ends, so a failure shows which of the two runs
      // broke.
      SCOPED_TRACE(std::string(c.name) + (windows_lines ? ", CR LF" : ", LF"));
      dir_.write("svs.cfg", windows_lines ? crlf(c.config) : c.config);
      // -q drops the banner, so stdout must equal the warnings alone, or be empty when the case
      // expects none.
      std::vector<std::string> arguments = {"--explain", "-q", "svs.cfg"};
      arguments.insert(arguments.end(), c.more_arguments.begin(), c.more_arguments.end());
      ProgramResult run = velkin(arguments);
      EXPECT_EQ(run.out, c.warnings);
      EXPECT_EQ(run.status, 0);
      // The same configuration, as just written, then goes through conversion, -q and the three
      // --strict runs.
      expect_warned_in_every_run(c);
    }
  }
}

// The worked example of the manual, explained in full.
TEST_F(ExplainEndToEnd, WorkedExample) {
  dir_.write("svs.cfg", fixture("worked-example.cfg"));
  ProgramResult run = velkin({"--explain", "svs.cfg"});
  // Without -q the banner comes first; the rest of stdout must match the stored explanation byte
  // for byte.
  EXPECT_EQ(run.out, kBanner + fixture("worked-example.explain"));
  EXPECT_EQ(run.status, 0);
}

// No false alarms: the shipped example and a large configuration with all the
// usual sections, LF and CR LF, give no warning.
TEST_F(ExplainEndToEnd, RealisticConfigurationsGiveNoWarning) {
  // The shipped example is read the same way as fixture reads, from VELKIN_EXAMPLES, in binary.
  std::ifstream example(std::filesystem::path(VELKIN_EXAMPLES) / "svs.cfg", std::ios::binary);
  const std::string configs[] = {
      {std::istreambuf_iterator<char>(example), std::istreambuf_iterator<char>()},
      fixture("zone.cfg"),
      crlf(fixture("zone.cfg")),
      fixture("large-zone.cfg"),
      crlf(fixture("large-zone.cfg")),
  };
  for (const std::string& config : configs) {
    SCOPED_TRACE(config.substr(0, 60));
    // An unreadable file would come back empty and pass every check below with nothing to warn of;
    // this makes each one prove it was read.
    ASSERT_GT(config.size(), 500u);
    dir_.write("svs.cfg", config);
    ProgramResult quiet = velkin({"--explain", "-q", "svs.cfg"});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.status, 0);
    ProgramResult full = velkin({"--explain", "svs.cfg"});
    EXPECT_EQ(full.out.find("warning"), std::string::npos) << full.out;
    EXPECT_EQ(full.status, 0);
    // Nor does a conversion, so --strict lets it through.
    ProgramResult strict = run_velkin({"--strict", "-q", "svs.cfg"});
    EXPECT_EQ(strict.status, 0);
#ifndef _WIN32
    EXPECT_EQ(strict.err, "");
#endif
    EXPECT_NE(dir_.read("arena.conf", kMissing), kMissing);
    // Removed so the next configuration's explanations, which go through velkin, find no
    // arena.conf.
    std::filesystem::remove(dir_.path() / "arena.conf");
  }
}

// --explain shows no comparison: with --check or --diff it is refused; with
// --strict a warning fails it.
TEST_F(ExplainEndToEnd, WithOtherModes) {
  // '[Flag]junk' gives exactly one warning, the one the --strict run below expects.
  dir_.write("svs.cfg", "[Flag]junk\nMaxFlags=3\n");
  for (const char* mode : {"--check", "--diff"}) {
    // run_velkin, not velkin: the --diff refusal goes to stderr, which velkin requires to be
    // empty.
    ProgramResult refused = run_velkin({"--explain", mode, "svs.cfg"});
    EXPECT_EQ(refused.status, 2);
    const std::string message = std::string("--explain cannot be used with ") + mode + ".\n";
    // The --check refusal is on stdout; with --diff it is on stderr instead, checked below.
    if (std::string(mode) == "--check") {
      EXPECT_EQ(refused.out, message);
    }
#ifndef _WIN32  // Wine writes notes of its own on stderr
    if (std::string(mode) == "--diff") {
      EXPECT_EQ(refused.err, message);
    }
#endif
  }
  // With --strict, --explain still prints the warning on stdout, puts the refusal on stderr, and
  // exits 1 without writing.
  ProgramResult strict = run_velkin({"--explain", "-q", "--strict", "svs.cfg"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.out,
            "svs.cfg:1: warning: '[Flag]junk' is read as the header [Flag]: the text after ']' is "
            "ignored\n");
#ifndef _WIN32
  EXPECT_EQ(strict.err, "1 warning; nothing written.\n");
#endif
  EXPECT_EQ(dir_.read("arena.conf", kMissing), kMissing);
}

// `lines` means different parts of the output in each test: in SettingLines, all that stands
// before the first "arena.conf: " line; in Decisions, the block from that line on.
struct LinesCase {
  const char* name;
  std::string config;
  std::vector<std::string> more_arguments;
  std::string lines;
};

// Where each setting came from, whatever reads it: absent, empty, without '=',
// from a later section, not needed.
TEST_F(ExplainEndToEnd, SettingLines) {
  const LinesCase cases[] = {
      {"turf, an argument, a later section",
       "[Flag]\nFlagMode=2\nMaxFlags=\nRandomFlags\n[Misc]\nLevelFiles=\n"
       "[Periodic]\n[Territory]\nRewardDelay=+7\n[King]\nExpireTime=5\n"
       "[Notes]\nMapName=beta\n",
       {"alpha.lvl"},
       "using 'alpha.lvl' as map name.\n"
       "svs.cfg:13: Notes:MapName = beta; not needed: the map-name argument names the map\n"
       "svs.cfg:2: Flag:FlagMode = 2\n"
       "svs.cfg:3: Flag:MaxFlags = 0 (empty: absent; the default)\n"
       "svs.cfg:4: Flag:RandomFlags = 0 (no '=': absent; the default); not needed: no "
       "Flag:FlagCount line is written\n"
       "svs.cfg: Prize:MinimumVirtual = 256 (absent; the default); not needed: no spawn radius is "
       "written\n"
       "svs.cfg: Soccer:BallCount = 0 (absent; the default)\n"
       "svs.cfg:6: Misc:LevelFiles = (empty: absent)\n"
       "svs.cfg: Misc:SaveSpawnScore = 1 (absent; the default)\n"
       "svs.cfg:9: Periodic:RewardDelay = +7 (read as 7) (in [Territory])\n"
       "svs.cfg: Periodic:RewardPoints = 0 (absent; the default)\n"
       "svs.cfg:9: Territory:RewardDelay = +7 (read as 7)\n"
       "svs.cfg: Territory:RewardPoints = 0 (absent; the default)\n"
       "svs.cfg:11: King:ExpireTime = 5\n"
       "svs.cfg: King:RewardFactor = 0 (absent; the default)\n"},
      {"counted flags, soccer, halves of pairs",
       "[Flag]\nMaxFlags=3\n[Soccer]\nBallCount=1\n[Misc]\nLevelFiles\n[Periodic]\n"
       "RewardPoints=5\n[Notes]\nMapName=\n",
       {},
       "generating map name from .cfg name.\n"
       "svs.cfg:10: Notes:MapName = (empty: absent)\n"
       "svs.cfg: Flag:FlagMode = -1 (absent; the default)\n"
       "svs.cfg:2: Flag:MaxFlags = 3\n"
       "svs.cfg: Flag:RandomFlags = 0 (absent; the default)\n"
       "svs.cfg: Prize:MinimumVirtual = 256 (absent; the default)\n"
       "svs.cfg:4: Soccer:BallCount = 1\n"
       "svs.cfg:6: Misc:LevelFiles = (no '=': absent)\n"
       "svs.cfg: Misc:SaveSpawnScore = 1 (absent; the default)\n"
       "svs.cfg: Periodic:RewardDelay = 0 (absent; the default)\n"
       "svs.cfg:8: Periodic:RewardPoints = 5; not needed: Periodic:RewardDelay is 0\n"
       "svs.cfg: Territory:RewardDelay = 0 (absent; the default)\n"
       "svs.cfg: Territory:RewardPoints = 0 (absent; the default); not needed: "
       "Territory:RewardDelay is 0\n"
       "svs.cfg: King:ExpireTime = 0 (absent; the default)\n"
       "svs.cfg: King:RewardFactor = 0 (absent; the default); not needed: King:ExpireTime is 0\n"},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.write("svs.cfg", c.config);
    std::vector<std::string> arguments = {"--explain", "svs.cfg"};
    arguments.insert(arguments.end(), c.more_arguments.begin(), c.more_arguments.end());
    ProgramResult run = velkin(arguments);
    EXPECT_EQ(run.status, 0);
    // Without -q the banner leads; the prefix runs up to the first "arena.conf: " line, and if
    // there were none, find would give npos and the whole output would be compared.
    EXPECT_EQ(run.out.substr(0, run.out.find("arena.conf: ")), kBanner + c.lines);
  }
}

// What each setting decided: the module list and the translated lines, with
// the settings behind each.
TEST_F(ExplainEndToEnd, Decisions) {
  const LinesCase cases[] = {
      {"warzone without flags, soccer, territory",
       "[Flag]\nFlagMode=1\n[Soccer]\nBallCount=2\n[Misc]\nSaveSpawnScore=0\n"
       "[Periodic]\nRewardDelay=10\nRewardPoints=0\n[Territory]\nRewardDelay=20\n"
       "RewardPoints=30\n[King]\nExpireTime=5\nRewardFactor=0\n",
       {"svs.cfg"},
       "arena.conf: AttachModules: fm_normal attached (always)\n"
       "arena.conf: AttachModules: points_kill not attached (Misc:SaveSpawnScore = 0)\n"
       "arena.conf: AttachModules: points_flag not attached (Flag:MaxFlags = 0)\n"
       "arena.conf: AttachModules: points_goal attached (Soccer:BallCount = 2)\n"
       "arena.conf: AttachModules: points_periodic attached (Periodic:RewardDelay = 10, "
       "Periodic:RewardPoints = 0, Territory:RewardDelay = 20, Territory:RewardPoints = 30)\n"
       "arena.conf: AttachModules: fg_wz attached (Flag:FlagMode = 1)\n"
       "arena.conf: AttachModules: fg_turf not attached (Flag:FlagMode = 1)\n"
       "arena.conf: AttachModules: koth not attached (King:ExpireTime = 5, King:RewardFactor = "
       "0)\n"
       "arena.conf: Map = svs.lvl (made from svs.cfg)\n"
       "arena.conf: no LevelFiles line (Misc:LevelFiles = (absent))\n"
       "arena.conf: no Flag:GameType line (Flag:FlagMode = 1, Flag:MaxFlags = 0)\n"
       "arena.conf: no Flag:FlagCount line (Flag:FlagMode = 1, Flag:MaxFlags = 0)\n"
       "arena.conf: no Flag:SpawnRadius line (Flag:FlagMode = 1, Flag:MaxFlags = 0)\n"
       "arena.conf: Soccer:SpawnRadius = 256 (Soccer:BallCount = 2, Prize:MinimumVirtual = "
       "256)\n"},
      {"turf, the map from the argument",
       "[Flag]\nFlagMode=2\nMaxFlags=4\n[Misc]\nLevelFiles=a.lvz\n",
       {"svs.cfg", "alpha.lvl"},
       "arena.conf: AttachModules: fm_normal attached (always)\n"
       "arena.conf: AttachModules: points_kill attached (Misc:SaveSpawnScore = 1)\n"
       "arena.conf: AttachModules: points_flag attached (Flag:MaxFlags = 4)\n"
       "arena.conf: AttachModules: points_goal not attached (Soccer:BallCount = 0)\n"
       "arena.conf: AttachModules: points_periodic not attached (Periodic:RewardDelay = 0, "
       "Territory:RewardDelay = 0)\n"
       "arena.conf: AttachModules: fg_wz not attached (Flag:FlagMode = 2)\n"
       "arena.conf: AttachModules: fg_turf attached (Flag:FlagMode = 2)\n"
       "arena.conf: AttachModules: koth not attached (King:ExpireTime = 0)\n"
       "arena.conf: Map = alpha.lvl (the map-name argument)\n"
       "arena.conf: LevelFiles = a.lvz (Misc:LevelFiles = a.lvz)\n"
       "arena.conf: Flag:GameType = $FLAGGAME_TURF (Flag:FlagMode = 2)\n"
       "arena.conf: no Flag:FlagCount line (Flag:FlagMode = 2)\n"
       "arena.conf: no Flag:SpawnRadius line (Flag:FlagMode = 2)\n"
       "arena.conf: no Soccer:SpawnRadius line (Soccer:BallCount = 0)\n"},
      {"the default map", "", {"server"}, ""},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // more_arguments[0] is both the file written here and the first operand, so the "server" case
    // converts an empty file named server, whose map becomes the default.
    dir_.write(c.more_arguments[0], c.config);  // the configuration's name, then the map
    std::vector<std::string> arguments = {"--explain"};
    arguments.insert(arguments.end(), c.more_arguments.begin(), c.more_arguments.end());
    ProgramResult run = velkin(arguments);
    EXPECT_EQ(run.status, 0);
    // The decisions begin at the first "arena.conf: " line; there must be one, or the substr below
    // would mean nothing.
    std::size_t decisions = run.out.find("arena.conf: ");
    ASSERT_NE(decisions, std::string::npos);
    // An empty `lines` marks the default-map case, where only the Map line is checked.
    if (c.lines.empty()) {
      EXPECT_NE(run.out.find("arena.conf: Map = smallmap.lvl (the default: nothing else names a "
                             "map)\n"),
                std::string::npos);
    } else {
      // The block runs up to the first ": warning", or to the end when find gives npos.
      EXPECT_EQ(run.out.substr(decisions, run.out.find(": warning") - decisions), c.lines);
    }
  }
}

// --explain writes nothing, not even over its own input; a failure is the
// run's usual one.
TEST_F(ExplainEndToEnd, WritesNothingAndFailsAsUsual) {
  dir_.write("arena.conf", "[Flag]\nMaxFlags=2\n");
  // run_program straight, not velkin: arena.conf exists here on purpose, and velkin expects it to
  // be absent.
  ProgramResult own = run_program(VELKIN_PROGRAM, {"--explain", "-q", "arena.conf"}, dir_.path());
  EXPECT_EQ(fold_crlf(own.out), "");
  EXPECT_EQ(own.status, 0);
  // Explaining arena.conf itself leaves its bytes as they were.
  EXPECT_EQ(dir_.read("arena.conf"), "[Flag]\nMaxFlags=2\n");
  std::filesystem::remove(dir_.path() / "arena.conf");

  ProgramResult missing = run_velkin({"--explain", "missing.cfg"});
  EXPECT_EQ(missing.out, kBanner + "cannot open missing.cfg.\n");
  EXPECT_EQ(missing.status, 1);
  // "--" ends the options, and missing.cfg after it is still read as the file; -q drops the banner
  // but not the failure line.
  ProgramResult quiet = run_velkin({"-q", "--explain", "--", "missing.cfg"});
  EXPECT_EQ(quiet.out, "cannot open missing.cfg.\n");
  EXPECT_EQ(quiet.status, 1);
#ifndef _WIN32  // Wine writes notes of its own on stderr
  // With -q or not, stderr carries the same system message for the missing file.
  EXPECT_EQ(missing.err, "velkin: missing.cfg: No such file or directory\n");
  EXPECT_EQ(quiet.err, missing.err);
#endif
  dir_.write("svs.cfg", "");
  // An empty configuration is enough; the map name holding a newline is refused before any
  // explanation, after the banner.
  ProgramResult refused = velkin({"--explain", "svs.cfg", "a\nb"});
  EXPECT_EQ(refused.out, kBanner + "cannot use a\nb as map name.\n");
  EXPECT_EQ(refused.status, 1);
}

// -q leaves a conversion with nothing to say.
TEST_F(ExplainEndToEnd, QuietConversion) {
  dir_.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
  // No helper: this checks the conversion itself, with its output written.
  ProgramResult run = run_program(VELKIN_PROGRAM, {"-q", "svs.cfg"}, dir_.path());
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  // MaxFlags=2 must show up in the written file as a Flag:FlagCount line.
  EXPECT_NE(dir_.read("arena.conf", kMissing).find("Flag:FlagCount = 2 - 2"), std::string::npos);
  // An earlier arena.conf must be kept as arena.conf.bak, and --quiet must be as silent as -q.
  dir_.write("arena.conf", "; earlier\n");
  run = run_program(VELKIN_PROGRAM, {"--quiet", "svs.cfg"}, dir_.path());
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir_.read("arena.conf.bak"), "; earlier\n");
  std::filesystem::remove(dir_.path() / "arena.conf");
  // Both files are removed before the test ends.
  std::filesystem::remove(dir_.path() / "arena.conf.bak");
}

}  // namespace
