// Asks the user for the legacy configuration when none was given.
#pragma once

// Shows the platform's chooser for the patterns of `filter` (description and
// pattern texts, each NUL-terminated, the block ended by one more NUL) and puts
// the chosen file's full path into `path`, a cleared field of 256 bytes.
// Returns a positive number when a file was chosen, 0 when nothing was, and a
// negative number when the chooser itself failed.
int ask_config_path(char* path, const char* filter);
