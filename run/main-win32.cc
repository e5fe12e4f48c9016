#include <cstdio>

#include "run/console.h"
#include "run/driver.h"

// The MinGW runtime replaces arguments holding * or ? by the names of the
// files they match before main() runs.
int _dowildcard = -1;

int main(int argc, char** argv) {
  int status = run_conversion(argc, argv);
  // Messages that could not be written make a failed run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  // A window that would close with the run stays until its messages are read.
  keep_window_until_read();
  return status;
}
