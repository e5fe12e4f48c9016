// The operator's own settings in arena.conf: everything after the first line
// "; changed settings:". A re-run carries them into the new file, so that a
// conversion never loses what the operator added by hand.
#pragma once

#include <string_view>

#include "common/pieces.h"

// The line that opens the operator's block, without its line end.
constexpr char kChangedSettingsLine[] = "; changed settings:";

// The bytes to write and whether an operator's block came along. The bytes
// are views into the texts given, which must outlive them: the block stays
// where the earlier file was read, never copied.
struct MergedConf {
  Pieces bytes;
  bool kept_settings = false;
};

// `converted`, the new file ending in its own changed-settings line and one
// empty line, with that empty line replaced by the block of `earlier` (the
// bytes after its first line that is exactly kChangedSettingsLine ending in
// LF or CR LF), byte for byte. A block that is empty or one empty line, or an
// earlier file without that line, leaves `converted` as it is.
MergedConf keep_changed_settings(std::string_view converted, std::string_view earlier);
