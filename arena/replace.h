// Replacing a file the way a careful editor saves one: the new bytes go to a
// temporary file beside the target, reach the disk, and only then take the
// target's place in one rename, the earlier file kept as a backup. The code
// here knows nothing of what it writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum class ReplaceResult {
  kReplaced,      // the file now holds the new bytes
  kUnchanged,     // it held them already; nothing was written
  kCannotCreate,  // no temporary file could be made beside it
  kCannotWrite,   // it may not be written, or writing or replacing failed
  kAbandoned,     // `confirm` said no
};

// Called once the new file is complete and on disk, right before it replaces
// the earlier one; `backup` names where the earlier file will be kept, or is
// empty when there is none. Returning false abandons the replacement.
using ConfirmReplace = std::function<bool(const std::string& backup)>;

// Replaces `path` with a file holding `bytes`. A symbolic link stays a link:
// the file it leads to is replaced. An existing file keeps its permissions
// (and, where allowed, its owner); one the user may not write is refused. On
// any failure, or a signal that ends the process, the earlier file stays as it
// was and no temporary file remains.
ReplaceResult replace_file(const std::string& path, std::string_view bytes,
                           const ConfirmReplace& confirm);

// `text` with the platform's line ends: LF on POSIX, CR LF on Windows.
std::string native_line_ends(std::string_view text);

// Whether the file at `path` can be read and holds exactly `bytes`.
bool file_holds(const std::string& path, std::string_view bytes);
