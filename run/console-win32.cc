#include <windows.h>

#include <cstdio>

#include "common/messages.h"
#include "run/console.h"

namespace {

bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

// The zip has velkin.txt beside velkin.exe; Windows has no man.
const char* manual_pointer() { return message::kManualText; }

void keep_window_until_read() {
  // GetConsoleProcessList answers the whole count even when the list is short.
  DWORD processes[2];
  ConsoleFacts facts;
  facts.attached_processes = GetConsoleProcessList(processes, 2);
  facts.input_is_console = is_console(STD_INPUT_HANDLE);
  facts.output_is_console = is_console(STD_OUTPUT_HANDLE);
  if (!holds_window(facts)) return;
  std::fputs(message::kPressEnter, stdout);
  std::fflush(stdout);
  // The console hands over a line only once Enter is pressed (or Ctrl-Z
  // ends the input), so one character read is the whole wait.
  std::getchar();
}
