#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/input.h"

std::FILE* open_input(const char* path) {
  // O_NONBLOCK so that a FIFO named by mistake does not wait for a writer.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status;
  std::FILE* input = nullptr;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
    input = fdopen(fd, "rb");
  }
  if (!input) close(fd);
  return input;
}

bool is_same_file(std::FILE* input, const char* path) {
  struct stat opened, named;
  return fstat(fileno(input), &opened) == 0 && stat(path, &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
