// The terminal chooser, driven through a pseudo-terminal that is the chooser's
// controlling terminal, as an operator's console would be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "common/sizes.h"
#include "run/chooser.h"
#include "tests/temp_dir.h"

namespace {

constexpr char kFilter[] = "Config Files (*.cfg)\0*.cfg\0All Files (*.*)\0*.*\0";
constexpr auto kPatience = std::chrono::seconds(20);
// A name that would retitle the terminal and clear its screen if shown as it is.
constexpr char kHostileName[] = "title\x1b]0;owned\x07\x1b[2J caf\xc3\xa9.cfg";

// A child process on a new pseudo-terminal, read and typed at by the test.
class Terminal {
 public:
  explicit Terminal(const std::function<int()>& body) {
    std::fflush(nullptr);
    child_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (child_ == 0) _exit(body());
  }
  ~Terminal() {
    if (child_ > 0) wait();
    if (master_ >= 0) close(master_);
  }

  // Reads what the child shows until `text` has appeared; false at the deadline.
  bool expect(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (screen_.find(text, seen_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The child's exit status, once it has ended.
  int wait() {
    while (read_some(100)) {
    }
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, 0) == child_) child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& screen() const { return screen_; }

 private:
  bool read_some(int timeout_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    char bytes[4096];
    ssize_t got = read(master_, bytes, sizeof bytes);
    if (got <= 0) return false;
    screen_.append(bytes, static_cast<std::size_t>(got));
    return true;
  }

  pid_t child_ = -1;
  int master_ = -1;
  std::string screen_;
  std::size_t seen_ = 0;
};

// Runs the chooser in `directory` on a terminal; it shows its result on the
// terminal too, as "result R [PATH]".
std::function<int()> chooser_in(const std::filesystem::path& directory) {
  return [directory] {
    if (chdir(directory.c_str()) != 0) return 2;
    char path[256] = {};
    int result = ask_config_path(path, kFilter);
    std::printf("result %d [%s]\n", result, path);
    std::fflush(stdout);  // the child ends with _exit
    return 0;
  };
}

// Runs velkin with no arguments in `directory`, its stdout going to `out`.
std::function<int()> velkin_in(const std::filesystem::path& directory,
                               const std::filesystem::path& out) {
  return [directory, out] {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0 || chdir(directory.c_str()) != 0) return 2;
    execl(VELKIN_PROGRAM, VELKIN_PROGRAM, static_cast<char*>(nullptr));
    return 3;
  };
}

class ChooserTest : public testing::Test {
 protected:
  ChooserTest() {
    dir_.write("b.cfg", "");
    dir_.write("a.cfg", "");
    dir_.write("notes.txt", "");
    dir_.write("sub/c.cfg", "");
    dir_.write("42", "");
    dir_.write("x[1].cfg", "");
    dir_.write(kHostileName, "");
    home_dir_.write("h.cfg", "");
    cwd_ = std::filesystem::canonical(dir_.path()).string();
    home_ = home_dir_.path().string();
    setenv("HOME", home_.c_str(), 1);
  }
  TempDir dir_;
  TempDir home_dir_;
  std::string cwd_;
  std::string home_;
};

TEST_F(ChooserTest, ListsTheFilterMatchesSorted) {
  Terminal terminal(chooser_in(dir_.path()));
  ASSERT_TRUE(terminal.expect("Config Files (*.cfg) in " + cwd_));
  ASSERT_TRUE(terminal.expect("1) a.cfg"));
  ASSERT_TRUE(terminal.expect("2) b.cfg"));
  ASSERT_TRUE(terminal.expect("(empty line to cancel): "));
  EXPECT_EQ(terminal.screen().find("notes.txt"), std::string::npos);
  terminal.type("2\n");
  EXPECT_TRUE(terminal.expect("result 1 [" + cwd_ + "/b.cfg]"));
}

struct Answers {
  const char* name;
  std::vector<std::string> typed;  // each after the next prompt
  std::string result;
  std::string said = "";  // shown before the result, when not empty
};

TEST_F(ChooserTest, Answers) {
  const std::string long_name(300, 'x');
  // Names whose full paths have exactly the most characters a path may have, and one more.
  const std::string longest(kChosenPathChars - cwd_.size() - 1, 'L');
  dir_.write(longest, "");
  dir_.write(longest + "L", "");
  const Answers cases[] = {
      {"relative path", {"sub/c.cfg\n"}, "result 1 [" + cwd_ + "/sub/c.cfg]"},
      {"absolute path", {cwd_ + "/sub/c.cfg\n"}, "result 1 [" + cwd_ + "/sub/c.cfg]"},
      {"missing file asks again",
       {"none.cfg\n", "a.cfg\n"},
       "result 1 [" + cwd_ + "/a.cfg]",
       "No file is named none.cfg."},
      {"missing absolute path asks again",
       {"/nonexistent/x.cfg\n", "\n"},
       "result 0 []",
       "No file is named /nonexistent/x.cfg."},
      {"a directory is no file", {"sub\n", "\n"}, "result 0 []", "No file is named sub."},
      {"number beyond the list",
       {"7\n", "\n"},
       "No file is numbered 7, and no file has that name."},
      {"number that names a file", {"42\n"}, "result 1 [" + cwd_ + "/42]"},
      {"home directory", {"~/h.cfg\n"}, "result 1 [" + home_ + "/h.cfg]"},
      {"home directory, missing file",
       {"~/x.cfg\n", "\n"},
       "result 0 []",
       "No file is named ~/x.cfg."},
      {"pattern in another letter case", {"B*.CFG\n", "1\n"}, "result 1 [" + cwd_ + "/b.cfg]"},
      {"a hostile name is listed printable",
       {"title*\n", "1\n"},
       "result 1 [" + cwd_ + "/" + kHostileName + "]",
       "1) title?]0;owned??[2J caf\xc3\xa9.cfg\r\n"},
      {"a hostile name typed back is shown printable",
       {"title\x1b]0;x\x07\n", "\n"},
       "result 0 []",
       "No file is named title?]0;x?."},
      {"path of the most characters", {longest + "\n"}, "result 1 [" + cwd_ + "/" + longest + "]"},
      {"path of one character more",
       {longest + "L\n"},
       "result -1 []",
       "The path is longer than 255 characters."},
      {"pattern in the home directory", {"~/*.cfg\n", "1\n"}, "result 1 [" + home_ + "/h.cfg]"},
      {"brackets match themselves", {"x[1]*\n", "1\n"}, "result 1 [" + cwd_ + "/x[1].cfg]"},
      {"pattern then number", {"sub/*.cfg\n", "1\n"}, "result 1 [" + cwd_ + "/sub/c.cfg]"},
      {"pattern matching nothing", {"*.ini\n", "a.cfg\n"}, "result 1 [" + cwd_ + "/a.cfg]"},
      {"empty line", {"\n"}, "result 0 []"},
      {"end of input", {"\x04"}, "result 0 []"},
      {"path too long", {long_name + "\n"}, "result -1 []"},
  };
  for (const Answers& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal terminal(chooser_in(dir_.path()));
    for (const std::string& keys : c.typed) {
      ASSERT_TRUE(terminal.expect("(empty line to cancel): "));
      terminal.type(keys);
    }
    EXPECT_EQ(terminal.wait(), 0);
    std::size_t said = terminal.screen().find(c.said);
    EXPECT_NE(said, std::string::npos) << terminal.screen();
    EXPECT_NE(terminal.screen().find(c.result, said), std::string::npos) << terminal.screen();
    // Every row lists the directory with the hostile name in it; only the
    // test's own result line may show the name as it is.
    const std::string chooser_shown =
        terminal.screen().substr(0, terminal.screen().rfind("result "));
    EXPECT_EQ(chooser_shown.find('\x1b'), std::string::npos) << terminal.screen();
  }
}

// The Windows dialog's *.cfg shows UPPER.CFG and Arena.Cfg; so does the chooser,
// in the order Windows lists a folder.
TEST_F(ChooserTest, ListsConfigurationsInAnyLetterCase) {
  TempDir mixed;
  for (const char* name : {"UPPER.CFG", "Arena.Cfg", "lower.cfg", "notes.txt", "cfg", "x.cfgx"}) {
    mixed.write(name, "");
  }
  Terminal terminal(chooser_in(mixed.path()));
  ASSERT_TRUE(terminal.expect("1) Arena.Cfg\r\n  2) lower.cfg\r\n  3) UPPER.CFG\r\nFile number"));
  terminal.type("3\n");
  EXPECT_TRUE(terminal.expect("result 1 [" + std::filesystem::canonical(mixed.path()).string() +
                              "/UPPER.CFG]"));
}

TEST(Chooser, NoTerminalChoosesNothing) {
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    setsid();  // a new session has no controlling terminal
    char path[256] = {};
    _exit(ask_config_path(path, kFilter) == 0 && path[0] == '\0' ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// velkin with no arguments at a terminal: the chooser talks on the terminal,
// stdout carries only the program's own messages.
TEST_F(ChooserTest, ConvertsTheChosenFile) {
  TempDir capture;
  Terminal terminal(velkin_in(dir_.path(), capture.path() / "out"));
  ASSERT_TRUE(terminal.expect("(empty line to cancel): "));
  terminal.type("1\n");
  EXPECT_EQ(terminal.wait(), 0);
  EXPECT_EQ(capture.read("out"), "velkin v" VELKIN_VERSION
                                 "\n"
                                 "legacy server configuration to arena.conf converter\n"
                                 "by the velkin developers, free to use and share\n"
                                 "generating map name from .cfg name.\n");
  std::string conf = dir_.read("arena.conf");
  EXPECT_EQ(conf.substr(0, conf.find("[General]")),
            "; put this file and " + cwd_ +
                "/a.cfg in arenas/<arena name of your choice>\n\n"
                "#include a.cfg\n\n");
}

TEST_F(ChooserTest, CancelShowsUsage) {
  TempDir capture;
  Terminal terminal(velkin_in(dir_.path(), capture.path() / "out"));
  ASSERT_TRUE(terminal.expect("(empty line to cancel): "));
  terminal.type("\n");
  EXPECT_EQ(terminal.wait(), 1);
  std::string shown = capture.read("out");
  EXPECT_EQ(shown.substr(shown.find("usage")), "usage:   " + std::string(VELKIN_PROGRAM) +
                                                   " <server.cfg> [<mapname.lvl>]\nexample: " +
                                                   VELKIN_PROGRAM + " svs.cfg alpha.lvl\n");
  EXPECT_EQ(dir_.read("arena.conf"), "<missing>");
}

}  // namespace
