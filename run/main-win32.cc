#include "run/driver.h"

// velkin expands * and ? itself, once the options are read, in the same order
// on every platform; the MinGW runtime must leave the arguments as typed.
int _dowildcard = 0;

int main(int argc, char** argv) {
  end_when_memory_runs_out();
  return run_conversion(argc, argv);
}
