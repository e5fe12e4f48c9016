// The text of "arena.conf": the legacy file included by name, plus the few
// settings that the arena server needs translated (map, level files, modules,
// flag and soccer settings), as the rules of arena/rules.h decide them.
#pragma once

#include <string>

#include "arena/names.h"
#include "arena/rules.h"
#include "lookup/legacy_settings.h"

// The file written, in the current directory.
constexpr char kArenaConfName[] = "arena.conf";

// The whole of arena.conf for `settings`, with LF line ends.
std::string arena_conf_text(const ConversionNames& names, const LegacySettings& settings);
