#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>

#include "arena/replace.h"

namespace {

constexpr int kCreateAttempts = 100;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The names a signal handler must remove: the temporary file and the backup's
// link, each while it exists.
std::atomic<const char*> removed_on_signal[2];

extern "C" void remove_and_end(int signal_number) {
  for (auto& name : removed_on_signal) {
    const char* path = name.load();
    if (path) unlink(path);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // delivered once this handler returns
}

// Installs remove_and_end for the signals that end a run, for the lifetime of
// the object; a signal ignored from the start stays ignored.
class SignalCleanup {
 public:
  SignalCleanup() {
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
  }
  ~SignalCleanup() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &saved_[i], nullptr);
    }
  }

 private:
  struct sigaction saved_[std::size(kEndingSignals)];
};

// Holds the ending signals back while a file comes into being or goes, so
// that the handler's list always matches what is on disk.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `path` finally leads to through symbolic links, whether it exists
// or not; false for a chain of links too long or unreadable.
bool follow_links(std::string path, std::string& target) {
  for (int link = 0; link <= kMaxLinks; ++link) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      target = path;
      return true;
    }
    std::string destination(static_cast<std::size_t>(status.st_size) + 1, '\0');
    ssize_t length = readlink(path.c_str(), destination.data(), destination.size());
    if (length < 0 || static_cast<std::size_t>(length) >= destination.size()) return false;
    destination.resize(static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    path = destination[0] == '/' || slash == std::string::npos
               ? destination
               : path.substr(0, slash + 1) + destination;
  }
  return false;
}

// Makes a name beside `target` that nothing has, by `make` (which creates it
// and returns false with errno EEXIST when the name is taken); the name is
// listed for the signal handler in `slot` from the moment it exists.
template <typename Make>
bool make_beside(const std::string& target, const char* suffix, std::string& name, int slot,
                 Make make) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    name = target + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + suffix;
    SignalsHeld held;
    if (make(name)) {
      removed_on_signal[slot] = name.c_str();
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void remove_listed(const std::string& name, int slot) {
  SignalsHeld held;
  unlink(name.c_str());
  removed_on_signal[slot] = nullptr;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes `bytes` into the new file `fd` with the earlier file's owner and
// permissions (when there is one), and flushes it to the disk.
bool fill_new_file(int fd, std::string_view bytes, const struct stat* earlier) {
  if (earlier) {
    // The owner only where the process may set it; the group alone may still be ours to give.
    if (fchown(fd, earlier->st_uid, earlier->st_gid) != 0) {
      [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), earlier->st_gid);
    }
    // After fchown, which may clear the set-user-ID bits.
    if (fchmod(fd, earlier->st_mode & 07777) != 0) return false;
  }
  return write_all(fd, bytes) && fsync(fd) == 0;
}

ReplaceResult replace(const std::string& target, std::string_view bytes,
                      const ConfirmReplace& confirm) {
  struct stat earlier;
  bool exists = lstat(target.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return ReplaceResult::kCannotWrite;
  if (exists) {
    if (!S_ISREG(earlier.st_mode) || access(target.c_str(), W_OK) != 0) {
      return ReplaceResult::kCannotWrite;
    }
    if (file_holds(target, bytes)) return ReplaceResult::kUnchanged;
  }

  std::string temporary;
  int fd = -1;
  bool made = make_beside(target, ".tmp", temporary, 0, [&fd](const std::string& name) {
    fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0;
  });
  if (!made) return ReplaceResult::kCannotCreate;
  bool filled = fill_new_file(fd, bytes, exists ? &earlier : nullptr);
  filled = close(fd) == 0 && filled;
  const std::string backup = exists ? target + ".bak" : "";
  if (!filled || !confirm(backup)) {
    remove_listed(temporary, 0);
    return filled ? ReplaceResult::kAbandoned : ReplaceResult::kCannotWrite;
  }

  // The earlier file becomes the backup by a second name, so that the target
  // exists at every moment: a link under a fresh name, renamed over the backup.
  if (exists) {
    std::string link_name;
    bool linked = make_beside(target, ".bak.tmp", link_name, 1, [&target](const std::string& name) {
      return link(target.c_str(), name.c_str()) == 0;
    });
    bool kept = linked && std::rename(link_name.c_str(), backup.c_str()) == 0;
    if (linked) {
      SignalsHeld held;
      if (!kept) unlink(link_name.c_str());
      removed_on_signal[1] = nullptr;
    }
    if (!kept) {
      remove_listed(temporary, 0);
      return ReplaceResult::kCannotWrite;
    }
  }
  {
    SignalsHeld held;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      unlink(temporary.c_str());
      removed_on_signal[0] = nullptr;
      return ReplaceResult::kCannotWrite;
    }
    removed_on_signal[0] = nullptr;
  }
  // The rename itself reaches the disk with the directory. The new file is in
  // place whatever this says, so a failure here does not undo the run.
  int directory = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return ReplaceResult::kReplaced;
}

}  // namespace

ReplaceResult replace_file(const std::string& path, std::string_view bytes,
                           const ConfirmReplace& confirm) {
  std::string target;
  if (!follow_links(path, target)) return ReplaceResult::kCannotWrite;
  SignalCleanup cleanup;
  return replace(target, bytes, confirm);
}

std::string native_line_ends(std::string_view text) { return std::string(text); }
