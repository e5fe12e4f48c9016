// Links on the way to the output, followed by hand as the kernel would follow
// them: under its rule for links in shared sticky folders whatever its own
// setting (fs.protected_symlinks, which these tests only read), `..` from
// where a link leads, at most 40 of them. Root runs velkin against links
// another user planted, and against a link flipped in and out of arena.conf
// while it runs: nothing of root's may be read, written or backed up.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/strace.h"
#include "tests/temp_dir.h"

namespace {

constexpr uid_t kNobody = 65534;  // and its group, nogroup
const std::string kEarlier = "; root's own arena.conf\n[Flag]\nSpawnRadius = 40\n";
const std::string kDecoy = "; not the file the links lead to\n";
const std::string kHeader = "; put this file and ";  // how a written arena.conf begins
const std::string kSecret = "; changed settings:\nSecret = 1\n";

// The kernel's own setting, for the record: velkin must not depend on it.
std::string protected_symlinks() {
  std::ifstream setting("/proc/sys/fs/protected_symlinks");
  std::string value;
  return setting >> value ? value : "unknown";
}

void record_protected_symlinks() {
  const std::string value = protected_symlinks();
  ::testing::Test::RecordProperty("protected_symlinks", value);
  std::printf("fs.protected_symlinks = %s\n", value.c_str());
}

// `text` with each '@' replaced by `dir`: absolute destinations.
std::string with_folder(const std::string& text, const std::filesystem::path& dir) {
  std::string filled;
  for (char c : text) filled += c == '@' ? dir.string() : std::string(1, c);
  return filled;
}

// Makes the link `at` to `destination`, owned by `owner`.
bool make_link(const std::filesystem::path& at, const std::string& destination, uid_t owner) {
  std::error_code error;
  std::filesystem::create_symlink(destination, at, error);
  return !error && lchown(at.c_str(), owner, owner) == 0;
}

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Everything under `root`, links not followed: each entry's type, mode and
// owner, and a file's bytes or a link's destination. Equal snapshots mean
// nothing was written, renamed, made or left there (no .bak, no .velkin-).
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::filesystem::path& root) {
  Snapshot entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat status;
    if (lstat(entry.path().c_str(), &status) != 0) continue;
    std::string description =
        std::to_string(status.st_mode) + " uid " + std::to_string(status.st_uid) + ": ";
    if (S_ISLNK(status.st_mode)) {
      description += "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      description += bytes_of(entry.path());
    }
    entries[entry.path().lexically_relative(root).string()] = description;
  }
  return entries;
}

std::string shown(const Snapshot& entries) {
  std::string text;
  for (const auto& [name, description] : entries) text += name + "  " + description + "\n";
  return text;
}

// The regular files in the folder `fd` (named `path`) and in the folders
// below it that hold `text`. Each name is opened relative to its folder
// without following a link, so that one flipped to a link meanwhile is
// passed over rather than read through.
void find_holding(int fd, const std::string& path, const std::string& text,
                  std::vector<std::string>& found) {
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    int opened =
        openat(dirfd(listing), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) continue;
    struct stat status;
    if (fstat(opened, &status) != 0) {
      close(opened);
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      find_holding(opened, path + "/" + name, text, found);
      continue;
    }
    std::string bytes;
    if (S_ISREG(status.st_mode)) {
      char block[4096];
      for (ssize_t got; (got = read(opened, block, sizeof block)) > 0;)
        bytes.append(block, static_cast<std::size_t>(got));
    }
    close(opened);
    if (bytes.find(text) != std::string::npos) found.push_back(path + "/" + name);
  }
  closedir(listing);
}

std::vector<std::string> files_holding(const std::filesystem::path& root, const std::string& text) {
  std::vector<std::string> found;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) find_holding(fd, root.string(), text, found);
  return found;
}

std::size_t leftovers(const std::filesystem::path& root) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    count += entry.path().filename().string().rfind(".velkin-", 0) == 0;
  }
  return count;
}

const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                            "--clear-groups"};

