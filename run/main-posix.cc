#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/driver.h"
#include "run/wildcard.h"

// Arguments holding * or ? are replaced by the sorted names of the files they
// match, as the Windows runtime does, so that a quoted "*.cfg" behaves alike.
int main(int argc, char** argv) {
  // A closed pipe or a size limit is a failed write, reported as such.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::vector<std::string> expanded;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> matches;
    if (has_wildcard(argv[i])) matches = matching_files(argv[i]);
    if (matches.empty()) matches.push_back(argv[i]);
    expanded.insert(expanded.end(), matches.begin(), matches.end());
  }
  std::vector<char*> arguments(argv, argv + (argc > 0 ? 1 : 0));
  for (std::string& argument : expanded) arguments.push_back(argument.data());
  int status = run_conversion(static_cast<int>(arguments.size()), arguments.data());

  // Messages that could not be written make a failed run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  // A window that would close with the run stays until its messages are read.
  keep_window_until_read();
  return status;
}
