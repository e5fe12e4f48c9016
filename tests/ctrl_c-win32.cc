// Presses Ctrl-C for a test: velkin_ctrl_c.exe TRIGGER PROGRAM [ARGUMENTS...]
// runs PROGRAM on this console with its standard handles, waits until the file
// TRIGGER exists, sends the console a Ctrl-C, creates TRIGGER.sent, waits for
// PROGRAM to end, and prints "exit code 0x........" as the last line of
// standard output.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Quotes one argument so that the C runtime's parser gives it back unchanged.
std::string quote(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TRIGGER PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  // Without a console of its own (no terminal under the test runner) there is
  // nothing to send Ctrl-C through.
  if (!GetConsoleWindow()) AllocConsole();
  std::string command = quote(argv[2]);
  for (int i = 3; i < argc; ++i) command += " " + quote(argv[i]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[2], GetLastError());
    return 2;
  }
  // Ignoring Ctrl-C only now, so that the program does not inherit it.
  SetConsoleCtrlHandler(nullptr, TRUE);
  while (GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES &&
         WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
  }
  if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
      std::fprintf(stderr, "GenerateConsoleCtrlEvent: error %lu\n", GetLastError());
    }
    std::string sent = std::string(argv[1]) + ".sent";
    CloseHandle(CreateFileA(sent.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("exit code 0x%08lX\n", static_cast<unsigned long>(code));
  return 0;
}
