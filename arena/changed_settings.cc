#include "arena/changed_settings.h"

namespace {

// Where the block of `text` begins: just after its first changed-settings
// line; npos when it has none.
std::size_t block_start(std::string_view text) {
  const std::string_view marker = kChangedSettingsLine;
  for (std::size_t at = 0; at < text.size();) {
    std::string_view line = text.substr(at, marker.size());
    std::size_t end = at + marker.size();
    if (line == marker && text.compare(end, 1, "\n") == 0) return end + 1;
    if (line == marker && text.compare(end, 2, "\r\n") == 0) return end + 2;
    std::size_t feed = text.find('\n', at);
    if (feed == std::string_view::npos) break;
    at = feed + 1;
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
    return {std::string(converted), false};
  }
  // The converted text's own line is its last: a value cannot hold a line break.
  std::size_t own = converted.rfind(kChangedSettingsLine);
  std::size_t own_end = converted.find('\n', own);
  MergedConf merged{std::string(converted.substr(0, own_end + 1)), true};
  merged.bytes += earlier.substr(start);
  return merged;
}
