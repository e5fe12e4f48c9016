// The platform layer on POSIX systems: files and paths, the replacement's
// steps, signals, and the terminal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/messages.h"
#include "common/sizes.h"
#include "sys/console.h"
#include "sys/files.h"
#include "sys/interruptions.h"
#include "sys/process.h"
#include "sys/replace_steps.h"

namespace sys {

// Why calls fail.

const ErrorCode kIsADirectory = EISDIR;
const ErrorCode kNoSuchFile = ENOENT;

std::string error_text(ErrorCode code) { return std::strerror(static_cast<int>(code)); }

ErrorCode stream_error() { return static_cast<ErrorCode>(errno); }

namespace {

// Notes errno as the reason of a failed call; false, for `return failed();`.
bool failed() {
  note_error(static_cast<ErrorCode>(errno));
  return false;
}

}  // namespace

// Files and paths.

const char kPathSeparator = '/';
const bool kNamesIgnoreCase = false;

bool is_separator(char c) { return c == '/'; }
bool is_separator_or_drive(char c) { return c == '/'; }

std::size_t character_bytes(std::string_view text) {
  auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // The second byte's range also rules out overlong forms, UTF-16 surrogates
  // and code points beyond U+10FFFF.
  std::size_t length = 1;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i, low = 0x80, high = 0xBF) {
    if (byte(i) < low || byte(i) > high) return 1;
  }
  return length;
}

PathKind path_kind(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? PathKind::kMissing : PathKind::kUnknown;
  }
  if (S_ISREG(status.st_mode)) return PathKind::kFile;
  return S_ISDIR(status.st_mode) ? PathKind::kDirectory : PathKind::kOther;
}

namespace {

// Lists an open folder and closes it; readdir ends a listing the same way
// whether it is complete or failed, and only errno tells: a failed one must
// not pass for the whole folder.
bool list_and_close(DIR* listing, std::vector<std::string>& names) {
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  bool complete = errno == 0 || failed();
  closedir(listing);
  return complete;
}

}  // namespace

bool list_directory(const std::string& directory, std::vector<std::string>& names) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  return listing ? list_and_close(listing, names) : failed();
}

std::FILE* open_input(const char* path, std::uint64_t& size) {
  size = 0;
  struct stat status;
  if (stat(path, &status) != 0) {
    failed();
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    note_error(S_ISDIR(status.st_mode) ? kIsADirectory : 0);
    return nullptr;
  }
  // Still O_NONBLOCK, and checked again once open: the name may have been
  // given to a FIFO in between.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failed();
    return nullptr;
  }
  struct stat opened;
  int flags = -1;
  if (fstat(fd, &opened) != 0 || (flags = fcntl(fd, F_GETFL)) == -1 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    failed();
  } else if (!S_ISREG(opened.st_mode)) {
    note_error(S_ISDIR(opened.st_mode) ? kIsADirectory : 0);
  } else if (std::FILE* input = fdopen(fd, "rb")) {
    size = static_cast<std::uint64_t>(opened.st_size);
    return input;
  } else {
    failed();
  }
  close(fd);
  return nullptr;
}

std::FILE* open_input(const char* path) {
  std::uint64_t size;
  return open_input(path, size);
}

