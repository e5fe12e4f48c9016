// The lock of an output on POSIX systems: flock on its folder.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "sys/files.h"
#include "sys/lock.h"

namespace sys {

namespace {

int lock_retrying(int fd, int operation) {
  int result;
  while ((result = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

OutputLock::OutputLock(const std::string& path, const std::function<void()>& waiting) {
  int fd = open(folder_or_drive_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A missing folder fails the run later, saying so; nothing to lock there.
    failed_ = errno != ENOENT && errno != ENOTDIR;
    return;
  }
  int result = lock_retrying(fd, LOCK_EX | LOCK_NB);
  if (result != 0 && errno == EWOULDBLOCK) {
    waiting();
    result = lock_retrying(fd, LOCK_EX);
  }
  if (result != 0) {
    // ENOLCK, or a file system that has no such locks (EOPNOTSUPP, EINVAL).
    close(fd);
    failed_ = true;
    return;
  }
  handle_ = fd;
}

// Closing the descriptor drops the lock.
OutputLock::~OutputLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace sys
