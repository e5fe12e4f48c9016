// --each on a zone of arenas: every arena.conf equals the one a run started in
// its folder writes, whatever folder --each runs from; one file's failure
// leaves the others going; the summary, --check's list and --diff's patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_output.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

ProgramResult velkin(const std::vector<std::string>& arguments,
                     const std::filesystem::path& directory) {
  ProgramResult result = run_program(VELKIN_PROGRAM, arguments, directory);
  result.out = fold_crlf(result.out);
  return result;
}

// The arenas: a folder with a space and a CR LF file naming its map, one
// converted already, one whose configuration is a folder (cannot open), and
// one whose arena.conf is a folder (cannot be written or compared).
struct Arena {
  std::string folder;
  std::string config;
  std::string text;
};
const Arena kZone[] = {
    {"arenas/duel", "duel.cfg", "[Misc]\nSaveSpawnScore=0\n"},
    {"arenas/pub", "server.cfg", "[Flag]\nMaxFlags=3\n[Soccer]\nBallCount=1\n"},
    {"arenas/sp ace", "Space.cfg", "[Notes]\r\nMapName=orbit\r\n[King]\r\nExpireTime=9\r\n"},
};

class Each : public testing::Test {
 protected:
  void SetUp() override {
    for (const Arena& arena : kZone) {
      zone_.write(arena.folder + "/" + arena.config, arena.text);
      reference_.write(arena.folder + "/" + arena.config, arena.text);
      // What a run started in the folder writes: the oracle.
      ASSERT_EQ(velkin({"-q", arena.config}, reference_.path() / arena.folder).status, 0);
    }
    // The duel arena is up to date before the run.
    zone_.write("arenas/duel/arena.conf", reference("arenas/duel"));
    std::filesystem::create_directories(zone_.path() / "arenas/broken/server.cfg");
    std::filesystem::create_directories(zone_.path() / "arenas/stuck/arena.conf");
    zone_.write("arenas/stuck/stuck.cfg", "[Misc]\n");
  }
  std::string reference(const std::string& folder) const {
    return reference_.read(folder + "/arena.conf", kMissing);
  }
  std::string converted(const std::string& folder) const {
    return zone_.read(folder + "/arena.conf", kMissing);
  }
  std::vector<std::string> all(std::vector<std::string> options) const {
    for (const char* path :
         {"arenas/broken/server.cfg", "arenas/duel/duel.cfg", "arenas/pub/server.cfg",
          "arenas/sp ace/Space.cfg", "arenas/stuck/stuck.cfg"}) {
      options.push_back(path);
    }
    return options;
  }

  TempDir zone_;
  TempDir reference_;
};

TEST_F(Each, ConvertsEveryFileAsARunInItsFolderWouldAndGoesOnPastFailures) {
  ProgramResult run = velkin(all({"--each"}), zone_.path());
  EXPECT_EQ(run.out, kBanner +
                         "arenas/broken/server.cfg:\n"
                         "cannot open arenas/broken/server.cfg.\n"
                         "arenas/duel/duel.cfg:\n"
                         "generating map name from .cfg name.\n"
                         "arenas/pub/server.cfg:\n"
                         "generating map name from .cfg name.\n"
                         "arenas/sp ace/Space.cfg:\n"
                         "using Notes:Mapname as map name (orbit.lvl).\n"
                         "arenas/stuck/stuck.cfg:\n"
                         "generating map name from .cfg name.\n"
                         "cannot write arenas/stuck/arena.conf.\n"
                         "2 written, 1 unchanged, 2 failed.\n");
  EXPECT_EQ(run.status, 1);
  for (const char* folder : {"arenas/duel", "arenas/pub", "arenas/sp ace"}) {
    EXPECT_EQ(converted(folder), reference(folder)) << folder;
  }
  // A re-run from inside a folder finds it up to date; so does --check --each.
  EXPECT_EQ(velkin({"--check", "-q", "server.cfg"}, zone_.path() / "arenas/pub").status, 0);
  ProgramResult check = velkin({"--check", "--each", "arenas/*/*.cfg"}, zone_.path());
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.out.find("0 would change, 3 up to date, 1 failed.\n"), std::string::npos)
      << check.out;
  // Each file is counted by its own outcome, whatever came before it.
  zone_.write("arenas/pub/server.cfg", "[Misc]\nSaveSpawnScore=0\n");
  ProgramResult again =
      velkin({"--each", "arenas/pub/server.cfg", "arenas/duel/duel.cfg"}, zone_.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("\n1 written, 1 unchanged, 0 failed.\n"), std::string::npos)
      << again.out;
}

