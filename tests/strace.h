// Whether a test can run velkin under strace, to fail or signal its calls.
#pragma once

#include <unistd.h>

// Why velkin cannot run under strace here, if it cannot: the sanitizers'
// runtime makes calls of its own, which moves every count, and its leak
// check cannot run under ptrace.
inline const char* why_no_strace() {
#ifdef VELKIN_SANITIZED
  return "velkin is built with the sanitizers";
#else
  return access("/usr/bin/strace", X_OK) != 0 ? "strace is not installed" : nullptr;
#endif
}
