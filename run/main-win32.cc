#include <cstdio>

#include "run/driver.h"

// The MinGW runtime replaces arguments holding * or ? by the names of the
// files they match before main() runs.
int _dowildcard = -1;

int main(int argc, char** argv) {
  end_when_memory_runs_out();
  int status = run_conversion(argc, argv);
  // Messages that could not be written make a failed run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return status;
}
