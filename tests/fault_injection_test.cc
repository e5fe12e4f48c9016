// Every system call of a real run failed, one at a time, and the run killed at
// every system call, with strace's fault injection. Each failed call has one
// right outcome: most end the run with status 1 and leave arena.conf (with its
// mode) and arena.conf.bak byte for byte as they were; the few whose failure
// changes nothing the user relies on (flushing the directory after the
// rename, giving the new file its owner, stdio's own probes, the lock against
// other runs) end with status 0 and exactly the new files. A killed run leaves
// the old file or the new one.
// Runs with --diff or --check leave every file as it was, whatever fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

const char kStrace[] = "/usr/bin/strace";
const std::string kConfig = "[Flag]\nMaxFlags=3\n[Notes]\nMapName=alpha\n";
const std::string kEarlier = "; the earlier arena.conf\n; changed settings:\nKill:Reward = 5\n";
const std::string kEarlierBackup = "; the earlier backup\n";
constexpr unsigned kEarlierMode = 0640;
// Calls whose failure is not the program's to handle, or that cannot fail.
const std::set<std::string> kNotFailed = {"exit_group", "getpid",         "geteuid",
                                          "futex",      "rt_sigprocmask", "brk",
                                          "mmap",       "munmap",         "mprotect"};

struct Call {
  std::string name;
  int occurrence;    // the how-many-th call of that name, from 1
  bool in_main;      // made by velkin's own code, not the runtime's start-up
  std::string line;  // as strace shows it
};

// The system calls of a run in `directory` with `options`, in order.
std::vector<Call> trace_run(const std::filesystem::path& directory,
                            const std::vector<std::string>& options) {
  TempDir scratch;
  std::string trace = (scratch.path() / "trace").string();
  std::vector<std::string> arguments = {"-f", "-qq", "-o", trace, VELKIN_PROGRAM, "svs.cfg"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  run_program(kStrace, arguments, directory);
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  bool in_main = false;
  std::string text = scratch.read("trace");
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    std::size_t name = line.find_first_not_of("0123456789 ");
    std::size_t paren = line.find('(', name);
    if (name == std::string::npos || paren == std::string::npos || line[name] == '+') continue;
    Call call{line.substr(name, paren - name), 0, in_main, line.substr(name)};
    call.occurrence = ++seen[call.name];
    // velkin's first act is to ignore SIGPIPE.
    if (call.line.rfind("rt_sigaction(SIGPIPE", 0) == 0) in_main = call.in_main = true;
    calls.push_back(call);
  }
  return calls;
}

