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
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/run_program.h"
#include "tests/strace.h"
#include "tests/temp_dir.h"

namespace {

const std::string kEarlier = "; hand-made arena.conf\n[Flag]\nSpawnRadius = 40\n";

std::size_t entries(const std::filesystem::path& directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

// The names in `directory` that a run made and left: they begin with ".velkin-".
std::size_t leftovers(const std::filesystem::path& directory) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    count += entry.path().filename().string().rfind(".velkin-", 0) == 0;
  }
  return count;
}

// strace's when= for the `nth` call of `name` whose traced line (strace -y:
// descriptors shown with their paths) holds `fragment`, in a run of velkin on
// svs.cfg in a directory laid out by `lay_out`, under `injections`. Counted
// from the process's start, the loader's calls included.
std::string when_of(const std::function<void(const TempDir&)>& lay_out,
                    const std::vector<std::string>& injections, const std::string& name,
                    const std::string& fragment, int nth = 1) {
  TempDir dir, scratch;
  lay_out(dir);
  std::string trace = (scratch.path() / "trace").string();
  std::vector<std::string> arguments = {"-f", "-qq", "-y", "-o", trace};
  for (const std::string& injection : injections)
    arguments.insert(arguments.end(), {"-e", injection});
  arguments.insert(arguments.end(), {VELKIN_PROGRAM, "svs.cfg"});
  run_program("/usr/bin/strace", arguments, dir.path());
  std::istringstream lines(scratch.read("trace"));
  int calls = 0, matches = 0;
  for (std::string line; std::getline(lines, line);) {
    std::size_t call = line.find_first_not_of("0123456789 ");
    if (call == std::string::npos || line.compare(call, name.size() + 1, name + "(") != 0) continue;
    ++calls;
    if (line.find(fragment) != std::string::npos && ++matches == nth) return std::to_string(calls);
  }
  return "never";
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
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
  EXPECT_EQ(result.err, "velkin: arena.conf: File too large\n");
  EXPECT_EQ(dir.read("arena.conf"), kEarlier);
  EXPECT_EQ(entries(dir.path()), 2u);
}

// A read that fails part-way, of the configuration or of the earlier
// arena.conf it would be compared with, is said as such and writes nothing.
// (The loader's own read comes first.)
TEST(Failures, ReadErrorsAreSaid) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  auto lay_out = [](const TempDir& dir) {
    dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
    dir.write("arena.conf", kEarlier);
  };
  struct Row {
    const char* call;
    const char* fragment;
    const char* message;
    std::string name;
    int nth = 1;
  };
  const Row rows[] = {{"read", "svs.cfg>", "cannot read svs.cfg.\n", "svs.cfg"},
                      {"lseek", "svs.cfg>", "cannot read svs.cfg.\n", "svs.cfg"},
                      // the look at the open configuration that tells it from arena.conf
                      {"newfstatat", "svs.cfg>", "cannot read svs.cfg.\n", "svs.cfg", 2},
                      {"read", "arena.conf>", "cannot read arena.conf.\n", "arena.conf"}};
  for (const Row& row : rows) {
    std::string injection = "inject=" + std::string(row.call) + ":error=EIO:when=" +
                            when_of(lay_out, {}, row.call, row.fragment, row.nth);
    SCOPED_TRACE(injection);
    TempDir dir;
    lay_out(dir);
    ProgramResult result = run_program(
        "/usr/bin/strace",
        {"-f", "-qq", "-o", "/dev/null", "-e", injection, VELKIN_PROGRAM, "svs.cfg"}, dir.path());
    EXPECT_EQ(last_line(result.out), row.message);
    EXPECT_EQ(last_line(result.err), "velkin: " + row.name + ": Input/output error\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("arena.conf"), kEarlier);
    EXPECT_EQ(entries(dir.path()), 2u);
  }
}

