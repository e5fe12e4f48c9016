// One conversion run, from the argument list to the exit status.
#pragma once

// Converts the configuration named by argv[1] (or chosen interactively when
// there is none), with argv[2] as the map name when given, into arena.conf in
// the current directory. Every message goes to stdout. Returns 0 after a
// conversion, 1 on any failure.
int run_conversion(int argc, char** argv);