bool starts(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

// The descriptor a call returned, as strace shows it ("... = 4").
std::string returned_fd(const std::string& line) { return line.substr(line.rfind("= ") + 2); }

// Whether failing traced[i] must leave the run successful, with exactly the
// new files: the call changes nothing that the user relies on.
bool failure_is_harmless(const std::vector<Call>& traced, std::size_t i) {
  // What each descriptor is open for at this call, and how far the run is.
  std::map<std::string, std::string> opened;
  bool settings_read = false, in_place = false;
  for (std::size_t j = 0; j < i; ++j) {
    const std::string& line = traced[j].line;
    if (starts(line, "openat(AT_FDCWD, \"svs.cfg\"")) opened[returned_fd(line)] = "input";
    if (line.find("O_WRONLY|O_NOCTTY") != std::string::npos) opened[returned_fd(line)] = "check";
    if (line.find(", \"arena.conf\", O_RDONLY") != std::string::npos) {
      opened[returned_fd(line)] = "earlier";
    }
    // the folder, held while it is looked up and replaced in, or opened to
    // be flushed
    if (line.find("O_PATH") != std::string::npos || line.find("O_DIRECTORY") != std::string::npos) {
      opened[returned_fd(line)] = "folder";
    }
    // the earlier file's descriptor, copied for reading it whole
    if (starts(line, "dup(") && opened[line.substr(4, line.find(')') - 4)] == "earlier") {
      opened[returned_fd(line)] = "earlier";
    }
    if (line.find("O_CREAT|O_EXCL") != std::string::npos) opened[returned_fd(line)] = "new";
    if (!in_place && starts(line, "openat(AT_FDCWD, \".\", O_RDONLY") &&
        line.find("O_PATH") == std::string::npos) {
      opened[returned_fd(line)] = "lock";
    }
    if (starts(line, "read(") && opened[line.substr(5, line.find(',') - 5)] == "input") {
      settings_read = true;
    }
    if (starts(line, "renameat(") && line.find(", \"arena.conf\")") != std::string::npos) {
      in_place = true;
    }
  }
  const std::string& line = traced[i].line;
  std::string fd = line.substr(line.find('(') + 1, line.find_first_of(",)") - line.find('(') - 1);
  const std::string& next = i + 1 < traced.size() ? traced[i + 1].line : "";
  return starts(line, "fchown(") ||
         // stdio's probes of stdout, and of a stream before its first read
         starts(line, "newfstatat(1, \"\"") || starts(line, "ioctl(1, TCGETS") ||
         (starts(line, "newfstatat(" + fd + ", \"\"") && opened[fd] != "" &&
          (starts(next, "lseek(" + fd + ",") || starts(next, "read(" + fd + ","))) ||
         // the own-input check, before the settings are read: when arena.conf
         // cannot even be looked at, it is no input; what reads it looks again
         (!settings_read && starts(line, "newfstatat(AT_FDCWD, \"arena.conf\"")) ||
         // the signals velkin ignores, and the handlers put back at the end
         line.find("SIGPIPE") != std::string::npos || line.find("SIGXFSZ") != std::string::npos ||
         (starts(line, "rt_sigaction(") && line.find("SIG_DFL") != std::string::npos &&
          line.find("}, NULL, 8)") != std::string::npos) ||
         // the lock against other runs, without which the run goes on
         (!in_place && starts(line, "openat(AT_FDCWD, \".\", O_RDONLY") &&
          line.find("O_PATH") == std::string::npos) ||
         (starts(line, "flock(") && opened[fd] == "lock") ||
         // closing what was read whole, or opened to ask whether it may be written
         (starts(line, "close(") && opened[fd] != "" && opened[fd] != "new") ||
         // once the new file is in place: the check that the second name went,
         // the directory's flush
         (in_place && !starts(line, "renameat(")) ||
         // the file system's limit on a name's length, where the usual one is taken
         starts(line, "fstatfs(");
}

class FaultInjection : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
#ifdef VELKIN_SANITIZED
    // Its runtime makes system calls of its own, and ends the run when one fails.
    GTEST_SKIP() << "velkin is built with the sanitizers";
#endif
    TempDir clean;
    prepare(clean);
    for (const char* option : {"--diff", "--check"}) {
      ProgramResult compared = run_program(VELKIN_PROGRAM, {"svs.cfg", option}, clean.path());
      ASSERT_EQ(compared.status, 1);
      compared_[option] = compared.out;
    }
    ASSERT_EQ(run_program(VELKIN_PROGRAM, {"svs.cfg"}, clean.path()).status, 0);
    new_conf_ = clean.read("arena.conf");
    ASSERT_NE(new_conf_, kEarlier);
    ASSERT_EQ(new_conf_.substr(new_conf_.size() - 16), "Kill:Reward = 5\n");
  }

  void prepare(const TempDir& dir) {
    dir.write("svs.cfg", kConfig);
    std::filesystem::path conf = dir.write("arena.conf", kEarlier);
    ASSERT_EQ(chmod(conf.c_str(), kEarlierMode), 0);
    dir.write("arena.conf.bak", kEarlierBackup);
  }

  static unsigned mode_of(const std::filesystem::path& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  }

  static bool holds_second_name(const TempDir& dir, const std::string& bytes) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".velkin-", 0) == 0 && dir.read(name) == bytes) return true;
    }
    return false;
  }

  enum class Expect { kSuccess, kFailure, kKilled };

  // Runs velkin under strace with `injection` and checks what it leaves.
  void run_injected(const std::string& injection, Expect expect, bool may_leave_files) {
    SCOPED_TRACE(injection);
    TempDir dir;
    prepare(dir);
    ProgramResult result = run_program(
        kStrace, {"-f", "-qq", "-o", "/dev/null", "-e", injection, VELKIN_PROGRAM, "svs.cfg"},
        dir.path());
    std::string conf = dir.read("arena.conf");
    std::string backup = dir.read("arena.conf.bak");
    bool killed = result.status == 128 + 9 || result.status == -1;
    if (expect == Expect::kSuccess) {
      EXPECT_EQ(result.status, 0) << result.out;
      EXPECT_EQ(conf, new_conf_);
      EXPECT_EQ(backup, kEarlier);
      EXPECT_EQ(mode_of(dir.path() / "arena.conf"), kEarlierMode);
    } else if (expect == Expect::kFailure) {
      EXPECT_EQ(result.status, 1) << result.out;
      EXPECT_EQ(conf, kEarlier);
      EXPECT_EQ(backup, kEarlierBackup);
      EXPECT_EQ(mode_of(dir.path() / "arena.conf"), kEarlierMode);
    } else {
      // Killed: the old file or the new one. Between the last two renames the
      // earlier file may still sit under its second name, never lost.
      EXPECT_TRUE(killed) << result.status;
      EXPECT_TRUE(conf == kEarlier || conf == new_conf_) << conf;
      if (conf == kEarlier) {
        EXPECT_EQ(backup, kEarlierBackup);
      } else if (backup != kEarlier) {
        EXPECT_EQ(backup, kEarlierBackup);
        EXPECT_TRUE(holds_second_name(dir, kEarlier));
      }
      EXPECT_EQ(mode_of(dir.path() / "arena.conf"), kEarlierMode);
    }
    if (killed || may_leave_files) return;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"svs.cfg", "arena.conf", "arena.conf.bak"}));
  }

  // Runs velkin --diff or --check under strace with `injection`: whatever
  // fails, every file stays as it was, and the run ends with the right answer
  // (1: it would change) or with status 2.
  void run_compared(const std::string& option, const std::string& injection) {
    SCOPED_TRACE(option + " " + injection);
    TempDir dir;
    prepare(dir);
    ProgramResult result = run_program(
        kStrace,
        {"-f", "-qq", "-o", "/dev/null", "-e", injection, VELKIN_PROGRAM, "svs.cfg", option},
        dir.path());
    bool killed = result.status == 128 + 9 || result.status == -1;
    if (result.status == 1) {
      EXPECT_EQ(result.out, compared_[option]);
    } else if (!killed) {
      EXPECT_EQ(result.status, 2) << result.out;
    }
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"svs.cfg", kConfig},
                                                         {"arena.conf", kEarlier},
                                                         {"arena.conf.bak", kEarlierBackup}}));
  }

  std::vector<Call> calls(const std::vector<std::string>& options = {}) {
    TempDir dir;
    prepare(dir);
    return trace_run(dir.path(), options);
  }

  std::string new_conf_;
  std::map<std::string, std::string> compared_;  // the output of --diff and of --check
};

