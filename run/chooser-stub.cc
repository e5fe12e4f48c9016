/*
 * Builds of this shape offer no chooser: each call reports nothing chosen.
 */
#include "run/chooser.h"

// Returning 0 leaves `path` untouched, so a run without operands shows usage.
int ask_config_path(char*, const char*) { return 0; }
