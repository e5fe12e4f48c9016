// Replacing a file the way a careful editor saves one: the new bytes go to a
// temporary file beside the target and reach the disk; the earlier file gets a
// second name; the new file takes the target's name in one rename; only then
// does the second name become the backup. The code here knows nothing of what
// it writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/pieces.h"
#include "sys/files.h"
#include "sys/replace_steps.h"

enum class ReplaceResult {
  kReplaced,      // the file now holds the new bytes
  kCannotCreate,  // no temporary file could be made beside it
  kCannotWrite,   // it may not be written, or writing or replacing failed
  kStdoutFailed,  // the announcement could not be written; nothing changed
};

// How the earlier file is kept, the kinds GNU cp's --backup knows.
enum class BackupKind {
  kNone,      // not kept
  kSimple,    // FILE.bak
  kNumbered,  // FILE.~N~, N one more than the highest there
  kExisting,  // numbered where a numbered backup of FILE is there, else simple
};

// The name the earlier `path` is kept under, given the names in its folder:
// empty for kNone.
std::string backup_name(const std::string& path, BackupKind kind,
                        const std::vector<std::string>& folder_names);

// What became of a replacement.
struct Replacement {
  ReplaceResult result;
  sys::ErrorCode error;  // why it failed, where the system said; 0 otherwise
  // Where the earlier file is, when it failed after the new file took its
  // place and even putting the earlier one back failed; empty otherwise.
  std::string kept_as;
};

// Called once the new file is complete and on disk, right before the earlier
// file changes; `backup` names where the earlier file will be kept, or is empty
// when there is none. Returns false when standard output failed, which
// abandons the replacement.
using AnnounceBackup = std::function<bool(const std::string& backup)>;

// Replaces the file `target` was looked up for (sys::look_up) with a file
// holding `bytes`, the pieces in order, keeping the earlier file as `backup`
// says (the backup's name checked first, and made only once the new file is
// complete). A symbolic link stays a link: the file it leads to is replaced.
// An existing file keeps its permissions (and, where allowed, its owner); one
// the user may not write is refused. The target exists at every moment, and
// one that has gone since it was looked up is a failure. On any failure, or
// an interruption before the new file is in place, the target and its backup
// stay as they were and no name made here remains, but for the one case that
// `kept_as` names.
Replacement replace_file(sys::Target& target, const Pieces& bytes, BackupKind backup,
                         const AnnounceBackup& announce);

// What replace_file would say of `target` before it writes anything: kReplaced
// when nothing it can check refuses it (the file, its folder).
Replacement check_replacement(sys::Target& target);

// Removes whatever a replacement in progress has made so far, for a run that
// must end at once without unwinding (memory ran out).
void abandon_replacement();
