// --explain: how a conversion reads the legacy configuration, shown in place
// of arena.conf: where each setting came from, what it decided, and the lines
// that do not read as they look.
#pragma once

#include <cstdint>
#include <cstdio>

#include "arena/arena_conf.h"
#include "lookup/legacy_settings.h"

// Writes to `out`, for the conversion read into `settings` by
// read_legacy_settings (with `names` settled; `map_argument` is nullptr when
// there was none): a line per setting, a line per decision, then a line per
// warning, or only the warnings when `warnings_only` (what every conversion
// prints). At most kWarningsOfAKind of one kind print, then a count of the
// rest. Returns how many warnings there were.
std::uint64_t explain_conversion(const ConversionNames& names, const char* map_argument,
                                 const LegacySettings& settings, bool warnings_only,
                                 std::FILE* out);
