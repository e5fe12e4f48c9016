#include <csignal>

#include "run/driver.h"

int main(int argc, char** argv) {
  end_when_memory_runs_out();
  // A closed pipe or a size limit is a failed write, reported as such.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return run_conversion(argc, argv);
}
