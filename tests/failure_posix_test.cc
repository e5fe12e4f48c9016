// Failures reproduced for real: a refused write, a directory where nothing can
// be created, the input reached through a link. An earlier arena.conf must
// come through each of them byte for byte, and no temporary file may remain.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

const std::string kEarlier = "; hand-made arena.conf\n[Flag]\nSpawnRadius = 40\n";

std::size_t entries(const std::filesystem::path& directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

std::string last_line(const std::string& text) {
  std::size_t end = text.size() > 0 ? text.size() - 1 : 0;
  std::size_t start = text.rfind('\n', end > 0 ? end - 1 : 0);
  return start == std::string::npos ? text : text.substr(start + 1);
}

TEST(Failures, WriteRefusedByFileSizeLimit) {
  TempDir dir;
  dir.write("arena.conf", kEarlier);
  dir.write("svs.cfg", "[Misc]\nLevelFiles=" + std::string(255, 'f') + "\n[Flag]\nMaxFlags=3\n");
  // 512-byte blocks in POSIX sh: arena.conf would need two of them.
  ProgramResult result = run_program(
      "/bin/sh", {"-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" svs.cfg", VELKIN_PROGRAM},
      dir.path());
  EXPECT_EQ(last_line(result.out), "cannot write arena.conf.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("arena.conf"), kEarlier);
  EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(Failures, NothingCanBeCreated) {
  TempDir dir;
  std::string config = dir.write("svs.cfg", "").string();
  ProgramResult result =
      run_program("/bin/sh",
                  {"-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" \"$1\"",
                   VELKIN_PROGRAM, config},
                  dir.path());
  EXPECT_EQ(last_line(result.out), "cannot create arena.conf.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
}

TEST(Failures, InputLinkedAsArenaConf) {
  TempDir dir;
  dir.write("arena.conf", kEarlier);
  std::filesystem::create_symlink("arena.conf", dir.path() / "link.cfg");
  std::filesystem::create_hard_link(dir.path() / "arena.conf", dir.path() / "hard.cfg");
  for (const std::string& path :
       {std::string("link.cfg"), std::string("hard.cfg"), (dir.path() / "arena.conf").string()}) {
    SCOPED_TRACE(path);
    ProgramResult result = run_program(VELKIN_PROGRAM, {path}, dir.path());
    EXPECT_EQ(last_line(result.out), "cannot write arena.conf over its own input " + path + ".\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("arena.conf"), kEarlier);
  }
}

TEST(Failures, PipeIsRefusedWithoutWaiting) {
  TempDir dir;
  std::string fifo = (dir.path() / "pipe.cfg").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProgramResult result = run_program(VELKIN_PROGRAM, {"pipe.cfg"}, dir.path());
  EXPECT_EQ(last_line(result.out), "cannot open pipe.cfg.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.read("arena.conf"), "<missing>");
}

TEST(Failures, CreatedWithThePermissionsOfAPlainFile) {
  TempDir dir;
  dir.write("svs.cfg", "");
  ProgramResult result = run_program(
      "/bin/sh", {"-c", "umask 022 && exec \"$0\" svs.cfg", VELKIN_PROGRAM}, dir.path());
  EXPECT_EQ(result.status, 0);
  auto perms = std::filesystem::status(dir.path() / "arena.conf").permissions();
  EXPECT_EQ(perms, std::filesystem::perms(0644));
}

TEST(Failures, UnwritableStandardOutputFailsTheRun) {
  TempDir dir;
  dir.write("svs.cfg", "");
  ProgramResult result =
      run_program("/bin/sh", {"-c", "exec \"$0\" svs.cfg >/dev/full", VELKIN_PROGRAM}, dir.path());
  EXPECT_EQ(result.status, 1);
}

}  // namespace
