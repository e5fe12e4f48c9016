// velkin.exe's console window: on a console of its own, as Explorer starts it,
// the run ends by asking for Enter; on a shared console (cmd, a script) or with
// standard input or output redirected it never waits. The test makes the
// console, starts velkin on it and leaves it to velkin alone, then reads the
// screen and types Enter as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/temp_dir.h"

namespace {

// How long a run may take before it counts as waiting for ever.
constexpr DWORD kPatienceMs = 60000;
constexpr char kPrompt[] = "press Enter to close this window.";

HANDLE open_inheritable(const char* name, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A console of the test's own, read and typed at through its handles, which
// stay usable after the test has left it to velkin.
class Console {
 public:
  Console() {
    FreeConsole();
    if (!AllocConsole()) return;
    input_ = open_inheritable("CONIN$", OPEN_EXISTING);
    output_ = open_inheritable("CONOUT$", OPEN_EXISTING);
    DWORD mode = 0;
    usable_ = GetConsoleMode(output_, &mode) && GetConsoleMode(input_, &mode);
  }
  ~Console() {
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    FreeConsole();
  }
  bool usable() const { return usable_; }
  HANDLE input() const { return input_; }
  HANDLE output() const { return output_; }

  // The text on the screen, a line for each row, without trailing blanks or empty rows.
  std::string screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output_, &info)) return "<unreadable>";
    std::string text;
    std::string row(info.dwSize.X, ' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD got = 0;
      ReadConsoleOutputCharacterA(output_, &row[0], info.dwSize.X, COORD{0, y}, &got);
      std::string line = row.substr(0, got);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
    return text == "\n" ? "" : text;
  }

  void press_enter() const {
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      keys[i].EventType = KEY_EVENT;
      keys[i].Event.KeyEvent.bKeyDown = i == 0;
      keys[i].Event.KeyEvent.wRepeatCount = 1;
      keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
      keys[i].Event.KeyEvent.uChar.AsciiChar = '\r';
    }
    DWORD written = 0;
    WriteConsoleInputA(input_, keys, 2, &written);
  }

 private:
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  bool usable_ = false;
};

enum class Input { kConsole, kPipe };
enum class Output { kConsole, kFile };
enum class Sharing { kAlone, kShared };

struct WindowCase {
  const char* name;
  Input input;
  Output output;
  Sharing console;
  bool waits;
};

const std::string kMessages = "velkin v" VELKIN_VERSION
                              "\n"
                              "legacy server configuration to arena.conf converter\n"
                              "by the velkin developers, free to use and share\n"
                              "generating map name from .cfg name.\n";

TEST(ConsoleWindow, WaitsForEnterOnlyAloneOnItsConsole) {
  const WindowCase cases[] = {
      {"alone, as started from Explorer", Input::kConsole, Output::kConsole, Sharing::kAlone, true},
      {"standard input a pipe", Input::kPipe, Output::kConsole, Sharing::kAlone, false},
      {"standard output a file", Input::kConsole, Output::kFile, Sharing::kAlone, false},
      {"a console shared with its starter, as from cmd", Input::kConsole, Output::kConsole,
       Sharing::kShared, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("svs.cfg", "[Misc]\n");  // nothing to warn of
    Console console;
    if (!console.usable()) {
      if (std::getenv("VELKIN_CONSOLE_REQUIRED")) FAIL() << "no usable console";
      GTEST_SKIP() << "no console to read and type into (Wine gives one only on a display)";
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE pipe_read = INVALID_HANDLE_VALUE, pipe_write = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(CreatePipe(&pipe_read, &pipe_write, &inherit, 0));
    SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT,
                         0);  // held open: a waiting run never ends
    std::string out_path = (dir.path() / "out.txt").string();
    HANDLE out_file = c.output == Output::kFile ? open_inheritable(out_path.c_str(), CREATE_ALWAYS)
                                                : INVALID_HANDLE_VALUE;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = c.input == Input::kPipe ? pipe_read : console.input();
    startup.hStdOutput = c.output == Output::kFile ? out_file : console.output();
    startup.hStdError = startup.hStdOutput;
    std::string command = std::string("\"") + VELKIN_PROGRAM + "\" svs.cfg";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                               nullptr, dir.path().string().c_str(), &startup, &process));
    // Left alone, velkin is the one process on the console, as under Explorer.
    if (c.console == Sharing::kAlone) FreeConsole();
    ResumeThread(process.hThread);

    // Watch for the prompt until the run ends; answer it with Enter.
    bool prompted = false;
    DWORD waited = 0;
    while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
      std::string shown = console.screen() + dir.read("out.txt", "");
      if (!prompted && shown.find(kPrompt) != std::string::npos) {
        prompted = true;
        // Asking is not enough: the run must still be there, waiting for Enter.
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 1000), static_cast<DWORD>(WAIT_TIMEOUT))
            << "ended without Enter";
        console.press_enter();
        DWORD written = 0;
        WriteFile(pipe_write, "\r\n", 2, &written, nullptr);
      }
      if ((waited += 50) > kPatienceMs) {
        TerminateProcess(process.hProcess, 99);
        ADD_FAILURE() << "still running, showing:\n" << shown;
        break;
      }
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(pipe_read);
    CloseHandle(pipe_write);
    if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);

    EXPECT_EQ(prompted, c.waits);
    EXPECT_EQ(status, 0u);
    std::string screen = console.screen();
    if (c.output == Output::kFile) {
      EXPECT_EQ(screen, "");
      std::string written = dir.read("out.txt");
      std::string folded;
      for (char ch : written) {
        if (ch != '\r') folded += ch;
      }
      EXPECT_EQ(folded, kMessages);
    } else {
      EXPECT_EQ(screen, kMessages + (c.waits ? std::string(kPrompt) + "\n" : ""));
    }
    EXPECT_NE(dir.read("arena.conf"), "<missing>");
  }
}

}  // namespace
