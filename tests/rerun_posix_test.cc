// Re-runs checked with the tools around velkin: patch applies what --diff
// prints, -o follows links like the default output, and an earlier output
// that cannot be read stops the run before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

struct PatchCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string output;   // the file velkin would write, relative to the run's directory
  std::string earlier;  // what it holds first; "" for no file
};

// Whatever the earlier file, `patch -p0` with the diff, run where velkin ran,
// makes the very bytes that a run then writes.
TEST(DiffAndPatch, PatchMakesWhatARunWrites) {
  if (access("/usr/bin/patch", X_OK) != 0) GTEST_SKIP() << "patch is not installed";
  const std::string config = "[Flag]\nMaxFlags=3\n[Notes]\nMapName=alpha\n";
  const PatchCase cases[] = {
      {"no earlier file", {"svs.cfg"}, "arena.conf", ""},
      {"replaced whole", {"svs.cfg"}, "arena.conf", "; an arena.conf of my own\nA = 1\n"},
      {"kept block",
       {"svs.cfg"},
       "arena.conf",
       "; put this file and svs.cfg in arenas/x\n\n[General]\nMap = old.lvl\n\n"
       "; changed settings:\nKill:Reward = 5\r\nMisc:Greeting = hi"},
      {"no final line end", {"svs.cfg"}, "arena.conf", "[General]\nMap = old.lvl"},
      {"in a folder", {"svs.cfg", "-o", "arenas"}, "arenas/arena.conf", "; old\n"},
      {"another name", {"svs.cfg", "--output=arenas/pub.conf"}, "arenas/pub.conf", ""},
  };
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir patched, converted;
    for (const TempDir* dir : {&patched, &converted}) {
      dir->write("svs.cfg", config);
      std::filesystem::create_directory(dir->path() / "arenas");
      if (!c.earlier.empty()) dir->write(c.output, c.earlier);
    }
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--diff");
    ProgramResult diff = run_program(VELKIN_PROGRAM, arguments, patched.path());
    EXPECT_EQ(diff.status, 1);
    patched.write("change.diff", diff.out);
    ProgramResult patch =
        run_program("/usr/bin/patch", {"-s", "-p0", "-i", "change.diff"}, patched.path());
    EXPECT_EQ(patch.status, 0) << patch.out << patch.err;
    ASSERT_EQ(run_program(VELKIN_PROGRAM, c.arguments, converted.path()).status, 0);
    EXPECT_EQ(patched.read(c.output), converted.read(c.output));
    // And then there is nothing left to change.
    diff = run_program(VELKIN_PROGRAM, arguments, patched.path());
    EXPECT_EQ(diff.out, "");
    EXPECT_EQ(diff.status, 0);
  }
}

// -o through a symbolic link: the file it leads to is replaced, its backup
// beside it; messages name the link as given.
TEST(OutputOption, SymbolicLink) {
  TempDir dir;
  dir.write("svs.cfg", "");
  dir.write("shared/pub.conf", "; changed settings:\nA = 1\n");
  std::filesystem::create_symlink("shared/pub.conf", dir.path() / "link.conf");
  ProgramResult result = run_program(VELKIN_PROGRAM, {"-o", "link.conf", "svs.cfg"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("keeping the changed settings of the earlier link.conf.\n"
                            "saving the earlier link.conf as shared/pub.conf.bak.\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.conf"));
  const std::string written = dir.read("shared/pub.conf");
  EXPECT_EQ(written.substr(written.size() - 26), "; changed settings:\nA = 1\n");
  EXPECT_EQ(dir.read("shared/pub.conf.bak"), "; changed settings:\nA = 1\n");
  // The input reached through the link is refused.
  result = run_program(VELKIN_PROGRAM, {"-o", "link.conf", "shared/pub.conf"}, dir.path());
  EXPECT_EQ(result.out.substr(result.out.find("cannot")),
            "cannot write link.conf over its own input shared/pub.conf.\n");
  EXPECT_EQ(result.status, 1);
}

// An earlier output that the user may not read: its block would be lost, so
// nothing is written.
TEST(EarlierOutput, UnreadableStopsTheRun) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as nobody";
  }
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.write("svs.cfg", "");
  std::filesystem::path conf = dir.write("arena.conf", "; changed settings:\nA = 1\n");
  ASSERT_EQ(chmod(conf.c_str(), 0222), 0);
  ProgramResult reach = run_program(
      "/usr/bin/setpriv",
      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/test", "-r", "svs.cfg"},
      dir.path());
  if (reach.status != 0) GTEST_SKIP() << "nobody cannot reach " << dir.path();
  const struct {
    const char* option;
    int status;
  } runs[] = {{"--quiet", 1}, {"--check", 2}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.option);
    ProgramResult result = run_program("/usr/bin/setpriv",
                                       {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                        VELKIN_PROGRAM, "svs.cfg", "-q", run.option},
                                       dir.path());
    EXPECT_EQ(result.out, "cannot read arena.conf.\n");
    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(dir.read("arena.conf"), "; changed settings:\nA = 1\n");
    EXPECT_EQ(dir.read("arena.conf.bak", "none"), "none");
  }
}

// Standard output that fails under -o - or --diff: said on stderr, with the
// run's failure status, and nothing written.
TEST(StandardOutput, FailureIsReported) {
  const struct {
    const char* option;
    int status;
  } runs[] = {{"-o-", 1}, {"--diff", 2}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.option);
    TempDir dir;
    dir.write("svs.cfg", "");
    dir.write("arena.conf", "; changed settings:\nA = 1\n");
    ProgramResult result = run_program(
        "/bin/sh", {"-c", "exec \"$0\" -q svs.cfg \"$1\" >/dev/full", VELKIN_PROGRAM, run.option},
        dir.path());
    EXPECT_EQ(result.err,
              "cannot write standard output.\nvelkin: standard output: No space left on device\n");
    EXPECT_EQ(result.status, run.status);
    EXPECT_EQ(dir.read("arena.conf"), "; changed settings:\nA = 1\n");
    EXPECT_EQ(dir.read("arena.conf.bak", "none"), "none");
  }
}

}  // namespace