std::optional<bool> is_same_file(std::FILE* input, const char* path) {
  struct stat opened, named;
  if (fstat(fileno(input), &opened) != 0) {
    failed();
    return std::nullopt;
  }
  return stat(path, &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::string folder_identity(const std::string& folder) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return '\0' + folder;
  return std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
}

std::string native_line_ends(std::string_view text) { return std::string(text); }

void set_binary(std::FILE*) {}

// The replacement's steps, and the signals that would interrupt it.

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

// A folder is held as a path descriptor where the system has them: it needs
// only search permission, as the kernel's own walk does.
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// A descriptor closed when it goes, unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The kernel's protected_symlinks rule, applied whatever the kernel's own
// setting: in a sticky, world-writable folder a link is followed only for its
// owner, or when it belongs to the folder's owner.
bool may_follow(int folder, const struct stat& link) {
  struct stat status;
  if (fstat(folder, &status) != 0) return failed();
  bool shared = (status.st_mode & S_ISVTX) && (status.st_mode & S_IWOTH);
  if (!shared || link.st_uid == geteuid() || link.st_uid == status.st_uid) return true;
  note_error(EACCES);  // what the kernel says when its rule refuses a link
  return false;
}

// The parts of `path` between its separators, last first, empty and "."
// parts left out; `folder_only` when the path ends in a separator, "." or
// "..", so that it names a folder rather than a file in one.
std::vector<std::string> parts_of(std::string_view path, bool& folder_only) {
  std::vector<std::string> parts;
  std::size_t end = path.size();
  folder_only = !path.empty() && is_separator(path.back());
  while (end > 0) {
    std::size_t begin = end;
    while (begin > 0 && !is_separator(path[begin - 1])) --begin;
    std::string_view part = path.substr(begin, end - begin);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    // The text's own end: a "." there is left out of `parts`.
    if (end == path.size()) folder_only = folder_only || part == "." || part == "..";
    end = begin > 0 ? begin - 1 : 0;
  }
  return parts;
}

// Reads the link `name` in `folder`.
bool read_link(int folder, const std::string& name, std::size_t size, std::string& destination) {
  destination.assign(size + 1, '\0');
  ssize_t length = readlinkat(folder, name.c_str(), destination.data(), destination.size());
  if (length < 0) return failed();
  if (length == 0 || static_cast<std::size_t>(length) >= destination.size()) {
    note_error(EIO);  // changed while it was read
    return false;
  }
  destination.resize(static_cast<std::size_t>(length));
  return true;
}

// Whether a name we give the file `status` in `folder` could be removed
// again: in a sticky folder only by the file's or the folder's owner.
bool removable_beside(int folder, const struct stat& status, bool& removable) {
  struct stat directory;
  if (fstat(folder, &directory) != 0) return failed();
  uid_t us = geteuid();
  removable =
      !(directory.st_mode & S_ISVTX) || us == 0 || status.st_uid == us || directory.st_uid == us;
  return true;
}

// A readable descriptor of the target's folder, for listing and flushing it.
int open_folder_for_reading(const Target& target) {
  return openat(fd_of(target.folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The signals that end a process unless it catches them: every one whose
// default action is to terminate or to dump core (as Linux has them), bar
// SIGKILL and SIGSTOP, which cannot be caught, and SIGPIPE and SIGXFSZ, which
// velkin ignores so that a broken pipe or a size limit is a failed write.
// The real-time signals end a process by default too.
const sigset_t& ending_signals() {
  static const sigset_t set = [] {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV,
                       SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS}) {
      sigaddset(&signals, signal);
    }
#ifdef SIGSTKFLT
    sigaddset(&signals, SIGSTKFLT);
#endif
#ifdef SIGPOLL
    sigaddset(&signals, SIGPOLL);  // SIGIO on Linux; BSD's SIGIO is ignored by default
#endif
#ifdef SIGPWR
    sigaddset(&signals, SIGPWR);
#endif
#ifdef SIGEMT
    sigaddset(&signals, SIGEMT);
#endif
#ifdef SIGLOST
    sigaddset(&signals, SIGLOST);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&signals, signal);
#endif
    return signals;
  }();
  return set;
}

// The names an ending signal removes, each while it exists.
std::atomic<const char*> tracked[2];
std::atomic<int> tracked_folder[2] = {-1, -1};
struct sigaction saved_actions[NSIG];
bool caught[NSIG];  // the signals whose handler is ours, to be put back
sigset_t saved_mask;
int held_depth = 0;

extern "C" void remove_and_end(int signal_number) {
  for (int slot = 0; slot < 2; ++slot) {
    const char* name = tracked[slot].load();
    if (name) unlinkat(tracked_folder[slot].load(), name, 0);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // delivered once this handler returns
}

// Catches `signal` with `action` only where it has its default action: one
// ignored from the start stays ignored (nohup, a shell's trap ''), and one a
// host process handles is its own (the fuzzer's SIGALRM watchdog runs a
// conversion in-process). A signal the system will not let us catch
// (EINVAL: valgrind keeps one of the real-time signals) is passed over.
bool catch_signal(int signal, const struct sigaction& action) {
  if (sigaction(signal, nullptr, &saved_actions[signal]) != 0) return false;
  if ((saved_actions[signal].sa_flags & SA_SIGINFO) != 0 ||
      saved_actions[signal].sa_handler != SIG_DFL) {
    return true;
  }
  if (sigaction(signal, &action, nullptr) != 0) return errno == EINVAL;
  caught[signal] = true;
  return true;
}

void restore_caught() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (caught[signal]) sigaction(signal, &saved_actions[signal], nullptr);
    caught[signal] = false;
  }
}

}  // namespace