TEST_F(FaultInjection, EveryCallFails) {
  std::vector<Call> traced = calls();
  ASSERT_FALSE(traced.empty());
  int injected = 0;
  for (std::size_t i = 0; i < traced.size(); ++i) {
    const Call& call = traced[i];
    if (!call.in_main || kNotFailed.count(call.name)) continue;
    SCOPED_TRACE(call.line);
    // A failed unlink of a temporary file can only leave it behind.
    bool unlink = call.name == "unlink" || call.name == "unlinkat";
    run_injected("inject=" + call.name + ":error=EIO:when=" + std::to_string(call.occurrence),
                 failure_is_harmless(traced, i) ? Expect::kSuccess : Expect::kFailure, unlink);
    ++injected;
  }
  EXPECT_GT(injected, 30);
}

TEST_F(FaultInjection, KilledAtEveryCall) {
  for (const Call& call : calls()) {
    if (call.name == "execve" || call.name == "exit_group") continue;
    run_injected("inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.occurrence),
                 Expect::kKilled, true);
  }
}

TEST_F(FaultInjection, ComparingWritesNothing) {
  for (const char* option : {"--diff", "--check"}) {
    std::vector<Call> traced = calls({option});
    ASSERT_FALSE(traced.empty());
    int injected = 0;
    for (const Call& call : traced) {
      if (call.name == "execve" || call.name == "exit_group") continue;
      std::string when = ":when=" + std::to_string(call.occurrence);
      run_compared(option, "inject=" + call.name + ":signal=SIGKILL" + when);
      if (!call.in_main || kNotFailed.count(call.name)) continue;
      run_compared(option, "inject=" + call.name + ":error=EIO" + when);
      ++injected;
    }
    EXPECT_GT(injected, 10);
  }
}

