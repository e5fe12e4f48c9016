// One conversion run, from the argument list to the exit status.
#pragma once

// Reads the options (run/options.h) and converts the configuration named by
// the first operand (or chosen interactively when there is none), with the
// second as the map name when given, into arena.conf in the current directory
// or the file -o names, keeping the earlier file's changed settings; or shows
// what that would change (--diff, --check), or explains how the configuration
// reads (--explain); or answers --help or --version. With --each, every
// operand is converted as a run started in its folder would convert it, one
// after another, and the status is the worst of them. Returns 0 after a
// conversion, an explanation or an answer, 1 on any failure; with --diff or
// --check 0 when the output is up to date, 1 when it would change, 2 on any
// failure.
int run_conversion(int argc, char** argv);

// From now on, memory that runs out ends the process with "out of memory." on
// the messages' stream and a failure's status, removing whatever a
// replacement has made so far.
void end_when_memory_runs_out();