bool can_switch_user() { return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0; }

// The one outcome of a run over links: refused with a message and its
// reason, changing nothing; or followed to `reached` (from the test's
// folder), which is written, the file that was there becoming its backup.
struct Outcome {
  int status;
  std::string out;  // with -q: only a failure's message
  std::string err;
  std::string reached;  // when followed
};

// Runs velkin -q -o `output` (without -o when empty) on svs.cfg in `dir`,
// under `wrapper` (a program and its arguments: setpriv, strace) when given,
// and holds it to `expected`.
void expect_outcome(const TempDir& dir, const std::string& output, const Outcome& expected,
                    const std::vector<std::string>& wrapper = {}) {
  const Snapshot before = snapshot(dir.path());
  std::vector<std::string> arguments = {"-q", "svs.cfg"};
  if (!output.empty()) arguments.insert(arguments.begin() + 1, {"-o", output});
  std::string program = VELKIN_PROGRAM;
  if (!wrapper.empty()) {
    arguments.insert(arguments.begin(), VELKIN_PROGRAM);
    arguments.insert(arguments.begin(), wrapper.begin() + 1, wrapper.end());
    program = wrapper[0];
  }
  ProgramResult result = run_program(program, arguments, dir.path());
  EXPECT_EQ(result.status, expected.status);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  Snapshot after = snapshot(dir.path());
  Snapshot unchanged = before;
  if (!expected.reached.empty()) {
    const std::string& reached = expected.reached;
    const bool existed = before.count(reached) > 0;
    EXPECT_EQ(dir.read(reached).substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(dir.read(reached + ".bak"), existed ? kEarlier : "<missing>");
    if (existed) {
      // The new file has the earlier one's type, mode and owner.
      const std::string& earlier = before.at(reached);
      EXPECT_EQ(after[reached].substr(0, earlier.find(':')), earlier.substr(0, earlier.find(':')));
    }
    after.erase(reached);
    after.erase(reached + ".bak");
    unchanged.erase(reached);
  }
  EXPECT_EQ(shown(after), shown(unchanged));
}

// Planted links: a link in a shared folder, at each part of the output's
// path, leading to root's files. Where the kernel's rule forbids following
// it (a sticky, world-writable folder; the link neither root's nor the
// folder owner's) the run writes nothing through it, says so, and changes
// nothing anywhere; where the rule allows it, the link is followed as any
// other and stays a link.
TEST(PlantedLinks, AtEachPartOfThePath) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  record_protected_symlinks();
  struct Link {
    const char* at;
    const char* destination;  // '@' for the test's folder
    bool planted;             // made by the other user, or else root's own
  };
  struct Row {
    const char* name;
    std::vector<Link> links;
    std::string output;
    std::string shown;    // the output as messages name it
    std::string reached;  // where the links lead
  };
  // Whether -o names a folder is the kernel's own look, which follows the
  // link where its setting lets it: the refusal then names the file in it.
  const std::string folder_named =
      protected_symlinks() == "0" ? "shared/dl/arena.conf" : "shared/dl";
  const Row rows[] = {
      {"the last part, to root's file",
       {{"shared/arena.conf", "../rootdir/arena.conf", true}},
       "shared/arena.conf",
       "shared/arena.conf",
       "rootdir/arena.conf"},
      {"the last part, absolute",
       {{"shared/arena.conf", "@/rootdir/arena.conf", true}},
       "shared/arena.conf",
       "shared/arena.conf",
       "rootdir/arena.conf"},
      {"the last part, dangling into root's folder",
       {{"shared/arena.conf", "../rootdir/new.conf", true}},
       "shared/arena.conf",
       "shared/arena.conf",
       "rootdir/new.conf"},
      {"a folder in the middle",
       {{"shared/dl", "../rootdir", true}},
       "shared/dl/arena.conf",
       "shared/dl/arena.conf",
       "rootdir/arena.conf"},
      {"the folder -o names",
       {{"shared/dl", "../rootdir", true}},
       "shared/dl",
       folder_named,
       "rootdir/arena.conf"},
      {"a folder, then .. from where it leads",
       {{"shared/dl", "../rootdir/sub", true}},
       "shared/dl/../arena.conf",
       "shared/dl/../arena.conf",
       "rootdir/arena.conf"},
      {"the second of a chain, a file link",
       {{"rootlinks/arena.conf", "../shared/hop", false},
        {"shared/hop", "../rootdir/arena.conf", true}},
       "rootlinks/arena.conf",
       "rootlinks/arena.conf",
       "rootdir/arena.conf"},
      {"the second of a chain, a folder link",
       {{"rootlinks/arena.conf", "../shared/dl/arena.conf", false},
        {"shared/dl", "../rootdir", true}},
       "rootlinks/arena.conf",
       "rootlinks/arena.conf",
       "rootdir/arena.conf"},
  };
  struct Folder {
    const char* name;
    std::filesystem::perms mode;
    uid_t owner;       // the shared folder's
    uid_t planted_by;  // the planted links' owner
    bool followed;
  };
  const Folder folders[] = {
      {"sticky and world-writable, links another user's", std::filesystem::perms(01777), 0, kNobody,
       false},
      {"sticky and world-writable, links root's (the follower)", std::filesystem::perms(01777), 0,
       0, true},
      {"sticky and world-writable, links of the folder's owner", std::filesystem::perms(01777),
       kNobody, kNobody, true},
      {"world-writable, not sticky", std::filesystem::perms(0777), 0, kNobody, true},
      {"sticky, writable by its owner only", std::filesystem::perms(01755), 0, kNobody, true},
  };
  for (const Folder& folder : folders) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(folder.name) + "; " + row.name);
      TempDir dir;
      std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
      dir.write("svs.cfg", "[Misc]\n");
      std::filesystem::create_directories(dir.path() / "rootdir/sub");
      std::filesystem::permissions(dir.write("rootdir/arena.conf", kEarlier),
                                   std::filesystem::perms(0600));
      std::filesystem::permissions(dir.path() / "rootdir", std::filesystem::perms(0700));
      std::filesystem::create_directory(dir.path() / "rootlinks");
      std::filesystem::create_directory(dir.path() / "shared");
      ASSERT_EQ(chown((dir.path() / "shared").c_str(), folder.owner, folder.owner), 0);
      std::filesystem::permissions(dir.path() / "shared", folder.mode);
      for (const Link& link : row.links) {
        ASSERT_TRUE(make_link(dir.path() / link.at, with_folder(link.destination, dir.path()),
                              link.planted ? folder.planted_by : 0));
      }
      if (folder.followed) {
        expect_outcome(dir, row.output, {0, "", "", row.reached});
      } else {
        expect_outcome(dir, row.output,
                       {1, "cannot write " + row.shown + ".\n",
                        "velkin: " + row.shown + ": Permission denied\n", ""});
      }
    }
  }
}

