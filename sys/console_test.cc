#include "sys/console.h"

#include <gtest/gtest.h>

namespace {

struct WindowCase {
  const char* name;
  sys::ConsoleFacts facts;
  bool holds;
};

// Only a console that velkin has to itself, and reads and writes, is a window
// that closes with the run.
TEST(ConsoleWindow, HeldOnlyWhenAloneOnAConsoleItReadsAndWrites) {
  const WindowCase cases[] = {
      {"started from Explorer", {1, true, true}, true},
      {"from cmd or PowerShell: the shell shares the console", {2, true, true}, false},
      {"from a script run by cmd from another program", {3, true, true}, false},
      {"no console at all", {0, false, false}, false},
      {"console but no process list", {0, true, true}, false},
      {"standard input redirected", {1, false, true}, false},
      {"standard output redirected", {1, true, false}, false},
      {"both redirected", {1, false, false}, false},
  };
  for (const WindowCase& c : cases) EXPECT_EQ(sys::holds_window(c.facts), c.holds) << c.name;
}

}  // namespace
