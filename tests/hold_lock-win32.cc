// Holds velkin's lock on an output for a test: velkin_hold_lock.exe PATH takes
// the lock a run writing PATH takes, through velkin's own code, prints "held",
// then reads a line: "release" lets go (printing "released") and waits for the
// end of its input; anything else, or the end of input, ends the process
// still holding it, as a run that dies would. Native tests take the lock with
// flock themselves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "sys/lock.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: velkin_hold_lock PATH\n", stderr);
    return 2;
  }
  std::optional<sys::OutputLock> lock;
  lock.emplace(argv[1], [] {});
  if (lock->failed()) {
    std::puts("failed");
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  char line[32] = {};
  if (!std::fgets(line, sizeof line, stdin) || std::strcmp(line, "release\n") != 0) {
    std::_Exit(0);  // no destructor: Windows finds the mutex abandoned
  }
  lock.reset();
  std::puts("released");
  std::fflush(stdout);
  while (std::fgets(line, sizeof line, stdin)) {
  }
  return 0;
}
