// What win32.cc shares with the other Windows files of the platform layer.
#pragma once

#include <string>

namespace sys {

// `path` made full as Windows reads it: relative to the current folder (or to
// a drive's own current folder, "C:name"), its last name without the dots and
// spaces Windows drops at its end. Empty when Windows cannot make it.
std::string full_path(const std::string& path);

}  // namespace sys
