#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/input.h"

std::FILE* open_input(const char* path) {
  struct stat named;
  if (stat(path, &named) != 0 || !S_ISREG(named.st_mode)) return nullptr;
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
  return input;
}

std::optional<bool> is_same_file(std::FILE* input, const char* path) {
  struct stat opened, named;
  if (fstat(fileno(input), &opened) != 0) return std::nullopt;
  return stat(path, &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
