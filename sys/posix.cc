// The platform layer on POSIX systems: files and paths, the replacement's
// steps, signals, and the terminal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "common/messages.h"
#include "sys/console.h"
#include "sys/files.h"
#include "sys/interruptions.h"
#include "sys/process.h"
#include "sys/replace_steps.h"

namespace sys {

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

bool list_directory(const std::string& directory, std::vector<std::string>& names) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) return false;
  // readdir ends a listing the same way whether it is complete or failed;
  // only errno tells, and a failed one must not pass for the whole folder.
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (!entry) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  bool complete = errno == 0;
  closedir(listing);
  return complete;
}

std::FILE* open_input(const char* path, std::uint64_t& size) {
  if (path_kind(path) != PathKind::kFile) return nullptr;
  // Still O_NONBLOCK, and checked again once open: the name may have been
  // given to a FIFO in between.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat opened;
  int flags = -1;
  std::FILE* input = nullptr;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && (flags = fcntl(fd, F_GETFL)) != -1 &&
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    input = fdopen(fd, "rb");
  }
  if (!input) close(fd);
  size = input ? static_cast<std::uint64_t>(opened.st_size) : 0;
  return input;
}

std::FILE* open_input(const char* path) {
  std::uint64_t size;
  return open_input(path, size);
}

std::optional<bool> is_same_file(std::FILE* input, const char* path) {
  struct stat opened, named;
  if (fstat(fileno(input), &opened) != 0) return std::nullopt;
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

// The kernel's protected_symlinks rule: in a sticky, world-writable directory
// a link is followed only for its owner, or when it belongs to the directory's
// owner. velkin follows links by hand, so it applies the rule itself.
bool may_follow(const std::string& link, const struct stat& status) {
  struct stat directory;
  if (stat(folder_of(link).c_str(), &directory) != 0) return false;
  bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  return !shared || status.st_uid == geteuid() || status.st_uid == directory.st_uid;
}

// Whether a name we give the file `status` in its directory could be removed
// again: in a sticky directory only by the file's or the directory's owner.
bool removable_beside(const std::string& path, const struct stat& status, bool& removable) {
  struct stat directory;
  if (stat(folder_of(path).c_str(), &directory) != 0) return false;
  uid_t us = geteuid();
  removable =
      !(directory.st_mode & S_ISVTX) || us == 0 || status.st_uid == us || directory.st_uid == us;
  return true;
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
struct sigaction saved_actions[NSIG];
bool caught[NSIG];  // the signals whose handler is ours, to be put back
sigset_t saved_mask;
int held_depth = 0;

extern "C" void remove_and_end(int signal_number) {
  for (auto& name : tracked) {
    const char* path = name.load();
    if (path) unlink(path);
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

bool inspect(const std::string& path, Target& target) {
  std::string at = path;
  struct stat status;
  for (int hop = 0;; ++hop) {
    if (lstat(at.c_str(), &status) != 0) {
      if (errno != ENOENT) return false;
      target.path = at;  // missing, or a dangling link: the file is created
      target.exists = false;
      return true;
    }
    if (!S_ISLNK(status.st_mode)) break;
    if (hop == kMaxLinks || !may_follow(at, status)) return false;
    std::string destination(static_cast<std::size_t>(status.st_size) + 1, '\0');
    ssize_t length = readlink(at.c_str(), destination.data(), destination.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= destination.size()) return false;
    destination.resize(static_cast<std::size_t>(length));
    // A relative destination is relative to the link's own folder.
    at = is_separator(destination[0]) ? destination : directory_part(at) + destination;
  }
  if (!S_ISREG(status.st_mode)) return false;
  // The kernel's own verdict on writing through `path`: permissions (root may
  // write a read-only file) and its rules on links. Nothing is truncated.
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  target.path = at;
  target.exists = true;
  target.mode = status.st_mode & 07777;
  target.owner = status.st_uid;
  target.group = status.st_gid;
  return removable_beside(at, status, target.link_is_removable);
}

bool may_create_in(const std::string& folder) {
  // With the effective IDs, as creating the file would; a read-only file
  // system says so too.
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool create(const std::string& name, NewFile& file, bool& taken) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  taken = fd < 0 && errno == EEXIST;
  file.handle = fd;
  return fd >= 0;
}

bool copy_permissions(const NewFile& file, const Target& target) {
  int fd = static_cast<int>(file.handle);
  // The owner only where the process may set it; the group alone may still be ours to give.
  if (fchown(fd, target.owner, target.group) != 0) {
    [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), target.group);
  }
  // After fchown, which may clear the set-user-ID bits. FAT and the like
  // have no permissions to set, and say so in one of these ways.
  if (fchmod(fd, target.mode) == 0) return true;
  return errno == ENOSYS || errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP;
}

bool write_all(const NewFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(static_cast<int>(file.handle), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool flush_and_close(NewFile& file) {
  int fd = static_cast<int>(file.handle);
  file.handle = -1;
  bool flushed = fsync(fd) == 0;
  return close(fd) == 0 && flushed;
}

LinkResult link(const std::string& path, const std::string& name) {
  if (::link(path.c_str(), name.c_str()) == 0) return LinkResult::kLinked;
  switch (errno) {
    case EEXIST:
    // Another run renamed its file onto `path` while the link was made: the
    // file that was there has no name left. Link the one there now.
    case ENOENT:
      return LinkResult::kTaken;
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

bool rename_over(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

void flush_directory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  for (auto& name : tracked) {
    const char* path = name.exchange(nullptr);
    if (path) unlink(path);
  }
}

void Interruptions::track(int slot, const std::string* name) {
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
