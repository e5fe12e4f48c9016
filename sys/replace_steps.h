// The few file operations that replacing a file is built from, one set per
// platform (posix.cc, win32.cc). The order of the steps, and what they promise
// together, is in arena/replace.cc alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// What the replacement must know of the file it replaces.
struct Target {
  std::string path;               // the file itself, symbolic links followed
  bool exists = false;            // there is an earlier file to keep
  bool link_is_removable = true;  // a second name for it could be removed again
  std::uint32_t mode = 0;         // its permissions, owner and group (POSIX only)
  std::uint32_t owner = 0, group = 0;
};

// Settles what `path` leads to. False when it may not be replaced: a chain of
// links too long, a link the kernel would not follow for us, something other
// than a regular file, or a file that opening for writing would refuse.
bool inspect(const std::string& path, Target& target);

// A file being written, created with a name nothing had.
struct NewFile {
  std::intptr_t handle = -1;
};

// Whether a new file may be created in `folder` ("." for the current one), as
// far as can be told without making one.
bool may_create_in(const std::string& folder);

// Creates `name` exclusively. False with `taken` set when the name exists.
bool create(const std::string& name, NewFile& file, bool& taken);

// Gives `file` the earlier file's owner (where allowed) and permissions. A
// file system without permissions is no failure; any other refusal is.
bool copy_permissions(const NewFile& file, const Target& target);

// Writes all of `bytes`.
bool write_all(const NewFile& file, std::string_view bytes);

// Flushes `file` to the disk and closes it, whatever the flush says.
bool flush_and_close(NewFile& file);

enum class LinkResult { kLinked, kTaken, kNoLinks, kFailed };

// Makes `name` a second name of the existing file `path`. kNoLinks where the
// file system has no hard links (or refuses one here); kTaken when `name`
// exists, or `path` was renamed over meanwhile: worth another try.
LinkResult link(const std::string& path, const std::string& name);

// Renames `from` onto `to`, replacing it, in one step; flushed on Windows.
bool rename_over(const std::string& from, const std::string& to);

// Removes the name `path`; false when the system refused.
bool remove(const std::string& path);

// Whether the name `path` exists (a symbolic link counts as itself).
bool exists(const std::string& path);

// Makes the directory's entries durable after a rename; best effort.
void flush_directory(const std::string& directory);

// A number that differs between processes and between calls, for new names.
std::uint64_t entropy();

}  // namespace sys