TEST(Failures, NothingCanBeCreated) {
  TempDir dir;
  std::string config = dir.write("svs.cfg", "[Misc]\n").string();
  ProgramResult result =
      run_program("/bin/sh",
                  {"-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\" \"$1\"",
                   VELKIN_PROGRAM, config},
                  dir.path());
  EXPECT_EQ(last_line(result.out), "cannot create arena.conf.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "velkin: arena.conf: No such file or directory\n");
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
  const std::pair<const char*, const char*> redirections[] = {
      {">/dev/full", "No space left on device"},
      {">&-", "Bad file descriptor"},
      {"broken pipe", ""}};
  for (const auto& [redirection, reason] : redirections) {
    SCOPED_TRACE(redirection);
    TempDir dir;
    dir.write("arena.conf", kEarlier);
    dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
    int status = 0;
    if (std::string(redirection) == "broken pipe") {
      status = run_into_broken_pipe(dir.path());
    } else {
      ProgramResult result = run_program(
          "/bin/sh", {"-c", std::string("exec \"$0\" svs.cfg ") + redirection, VELKIN_PROGRAM},
          dir.path());
      status = result.status;
      // Nothing could be said where messages go: standard error says why.
      EXPECT_EQ(result.err, "velkin: standard output: " + std::string(reason) + "\n");
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(dir.read("arena.conf"), kEarlier);
    EXPECT_EQ(entries(dir.path()), 2u);
  }
}

// Started with standard input closed (as from some schedulers), the first
// descriptor velkin opens is 0: the folder it holds, or a file it makes, is
// as good there as anywhere.
TEST(Failures, StandardInputClosed) {
  for (const char* option : {"--backup=simple", "--backup=none"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    dir.write("arena.conf", kEarlier);
    dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
    ProgramResult result = run_program(
        "/bin/sh", {"-c", "exec \"$0\" -q \"$1\" svs.cfg <&-", VELKIN_PROGRAM, option}, dir.path());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(dir.read("arena.conf").substr(0, 20), "; put this file and ");
    EXPECT_EQ(dir.read("arena.conf.bak", "<none>"),
              std::string(option) == "--backup=none" ? "<none>" : kEarlier);
    EXPECT_EQ(leftovers(dir.path()), 0u);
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

// Every failure is followed on standard error by its reason, the system's
// own words for it, naming the file the message names. Run as nobody, so
// that permissions count.
TEST(Failures, SayWhy) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  struct Row {
    const char* name;
    std::function<void(const TempDir&)> lay_out;
    std::vector<std::string> arguments;
    std::string message;  // the last line on standard output
    std::string reason;   // all of standard error
  };
  auto forbid = [](const std::filesystem::path& path, unsigned mode) {
    std::filesystem::permissions(path, std::filesystem::perms(mode));
  };
  const Row rows[] = {
      {"a missing configuration",
       [](const TempDir&) {},
       {"missing.cfg"},
       "cannot open missing.cfg.\n",
       "velkin: missing.cfg: No such file or directory\n"},
      {"a forbidden configuration",
       [&](const TempDir& dir) { forbid(dir.write("secret.cfg", "[Misc]\n"), 0600); },
       {"secret.cfg"},
       "cannot open secret.cfg.\n",
       "velkin: secret.cfg: Permission denied\n"},
      {"a configuration that is a folder",
       [](const TempDir& dir) { dir.write("folder.cfg/inside", ""); },
       {"folder.cfg"},
       "cannot open folder.cfg.\n",
       "velkin: folder.cfg: Is a directory\n"},
      {"a read-only arena.conf",
       [&](const TempDir& dir) { forbid(dir.write("arena.conf", kEarlier), 0444); },
       {"svs.cfg"},
       "cannot write arena.conf.\n",
       "velkin: arena.conf: Permission denied\n"},
      {"an arena.conf that cannot be read",
       [&](const TempDir& dir) { forbid(dir.write("arena.conf", kEarlier), 0200); },
       {"svs.cfg"},
       "cannot read arena.conf.\n",
       "velkin: arena.conf: Permission denied\n"},
      {"a read-only folder",
       [&](const TempDir& dir) { forbid(dir.path(), 0755); },
       {"svs.cfg"},
       "cannot create arena.conf.\n",
       "velkin: arena.conf: Permission denied\n"},
      {"a folder that is not there",
       [](const TempDir&) {},
       {"svs.cfg", "-o", "gone/x.conf"},
       "cannot create gone/x.conf.\n",
       "velkin: gone/x.conf: No such file or directory\n"},
      {"a folder at arena.conf's name",
       [](const TempDir& dir) { dir.write("arena.conf/inside", ""); },
       {"svs.cfg"},
       "cannot write arena.conf.\n",
       "velkin: arena.conf: Is a directory\n"},
      {"a file on the way",
       [](const TempDir&) {},
       {"svs.cfg", "-o", "svs.cfg/x.conf"},
       "cannot read svs.cfg/x.conf.\n",
       "velkin: svs.cfg/x.conf: Not a directory\n"},
      {"a full disk (standard output)",
       [](const TempDir&) {},
       {"-q", "svs.cfg", "-o", "-"},
       "",
       "cannot write standard output.\nvelkin: standard output: No space left on device\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    dir.write("svs.cfg", "[Misc]\n");
    row.lay_out(dir);
    std::vector<std::string> arguments = {"-c",
                                          "exec /usr/bin/setpriv --reuid=nobody "
                                          "--regid=nogroup --clear-groups \"$0\" \"$@\"" +
                                              std::string(row.message.empty() ? " >/dev/full" : ""),
                                          VELKIN_PROGRAM};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    ProgramResult result = run_program("/bin/sh", arguments, dir.path());
    if (!row.message.empty()) {
      EXPECT_EQ(last_line(result.out), row.message);
    }
    EXPECT_EQ(result.err, row.reason);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(leftovers(dir.path()), 0u);
  }
}

// A backup name longer than the file system allows is refused before
// anything is written: no new file is ever made beside the earlier one.
TEST(Failures, BackupNameThatCannotFit) {
  struct Row {
    std::size_t length;  // of the output's name; the limit here is 255
    const char* backup;
    bool refused;
  };
  const Row rows[] = {{251, "--backup=simple", false},  {252, "--backup=simple", true},
                      {255, "--backup=none", false},    {250, "--backup=numbered", false},
                      {252, "--backup=numbered", true}, {252, "--backup=existing", true}};
  for (const Row& row : rows) {
    const std::string name(row.length, 'a');
    SCOPED_TRACE(std::to_string(row.length) + " " + row.backup);
    TempDir dir, scratch;
    dir.write("svs.cfg", "[Misc]\n");
    dir.write(name, kEarlier);
    const std::string trace = (scratch.path() / "trace").string();
    const bool traced = why_no_strace() == nullptr;
    ProgramResult result =
        traced ? run_program("/usr/bin/strace",
                             {"-f", "-qq", "-e", "trace=openat", "-o", trace, VELKIN_PROGRAM,
                              row.backup, "-o", name, "svs.cfg"},
                             dir.path())
               : run_program(VELKIN_PROGRAM, {row.backup, "-o", name, "svs.cfg"}, dir.path());
    if (!row.refused) {
      EXPECT_EQ(result.status, 0) << result.out;
      EXPECT_EQ(dir.read(name).substr(0, 20), "; put this file and ");
      continue;
    }
    EXPECT_EQ(last_line(result.out), "cannot write " + name + ".\n");
    EXPECT_EQ(result.err, "velkin: " + name + ": File name too long\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read(name), kEarlier);
    EXPECT_EQ(entries(dir.path()), 2u);
    if (traced) {
      EXPECT_EQ(scratch.read("trace").find("O_CREAT"), std::string::npos);
    }
  }
}

// The earlier file itself becomes the backup (a second name of it, not a
// copy), in an ordinary and in a sticky directory; the new file gets its mode
// and, where the user may give them, its owner and group.
TEST(ArenaConfFile, KeepsModeAndOwner) {
  for (auto directory_mode : {std::filesystem::perms(0755), std::filesystem::perms(01777)}) {
    SCOPED_TRACE(static_cast<int>(directory_mode));
    TempDir dir;
    std::filesystem::permissions(dir.path(), directory_mode);
    dir.write("svs.cfg", "");
    std::filesystem::path conf = dir.write("arena.conf", kEarlier);
    ASSERT_EQ(chmod(conf.c_str(), 0640), 0);
    bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(conf.c_str(), 65534, 65534), 0);
    }
    struct stat earlier;
    ASSERT_EQ(stat(conf.c_str(), &earlier), 0);
    ProgramResult result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path());
    EXPECT_EQ(result.status, 0);
    struct stat status;
    ASSERT_EQ(stat(conf.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(status.st_uid, 65534u);
      EXPECT_EQ(status.st_gid, 65534u);
    }
    struct stat backup;
    ASSERT_EQ(stat((dir.path() / "arena.conf.bak").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_ino, earlier.st_ino);
    EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
  }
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

// A link reached through a folder (-o arena/arena.conf) leads where it points:
// a relative destination from the link's own folder, an absolute one as it is.
TEST(ArenaConfFile, LinkInAFolderLeadsWhereItPoints) {
  struct LinkCase {
    const char* name;
    std::string destination;  // from arena/, or absolute
    std::string target;       // from the test's folder
  };
  TempDir dir;
  const LinkCase cases[] = {
      {"relative, into a folder beside the link", "s/main.conf", "arena/s/main.conf"},
      {"absolute", (dir.path() / "shared/main.conf").string(), "shared/main.conf"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("arena/svs.cfg", "");
    dir.write(c.target, kEarlier);
    std::filesystem::remove(dir.path() / "arena/arena.conf");
    std::filesystem::create_symlink(c.destination, dir.path() / "arena/arena.conf");
    ProgramResult result =
        run_program(VELKIN_PROGRAM, {"-q", "-o", "arena/arena.conf", "arena/svs.cfg"}, dir.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "arena/arena.conf"));
    EXPECT_EQ(dir.read(c.target).substr(0, 20), "; put this file and ");
    EXPECT_EQ(dir.read(c.target + ".bak"), kEarlier);
  }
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

// File systems without hard links or permissions (FAT: USB sticks, SD cards,
// shares) refuse them in these ways. The backup is then a copy, and a mode
// that cannot be set is no failure; any other refusal fails the run.
TEST(ArenaConfFile, FileSystemsWithoutLinksOrModes) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  const std::string earlier_backup = "; the backup before\n";
  auto lay_out = [&earlier_backup](const TempDir& dir) {
    dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
    std::filesystem::path conf = dir.write("arena.conf", kEarlier);
    chmod(conf.c_str(), 0640);
    dir.write("arena.conf.bak", earlier_backup);
  };
  // A call that fails with EIO once the others are injected: the nth of its
  // name whose line holds the fragment.
  struct Failed {
    const char* call = nullptr;
    const char* fragment = "";
    int nth = 1;
  };
  struct Row {
    std::vector<std::string> injections;
    Failed failed;
    int status;
    bool mode_kept;
    const char* reason = "";  // the failure's reason on standard error
  };
  const Row rows[] = {
      {{"inject=linkat:error=EPERM"}, {}, 0, true},
      {{"inject=linkat:error=EXDEV"}, {}, 0, true},
      {{"inject=linkat:error=EMLINK"}, {}, 0, true},
      {{"inject=linkat:error=EOPNOTSUPP"}, {}, 0, true},
      {{"inject=linkat:error=ENOSYS"}, {}, 0, true},
      {{"inject=fchmod:error=ENOSYS"}, {}, 0, false},
      {{"inject=linkat:error=EPERM", "inject=fchmod:error=ENOSYS"}, {}, 0, false},
      {{"inject=linkat:error=EIO"}, {}, 1, true, "Input/output error"},
      {{"inject=linkat:error=EACCES"}, {}, 1, true, "Permission denied"},
      {{"inject=fchmod:error=EIO"}, {}, 1, true, "Input/output error"},
      // a file system that keeps modes refusing one: the mode would be lost
      {{"inject=fchmod:error=EPERM"}, {}, 1, true, "Operation not permitted"},
      // the copy itself fails: it cannot be created, the earlier file cannot
      // be read, the copy cannot be written or flushed
      {{"inject=linkat:error=EPERM"},
       {"openat", "O_CREAT|O_EXCL", 2},
       1,
       true,
       "Input/output error"},
      {{"inject=linkat:error=EPERM"}, {"pread64", "arena.conf>", 1}, 1, true, "Input/output error"},
      {{"inject=linkat:error=EPERM"}, {"write", ".velkin-", 2}, 1, true, "Input/output error"},
      {{"inject=linkat:error=EPERM"}, {"fsync", ".velkin-", 2}, 1, true, "Input/output error"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> injections = row.injections;
    if (row.failed.call) {
      injections.push_back(
          "inject=" + std::string(row.failed.call) + ":error=EIO:when=" +
          when_of(lay_out, row.injections, row.failed.call, row.failed.fragment, row.failed.nth));
    }
    std::vector<std::string> arguments = {"-f", "-qq", "-o", "/dev/null"};
    std::string shown;
    for (const std::string& injection : injections) {
      arguments.insert(arguments.end(), {"-e", injection});
      shown += injection + " ";
    }
    SCOPED_TRACE(shown);
    arguments.insert(arguments.end(), {VELKIN_PROGRAM, "svs.cfg"});
    TempDir dir;
    lay_out(dir);
    std::filesystem::path conf = dir.path() / "arena.conf";
    ProgramResult result = run_program("/usr/bin/strace", arguments, dir.path());
    EXPECT_EQ(result.status, row.status) << result.out;
    if (row.status == 0) {
      EXPECT_EQ(dir.read("arena.conf").substr(0, 20), "; put this file and ");
      EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
      if (row.mode_kept) {
        EXPECT_EQ(mode_of(conf), 0640u);
      }
    } else {
      EXPECT_EQ(last_line(result.out), "cannot write arena.conf.\n");
      EXPECT_EQ(last_line(result.err), "velkin: arena.conf: " + std::string(row.reason) + "\n");
      EXPECT_EQ(dir.read("arena.conf"), kEarlier);
      EXPECT_EQ(dir.read("arena.conf.bak"), earlier_backup);
      EXPECT_EQ(mode_of(conf), 0640u);
    }
    EXPECT_EQ(leftovers(dir.path()), 0u);
  }
}

// Names of one file: a backup that is a hard link to arena.conf, and a chain
// of two symbolic links to a file with a name near the system's limit.
TEST(ArenaConfFile, NamesOfOneFile) {
  TempDir dir;
  dir.write("svs.cfg", "");
  dir.write("arena.conf", kEarlier);
  std::filesystem::create_hard_link(dir.path() / "arena.conf", dir.path() / "arena.conf.bak");
  ProgramResult result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
  EXPECT_EQ(dir.read("arena.conf").substr(0, 20), "; put this file and ");
  EXPECT_EQ(entries(dir.path()), 3u);

  // 246 characters: the backup's name still fits, and nothing else is made
  // from the target's name. The chain runs through two directories.
  TempDir links;
  links.write("arena/svs.cfg", "");
  std::string long_name(246, 'n');
  links.write("real/" + long_name, kEarlier);
  std::filesystem::create_directory(links.path() / "hops");
  std::filesystem::create_symlink("../real/" + long_name, links.path() / "hops/hop");
  std::filesystem::create_symlink("../hops/hop", links.path() / "arena/arena.conf");
  result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, links.path() / "arena");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(last_line(result.out),
            "saving the earlier arena.conf as ../hops/../real/" + long_name + ".bak.\n");
  EXPECT_TRUE(std::filesystem::is_symlink(links.path() / "arena/arena.conf"));
  EXPECT_TRUE(std::filesystem::is_symlink(links.path() / "hops/hop"));
  EXPECT_EQ(links.read("real/" + long_name).substr(0, 20), "; put this file and ");
  EXPECT_EQ(links.read("real/" + long_name + ".bak"), kEarlier);
  EXPECT_EQ(entries(links.path() / "real"), 2u);
  EXPECT_EQ(entries(links.path() / "arena"), 2u);
}

// Links that lead nowhere a file can be: a loop, and a path through a file.
// What stands there cannot be read as an earlier arena.conf.
TEST(ArenaConfFile, LinksThatLeadNowhereAreRefused) {
  for (const char* destination : {"arena.conf", "loop", "svs.cfg/arena.conf"}) {
    SCOPED_TRACE(destination);
    TempDir dir;
    dir.write("svs.cfg", "");
    std::filesystem::create_symlink("arena.conf", dir.path() / "loop");
    std::filesystem::create_symlink(destination, dir.path() / "arena.conf");
    ProgramResult result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path());
    EXPECT_EQ(last_line(result.out), "cannot read arena.conf.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(entries(dir.path()), 3u);
  }
}

// In a world-writable sticky directory (/tmp), the kernel follows a link for
// its owner only, or one owned by the directory's owner; velkin, which
// follows links by hand, must refuse what the kernel would.
TEST(ArenaConfFile, PlantedLinkInAStickyDirectoryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(01777));
  dir.write("svs.cfg", "");
  dir.write("victim", kEarlier);
  for (const char* target : {"victim", "missing"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(dir.path() / "arena.conf");
    std::filesystem::create_symlink(target, dir.path() / "arena.conf");
    ASSERT_EQ(lchown((dir.path() / "arena.conf").c_str(), 65534, 65534), 0);
    ProgramResult result = run_program(VELKIN_PROGRAM, {"svs.cfg"}, dir.path());
    EXPECT_EQ(last_line(result.out), "cannot write arena.conf.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("victim"), kEarlier);
    EXPECT_EQ(dir.read("missing"), "<missing>");
    EXPECT_EQ(entries(dir.path()), 3u);
  }
}

// --check and --diff make the checks the replacement makes before it writes:
// where a run would be refused they print its message, end with 2, and print
// no patch. An output already up to date needs no write: 0 wherever it is.
TEST(ArenaConfFile, ComparingIsRefusedWhereTheRunWouldBe) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=nobody",
                                              "--regid=nogroup", "--clear-groups"};
  struct Refusal {
    const char* name;
    std::function<void(const TempDir&)> lay_out;
    bool as_nobody;
    std::string message;
  };
  const Refusal refusals[] = {
      {"a read-only file",
       [](const TempDir& dir) {
         std::filesystem::permissions(dir.write("arena.conf", kEarlier),
                                      std::filesystem::perms(0444));
       },
       true, "cannot write arena.conf.\nvelkin: arena.conf: Permission denied\n"},
      {"a folder nobody may write",
       [](const TempDir& dir) {
         std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
       },
       true, "cannot create arena.conf.\nvelkin: arena.conf: Permission denied\n"},
      {"a link to a folder that is not there",
       [](const TempDir& dir) {
         std::filesystem::create_symlink("nowhere/arena.conf", dir.path() / "arena.conf");
       },
       false, "cannot create arena.conf.\nvelkin: arena.conf: No such file or directory\n"},
      {"a link planted in a sticky folder",
       [](const TempDir& dir) {
         std::filesystem::permissions(dir.path(), std::filesystem::perms(01777));
         dir.write("victim", kEarlier);
         std::filesystem::create_symlink("victim", dir.path() / "arena.conf");
         ASSERT_EQ(lchown((dir.path() / "arena.conf").c_str(), 65534, 65534), 0);
       },
       false, "cannot write arena.conf.\nvelkin: arena.conf: Permission denied\n"},
  };
  for (const Refusal& refusal : refusals) {
    for (const char* mode : {"--check", "--diff"}) {
      SCOPED_TRACE(std::string(refusal.name) + ", " + mode);
      TempDir dir;
      std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
      dir.write("svs.cfg", "[Misc]\n");
      refusal.lay_out(dir);
      std::vector<std::string> command = refusal.as_nobody ? as_nobody : std::vector<std::string>{};
      command.insert(command.end(), {VELKIN_PROGRAM, "-q", mode, "svs.cfg"});
      if (refusal.as_nobody) {
        ProgramResult reach = run_program(
            as_nobody[0], {as_nobody[1], as_nobody[2], as_nobody[3], "/bin/test", "-r", "svs.cfg"},
            dir.path());
        if (reach.status != 0) GTEST_SKIP() << "nobody cannot reach " << dir.path();
      }
      std::size_t before = entries(dir.path());
      ProgramResult result = run_program(
          command[0], std::vector<std::string>(command.begin() + 1, command.end()), dir.path());
      EXPECT_EQ(result.status, 2);
      if (std::string(mode) == "--diff") {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, refusal.message);
      } else {
        // The message where messages go, its reason on standard error.
        std::size_t reason = refusal.message.find('\n') + 1;
        EXPECT_EQ(result.out, refusal.message.substr(0, reason));
        EXPECT_EQ(result.err, refusal.message.substr(reason));
      }
      EXPECT_EQ(entries(dir.path()), before);
    }
  }
  // Up to date in a folder nobody may write: nothing to refuse.
  TempDir dir;
  dir.write("svs.cfg", "[Misc]\n");
  ASSERT_EQ(run_program(VELKIN_PROGRAM, {"-q", "svs.cfg"}, dir.path()).status, 0);
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  ProgramResult result = run_program(
      as_nobody[0],
      {as_nobody[1], as_nobody[2], as_nobody[3], VELKIN_PROGRAM, "--check", "svs.cfg"}, dir.path());
  if (result.status != 126) {  // nobody could not reach the folder
    EXPECT_EQ(last_line(result.out), "arena.conf is up to date.\n");
    EXPECT_EQ(result.status, 0);
  }
}

// Another user's writable arena.conf in a sticky directory: a link to it
// could not be removed again, so none is made, and the run, which may not
// replace that user's file there, leaves nothing behind.
TEST(ArenaConfFile, OtherUsersFileInAStickyDirectoryLeavesNothing) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms(01777));
  dir.write("svs.cfg", "");
  std::filesystem::path conf = dir.write("arena.conf", kEarlier);
  std::filesystem::permissions(conf, std::filesystem::perms(0666));
  ProgramResult result = run_program(
      "/usr/bin/setpriv",
      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", VELKIN_PROGRAM, "svs.cfg"},
      dir.path());
  if (result.out.find("cannot open") != std::string::npos) {
    GTEST_SKIP() << "nobody cannot reach " << dir.path();
  }
  EXPECT_EQ(last_line(result.out), "cannot write arena.conf.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(dir.read("arena.conf"), kEarlier);
  EXPECT_EQ(entries(dir.path()), 2u);
}

const std::string kLockUnavailable =
    "cannot lock arena.conf against other runs; going on without.\n";

// The lock that runs on one output take turns by: a try that fails is said
// once, on stderr, and the run goes on, as it does after EINTR (tried again)
// and after a wait for the holder of a lock taken.
TEST(OutputLock, WhatTheSystemSays) {
  if (const char* why = why_no_strace()) GTEST_SKIP() << why;
  auto lay_out = [](const TempDir& dir) {
    dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
    dir.write("arena.conf", kEarlier);
  };
  TempDir alone;
  lay_out(alone);
  ASSERT_EQ(run_program(VELKIN_PROGRAM, {"svs.cfg"}, alone.path()).status, 0);
  const struct {
    std::string injection;
    const char* option;  // "" for none
    std::string err;
  } cases[] = {
      {"inject=flock:error=EINTR:when=1", "", ""},
      {"inject=flock:error=EAGAIN:when=1", "",
       "waiting for another run on arena.conf to finish.\n"},
      {"inject=flock:error=ENOLCK", "", kLockUnavailable},
      {"inject=flock:error=EOPNOTSUPP", "", kLockUnavailable},
      {"inject=flock:error=ENOLCK", "-q", ""},
      {"inject=openat:error=EIO:when=" + when_of(lay_out, {}, "openat", "\".\", O_RDONLY"), "",
       kLockUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.injection + " " + c.option);
    TempDir dir;
    lay_out(dir);
    std::vector<std::string> arguments = {"-f", "-qq",       "-o",           "/dev/null",
                                          "-e", c.injection, VELKIN_PROGRAM, "svs.cfg"};
    if (*c.option) arguments.push_back(c.option);
    ProgramResult result = run_program("/usr/bin/strace", arguments, dir.path());
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(dir.read("arena.conf"), alone.read("arena.conf"));
    EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
    EXPECT_EQ(leftovers(dir.path()), 0u);
  }
}

// A folder that may be written but not read (mode 0300) cannot be opened to
// be locked: each run says so and goes on.
TEST(OutputLock, FolderThatCannotBeRead) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  const std::string config = "[Flag]\nMaxFlags=2\n";
  TempDir alone;
  alone.write("svs.cfg", config);
  ASSERT_EQ(run_program(VELKIN_PROGRAM, {"svs.cfg"}, alone.path()).status, 0);
  const struct {
    const char* name;
    std::vector<std::string> options;
    bool earlier;
    int status;
    std::string last_line;  // of stdout
    std::string err;
  } cases[] = {
      {"no earlier file", {}, false, 0, "generating map name from .cfg name.\n", kLockUnavailable},
      {"an earlier file",
       {},
       true,
       0,
       "saving the earlier arena.conf as arena.conf.bak.\n",
       kLockUnavailable},
      {"--check", {"--check"}, true, 1, "arena.conf would change.\n", kLockUnavailable},
      {"quiet", {"-q"}, true, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] :
         {std::pair{"svs.cfg", config}, std::pair{"arena.conf", kEarlier}}) {
      if (!c.earlier && std::string(name) == "arena.conf") continue;
      ASSERT_EQ(chown(dir.write(name, bytes).c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0300));
    std::vector<std::string> arguments = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                          VELKIN_PROGRAM, "svs.cfg"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProgramResult result = run_program("/usr/bin/setpriv", arguments, dir.path());
    if (result.out.find("cannot open") != std::string::npos) {
      GTEST_SKIP() << "nobody cannot reach " << dir.path();
    }
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_EQ(last_line(result.out), c.last_line);
    EXPECT_EQ(result.err, c.err);
    const bool writes = c.status == 0;
    EXPECT_EQ(dir.read("arena.conf"), writes ? alone.read("arena.conf") : kEarlier);
    EXPECT_EQ(dir.read("arena.conf.bak"), writes && c.earlier ? kEarlier : "<missing>");
  }
}

// Tight limits: a small stack, and memory that runs out somewhere in the run.
TEST(Limits, SmallStack) {
  TempDir dir;
  dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
  dir.write("arena.conf", kEarlier);
  ProgramResult result = run_program(
      "/bin/sh", {"-c", "ulimit -s 72 && exec \"$0\" svs.cfg", VELKIN_PROGRAM}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
}

TEST(Limits, MemoryRunsOut) {
#ifdef VELKIN_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs more address space than any limit here";
#endif
  // Wherever the limit falls, the run either cannot start at all, converts,
  // or says so and changes nothing; somewhere in the sweep it says so.
  int out_of_memory = 0;
  for (int kib = 2048; kib <= 8192; kib += 32) {
    SCOPED_TRACE(kib);
    TempDir dir;
    dir.write("svs.cfg", "[Flag]\nMaxFlags=2\n");
    dir.write("arena.conf", kEarlier);
    ProgramResult result = run_program(
        "/bin/sh",
        {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" svs.cfg", VELKIN_PROGRAM},
        dir.path());
    if (result.status == 127) continue;  // the loader itself found no room
    if (result.status == 0) {
      EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
      break;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(last_line(result.out), "out of memory.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("arena.conf"), kEarlier);
    EXPECT_EQ(entries(dir.path()), 2u);
    ++out_of_memory;
  }
  EXPECT_GT(out_of_memory, 0);
}

// Every signal that ends a process by default and can be caught, sent while
// the run owns names on the disk: what it made goes, arena.conf and
// arena.conf.bak stay as they were, and the process still ends by that signal.
// At the fsync of the new file the handler acts at once; the link of the
// earlier file holds the signal back until its second name is tracked, and
// then both names go. (SIGPIPE and SIGXFSZ stay ignored; signals 32 and 33
// belong to the C library's threads.)
TEST(Signals, EachEndingSignalRemovesWhatTheRunMade) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  std::vector<std::pair<std::string, int>> signals = {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},
      {"SIGILL", SIGILL},       {"SIGTRAP", SIGTRAP},     {"SIGABRT", SIGABRT},
      {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},       {"SIGSEGV", SIGSEGV},
      {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
      {"SIGTERM", SIGTERM},     {"SIGSTKFLT", SIGSTKFLT}, {"SIGXCPU", SIGXCPU},
      {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGIO", SIGIO},
      {"SIGPWR", SIGPWR},       {"SIGSYS", SIGSYS}};
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    signals.emplace_back(std::to_string(number), number);
  }
  for (const auto& [name, number] : signals) {
    for (const char* call : {"fsync:when=1:", "linkat:"}) {
      std::string injection = std::string("inject=") + call + "signal=" + name;
      SCOPED_TRACE(injection);
      TempDir dir;
      dir.write("svs.cfg", "");
      dir.write("arena.conf", kEarlier);
      dir.write("arena.conf.bak", "; the backup before\n");
      // No core file: the directory must hold exactly what it held.
      ProgramResult result = run_program("/bin/sh",
                                         {"-c",
                                          "ulimit -c 0; strace -qq -o /dev/null -e " + injection +
                                              " \"$0\" svs.cfg; echo \"status $?\"",
                                          VELKIN_PROGRAM},
                                         dir.path());
      EXPECT_EQ(last_line(result.out), "status " + std::to_string(128 + number) + "\n");
      EXPECT_EQ(dir.read("arena.conf"), kEarlier);
      EXPECT_EQ(dir.read("arena.conf.bak"), "; the backup before\n");
      EXPECT_EQ(entries(dir.path()), 3u);
    }
  }
}

// A signal at each step of a replacement: before the new file is in place it
// takes away what the run made; once the renames have begun they finish
// first, and the new arena.conf stays.
TEST(Signals, AtEachStep) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  auto lay_out = [](const TempDir& dir) {
    dir.write("svs.cfg", "");
    dir.write("arena.conf", kEarlier);
    dir.write("arena.conf.bak", "; the backup before\n");
  };
  struct Row {
    std::string injection;
    bool replaced;
  };
  const Row rows[] = {
      {"openat:signal=SIGTERM:when=" + when_of(lay_out, {}, "openat", "O_CREAT|O_EXCL"), false},
      {"write:signal=SIGTERM:when=" + when_of(lay_out, {}, "write", ".velkin-"), false},
      {"linkat:signal=SIGTERM", false},
      {"renameat:signal=SIGTERM:when=1", true},
      {"renameat:signal=SIGTERM:when=2", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.injection);
    TempDir dir;
    lay_out(dir);
    ProgramResult result = run_program("/bin/sh",
                                       {"-c",
                                        "strace -qq -o /dev/null -e inject=" + row.injection +
                                            " \"$0\" svs.cfg; echo \"status $?\"",
                                        VELKIN_PROGRAM},
                                       dir.path());
    EXPECT_EQ(last_line(result.out), "status " + std::to_string(128 + SIGTERM) + "\n");
    if (row.replaced) {
      EXPECT_EQ(dir.read("arena.conf").substr(0, 20), "; put this file and ");
      EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
    } else {
      EXPECT_EQ(dir.read("arena.conf"), kEarlier);
      EXPECT_EQ(dir.read("arena.conf.bak"), "; the backup before\n");
    }
    EXPECT_EQ(entries(dir.path()), 3u);
  }
}

// A signal ignored from the start (nohup, a shell's trap '') stays ignored:
// the run goes on and converts.
TEST(Signals, IgnoredFromTheStartStayIgnored) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  TempDir dir;
  dir.write("svs.cfg", "");
  dir.write("arena.conf", kEarlier);
  ProgramResult result = run_program("/bin/sh",
                                     {"-c",
                                      "trap '' HUP && strace -qq -o /dev/null -e "
                                      "inject=fsync:signal=SIGHUP:when=1 \"$0\" svs.cfg; "
                                      "echo \"status $?\"",
                                      VELKIN_PROGRAM},
                                     dir.path());
  EXPECT_EQ(last_line(result.out), "status 0\n");
  EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
  EXPECT_EQ(entries(dir.path()), 3u);
}

// A signal whose default is to be ignored (a child ended, urgent data, the
// terminal resized, a continue) is not watched: sent at the same steps, it
// changes nothing, and the run converts.
TEST(Signals, OnesIgnoredByDefaultLeaveTheRunGoing) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  for (const char* name : {"SIGCHLD", "SIGURG", "SIGWINCH", "SIGCONT"}) {
    for (const char* call : {"fsync:when=1:", "linkat:"}) {
      std::string injection = std::string("inject=") + call + "signal=" + name;
      SCOPED_TRACE(injection);
      TempDir dir;
      dir.write("svs.cfg", "");
      dir.write("arena.conf", kEarlier);
      ProgramResult result = run_program(
          "/usr/bin/strace", {"-qq", "-o", "/dev/null", "-e", injection, VELKIN_PROGRAM, "svs.cfg"},
          dir.path());
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(last_line(result.out), "saving the earlier arena.conf as arena.conf.bak.\n");
      EXPECT_EQ(dir.read("arena.conf").substr(0, 20), "; put this file and ");
      EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
      EXPECT_EQ(entries(dir.path()), 3u);
    }
  }
}

// A signal the system will not let velkin catch (sigaction answers EINVAL:
// valgrind keeps one of the real-time signals for itself) is passed over, and
// the run converts; any other failure to catch one refuses the write
// (FaultInjection.EveryCallFails).
TEST(Signals, OneThatCannotBeCaughtIsPassedOver) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  auto lay_out = [](const TempDir& dir) {
    dir.write("svs.cfg", "");
    dir.write("arena.conf", kEarlier);
  };
  std::string injection = "inject=rt_sigaction:error=EINVAL:when=" +
                          when_of(lay_out, {}, "rt_sigaction", "(SIGUSR1, {sa_handler=0x");
  TempDir dir;
  lay_out(dir);
  ProgramResult result = run_program(
      "/usr/bin/strace", {"-qq", "-o", "/dev/null", "-e", injection, VELKIN_PROGRAM, "svs.cfg"},
      dir.path());
  EXPECT_EQ(result.status, 0) << injection;
  EXPECT_EQ(last_line(result.out), "saving the earlier arena.conf as arena.conf.bak.\n");
  EXPECT_EQ(dir.read("arena.conf.bak"), kEarlier);
  EXPECT_EQ(entries(dir.path()), 3u);
}

}  // namespace
