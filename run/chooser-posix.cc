// Without a dialog library, the choice is made on the controlling terminal.
// It never touches stdout or stderr, so a run prints exactly what it prints on
// Windows.
#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lookup/sizes.h"
#include "run/chooser.h"

namespace {

constexpr std::size_t kAnswerBytes = 4096;

// Lists the files that match `pattern`, numbered from 1, and keeps them in
// `listed` for a later pick by number.
void list_matches(std::FILE* tty, const char* pattern, glob_t& listed) {
  globfree(&listed);
  listed = glob_t{};
  if (glob(pattern, 0, nullptr, &listed) != 0) {
    globfree(&listed);
    listed = glob_t{};
    std::fprintf(tty, "  (no file matches %s)\n", pattern);
    return;
  }
  for (std::size_t i = 0; i < listed.gl_pathc; ++i) {
    std::fprintf(tty, "  %zu) %s\n", i + 1, listed.gl_pathv[i]);
  }
}

// The file numbered by `answer` in the listing, or nullptr when the answer is
// not such a number.
const char* pick(const char* answer, const glob_t& listed) {
  if (*answer == '\0' || std::strspn(answer, "0123456789") != std::strlen(answer)) return nullptr;
  unsigned long number = std::strtoul(answer, nullptr, 10);
  return number >= 1 && number <= listed.gl_pathc ? listed.gl_pathv[number - 1] : nullptr;
}

// Asks until the answer is a file (returns its full path in `path`) or empty.
int converse(std::FILE* from_tty, std::FILE* tty, char* path, const char* filter) {
  char directory[4096];
  if (!getcwd(directory, sizeof directory)) return -1;
  const char* description = filter;
  const char* pattern = filter + std::strlen(filter) + 1;

  std::fprintf(tty, "No configuration given. %s in %s:\n", description, directory);
  glob_t listed{};
  list_matches(tty, pattern, listed);
  char answer[kAnswerBytes];
  int result = 0;
  for (;;) {
    std::fputs("File number, name or pattern (empty line to cancel): ", tty);
    std::fflush(tty);
    if (!std::fgets(answer, sizeof answer, from_tty)) {
      std::fputc('\n', tty);  // end of input leaves the cursor on the prompt
      break;
    }
    answer[std::strcspn(answer, "\r\n")] = '\0';
    if (answer[0] == '\0') break;
    if (std::strpbrk(answer, "*?")) {
      list_matches(tty, answer, listed);
      continue;
    }
    const char* chosen = pick(answer, listed);
    if (!chosen) chosen = answer;
    std::string full =
        chosen[0] == '/' ? std::string(chosen) : std::string(directory) + "/" + chosen;
    if (full.size() > kChosenPathChars) {
      std::fprintf(tty, "The path is longer than %zu characters.\n", kChosenPathChars);
      result = -1;
      break;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
    result = 1;
    break;
  }
  globfree(&listed);
  return result;
}

}  // namespace

int ask_config_path(char* path, const char* filter) {
  // One stream each way: a terminal cannot be repositioned between reads and writes.
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  int write_fd = dup(fd);
  std::FILE* from_tty = fdopen(fd, "r");
  std::FILE* to_tty = write_fd < 0 ? nullptr : fdopen(write_fd, "w");
  int result = 0;
  if (from_tty && to_tty) result = converse(from_tty, to_tty, path, filter);
  if (from_tty)
    std::fclose(from_tty);
  else
    close(fd);
  if (to_tty)
    std::fclose(to_tty);
  else if (write_fd >= 0)
    close(write_fd);
  return result;
}