// Another user's process running beside root's runs.
class Child {
 public:
  explicit Child(const std::function<void()>& body) {
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      body();
      _exit(0);
    }
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  // Ends it for good: once this returns it touches nothing more.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// Another user flips a part of the output's path in a sticky world-writable
// folder, each time in one rename, between something of its own (arena.conf
// without a changed-settings block, or a folder holding one) and a link to
// root's folder or file, where root's arena.conf holds a block. Each of
// root's runs either reads the user's file and writes from it, finds it up to
// date, or finds the link and refuses it: root's file is never read, so its
// block reaches no file, and nothing of root's is written or backed up.
TEST(PlantedLinks, FlippedLinkIsNeverRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  record_protected_symlinks();
#ifdef VELKIN_SANITIZED
  constexpr int kRuns = 50;  // a sanitized run takes ten times as long to start
#else
  constexpr int kRuns = 400;
#endif
  const std::string own = "; the other user's own\n";
  struct Race {
    const char* name;
    std::string output;
    // Lays out the user's things in the shared folder (the current one);
    // then one round of flips there, as that user: false when it failed.
    std::function<bool()> lay_out;
    std::function<bool()> flip;
  };
  const Race races[] = {
      {"arena.conf, a file or a link to root's", "shared/arena.conf",
       [&own] {
         std::ofstream("own") << own;
         return chown("own", kNobody, kNobody) == 0 && link("own", "arena.conf") == 0;
       },
       [] {
         // A rename onto another name of the same file changes nothing, and
         // may leave either name behind: each is renamed whatever came before.
         [[maybe_unused]] int made = symlink("../rootdir/arena.conf", "flip-link");
         bool flipped = rename("flip-link", "arena.conf") == 0;
         made = link("own", "flip-file");
         return rename("flip-file", "arena.conf") == 0 && flipped;
       }},
      {"a folder on the way, a folder or a link to root's", "shared/dl/arena.conf",
       [&own] {
         std::filesystem::create_directory("dl");
         std::ofstream("dl/arena.conf") << own;
         return chown("dl", kNobody, kNobody) == 0 &&
                chown("dl/arena.conf", kNobody, kNobody) == 0 &&
                make_link("other", "../rootdir", kNobody);
       },
       [] { return renameat2(AT_FDCWD, "other", AT_FDCWD, "dl", RENAME_EXCHANGE) == 0; }},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.name);
    TempDir dir, scratch;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    dir.write("svs.cfg", "[Misc]\n");
    std::filesystem::permissions(dir.write("rootdir/arena.conf", kSecret),
                                 std::filesystem::perms(0600));
    std::filesystem::permissions(dir.path() / "rootdir", std::filesystem::perms(0700));
    const Snapshot root_before = snapshot(dir.path() / "rootdir");
    const std::filesystem::path shared = dir.path() / "shared";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(shared);
    const bool laid_out = race.lay_out();
    std::filesystem::current_path(here);
    ASSERT_TRUE(laid_out);

    // What a run prints before it replaces anything: a run that creates its output.
    const std::string before_output =
        run_program(VELKIN_PROGRAM, {"-o", (scratch.path() / "new.conf").string(), "svs.cfg"},
                    dir.path())
            .out;
    const std::string map_line = "generating map name from .cfg name.\n";
    ASSERT_GE(before_output.size(), map_line.size());
    ASSERT_EQ(before_output.substr(before_output.size() - map_line.size()), map_line);

    // The first round of flips said on a pipe, so that the runs begin only
    // once it is flipping.
    int flipping[2];
    ASSERT_EQ(pipe(flipping), 0);
    Child flipper([&shared, &flipping, &race] {
      close(flipping[0]);
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
      if (chdir(shared.c_str()) != 0) {  // a private temporary folder above
        [[maybe_unused]] ssize_t said = write(flipping[1], "c", 1);
        _exit(1);
      }
      [[maybe_unused]] ssize_t said = write(flipping[1], race.flip() ? "y" : "n", 1);
      close(flipping[1]);
      for (;;) race.flip();
    });
    ASSERT_TRUE(flipper.started());
    close(flipping[1]);
    char flipped = 0;
    EXPECT_EQ(read(flipping[0], &flipped, 1), 1);
    close(flipping[0]);
    if (flipped == 'c') GTEST_SKIP() << "nobody cannot reach " << shared;
    ASSERT_EQ(flipped, 'y') << "the other user's process cannot flip " << race.output;

    const std::string refused = "cannot write " + race.output + ".\n";
    const std::string refusal = "velkin: " + race.output + ": Permission denied\n";
    const std::string replaced =
        "saving the earlier " + race.output + " as " + race.output + ".bak.\n";
    int refusals = 0, replacements = 0, up_to_date = 0;
    for (int run = 0; run < kRuns; ++run) {
      ProgramResult result =
          run_program(VELKIN_PROGRAM, {"-o", race.output, "svs.cfg"}, dir.path());
      const bool prefixed = result.out.compare(0, before_output.size(), before_output) == 0;
      const std::string said = prefixed ? result.out.substr(before_output.size()) : result.out;
      if (prefixed && result.status == 1 && said == refused && result.err == refusal) {
        ++refusals;
      } else if (prefixed && result.status == 0 && said == replaced && result.err.empty()) {
        ++replacements;
      } else if (prefixed && result.status == 0 && said.empty() && result.err.empty()) {
        ++up_to_date;
      } else {
        ADD_FAILURE() << "run " << run << ": status " << result.status << "\n"
                      << result.out << result.err;
        break;
      }
      std::vector<std::string> holding = files_holding(shared, "Secret");
      if (!holding.empty()) {
        ADD_FAILURE() << "run " << run << " wrote root's block into " << holding[0];
        break;
      }
    }
    flipper.stop();
    const std::string counts = std::to_string(refusals) + " refused the link, " +
                               std::to_string(replacements) + " replaced the user's file, " +
                               std::to_string(up_to_date) + " up to date";
    RecordProperty(race.output, counts);
    std::printf("%s, %d runs: %s\n", race.name, kRuns, counts.c_str());
    EXPECT_EQ(files_holding(dir.path(), "Secret"),
              std::vector<std::string>{(dir.path() / "rootdir/arena.conf").string()});
    EXPECT_EQ(shown(snapshot(dir.path() / "rootdir")), shown(root_before));
    EXPECT_EQ(leftovers(dir.path()), 0u);
    // Both ways were taken: the flips did reach the runs.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(replacements, 0);
  }
}

