// One conversion run, from the argument list to the exit status.
#pragma once

// Converts the configuration named by the first argument (or chosen
// interactively when there is none), with the second as the map name when
// given, into arena.conf in the current directory, or explains that
// conversion (--explain, before the arguments; -q for failures and warnings
// only); or answers --help or --version. Every message goes to stdout.
// Returns 0 after a conversion, an explanation or an answer, 1 on any failure.
int run_conversion(int argc, char** argv);