Target::~Target() {
  if (earlier >= 0) close(fd_of(earlier));
  if (folder >= 0) close(fd_of(folder));
}

LookUp look_up(const std::string& path, Target& target) {
  bool folder_only = false;
  std::vector<std::string> parts = parts_of(path, folder_only);
  Descriptor folder(open(path.empty() || !is_separator(path[0]) ? "." : "/", kFolderFlags));
  if (folder.get() < 0) return failed(), LookUp::kFailed;
  // The path as messages name it: the given one, with a link in its last
  // part replaced by where it leads.
  std::string at = path;
  int links = 0;
  // Lets the kernel look at `part` in `folder` once more when it changed
  // between two looks (a link planted there, or taken away).
  int changes = 0;
  while (!parts.empty()) {
    const std::string part = parts.back();
    const bool last = parts.size() == 1 && !folder_only;
    struct stat status;
    if (fstatat(folder.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && last) break;  // missing, or a dangling link: created
      failed();
      return errno == ENOENT ? LookUp::kNoFolder : LookUp::kFailed;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMaxLinks) return note_error(ELOOP), LookUp::kFailed;
      std::string destination;
      if (!may_follow(folder.get(), status)) return LookUp::kRefused;
      if (!read_link(folder.get(), part, static_cast<std::size_t>(status.st_size), destination)) {
        return LookUp::kFailed;
      }
      parts.pop_back();
      bool destination_folder_only = false;
      std::vector<std::string> more = parts_of(destination, destination_folder_only);
      if (parts.empty()) {
        // A path that names a folder ("link/") still does after its link.
        folder_only = folder_only || destination_folder_only;
        // A relative destination is relative to the link's own folder.
        at = is_separator(destination[0]) ? destination : directory_part(at) + destination;
      }
      parts.insert(parts.end(), more.begin(), more.end());
      if (is_separator(destination[0])) folder.reset(open("/", kFolderFlags));
      if (folder.get() < 0) return failed(), LookUp::kFailed;
      continue;
    }
    if (last) {
      if (!S_ISREG(status.st_mode)) {
        target.kind = Target::Kind::kOther;
        break;
      }
      Descriptor file(openat(folder.get(), part.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      struct stat opened;
      if (file.get() >= 0 && fstat(file.get(), &opened) != 0) return failed(), LookUp::kFailed;
      if (file.get() >= 0 && S_ISREG(opened.st_mode)) {
        target.kind = Target::Kind::kFile;
        target.earlier = file.release();
        target.size = static_cast<std::uint64_t>(opened.st_size);
        break;
      }
      // Something else took the name between the two looks: look again.
      bool changed = file.get() >= 0 || errno == ELOOP || errno == ENXIO || errno == ENOENT;
      if (!changed || ++changes > kMaxLinks) return failed(), LookUp::kFailed;
      continue;
    }
    if (!S_ISDIR(status.st_mode)) return note_error(ENOTDIR), LookUp::kFailed;
    int next = openat(folder.get(), part.c_str(), kFolderFlags);
    if (next < 0) {
      bool changed = errno == ELOOP || errno == ENOTDIR || errno == ENOENT;
      if (!changed || ++changes > kMaxLinks) return failed(), LookUp::kFailed;
      continue;
    }
    folder.reset(next);
    parts.pop_back();
  }
  if (folder_only && target.kind == Target::Kind::kMissing) target.kind = Target::Kind::kOther;
  target.path = at;
  target.directory = directory_part(at);
  target.name = at.substr(target.directory.size());
  target.folder = folder.release();
  return LookUp::kFound;
}

bool read_earlier(const Target& target, WholeFile& whole) {
  int fd = dup(fd_of(target.earlier));
  if (fd < 0) return failed();
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    failed();
    close(fd);
    return false;
  }
  bool read = read_whole(file, target.size, whole);
  std::fclose(file);
  return read;
}