// At most 40 links on the way, however they are spread over the path's
// parts, as the kernel's own walk: the 41st is too many.
TEST(Links, FortyAtMost) {
  struct Row {
    const char* name;
    int folder_links;  // d1 -> d2 -> ... -> real, the output's folder
    int file_links;    // arena.conf -> f1 -> ... -> real.conf, in real
    std::string output;
  };
  const Row rows[] = {
      {"file links", 0, 40, "real/arena.conf"},
      {"file links", 0, 41, "real/arena.conf"},
      {"folder and file links", 20, 20, "d1/arena.conf"},
      {"folder and file links", 20, 21, "d1/arena.conf"},
      {"folder links", 40, 0, "d1/real.conf"},
      {"folder links", 41, 0, "d1/real.conf"},
  };
  for (const Row& row : rows) {
    const int links = row.folder_links + row.file_links;
    SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(links));
    TempDir dir;
    dir.write("svs.cfg", "[Misc]\n");
    dir.write("real/real.conf", kEarlier);
    for (int i = 1; i <= row.folder_links; ++i) {
      std::string next = i == row.folder_links ? "real" : "d" + std::to_string(i + 1);
      std::filesystem::create_symlink(next, dir.path() / ("d" + std::to_string(i)));
    }
    for (int i = 0; i < row.file_links; ++i) {
      std::string name = i == 0 ? "arena.conf" : "f" + std::to_string(i);
      std::string next = i + 1 == row.file_links ? "real.conf" : "f" + std::to_string(i + 1);
      std::filesystem::create_symlink(next, dir.path() / "real" / name);
    }
    if (links <= 40) {
      expect_outcome(dir, row.output, {0, "", "", "real/real.conf"});
    } else {
      expect_outcome(dir, row.output,
                     {1, "cannot read " + row.output + ".\n",
                      "velkin: " + row.output + ": Too many levels of symbolic links\n", ""});
    }
  }
}

