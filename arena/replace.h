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

// Called once the new file is complete and on disk, right before the earlier
// file changes; `backup` names where the earlier file will be kept, or is empty
// when there is none. Returns false when standard output failed, which
// abandons the replacement.
using AnnounceBackup = std::function<bool(const std::string& backup)>;

// Replaces `path` with a file holding `bytes`, the pieces in order, keeping
// the earlier file as `backup` says (the name made only once the new file is
// complete). A
// symbolic link stays a link: the file it leads to is replaced, where the
// kernel would let us write through the link. An existing file keeps its
// permissions (and, where allowed, its owner); one the user may not write is
// refused. The target exists at every moment. On any failure, or an
// interruption before the new file is in place, the target and its backup
// stay as they were and no name made here remains.
ReplaceResult replace_file(const std::string& path, const Pieces& bytes, BackupKind backup,
                           const AnnounceBackup& announce);

// What replace_file would say of `path` before it writes anything: kReplaced
// when nothing it can check refuses it (the file, its links, its folder).
ReplaceResult check_replacement(const std::string& path);

// Removes whatever a replacement in progress has made so far, for a run that
// must end at once without unwinding (memory ran out).
void abandon_replacement();
