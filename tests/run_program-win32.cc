/*
 * Runs a program on Windows with standard input from NUL and stdout and stderr sent to files in a
 * temporary directory. It waits for the program to exit, then returns the exit code and both
 * captured files. reason_line turns a system error code into the "velkin: NAME: REASON" line.
 */
#include <windows.h>

#include <fstream>
#include <iterator>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

// Quotes one argument so that the C runtime's parser gives it back unchanged.
std::string quote(const std::string& argument) {
  // An argument with no blank, tab or quote goes out as it is; an empty one still gets quoted, so
  // that "" survives as an argument.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, plus one to escape the quote itself: a\"b becomes
    // a\\\"b. Backslashes elsewhere stay as they are.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled so the closing quote is not escaped.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

HANDLE inheritable(const std::string& path, DWORD access, DWORD disposition) {
  // The handle is created inheritable, so the child receives it when CreateProcessA is called with
  // inheritance on.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory) {
  TempDir capture;
  std::string command = quote(program);
  for (const std::string& argument : arguments) command += " " + quote(argument);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable((capture.path() / "out").string(), GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = inheritable((capture.path() / "err").string(), GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  ProgramResult result;
  // Wine on a loaded machine now and then fails to start a process at all; a
  // start that failed ran nothing, so it is tried again.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    // CreateProcessA may write into its command-line buffer, so it gets the mutable data() rather
    // than c_str().
    started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             directory.string().c_str(), &startup, &process);
  }
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    // status stays -1 if the start failed or the exit code could not be read.
    if (GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // These handles are closed even when no process started.
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  // A capture file that cannot be opened reads as "<missing>".
  result.out = capture.read("out");
  result.err = capture.read("err");
  return result;
}

std::string reason_line(const std::string& name, int, unsigned long windows) {
  char text[1024] = {};
  // length is 0 when the system has no text for the code.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                windows, 0, text, sizeof text, nullptr);
  // Where the system has no text for a code (Wine lacks some), its number.
  std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(windows);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return "velkin: " + name + ": " + reason + "\n";
}