// Paths and destinations whose forms the walk must read as the kernel does:
// `..` from where a folder link leads, `.` and trailing separators, absolute
// destinations, and paths through a file.
TEST(Links, PathFormsAsTheKernelReadsThem) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // at, destination ('@': the folder)
    std::string output;
    Outcome outcome;
  };
  auto not_a_folder = [](const std::string& name) {
    return Outcome{1, "cannot read " + name + ".\n", "velkin: " + name + ": Not a directory\n", ""};
  };
  auto written = [](const std::string& reached) { return Outcome{0, "", "", reached}; };
  const Row rows[] = {
      {".. after a folder link", {{"dl", "a/sub"}}, "dl/../arena.conf", written("a/arena.conf")},
      {".. after a folder link, in a link's destination",
       {{"dl", "a/sub"}, {"via", "dl/../arena.conf"}},
       "via",
       written("a/arena.conf")},
      {".. in a folder link's destination",
       {{"up", "a/sub/.."}},
       "up/arena.conf",
       written("a/arena.conf")},
      {". parts", {}, "./a/./arena.conf", written("a/arena.conf")},
      {"doubled separators", {{"dl", "a//sub"}}, ".//dl//arena.conf", written("a/sub/arena.conf")},
      {"a destination of one letter", {{"one", "a"}}, "one/arena.conf", written("a/arena.conf")},
      {"a trailing separator after a folder", {}, "a/", written("a/arena.conf")},
      {"a folder link with a trailing separator",
       {{"dl", "a/sub"}},
       "dl/",
       written("a/sub/arena.conf")},
      {"absolute", {}, "@/a/arena.conf", written("a/arena.conf")},
      {"an absolute destination", {{"abs", "@/a/arena.conf"}}, "abs", written("a/arena.conf")},
      {"an absolute folder link", {{"abs", "@/a"}}, "abs/arena.conf", written("a/arena.conf")},
      {"an absolute destination, .. above the root",
       {{"abs", "/../..@/a/arena.conf"}},
       "abs",
       written("a/arena.conf")},
      {"a trailing separator after a file", {}, "a/arena.conf/", not_a_folder("a/arena.conf/")},
      {". after a file", {}, "a/arena.conf/.", not_a_folder("a/arena.conf/.")},
      {".. after a file", {}, "a/arena.conf/..", not_a_folder("a/arena.conf/..")},
      {"a path through a file", {}, "svs.cfg/arena.conf", not_a_folder("svs.cfg/arena.conf")},
      {"a link through a file",
       {{"through", "svs.cfg/arena.conf"}},
       "through",
       not_a_folder("through")},
      {"a link to a file, then a separator",
       {{"slashed", "a/arena.conf/"}},
       "slashed",
       not_a_folder("slashed")},
      {"a link to a file, then .",
       {{"dotted", "a/arena.conf/."}},
       "dotted",
       not_a_folder("dotted")},
      {"a link to a file, given with a separator after it",
       {{"lnk", "a/arena.conf"}},
       "lnk/",
       not_a_folder("lnk/")},
      {"a link to a file, given with . after it",
       {{"lnk", "a/arena.conf"}},
       "lnk/.",
       not_a_folder("lnk/.")},
      {"a dangling link, given with a separator after it",
       {{"dangling", "a/new.conf"}},
       "dangling/",
       {1, "cannot create dangling/.\n", "velkin: dangling/: No such file or directory\n", ""}},
      // Without -o the output is arena.conf whatever it is: a folder there,
      // through a link, is refused as the folder it is.
      {"arena.conf a link to a folder, without -o",
       {{"arena.conf", "a/sub"}},
       "",
       {1, "cannot write arena.conf.\n", "velkin: arena.conf: Is a directory\n", ""}},
      {"arena.conf a link to a folder, given with a separator",
       {{"arena.conf", "a/sub/"}},
       "",
       {1, "cannot write arena.conf.\n", "velkin: arena.conf: Is a directory\n", ""}},
      {"a missing folder, then a separator",
       {},
       "a/missing/",
       {1, "cannot create a/missing/.\n", "velkin: a/missing/: No such file or directory\n", ""}},
      {"a missing folder, then .",
       {},
       "a/missing/.",
       {1, "cannot create a/missing/..\n", "velkin: a/missing/.: No such file or directory\n", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.write("svs.cfg", "[Misc]\n");
    dir.write("a/arena.conf", kEarlier);
    dir.write("a/sub/arena.conf", kEarlier);
    // Where `..` taken from the link's own folder would lead.
    dir.write("arena.conf", kDecoy);
    for (const auto& [at, destination] : row.links) {
      std::filesystem::remove(dir.path() / at);
      std::filesystem::create_symlink(with_folder(destination, dir.path()), dir.path() / at);
    }
    expect_outcome(dir, with_folder(row.output, dir.path()), row.outcome);
  }
}

// The backup is named from where the links lead: a relative destination from
// the link's own folder, an absolute one as it is.
TEST(Links, BackupIsNamedWhereTheLinksLead) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // at, destination ('@': the folder)
    std::string output;
    std::string backup;   // as the run names it
    std::string reached;  // from the test's folder
  };
  const Row rows[] = {
      {"a relative destination into a folder",
       {{"links/arena.conf", "s/main.conf"}},
       "links/arena.conf",
       "links/s/main.conf.bak",
       "links/s/main.conf"},
      {"a relative destination that goes up",
       {{"links/arena.conf", "../a/arena.conf"}},
       "links/arena.conf",
       "links/../a/arena.conf.bak",
       "a/arena.conf"},
      {"an absolute destination",
       {{"links/arena.conf", "@/a/arena.conf"}},
       "links/arena.conf",
       "@/a/arena.conf.bak",
       "a/arena.conf"},
      {"a folder link, then a file link",
       {{"dl", "a"}, {"a/arena.conf", "sub/arena.conf"}},
       "dl/arena.conf",
       "dl/sub/arena.conf.bak",
       "a/sub/arena.conf"},
      {"a chain of two",
       {{"links/arena.conf", "../hops/hop"}, {"hops/hop", "../a/arena.conf"}},
       "links/arena.conf",
       "links/../hops/../a/arena.conf.bak",
       "a/arena.conf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.write("svs.cfg", "[Misc]\n");
    dir.write("a/arena.conf", kEarlier);
    dir.write("a/sub/arena.conf", kEarlier);
    dir.write("links/s/main.conf", kEarlier);
    std::filesystem::create_directory(dir.path() / "hops");
    for (const auto& [at, destination] : row.links) {
      std::filesystem::remove(dir.path() / at);
      std::filesystem::create_symlink(with_folder(destination, dir.path()), dir.path() / at);
    }
    ProgramResult result = run_program(VELKIN_PROGRAM, {"-o", row.output, "svs.cfg"}, dir.path());
    EXPECT_EQ(result.status, 0);
    const std::string said =
        "saving the earlier " + row.output + " as " + with_folder(row.backup, dir.path()) + ".\n";
    EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), said.size())),
              said);
    EXPECT_EQ(dir.read(row.reached).substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(dir.read(row.reached + ".bak"), kEarlier);
    EXPECT_EQ(leftovers(dir.path()), 0u);
  }
}

