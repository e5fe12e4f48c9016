/*
 * Runs a program in a child process with standard input from /dev/null and standard output and
 * error sent to files in a fresh temporary directory, then returns its exit status and both
 * captured texts. reason_line builds the line velkin prints after a failed system call on POSIX.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory) {
  TempDir capture;
  std::string out_path = (capture.path() / "out").string();
  std::string err_path = (capture.path() / "err").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Flushing stdio before fork keeps buffered test output from being written twice, once by each
  // process.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      // 126 for failed setup and 127 for a failed exec tell these cases apart in the returned
      // status.
      _exit(126);
    }
    setsid();  // no controlling terminal, as under CI
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wait_status = 0;
  ProgramResult result;
  if (child > 0 && waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  }
  result.out = capture.read("out");
  result.err = capture.read("err");
  return result;
}

std::string reason_line(const std::string& name, int posix, unsigned long) {
  return "velkin: " + name + ": " + std::strerror(posix) + "\n";
}
