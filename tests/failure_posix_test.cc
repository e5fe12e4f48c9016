// Failures reproduced for real: refused writes, a directory where nothing can
// be created, the input reached through a link, broken pipes, signals, links
// and permissions on arena.conf. An earlier arena.conf must come through each
// of them byte for byte, and no temporary file may remain.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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
  // 512-byte blocks in POSIX sh: arena.conf would need two of them. SIGXFSZ
  // keeps its default action, which would end the process.
  ProgramResult result = run_program(
      "/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\" svs.cfg", VELKIN_PROGRAM}, dir.path());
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

TEST(Failures, PipeIsRefusedWithoutWaitingOrWakingItsWriter) {
  TempDir dir;
  std::string fifo = (dir.path() / "pipe.cfg").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A writer waits in open() until a reader opens the pipe.
  std::fflush(nullptr);
  pid_t writer = fork();
  if (writer == 0) {
    int fd = open(fifo.c_str(), O_WRONLY);
    _exit(fd < 0 ? 2 : 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ProgramResult result = run_program(VELKIN_PROGRAM, {"pipe.cfg"}, dir.path());
  EXPECT_EQ(last_line(result.out), "cannot open pipe.cfg.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.read("arena.conf"), "<missing>");
  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer was woken";
  kill(writer, SIGKILL);
  waitpid(writer, &status, 0);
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

// Runs velkin on svs.cfg in `directory` with stdout a pipe that nobody reads
// any more; its exit status, or -1 when a signal ended it.
int run_into_broken_pipe(const std::filesystem::path& directory) {
  int ends[2];
  if (pipe(ends) != 0) return -2;
  close(ends[0]);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    if (dup2(ends[1], 1) < 0 || chdir(directory.c_str()) != 0) _exit(126);
    execl(VELKIN_PROGRAM, VELKIN_PROGRAM, "svs.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Messages reach stdout before arena.conf changes: when they cannot, the run
// fails and leaves arena.conf as it was.
TEST(Failures, UnwritableStandardOutputLeavesArenaConf) {
  for (const char* redirection : {">/dev/full", ">&-", "broken pipe"}) {
    SCOPED_TRACE(redirection);
    TempDir dir;
    dir.write("arena.conf", kEarlier);
    dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
    int status =
        std::string(redirection) == "broken pipe"
            ? run_into_broken_pipe(dir.path())
            : run_program("/bin/sh",
                          {"-c", std::string("exec \"$0\" svs.cfg ") + redirection, VELKIN_PROGRAM},
                          dir.path())
                  .status;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(dir.read("arena.conf"), kEarlier);
    EXPECT_EQ(entries(dir.path()), 2u);
  }
}

// The run of velkin as another user: only root may switch to one.
bool can_switch_user() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

TEST(ArenaConfFile, ReadOnlyIsRefused) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.write("svs.cfg", "");
  std::filesystem::path conf = dir.write("arena.conf", kEarlier);
  std::filesystem::permissions(conf, std::filesystem::perms(0444));
  ProgramResult reach = run_program(
      "/usr/bin/setpriv",
      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/test", "-r", "svs.cfg"},
      dir.path());
  if (reach.status != 0) GTEST_SKIP() << "nobody cannot reach " << dir.path();
  ProgramResult result = run_program(
      "/usr/bin/setpriv",
      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", VELKIN_PROGRAM, "svs.cfg"},
      dir.path());
  EXPECT_EQ(last_line(result.out), "cannot write arena.conf.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.read("arena.conf"), kEarlier);
  EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(ArenaConfFile, KeepsModeAndOwner) {
  TempDir dir;
  dir.write("svs.cfg", "");
  std::filesystem::path conf = dir.write("arena.conf", kEarlier);
  ASSERT_EQ(chmod(conf.c_str(), 0640), 0);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(conf.c_str(), 65534, 65534), 0);
  }
  ProgramResult result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path());
  EXPECT_EQ(result.status, 0);
  struct stat status;
  ASSERT_EQ(stat(conf.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
}

TEST(ArenaConfFile, SymbolicLinkStaysALink) {
  TempDir dir;
  dir.write("arena/svs.cfg", "");
  dir.write("shared/main.conf", kEarlier);
  std::filesystem::create_symlink("../shared/main.conf", dir.path() / "arena/arena.conf");
  ProgramResult result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path() / "arena");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("saving the earlier arena.conf as ../shared/main.conf.bak.\n"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "arena/arena.conf"));
  EXPECT_EQ(dir.read("shared/main.conf").substr(0, 20), "; put this file and ");
  EXPECT_EQ(dir.read("shared/main.conf.bak"), kEarlier);
  EXPECT_EQ(entries(dir.path() / "shared"), 2u);
  EXPECT_EQ(entries(dir.path() / "arena"), 2u);

  // A dangling link gets its target created.
  std::filesystem::create_symlink("../shared/new.conf", dir.path() / "arena/other.conf");
  std::filesystem::remove(dir.path() / "arena/arena.conf");
  std::filesystem::rename(dir.path() / "arena/other.conf", dir.path() / "arena/arena.conf");
  result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path() / "arena");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "arena/arena.conf"));
  EXPECT_EQ(dir.read("shared/new.conf").substr(0, 20), "; put this file and ");
}

TEST(ArenaConfFile, HardLinkBecomesAFileOfItsOwn) {
  TempDir dir;
  dir.write("svs.cfg", "");
  dir.write("arena.conf", kEarlier);
  std::filesystem::create_hard_link(dir.path() / "arena.conf", dir.path() / "other.conf");
  EXPECT_EQ(run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("other.conf"), kEarlier);
  EXPECT_NE(dir.read("arena.conf"), kEarlier);
}

// SIGINT, SIGTERM and SIGHUP while the temporary file exists: it goes, and the
// process still ends by the signal. strace delivers the signal at the fsync of
// the new file, when the file is complete but not yet in place.
TEST(Signals, RemoveTheTemporaryFile) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  for (const char* signal : {"SIGINT", "SIGTERM", "SIGHUP"}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.write("svs.cfg", "");
    dir.write("arena.conf", kEarlier);
    ProgramResult result =
        run_program("/bin/sh",
                    {"-c",
                     "strace -qq -o /dev/null -e inject=fsync:signal=" + std::string(signal) +
                         ":when=1 \"$0\" svs.cfg; echo \"status $?\"",
                     VELKIN_PROGRAM},
                    dir.path());
    std::string name = signal;
    int number = name == "SIGINT" ? SIGINT : name == "SIGTERM" ? SIGTERM : SIGHUP;
    EXPECT_EQ(last_line(result.out), "status " + std::to_string(128 + number) + "\n");
    EXPECT_EQ(dir.read("arena.conf"), kEarlier);
    EXPECT_EQ(entries(dir.path()), 2u);
  }
}

}  // namespace