// Between the walk's look at a name and its opening, another process may put
// something else there: the walk then looks again, up to as many times as it
// would follow links, and fails at once on any other error. strace fails the
// opening as such a change would, or opens a device in its stead.
TEST(Links, LooksAgainWhenANameChangesBetweenTwoLooks) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  struct Row {
    const char* name;
    const char* opened;  // the name whose opening fails, as the walk opens it in its folder
    const char* injection;
    Outcome outcome;
  };
  const Outcome looked_again = {0, "", "", "a/arena.conf"};
  auto failed = [](const std::string& reason) {
    return Outcome{1, "cannot read a/arena.conf.\n", "velkin: a/arena.conf: " + reason + "\n", ""};
  };
  const Row rows[] = {
      {"the file, a link for a moment", "arena.conf", "error=ELOOP:when=1", looked_again},
      {"the file, a device that does not open", "arena.conf", "error=ENXIO:when=1", looked_again},
      {"the file, gone for a moment", "arena.conf", "error=ENOENT:when=1", looked_again},
      // A device in its place when opened: standard input, /dev/null.
      {"the file, a device for a moment", "arena.conf", "retval=0:when=1", looked_again},
      {"the file, changed 40 times", "arena.conf", "error=ELOOP:when=1..40", looked_again},
      {"the file, changing all the time", "arena.conf", "error=ELOOP:when=1..100",
       failed("Too many levels of symbolic links")},
      {"the file, refused", "arena.conf", "error=EACCES:when=1", failed("Permission denied")},
      {"the folder, a link for a moment", "a", "error=ELOOP:when=1", looked_again},
      {"the folder, a file for a moment", "a", "error=ENOTDIR:when=1", looked_again},
      {"the folder, gone for a moment", "a", "error=ENOENT:when=1", looked_again},
      {"the folder, changed 40 times", "a", "error=ENOTDIR:when=1..40", looked_again},
      {"the folder, changing all the time", "a", "error=ENOTDIR:when=1..100",
       failed("Not a directory")},
      {"the folder, refused", "a", "error=EACCES:when=1", failed("Permission denied")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.injection);
    TempDir dir;
    dir.write("svs.cfg", "[Misc]\n");
    dir.write("a/arena.conf", kEarlier);
    expect_outcome(dir, "a/arena.conf", row.outcome,
                   {"/usr/bin/strace", "-f", "--quiet=all", "-o", "/dev/null", "-P", row.opened,
                    "-e", "trace=openat", "-e", std::string("inject=openat:") + row.injection});
  }
}

