// The diff held against GNU diff and patch over many random pairs of files:
// patch -p0 must turn the old file into the new one exactly, no script may be
// longer than diff's, and the text must be diff's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "diff/unified_diff.h"
#include "tests/temp_dir.h"

namespace {

// The standard output of `command`, run by the shell in `directory`.
std::string output_of(const std::string& command, const TempDir& directory) {
  std::string line = "cd '" + directory.path().string() + "' && " + command;
  std::FILE* pipe = popen(line.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
    out.append(block, got);
  pclose(pipe);
  return out;
}

std::size_t changed_lines(const std::string& diff) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < diff.size(); at = diff.find('\n', at) + 1) {
    if (diff.compare(at, 4, "--- ") == 0 || diff.compare(at, 4, "+++ ") == 0) continue;
    if (diff[at] == '-' || diff[at] == '+') ++count;
    if (diff.find('\n', at) == std::string::npos) break;
  }
  return count;
}

// Pairs of files of lines drawn from few texts, so that equal lines abound,
// with CR LF line ends now and then and sometimes no final line end; or pairs
// of arena.conf files as velkin writes them, with the operator's settings.
class PairMaker {
 public:
  explicit PairMaker(unsigned seed) : random_(seed) {}

  std::pair<std::string, std::string> make_arena_confs() {
    std::string block;
    for (int n = pick({0, 1, 4, 12}); n > 0; --n) {
      block +=
          random_() % 4 == 0 ? "\n" : "Misc:Setting" + std::to_string(random_() % 8) + " = 1\n";
    }
    std::string before = arena_conf(block);
    if (random_() % 2 == 0) {
      block.insert(random_() % 2 == 0 ? 0 : block.size(), "Kill:Reward = 5\n\n");
    }
    std::string after = arena_conf(block);
    if (random_() % 3 == 0) return {crlf(before), crlf(after)};
    return {before, after};
  }

  std::pair<std::string, std::string> make() {
    texts_ = pick({2, 3, 5, 10, 40});
    crlf_ = pick({0, 1, 0}) == 1;
    std::vector<std::string> before = lines(pick({0, 1, 5, 20, 30}));
    std::vector<std::string> after = before;
    for (int edits = pick({0, 1, 3, 8}); edits > 0; --edits) {
      auto at = [&](std::size_t extra) { return random_() % (after.size() + extra); };
      switch (random_() % 3) {
        case 0:
          if (!after.empty()) after.erase(after.begin() + static_cast<long>(at(0)));
          break;
        case 1:
          after.insert(after.begin() + static_cast<long>(at(1)), line());
          break;
        default:
          if (!after.empty()) after[at(0)] = line();
      }
    }
    if (random_() % 3 == 0) after = lines(pick({0, 5, 30}));
    return {joined(before), joined(after)};
  }

 private:
  std::string arena_conf(const std::string& block) {
    std::string text =
        "; put this file and svs.cfg in arenas/<arena name of your choice>\n\n"
        "#include svs.cfg\n\n[General]\nMap = " +
        std::string(random_() % 2 == 0 ? "a" : "b") + ".lvl\n";
    if (random_() % 2 == 0) text += "LevelFiles = x.lvz\n";
    text += "\n[Modules]\nAttachModules = \\\n\tfm_normal";
    for (const char* module : {"points_kill", "points_flag", "points_goal", "fg_wz", "koth"}) {
      if (random_() % 2 == 0) text += std::string(" \\\n\t") + module;
    }
    text += "\n\n";
    if (random_() % 2 == 0) text += "Flag:GameType = $FLAGGAME_TURF\n\n";
    if (random_() % 2 == 0)
      text += "Soccer:SpawnRadius = " + std::to_string(random_() % 3) + "\n\n";
    return text + "; changed settings:\n" + (block.empty() ? "\n" : block);
  }
  static std::string crlf(const std::string& text) {
    std::string lines;
    for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
  }
  int pick(std::initializer_list<int> choices) {
    return *(choices.begin() + random_() % choices.size());
  }
  std::string line() {
    std::string text = random_() % 5 == 0 ? "" : "line " + std::to_string(random_() % texts_);
    return text + (crlf_ && random_() % 5 != 0 ? "\r\n" : "\n");
  }
  std::vector<std::string> lines(int count) {
    std::vector<std::string> made;
    for (int n = 0; n < count; ++n) made.push_back(line());
    return made;
  }
  std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    if (!text.empty() && random_() % 5 == 0) text.pop_back();
    return text;
  }

  std::mt19937 random_;
  int texts_ = 2;
  bool crlf_ = false;
};

// Runs diff and patch over each pair; the number of pairs whose diff is
// diff's own text.
int compare_with_gnu_diff(const std::vector<std::pair<std::string, std::string>>& pairs) {
  TempDir dir;
  for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
    const auto& [before, after] = pairs[pair];
    std::string n = std::to_string(pair);
    dir.write(n + "/old", before);
    dir.write(n + "/x.conf", before);
    dir.write(n + "/new", after);
    dir.write(n + "/ours", unified_diff("x.conf", before, "x.conf", after));
  }
  // One shell for all: a process per pair is what costs.
  output_of("for n in $(seq 0 " + std::to_string(pairs.size() - 1) +
                "); do (cd $n && diff -a -u --label x.conf --label x.conf old new >theirs;"
                " patch -s -p0 -i ours >/dev/null 2>&1); done",
            dir);
  int same = 0;
  for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    std::string n = std::to_string(pair) + "/";
    std::string ours = dir.read(n + "ours"), theirs = dir.read(n + "theirs");
    EXPECT_EQ(dir.read(n + "x.conf"), pairs[pair].second) << ours;
    EXPECT_LE(changed_lines(ours), changed_lines(theirs)) << ours << theirs;
    if (ours == theirs) ++same;
  }
  return same;
}

bool have_diff_and_patch() {
  return access("/usr/bin/diff", X_OK) == 0 && access("/usr/bin/patch", X_OK) == 0;
}

// The files velkin compares: diff's own text, every time.
TEST(UnifiedDiffAgainstGnuDiff, ArenaConfs) {
  if (!have_diff_and_patch()) GTEST_SKIP() << "diff or patch is not installed";
  PairMaker maker(15);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int pair = 0; pair < 250; ++pair) pairs.push_back(maker.make_arena_confs());
  EXPECT_EQ(compare_with_gnu_diff(pairs), 250);
}

// Any files: patch applies it and it is never longer than diff's. Where equal
// lines make several shortest scripts, diff's own heuristics (which lines to
// leave out of its search) now and then pick another one; that happens here
// in 1 pair of 500.
TEST(UnifiedDiffAgainstGnuDiff, RandomPairs) {
  if (!have_diff_and_patch()) GTEST_SKIP() << "diff or patch is not installed";
  PairMaker maker(2026);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int pair = 0; pair < 500; ++pair) pairs.push_back(maker.make());
  EXPECT_EQ(compare_with_gnu_diff(pairs), 499);
}

}  // namespace