bool may_replace(Target& target) {
  if (target.kind == Target::Kind::kMissing) return true;
  if (target.kind == Target::Kind::kOther) {
    struct stat status;
    bool folder = fstatat(fd_of(target.folder), target.name.empty() ? "." : target.name.c_str(),
                          &status, 0) == 0 &&
                  S_ISDIR(status.st_mode);
    note_error(folder ? kIsADirectory : 0);
    return false;
  }
  struct stat status;
  if (fstat(fd_of(target.earlier), &status) != 0) return failed();
  // The kernel's own verdict on writing it, with the effective IDs:
  // permissions (root may write a read-only file), a read-only file system.
  if (faccessat(fd_of(target.folder), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
    return failed();
  }
  target.mode = status.st_mode & 07777;
  target.owner = status.st_uid;
  target.group = status.st_gid;
  return removable_beside(fd_of(target.folder), status, target.link_is_removable);
}

bool may_create_in(const Target& target) {
  // With the effective IDs, as creating the file would; a read-only file
  // system says so too.
  return faccessat(fd_of(target.folder), ".", W_OK | X_OK, AT_EACCESS) == 0 || failed();
}

bool name_fits(const Target& target, const std::string& name) {
  long longest = fpathconf(fd_of(target.folder), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  if (name.size() <= static_cast<std::size_t>(longest)) return true;
  note_error(ENAMETOOLONG);
  return false;
}

bool create(const Target& target, const std::string& name, NewFile& file, bool& taken) {
  int fd =
      openat(fd_of(target.folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  taken = fd < 0 && errno == EEXIST;
  file.handle = fd;
  return fd >= 0 || failed();
}

namespace {

// Whether the file system under `fd` is one that keeps no permissions (FAT,
// exFAT, NTFS and SMB shares as Linux mounts them), where refusing a mode is
// its way of saying so.
bool keeps_no_modes(int fd) {
  struct statfs facts;
  if (fstatfs(fd, &facts) != 0) return false;
  switch (static_cast<unsigned long>(facts.f_type)) {
    case 0x4d44:      // MSDOS_SUPER_MAGIC: FAT
    case 0x2011BAB0:  // exFAT
    case 0x5346544e:  // NTFS
    case 0x7366746e:  // ntfs3
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
      return true;
    default:
      return false;
  }
}

}  // namespace

bool copy_permissions(const NewFile& file, const Target& target) {
  int fd = fd_of(file.handle);
  // The owner only where the process may set it; the group alone may still be ours to give.
  if (fchown(fd, target.owner, target.group) != 0) {
    [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), target.group);
  }
  // After fchown, which may clear the set-user-ID bits. A file system without
  // permissions says so by having no such call, or by refusing every mode.
  if (fchmod(fd, target.mode) == 0) return true;
  int error = errno;
  if (error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP) return true;
  if (error == EPERM && keeps_no_modes(fd)) return true;
  note_error(static_cast<ErrorCode>(error));
  return false;
}

bool copy_earlier(const Target& target, const NewFile& file) {
  std::string block(kReadBlockBytes, '\0');
  for (off_t at = 0;;) {
    ssize_t got = pread(fd_of(target.earlier), block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed();
    if (got == 0) return true;
    if (!write_all(file, std::string_view(block.data(), static_cast<std::size_t>(got)))) {
      return false;
    }
    at += got;
  }
}

bool write_all(const NewFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd_of(file.handle), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return failed();
    if (written == 0) return note_error(ENOSPC), false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool flush_and_close(NewFile& file) {
  int fd = fd_of(file.handle);
  file.handle = -1;
  bool flushed = fsync(fd) == 0 || failed();
  return (close(fd) == 0 || failed()) && flushed;
}

LinkResult link(const Target& target, const std::string& name) {
  const int folder = fd_of(target.folder);
  if (linkat(folder, target.name.c_str(), folder, name.c_str(), 0) == 0) return LinkResult::kLinked;
  failed();
  switch (errno) {
    case EEXIST:
      return LinkResult::kTaken;
    // A process renamed its file onto the target while the link was made:
    // the file that was there has no name left. Link the one there now,
    // unless nothing is there any more.
    case ENOENT: {
      struct stat status;
      if (fstatat(folder, target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return LinkResult::kTaken;
      }
      failed();
      return LinkResult::kFailed;
    }
    case EPERM:  // FAT and the like; or links refused by protected_hardlinks
    case EXDEV:
    case EMLINK:
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
      return LinkResult::kNoLinks;
    default:
      return LinkResult::kFailed;
  }
}

bool rename_over(const Target& target, const std::string& from, const std::string& to) {
  const int folder = fd_of(target.folder);
  return renameat(folder, from.c_str(), folder, to.c_str()) == 0 || failed();
}

bool remove(const Target& target, const std::string& name) {
  return unlinkat(fd_of(target.folder), name.c_str(), 0) == 0 || errno == ENOENT || failed();
}

std::optional<bool> exists(const Target& target, const std::string& name) {
  struct stat status;
  if (fstatat(fd_of(target.folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  failed();
  return std::nullopt;
}

bool list_folder(const Target& target, std::vector<std::string>& names) {
  int fd = open_folder_for_reading(target);
  if (fd < 0) return failed();
  DIR* listing = fdopendir(fd);
  if (listing) return list_and_close(listing, names);
  failed();
  close(fd);
  return false;
}

void flush_directory(const Target& target) {
  int fd = open_folder_for_reading(target);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::uint64_t entropy() {
  static std::uint64_t calls = 0;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(getpid()) << 40) ^
         (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
         (++calls << 56);
}

Interruptions::Interruptions() {
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_mask = ending_signals();
  watching_ = true;
  for (int signal = 1; signal < NSIG && watching_; ++signal) {
    if (sigismember(&ending_signals(), signal) == 1) watching_ = catch_signal(signal, action);
  }
  if (!watching_) restore_caught();
}

Interruptions::~Interruptions() { restore_caught(); }

void Interruptions::hold() {
  if (held_depth++ > 0) return;
  sigprocmask(SIG_BLOCK, &ending_signals(), &saved_mask);
}

void Interruptions::release() {
  if (--held_depth > 0) return;
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
}

void Interruptions::remove_tracked() {
  for (int slot = 0; slot < 2; ++slot) {
    const char* name = tracked[slot].exchange(nullptr);
    if (name) unlinkat(tracked_folder[slot].load(), name, 0);
  }
}

void Interruptions::track(int slot, const Target& target, const std::string* name) {
  tracked_folder[slot] = fd_of(target.folder);
  tracked[slot] = name ? name->c_str() : nullptr;
}

void Interruptions::act_on_pending() {}  // the handler acts at once

// The process and the terminal.

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

const char* manual_pointer() { return message::kManualPage; }

// A terminal window belongs to the shell or desktop that opened it, never to
// velkin, and shows what velkin printed after it ends.
void keep_window_until_read() {}

}  // namespace sys
