#include "sys/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/temp_dir.h"

namespace {

// A file read whole, whatever size it was said to have: the size it had when
// opened is only where the block starts, as the file may have grown or
// shrunk since.
TEST(ReadWhole, ReadsToTheEndWhateverTheSizeGiven) {
  TempDir dir;
  std::string large;
  for (int n = 0; large.size() < 200000; ++n) large += "line " + std::to_string(n) + "\n";
  struct ReadCase {
    const char* name;
    std::string bytes;
    long skipped;  // read from here on
    std::uint64_t size;
  };
  const ReadCase cases[] = {
      {"the size it has", large, 0, large.size()},
      {"grown since", large, 0, 1000},
      {"grown by one byte", large, 0, large.size() - 1},
      {"grown from nothing", large, 0, 0},
      {"shrunk since", large, 0, 2 * large.size()},
      {"empty", "", 0, 0},
      {"empty, once larger", "", 0, 100},
      {"from where it stands", large, 7, large.size()},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.write("file", c.bytes).string();
    std::uint64_t opened_size = 1;
    std::FILE* file = sys::open_input(path.c_str(), opened_size);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(opened_size, c.bytes.size());
    ASSERT_EQ(std::fseek(file, c.skipped, SEEK_SET), 0);
    sys::WholeFile whole;
    EXPECT_TRUE(sys::read_whole(file, c.size, whole));
    std::fclose(file);
    EXPECT_EQ(whole.bytes(), std::string_view(c.bytes).substr(static_cast<std::size_t>(c.skipped)));
  }
}

TEST(ReadWhole, NothingOpensButAFile) {
  TempDir dir;
  std::uint64_t size = 1;
  EXPECT_EQ(sys::open_input((dir.path() / "missing").string().c_str(), size), nullptr);
  EXPECT_EQ(sys::open_input(dir.path().string().c_str(), size), nullptr);
}

}  // namespace
