// What the end-to-end tests read of a run of the built velkin.
#pragma once

#include <cstddef>
#include <string>

inline const std::string kBanner = "velkin v" VELKIN_VERSION
                                   "\n"
                                   "legacy server configuration to arena.conf converter\n"
                                   "by the velkin developers, free to use and share\n";
// What the tests read for an arena.conf that is not there.
inline const std::string kMissing = "<no arena.conf>";

// `text` with CR LF folded to LF: standard output comes with CR LF on Windows.
inline std::string fold_crlf(const std::string& text) {
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) folded += text[i];
  }
  return folded;
}
