#include <glob.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "run/driver.h"

namespace {

bool has_wildcard(const char* argument) { return std::strpbrk(argument, "*?") != nullptr; }

}  // namespace

// Arguments holding * or ? are replaced by the sorted names of the files they
// match, as the Windows runtime does, so that a quoted "*.cfg" behaves alike.
int main(int argc, char** argv) {
  std::vector<glob_t> matches;
  std::vector<char*> arguments(argv, argv + (argc > 0 ? 1 : 0));
  for (int i = 1; i < argc; ++i) {
    glob_t found{};
    if (has_wildcard(argv[i]) && glob(argv[i], 0, nullptr, &found) == 0) {
      arguments.insert(arguments.end(), found.gl_pathv, found.gl_pathv + found.gl_pathc);
      matches.push_back(found);
    } else {
      globfree(&found);
      arguments.push_back(argv[i]);
    }
  }
  int status = run_conversion(static_cast<int>(arguments.size()), arguments.data());
  for (glob_t& found : matches) globfree(&found);

  // Messages that could not be written make a failed run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = 1;
  return status;
}
