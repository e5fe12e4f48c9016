#include "run/driver.h"
#include "sys/console.h"

// velkin expands * and ? itself, once the options are read, in the same order
// on every platform; the MinGW runtime must leave the arguments as typed.
int _dowildcard = 0;

int main(int argc, char** argv) {
  end_when_memory_runs_out();
  int status = run_conversion(argc, argv);
  // A window that would close with the run stays until its messages are read.
  sys::keep_window_until_read();
  return status;
}