// The earlier arena.conf is opened for reading once, and only when it exists.
TEST_F(FaultInjection, EarlierFileReadOnce) {
  auto opened = [](const std::vector<Call>& traced) {
    int count = 0;
    for (const Call& call : traced) {
      if (call.line.find("\"arena.conf\", O_RDONLY") != std::string::npos) ++count;
    }
    return count;
  };
  const std::pair<const char*, int> runs[] = {{"--diff", 1}, {"--check", 1}, {"-q", 1}};
  for (const auto& [option, opens] : runs) {
    SCOPED_TRACE(option);
    EXPECT_EQ(opened(calls({option})), opens);
    TempDir fresh;
    fresh.write("svs.cfg", kConfig);
    EXPECT_EQ(opened(trace_run(fresh.path(), {option})), 0);
  }
}

// --explain reads the configuration once, to its end, whatever it found early
// on (a trap may stand anywhere): a read that fails anywhere ends the run with
// "cannot read" and writes nothing. (EveryCallFails holds a conversion to the
// same.)
TEST_F(FaultInjection, EveryFailedReadOfTheConfiguration) {
  std::string config = "[flag]\n[Flag]\nMaxFlags=3\n";
  while (config.size() < 3 * 64 * 1024) config += "; every key is found by now\n";
  const std::vector<std::string> runs[] = {{"--explain", "-q"}, {"--explain"}};
  for (const std::vector<std::string>& options : runs) {
    SCOPED_TRACE(options.size());
    TempDir dir;
    dir.write("svs.cfg", config);
    const std::vector<Call> traced_calls = trace_run(dir.path(), options);
    std::filesystem::remove(dir.path() / "arena.conf");
    int injected = 0;
    for (const Call& call : traced_calls) {
      if (!call.in_main || (call.name != "read" && call.name != "lseek")) continue;
      std::string injection =
          "inject=" + call.name + ":error=EIO:when=" + std::to_string(call.occurrence);
      SCOPED_TRACE(injection);
      std::vector<std::string> traced = {"-f", "-qq",     "-o",           "/dev/null",
                                         "-e", injection, VELKIN_PROGRAM, "svs.cfg"};
      traced.insert(traced.end(), options.begin(), options.end());
      ProgramResult result = run_program(kStrace, traced, dir.path());
      EXPECT_EQ(result.status, 1);
      const std::string failure = "cannot read svs.cfg.\n";
      EXPECT_TRUE(result.out.size() >= failure.size() &&
                  result.out.compare(result.out.size() - failure.size(), failure.size(), failure) ==
                      0)
          << result.out;
      ++injected;
    }
    EXPECT_EQ(injected, 9);  // a seek, then stdio's reads to the end, two a block after the first
    EXPECT_EQ(dir.read("arena.conf", "<none>"), "<none>");
  }
}