TEST_F(Each, ExplainExplainsEachInTurn) {
  ProgramResult run = velkin(
      {"--explain", "--each", "arenas/duel/duel.cfg", "arenas/broken/server.cfg"}, zone_.path());
  // Each file's lines name it as given; the map is made from its base name.
  for (const char* line : {"arenas/duel/duel.cfg:\ngenerating map name from .cfg name.\n",
                           "\narenas/duel/duel.cfg:2: Misc:SaveSpawnScore = 0\n",
                           "\narena.conf: Map = duel.lvl (made from duel.cfg)\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
  const std::string end =
      "\narenas/broken/server.cfg:\ncannot open arenas/broken/server.cfg.\n"
      "1 explained, 1 failed.\n";
  EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), end.size())), end);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(converted("arenas/duel"), reference("arenas/duel"));
}

TEST_F(Each, CheckNamesEachOutputThatWouldChangeByItsPathFromHere) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"--check", "--each", "arenas/*/*.cfg"},
       2,
       kBanner + "arenas/duel/duel.cfg:\n"
                 "generating map name from .cfg name.\n"
                 "arenas/duel/arena.conf is up to date.\n"
                 "arenas/pub/server.cfg:\n"
                 "generating map name from .cfg name.\n"
                 "arenas/pub/arena.conf would change.\n"
                 "arenas/sp ace/Space.cfg:\n"
                 "using Notes:Mapname as map name (orbit.lvl).\n"
                 "arenas/sp ace/arena.conf would change.\n"
                 "arenas/stuck/stuck.cfg:\n"
                 "generating map name from .cfg name.\n"
                 "cannot read arenas/stuck/arena.conf.\n"
                 "2 would change, 1 up to date, 1 failed.\n"},
      // Failures only under -q; the status still tells.
      {{"--check", "-q", "--each", "arenas/*/*.cfg"}, 2, "cannot read arenas/stuck/arena.conf.\n"},
      {{"--check", "-q", "--each", "arenas/duel/*.cfg"}, 0, ""},
      {{"--check", "-q", "--each", "arenas/duel/*.cfg", "arenas/pub/*.cfg"}, 1, ""},
  };
  for (const Case& c : cases) {
    ProgramResult run = velkin(c.arguments, zone_.path());
    EXPECT_EQ(run.out, c.out) << c.arguments[1];
    EXPECT_EQ(run.status, c.status) << c.arguments[1];
  }
  EXPECT_EQ(converted("arenas/pub"), kMissing);
}

