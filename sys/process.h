// The process as a run needs it, whatever the platform (posix.cc, win32.cc).
#pragma once

namespace sys {

// Called first in main. A closed pipe or a file size limit makes a write fail,
// which the run reports, rather than end the process (POSIX); the arguments
// reach velkin as typed, which expands wildcards itself in the same order on
// every platform, and the test-only VELKIN_TEST_NOTED_CTRL_C is read (Windows).
void prepare_process();

}  // namespace sys
