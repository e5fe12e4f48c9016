// Every system call of a real run failed, one at a time, and the run killed at
// every system call, with strace's fault injection. Whatever happens, the run
// ends with status 0 and exactly the new arena.conf, or with status 1 and the
// earlier arena.conf byte for byte; a killed run leaves the old file or the
// new one, never anything else. arena.conf.bak holds the earlier backup or the
// earlier arena.conf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

const char kStrace[] = "/usr/bin/strace";
const std::string kConfig = "[Flag]\nMaxFlags=3\n[Notes]\nMapName=alpha\n";
const std::string kEarlier = "; the earlier arena.conf\n";
const std::string kEarlierBackup = "; the earlier backup\n";
// Calls whose failure is not the program's to handle, or that cannot fail.
const std::set<std::string> kNotFailed = {"exit_group",     "getpid",       "futex",
                                          "rt_sigprocmask", "rt_sigaction", "brk",
                                          "mmap",           "munmap",       "mprotect"};

struct Call {
  std::string name;
  int occurrence;    // the how-many-th call of that name, from 1
  bool in_main;      // made by velkin's own code, not the runtime's start-up
  std::string line;  // as strace shows it
};

// The system calls of a run in `directory`, in order.
std::vector<Call> trace_run(const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments = {"svs.cfg"}) {
  TempDir scratch;
  std::string trace = (scratch.path() / "trace").string();
  std::vector<std::string> traced = {"-f", "-qq", "-o", trace, VELKIN_PROGRAM};
  traced.insert(traced.end(), arguments.begin(), arguments.end());
  run_program(kStrace, traced, directory);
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

class FaultInjection : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
#ifdef VELKIN_SANITIZED
    // Its runtime makes system calls of its own, and ends the run when one fails.
    GTEST_SKIP() << "velkin is built with the sanitizers";
#endif
    TempDir clean;
    clean.write("svs.cfg", kConfig);
    ASSERT_EQ(run_program(VELKIN_PROGRAM, {"svs.cfg"}, clean.path()).status, 0);
    new_conf_ = clean.read("arena.conf");
    ASSERT_NE(new_conf_, kEarlier);
  }

  void prepare(const TempDir& dir) {
    dir.write("svs.cfg", kConfig);
    dir.write("arena.conf", kEarlier);
    dir.write("arena.conf.bak", kEarlierBackup);
  }

  // Runs velkin under strace with `injection` and checks what it leaves.
  void run_injected(const std::string& injection, bool may_leave_files) {
    SCOPED_TRACE(injection);
    TempDir dir;
    prepare(dir);
    ProgramResult result = run_program(
        kStrace, {"-f", "-qq", "-o", "/dev/null", "-e", injection, VELKIN_PROGRAM, "svs.cfg"},
        dir.path());
    std::string conf = dir.read("arena.conf");
    std::string backup = dir.read("arena.conf.bak");
    bool killed = result.status == 128 + 9 || result.status == -1;
    if (result.status == 0) {
      EXPECT_EQ(conf, new_conf_);
      EXPECT_EQ(backup, kEarlier);
    } else if (result.status == 1 || killed) {
      EXPECT_TRUE(conf == kEarlier || (killed && conf == new_conf_)) << conf;
      EXPECT_TRUE(backup == kEarlierBackup || backup == kEarlier) << backup;
    } else {
      ADD_FAILURE() << "status " << result.status << ", stdout " << result.out;
    }
    if (killed || may_leave_files) return;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"svs.cfg", "arena.conf", "arena.conf.bak"}));
  }

  std::vector<Call> calls() {
    TempDir dir;
    prepare(dir);
    return trace_run(dir.path());
  }

  std::string new_conf_;
};

TEST_F(FaultInjection, EveryCallFails) {
  std::vector<Call> traced = calls();
  ASSERT_FALSE(traced.empty());
  int injected = 0;
  for (const Call& call : traced) {
    if (!call.in_main || kNotFailed.count(call.name)) continue;
    // A failed unlink of a temporary file can only leave it behind.
    bool unlink = call.name == "unlink" || call.name == "unlinkat";
    run_injected("inject=" + call.name + ":error=EIO:when=" + std::to_string(call.occurrence),
                 unlink);
    ++injected;
  }
  EXPECT_GT(injected, 20);
}

TEST_F(FaultInjection, KilledAtEveryCall) {
  for (const Call& call : calls()) {
    if (call.name == "execve" || call.name == "exit_group") continue;
    run_injected("inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.occurrence),
                 true);
  }
}

// --explain reads the configuration again; a read that fails there ends the
// run as one that fails in the conversion's own pass does, after whatever it
// had to say by then.
TEST_F(FaultInjection, ExplainReportsEveryFailedRead) {
  TempDir dir;
  dir.write("svs.cfg", "[flag]\n[Flag]\nMaxFlags=3\n");
  const std::vector<std::string> arguments = {"--explain", "-q", "svs.cfg"};
  int injected = 0;
  for (const Call& call : trace_run(dir.path(), arguments)) {
    if (!call.in_main || (call.name != "read" && call.name != "lseek")) continue;
    std::string injection =
        "inject=" + call.name + ":error=EIO:when=" + std::to_string(call.occurrence);
    SCOPED_TRACE(injection);
    std::vector<std::string> traced = {"-f", "-qq",     "-o",          "/dev/null",
                                       "-e", injection, VELKIN_PROGRAM};
    traced.insert(traced.end(), arguments.begin(), arguments.end());
    ProgramResult result = run_program(kStrace, traced, dir.path());
    EXPECT_EQ(result.status, 1);
    const std::string failure = "cannot read svs.cfg.\n";
    EXPECT_TRUE(result.out.size() >= failure.size() &&
                result.out.compare(result.out.size() - failure.size(), failure.size(), failure) ==
                    0)
        << result.out;
    ++injected;
  }
  EXPECT_GE(injected, 6);  // two passes with -q, each a seek and reads
  EXPECT_EQ(dir.read("arena.conf", "<none>"), "<none>");
}

// The new file reaches the disk after its last write and before it takes
// arena.conf's place; the directory follows the rename.
TEST_F(FaultInjection, FlushedBeforeTheRename) {
  std::vector<Call> traced = calls();
  std::string fd;
  int last_write = -1, flushed = -1, renamed = -1, directory_flushed = -1;
  for (int i = 0; i < static_cast<int>(traced.size()); ++i) {
    const std::string& line = traced[i].line;
    if (line.find(".tmp\", O_WRONLY|O_CREAT|O_EXCL") != std::string::npos) {
      fd = line.substr(line.rfind("= ") + 2);
    } else if (!fd.empty() && line.rfind("write(" + fd + ",", 0) == 0) {
      last_write = i;
    } else if (!fd.empty() && flushed < 0 && line.rfind("fsync(" + fd + ")", 0) == 0) {
      flushed = i;
    } else if (line.rfind("rename(", 0) == 0 &&
               line.find(".0.tmp\", \"arena.conf\")") != std::string::npos) {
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
