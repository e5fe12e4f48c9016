// The names arena.conf refers to, which a run settles from its arguments and
// the legacy file before it translates: the configuration's base name and the
// map name. Pure functions, so that every rule is tested without running the
// program.
#pragma once

#include <string>
#include <string_view>

// Where a map name came from, in the order they are tried.
enum class MapSource { kArgument, kNotes, kGenerated, kDefault };

struct ConversionNames {
  std::string config_path;  // as given on the command line or chosen
  std::string base_name;    // config_path after its last '\' or '/'
  std::string map_name;     // the arena's Map setting, at most kMapNameChars
  MapSource map_source = MapSource::kDefault;
};

// `name` as Notes:MapName gives the map: with ".lvl" added when it holds none.
std::string with_map_extension(std::string_view name);

// What follows the last '\' or '/' of `path`, or the whole path.
std::string base_name_of(std::string_view path);

// The map name and the message that announces it (or, when `refused`, the
// message that ends the run).
struct MapNameChoice {
  std::string map_name;
  std::string message;
  bool refused = false;
  MapSource source = MapSource::kArgument;
};

// The map name from the map-name argument (nullptr when there is none), else
// from Notes:MapName (empty when absent), else made from the base name, else
// the default.
MapNameChoice choose_map_name(const char* argument, std::string_view notes_map_name,
                              std::string_view base_name);
