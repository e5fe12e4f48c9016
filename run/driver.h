// One conversion run, from the argument list to the exit status.
#pragma once

// Converts the configuration named by the first argument (or chosen
// interactively when there is none), with the second as the map name when
// given, into arena.conf in the current directory; or answers --help or
// --version. Every message goes to stdout. Returns 0 after a conversion or an
// answer, 1 on any failure.
int run_conversion(int argc, char** argv);

// From now on, memory that runs out ends the process with "out of memory." on
// stdout and status 1, removing whatever a replacement has made so far.
void end_when_memory_runs_out();
