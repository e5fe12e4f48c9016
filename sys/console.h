// What a user sees of velkin besides its messages, as each platform presents
// it (posix.cc, win32.cc): where the manual is, and whether the window
// outlives the run.
#pragma once

namespace sys {

// The last line of --help: where the whole manual is on this platform.
const char* manual_pointer();

// What tells a console window that Windows opened for velkin alone (started
// from Explorer: a double click, a file dropped on it) from any other.
struct ConsoleFacts {
  unsigned long attached_processes = 0;  // on velkin's console; 0 when it has none
  bool input_is_console = false;
  bool output_is_console = false;
};

// Whether the run should end by waiting for Enter: only when velkin is the one
// process on a console that it both reads and writes, a window that would
// close with it. Never on a console it shares (cmd, PowerShell, a script), nor
// with standard input or output redirected: a script must never hang.
bool holds_window(const ConsoleFacts& facts);

// Ends a run whose window would close with it by printing kPressEnter and
// waiting for Enter (or the end of input), so that its messages can be read;
// returns at once otherwise.
void keep_window_until_read();

}  // namespace sys
