// Runs a program to its end, as a test would from a shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;  // all it wrote to stdout, as bytes
  std::string err;  // all it wrote to stderr, as bytes
};

// Runs `program` with `arguments` (argv[0] is `program` itself) in `directory`,
// with no standard input.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory);

// The line a failed run adds on standard error for `name`: "velkin: NAME:
// REASON\n", REASON the system's text for the error, `posix` an errno value
// and `windows` a system error code.
std::string reason_line(const std::string& name, int posix, unsigned long windows);