TEST_F(Each, StrictFailsTheFileWithAWarningAndGoesOn) {
  zone_.write("arenas/pub/server.cfg", "[Misc]\n[flag]\n");
  ProgramResult run = velkin({"--strict", "-q", "--each", "arenas/pub/server.cfg",
                              "arenas/duel/duel.cfg", "arenas/sp ace/Space.cfg"},
                             zone_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(converted("arenas/pub"), kMissing);
  EXPECT_EQ(converted("arenas/sp ace"), reference("arenas/sp ace"));
#ifndef _WIN32  // Wine writes notes of its own on stderr
  // Warnings name the file as given, so that editors find it from here.
  EXPECT_EQ(run.err,
            "arenas/pub/server.cfg:2: warning: '[flag]' is not read as the header [Flag]: its "
            "letters differ in case\n"
            "1 warning; nothing written.\n");
#endif
}

TEST_F(Each, RefusesWhatCannotBeDoneBeforeWritingAnything) {
  zone_.write("arenas/pub/second.cfg", "[Misc]\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
  };
  const std::string usage = std::string("usage:   ") + VELKIN_PROGRAM +
                            " <server.cfg> [<mapname.lvl>]\nexample: " + VELKIN_PROGRAM +
                            " svs.cfg alpha.lvl\n";
  const Case cases[] = {
      {{"--each", "arenas/duel/duel.cfg", "arenas/pub/*.cfg"},
       1,
       "arenas/pub/second.cfg and arenas/pub/server.cfg would both write arenas/pub/arena.conf.\n"},
      // The same folder by two spellings.
      {{"--check", "--each", "arenas/pub/server.cfg", "arenas/duel/../pub/second.cfg"},
       2,
       "arenas/pub/server.cfg and arenas/duel/../pub/second.cfg would both write "
       "arenas/duel/../pub/arena.conf.\n"},
      {{"--each", "-o", "out", "arenas/duel/duel.cfg"},
       1,
       "-o cannot be used with --each: each arena.conf goes beside its file.\n"},
      {{"--each"}, 1, "no file given to --each.\n" + usage},
  };
  for (const Case& c : cases) {
    ProgramResult run = velkin(c.arguments, zone_.path());
    EXPECT_EQ(run.out, c.out) << c.arguments.back();
    EXPECT_EQ(run.status, c.status) << c.arguments.back();
  }
  EXPECT_EQ(converted("arenas/pub"), kMissing);
  EXPECT_EQ(converted("arenas/duel"), reference("arenas/duel"));
}

#ifndef _WIN32
TEST_F(Each, DiffIsOnePatchThatPatchAppliesFromHere) {
  ProgramResult diff = velkin({"--diff", "-q", "--each", "arenas/duel/duel.cfg",
                               "arenas/pub/server.cfg", "arenas/sp ace/Space.cfg"},
                              zone_.path());
  ASSERT_EQ(diff.status, 1);
  zone_.write("zone.patch", diff.out);
  const std::string apply =
      "cd '" + zone_.path().string() + "' && patch -s -p0 < zone.patch >/dev/null 2>&1";
  ASSERT_EQ(std::system(apply.c_str()), 0);
  for (const char* folder : {"arenas/duel", "arenas/pub", "arenas/sp ace"}) {
    EXPECT_EQ(converted(folder), reference(folder)) << folder;
  }
}
#endif

// A map-name operand that looks like a second configuration still names the
// map, with a warning that points to --each.
TEST(SecondOperand, WarnsWhenItLooksLikeAConfiguration) {
  TempDir dir;
  dir.write("svs.cfg", "[Misc]\n");
  dir.write("notes.txt", "");
  dir.write("map.lvl", "");
  const std::string warning =
      ": warning: read as the map name, not converted: --each converts several configurations\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"svs.cfg", "other.cfg"}, 0, "other.cfg" + warning},
      {{"svs.cfg", "OTHER.CFG"}, 0, "OTHER.CFG" + warning},
      {{"svs.cfg", ".cfg"}, 0, ".cfg" + warning},
      {{"svs.cfg", "notes.txt"}, 0, "notes.txt" + warning},
      {{"svs.cfg", "map.lvl"}, 0, ""},
      {{"svs.cfg", "alpha"}, 0, ""},
      {{"svs.cfg", "cfg"}, 0, ""},
      {{"-q", "svs.cfg", "other.cfg"}, 0, ""},
      {{"--strict", "-q", "svs.cfg", "other.cfg"},
       1,
       "other.cfg" + warning + "1 warning; nothing written.\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.path() / "arena.conf");
    ProgramResult run = velkin(c.arguments, dir.path());
    EXPECT_EQ(run.status, c.status) << c.arguments.back();
#ifndef _WIN32  // Wine writes notes of its own on stderr
    EXPECT_EQ(run.err, c.err) << c.arguments.back();
#endif
    EXPECT_EQ(dir.read("arena.conf", kMissing) == kMissing, c.status != 0) << c.arguments.back();
  }
}

}  // namespace
