// Names from the file system, made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

// `text` with every character a terminal would act on rather than show (the
// controls: bytes below 0x20, DEL, and U+0080 to U+009F) and every byte that
// is not part of well-formed UTF-8 shown as one '?' each, as ls shows names
// on a terminal; so that a name cannot set a terminal's title, move its cursor
// or clear its screen.
std::string printable(std::string_view text);
