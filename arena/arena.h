// Writes "arena.conf": the legacy file included by name, plus the few settings
// that the arena server needs translated (map, level files, modules, flag and
// soccer settings).
#pragma once

#include <cstdio>

#include "lookup/sizes.h"

// The file written, in the current directory.
constexpr char kArenaConfName[] = "arena.conf";

// The names a run settles before it writes.
struct ConversionNames {
  const char* config_path;             // as given on the command line or chosen
  char base_name[kBaseNameChars + 1];  // config_path after its last '\' or '/'
  char map_name[kMapNameChars + 1];    // the arena's Map setting
};

enum class WriteResult { kWritten, kCannotCreate, kCannotWrite };

// Translates the legacy configuration `input` and replaces arena.conf in the
// current directory with the result, atomically: on any failure an earlier
// arena.conf is left as it was and no temporary file remains.
WriteResult write_arena_conf(std::FILE* input, const ConversionNames& names);
