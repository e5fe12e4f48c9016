#include "run/driver.h"
#include "sys/console.h"
#include "sys/process.h"

int main(int argc, char** argv) {
  end_when_memory_runs_out();
  sys::prepare_process();
  int status = run_conversion(argc, argv);
  // A window that would close with the run stays until its messages are read.
  sys::keep_window_until_read();
  return status;
}
