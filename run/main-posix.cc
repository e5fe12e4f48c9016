#include <csignal>

#include "run/driver.h"
#include "sys/console.h"

int main(int argc, char** argv) {
  end_when_memory_runs_out();
  // A closed pipe or a size limit is a failed write, reported as such.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  int status = run_conversion(argc, argv);
  // A window that would close with the run stays until its messages are read.
  sys::keep_window_until_read();
  return status;
}
