/*
 * Tests backup_name, which picks the backup path of a file from the backup kind and the names
 * already in its folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/replace.h"

namespace {

struct BackupCase {
  const char* name;
  BackupKind kind;
  // Only the names are given, so no folder is read; backup is empty when none is made.
  std::vector<std::string> folder;  // the names beside the file
  std::string backup;
};

TEST(BackupName, EachKind) {
  // Numbered backups take one past this file's highest "~N~", ignoring gaps, other prefixes,
  // non-digits and trailing text; e.g. ~2~, ~9~, ~10~ give ~11~. kExisting numbers only when a
  // numbered backup already exists, else uses ".bak".
  const BackupCase cases[] = {
      {"none", BackupKind::kNone, {"arena.conf", "arena.conf.~3~"}, ""},
      {"simple", BackupKind::kSimple, {"arena.conf", "arena.conf.~3~"}, "dir/arena.conf.bak"},
      {"numbered, the first",
       BackupKind::kNumbered,
       {"arena.conf", "arena.conf.bak"},
       "dir/arena.conf.~1~"},
      {"numbered past 9, with gaps",
       BackupKind::kNumbered,
       {"arena.conf.~2~", "arena.conf.~10~", "arena.conf.~9~"},
       "dir/arena.conf.~11~"},
      {"numbered: only this file's, only digits",
       BackupKind::kNumbered,
       {"other.conf.~40~", "arena.conf.~~", "arena.conf.~7x~", "xarena.conf.~50~",
        "arena.conf.~8~.bak", "arena.conf.~3~"},
       "dir/arena.conf.~4~"},
      {"existing, with a numbered one",
       BackupKind::kExisting,
       {"arena.conf.~1~"},
       "dir/arena.conf.~2~"},
      {"existing, without",
       BackupKind::kExisting,
       {"arena.conf", "arena.conf.bak"},
       "dir/arena.conf.bak"},
  };
  for (const BackupCase& c : cases) {
    EXPECT_EQ(backup_name("dir/arena.conf", c.kind, c.folder), c.backup) << c.name;
  }
  // A path without a directory gives a backup without one.
  EXPECT_EQ(backup_name("arena.conf", BackupKind::kNumbered, {"arena.conf.~5~"}), "arena.conf.~6~");
}

}  // namespace