// Numbered backups keep the promises of the simple one: a run that fails at
// any step of the replacement leaves arena.conf and every backup as they
// were, and makes no new number.
TEST_F(FaultInjection, NumberedBackupsStayAsTheyWere) {
  auto lay_out = [this](const TempDir& dir) {
    prepare(dir);
    dir.write("arena.conf.~1~", "one\n");
    dir.write("arena.conf.~2~", "two\n");
  };
  TempDir traced_dir;
  lay_out(traced_dir);
  const std::vector<Call> traced = trace_run(traced_dir.path(), {"--backup=numbered"});
  EXPECT_EQ(traced_dir.read("arena.conf.~3~"), kEarlier);
  int injected = 0;
  for (const Call& call : traced) {
    if (!call.in_main ||
        (call.name != "link" && call.name != "linkat" && call.name != "rename" &&
         call.name != "renameat" && call.name != "renameat2" && call.name != "fsync" &&
         call.name != "getdents64" && call.name != "write")) {
      continue;
    }
    const std::string injection =
        "inject=" + call.name + ":error=EIO:when=" + std::to_string(call.occurrence);
    SCOPED_TRACE(injection);
    TempDir dir;
    lay_out(dir);
    ProgramResult result = run_program(kStrace,
                                       {"-f", "-qq", "-o", "/dev/null", "-e", injection,
                                        VELKIN_PROGRAM, "svs.cfg", "--backup=numbered"},
                                       dir.path());
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
    }
    if (result.status == 0) {  // a failure that changes nothing the user relies on
      EXPECT_EQ(files["arena.conf.~3~"], kEarlier);
      continue;
    }
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"svs.cfg", kConfig},
                                                         {"arena.conf", kEarlier},
                                                         {"arena.conf.bak", kEarlierBackup},
                                                         {"arena.conf.~1~", "one\n"},
                                                         {"arena.conf.~2~", "two\n"}}));
    ++injected;
  }
  EXPECT_GT(injected, 5);
}

// The new file reaches the disk after its last write and before it takes
// arena.conf's place; the directory follows the rename.
TEST_F(FaultInjection, FlushedBeforeTheRename) {
  std::vector<Call> traced = calls();
  std::string fd;
  int last_write = -1, flushed = -1, renamed = -1, directory_flushed = -1;
  for (int i = 0; i < static_cast<int>(traced.size()); ++i) {
    const std::string& line = traced[i].line;
    if (line.find("\", O_WRONLY|O_CREAT|O_EXCL") != std::string::npos) {
      // a short name of one length, whatever the target's name
      EXPECT_TRUE(
          std::regex_search(line, std::regex("^openat\\([0-9]+, \"\\.velkin-[0-9A-Za-z]{6}\"")))
          << line;
      fd = line.substr(line.rfind("= ") + 2);
    } else if (!fd.empty() && line.rfind("write(" + fd + ",", 0) == 0) {
      last_write = i;
    } else if (!fd.empty() && flushed < 0 && line.rfind("fsync(" + fd + ")", 0) == 0) {
      flushed = i;
    } else if (std::regex_search(line, std::regex("^renameat\\([0-9]+, \"\\.velkin-")) &&
               line.find(", \"arena.conf\")") != std::string::npos) {
      renamed = i;
    } else if (renamed >= 0 && line.rfind("fsync(", 0) == 0) {
      directory_flushed = i;
    }
  }
  EXPECT_GE(last_write, 0);
  EXPECT_GT(flushed, last_write);
  EXPECT_GT(renamed, flushed);
  EXPECT_GT(directory_flushed, renamed);
}

}  // namespace