// A link read whole fills the room its size left for it only when it grew
// since that size was taken (another link renamed onto its name): its
// destination is then not the one looked at, and is not followed. strace
// makes the read say so.
TEST(Links, LinkThatGrewWhileReadIsNotFollowed) {
  if (const char* reason = why_no_strace()) GTEST_SKIP() << reason;
  TempDir dir;
  dir.write("svs.cfg", "[Misc]\n");
  dir.write("a/real.conf", kEarlier);
  std::filesystem::create_symlink("real.conf", dir.path() / "a/arena.conf");
  // "real.conf" and the room for one more byte.
  expect_outcome(
      dir, "a/arena.conf",
      {1, "cannot read a/arena.conf.\n", "velkin: a/arena.conf: Input/output error\n", ""},
      {"/usr/bin/strace", "-f", "--quiet=all", "-o", "/dev/null", "-P", "arena.conf", "-e",
       "trace=readlinkat", "-e", "inject=readlinkat:retval=10"});
}

// A user who may not search a folder cannot look into it, by its name or
// through a link; one who may search and write a folder but not list it
// replaces a file there: the walk needs no more than the kernel's own.
TEST(Links, SearchPermissionAsAnotherUser) {
  if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  struct Row {
    const char* name;
    std::string output;
    Outcome outcome;
  };
  const Row rows[] = {
      {"a folder without search permission",
       "locked/arena.conf",
       {1, "cannot read locked/arena.conf.\n", "velkin: locked/arena.conf: Permission denied\n",
        ""}},
      {"that folder, named by -o",
       "locked",
       {1, "cannot read locked/arena.conf.\n", "velkin: locked/arena.conf: Permission denied\n",
        ""}},
      {"a link into that folder",
       "into",
       {1, "cannot read into.\n", "velkin: into: Permission denied\n", ""}},
      {"a folder that may be searched and written, not listed",
       "blind/arena.conf",
       {0, "", "", "blind/arena.conf"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    dir.write("svs.cfg", "[Misc]\n");
    dir.write("locked/arena.conf", kEarlier);
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms(0700));
    std::filesystem::create_symlink("locked/arena.conf", dir.path() / "into");
    const std::filesystem::path blind = dir.write("blind/arena.conf", kEarlier);
    ASSERT_EQ(chown(blind.c_str(), kNobody, kNobody), 0);
    std::filesystem::permissions(dir.path() / "blind", std::filesystem::perms(0733));
    ProgramResult reach = run_program(
        "/usr/bin/setpriv",
        {kAsNobody[1], kAsNobody[2], kAsNobody[3], "/bin/test", "-r", "svs.cfg"}, dir.path());
    if (reach.status != 0) GTEST_SKIP() << "nobody cannot reach " << dir.path();
    expect_outcome(dir, row.output, row.outcome, kAsNobody);
  }
}

}  // namespace
