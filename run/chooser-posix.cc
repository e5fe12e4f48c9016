// Without a dialog library, the choice is made on the controlling terminal.
// It never touches stdout or stderr, so a run prints exactly what it prints on
// Windows.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/messages.h"
#include "common/sizes.h"
#include "run/chooser.h"
#include "run/printable.h"
#include "run/wildcard.h"
#include "sys/files.h"

namespace {

// Lists the files that match `pattern`, numbered from 1. Letters match in any
// case, as in the Windows dialog: *.cfg lists UPPER.CFG too. Every text from
// the file system or the user is shown printable: a name holding escape
// sequences cannot retitle or clear the terminal.
std::vector<std::string> list_matches(std::FILE* tty, const std::string& pattern) {
  std::vector<std::string> listed = matching_files(pattern, LetterCase::kAny);
  if (listed.empty()) std::fprintf(tty, message::kChooserNoMatch, printable(pattern).c_str());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    std::fprintf(tty, "  %zu) %s\n", i + 1, printable(listed[i]).c_str());
  }
  return listed;
}

// Whether `path` names a file that can be chosen: one that exists and is no directory.
bool names_a_file(const std::string& path) {
  sys::PathKind kind = sys::path_kind(path);
  return kind == sys::PathKind::kFile || kind == sys::PathKind::kOther;
}

bool names_anything(const std::string& path) {
  sys::PathKind kind = sys::path_kind(path);
  return kind != sys::PathKind::kMissing && kind != sys::PathKind::kUnknown;
}

bool is_number(const std::string& answer) {
  return !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos;
}

// The answer as a path: "~/" stands for the home directory.
std::string expand_home(const std::string& answer) {
  const char* home = std::getenv("HOME");
  if (answer.compare(0, 2, "~/") == 0 && home && *home) return home + answer.substr(1);
  return answer;
}

// Asks until the answer names a file (returns its full path in `path`) or is empty.
int converse(std::FILE* from_tty, std::FILE* tty, char* path, const char* filter) {
  std::error_code error;
  std::string directory = std::filesystem::current_path(error).string();
  if (error) return -1;
  const char* description = filter;
  const char* pattern = filter + std::strlen(filter) + 1;

  std::fprintf(tty, message::kChooserHeading, description, printable(directory).c_str());
  std::vector<std::string> listed = list_matches(tty, pattern);
  char typed[kAnswerBytes];
  for (;;) {
    std::fputs(message::kChooserPrompt, tty);
    std::fflush(tty);
    if (!std::fgets(typed, sizeof typed, from_tty)) {
      std::fputc('\n', tty);  // end of input leaves the cursor on the prompt
      return 0;
    }
    std::string answer(typed, std::strcspn(typed, "\r\n"));
    if (answer.empty()) return 0;
    if (has_wildcard(answer)) {
      listed = list_matches(tty, expand_home(answer));
      continue;
    }
    // A number picks from the listing; a file that has a number for its name stays reachable.
    std::string chosen = expand_home(answer);
    if (is_number(answer)) {
      unsigned long number = std::strtoul(answer.c_str(), nullptr, 10);
      if (number >= 1 && number <= listed.size()) {
        chosen = listed[number - 1];
      } else if (!names_anything(answer)) {
        std::fprintf(tty, message::kChooserNoNumber, answer.c_str());
        continue;
      }
    }
    std::string full =
        sys::is_separator(chosen[0]) ? chosen : directory + sys::kPathSeparator + chosen;
    if (full.size() > kChosenPathChars) {
      std::fprintf(tty, message::kChooserTooLong, std::to_string(kChosenPathChars).c_str());
      return -1;
    }
    // A mistyped name is asked again, as a wrong number is.
    if (!names_a_file(full)) {
      std::fprintf(tty, message::kChooserNoFile, printable(answer).c_str());
      continue;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 1;
  }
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
