#include "arena/changed_settings.h"

namespace {

// Where the block of `text` begins: just after its first changed-settings
// line; npos when it has none. Only a ';' that begins a line can begin that
// line, so the search leaps from one ';' to the next (memchr), not from line
// to line.
std::size_t block_start(std::string_view text) {
  const std::string_view marker = kChangedSettingsLine;
  for (std::size_t at = text.find(marker[0]); at != std::string_view::npos;
       at = text.find(marker[0], at + 1)) {
    if ((at > 0 && text[at - 1] != '\n') || text.compare(at, marker.size(), marker) != 0) continue;
    std::size_t end = at + marker.size();
    if (text.compare(end, 1, "\n") == 0) return end + 1;
    if (text.compare(end, 2, "\r\n") == 0) return end + 2;
  }
  return std::string_view::npos;
}

bool is_one_empty_line(std::string_view block) {
  return block.empty() || block == "\n" || block == "\r\n";
}

}  // namespace

MergedConf keep_changed_settings(std::string_view converted, std::string_view earlier) {
  std::size_t start = block_start(earlier);
  if (start == std::string_view::npos || is_one_empty_line(earlier.substr(start))) {
    return {{converted}, false};
  }
  // The converted text's own line is its last: a value cannot hold a line break.
  std::size_t own = converted.rfind(kChangedSettingsLine);
  std::size_t own_end = converted.find('\n', own);
  return {{converted.substr(0, own_end + 1), earlier.substr(start)}, true};
}
