// The few file operations that replacing a file is built from, one set per
// platform (posix.cc, win32.cc). The order of the steps, and what they promise
// together, is in arena/replace.cc alone. A call that fails leaves its reason
// in last_error() (sys/files.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/files.h"

namespace sys {

// The file a replacement replaces, looked up once. On POSIX every part of its
// path is opened in turn, links followed by hand under the kernel's rule for
// links in shared folders, and its folder (and the earlier file) stay open
// from then on: what is read, checked and replaced is what was looked up,
// whatever another process renames meanwhile. Every name a replacement makes
// is in that folder.
struct Target {
  enum class Kind {
    kMissing,  // nothing there (or a dangling link): the file is created
    kFile,     // a regular file, open for reading in `earlier`
    kOther,    // a folder, a device, a pipe: never replaced
  };

  Target() = default;
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  std::string path;       // the file, links followed, as messages name it
  std::string directory;  // the folder part of `path` ("" for the current one)
  std::string name;       // the name in that folder
  Kind kind = Kind::kMissing;
  bool exists() const { return kind != Kind::kMissing; }

  // Filled by may_replace, for an existing file.
  bool link_is_removable = true;  // a second name for it could be removed again
  std::uint32_t mode = 0;         // its permissions, owner and group (POSIX only)
  std::uint32_t owner = 0, group = 0;

  // The platform's own handles: the folder, and the earlier file (kFile).
  std::intptr_t folder = -1;
  std::intptr_t earlier = -1;
  std::uint64_t size = 0;  // the earlier file's size when it was opened
};

enum class LookUp {
  kFound,     // `target` says what is there
  kNoFolder,  // the folder it would be in is missing, or is no folder
  kFailed,    // it cannot be looked at or read: forbidden, too many links
  kRefused,   // a link on the way that the kernel's rule for shared folders forbids
};

// Looks up `path` into `target`.
LookUp look_up(const std::string& path, Target& target);

// Reads the earlier file (kFile) whole, from the handle look_up opened.
bool read_earlier(const Target& target, WholeFile& whole);

// Whether the earlier file may be replaced: a regular file that the user may
// write (the system's own verdict); fills its permissions. True for a missing
// one.
bool may_replace(Target& target);

// Whether a new file may be created in the target's folder, as far as can be
// told without making one.
bool may_create_in(const Target& target);

// Whether `name` fits in the target's folder (the file system's limit on a
// name's length).
bool name_fits(const Target& target, const std::string& name);

// A file being written, created with a name nothing had.
struct NewFile {
  std::intptr_t handle = -1;
};

// Creates `name` in the target's folder exclusively. False with `taken` set
// when the name exists.
bool create(const Target& target, const std::string& name, NewFile& file, bool& taken);

// Gives `file` the earlier file's owner (where allowed) and permissions. A
// file system that keeps no permissions is no failure; any other refusal is.
bool copy_permissions(const NewFile& file, const Target& target);

// Copies the earlier file's bytes into `file`.
bool copy_earlier(const Target& target, const NewFile& file);

// Writes all of `bytes`.
bool write_all(const NewFile& file, std::string_view bytes);

// Flushes `file` to the disk and closes it, whatever the flush says.
bool flush_and_close(NewFile& file);

enum class LinkResult { kLinked, kTaken, kNoLinks, kFailed };

// Makes `name` a second name of the file the target's name stands for now.
// kNoLinks where the file system has no hard links (or refuses one here);
// kTaken when `name` exists, or the target was renamed over meanwhile: worth
// another try; kFailed when it fails, or the target has gone.
LinkResult link(const Target& target, const std::string& name);

// Renames `from` onto `to` in the target's folder, replacing it, in one step;
// flushed on Windows.
bool rename_over(const Target& target, const std::string& from, const std::string& to);

// Removes `name` from the target's folder; false when the system refused.
bool remove(const Target& target, const std::string& name);

// Whether `name` exists in the target's folder (a symbolic link counts as
// itself); empty when that cannot be told.
std::optional<bool> exists(const Target& target, const std::string& name);

// The names in the target's folder, "." and ".." left out; false when it
// cannot be listed.
bool list_folder(const Target& target, std::vector<std::string>& names);

// Makes the folder's entries durable after a rename; best effort.
void flush_directory(const Target& target);

// A number that differs between processes and between calls, for new names.
std::uint64_t entropy();

}  // namespace sys
