#include "run/driver.h"

#include <cstdio>
#include <cstring>

#include "arena/arena.h"
#include "lookup/lookup.h"
#include "run/chooser.h"
#include "run/input.h"

namespace {

// Description and pattern pairs for the chooser, in the order it offers them.
constexpr char kConfigFilter[] =
    "subgame Config Files (*.cfg)\0*.cfg\0"
    "All Files (*.*)\0*.*\0";
constexpr const char kDefaultMapName[] = "smallmap.lvl";
constexpr const char kMapExtension[] = ".lvl";

// Copies at most `size` - 1 characters of `text` into `field` and terminates it.
template <std::size_t size>
void copy_cut(char (&field)[size], const char* text) {
  std::strncpy(field, text, size);
  field[size - 1] = '\0';
}

void settle_base_name(ConversionNames& names) {
  // Both separate directories: Windows takes either, and POSIX paths have only '/'.
  const char* separator = std::strrchr(names.config_path, '\\');
  const char* slash = std::strrchr(names.config_path, '/');
  if (!separator || (slash && slash > separator)) separator = slash;
  copy_cut(names.base_name, separator ? separator + 1 : names.config_path);
}

// The map name: the argument, else Notes:MapName, else one made from the base
// name, else the default. Prints which one it took.
void settle_map_name(ConversionNames& names, std::FILE* input, const char* map_argument) {
  char* map_name = names.map_name;
  std::memset(map_name, 0, sizeof names.map_name);
  if (map_argument) {
    std::printf("using '%s' as map name.\n", map_argument);
    copy_cut(names.map_name, map_argument);
    return;
  }
  if (find_setting(input, "Notes", "MapName", map_name, sizeof names.map_name)) {
    char announced[sizeof names.map_name + sizeof kMapExtension];
    std::snprintf(announced, sizeof announced, "%s%s", map_name,
                  std::strstr(map_name, kMapExtension) ? "" : kMapExtension);
    std::printf("using Notes:Mapname as map name (%s).\n", announced);
    copy_cut(names.map_name, announced);
    return;
  }
  char* dot = static_cast<char*>(std::memchr(names.base_name, '.', sizeof names.map_name));
  if (dot && std::strchr(names.config_path, '.')) {
    std::puts("generating map name from .cfg name.");
    std::memcpy(map_name, names.base_name, sizeof names.map_name);  // NUL-padded
    // The three characters after the first '.' become "lvl", as far as the field reaches.
    std::size_t at = static_cast<std::size_t>(dot - names.base_name) + 1;
    for (const char* letter = "lvl"; *letter && at < sizeof names.map_name; ++letter, ++at) {
      map_name[at] = *letter;
    }
    map_name[sizeof names.map_name - 1] = '\0';
    return;
  }
  std::printf("using default map name (%s).\n", kDefaultMapName);
  copy_cut(names.map_name, kDefaultMapName);
}

void print_usage(const char* program) {
  std::printf("usage:   %s <server.cfg> [<mapname.lvl>]\n", program);
  std::printf("example: %s svs.cfg alpha.lvl\n", program);
}

}  // namespace

int run_conversion(int argc, char** argv) {
  std::printf("velkin v%s\n", VELKIN_VERSION);
  std::puts("legacy server configuration to arena.conf converter");
  std::puts("by the velkin developers, free to use and share");

  const char* program = argc > 0 && argv[0] ? argv[0] : "velkin";
  ConversionNames names{};
  char chosen_path[kChosenPathChars + 1] = {};
  if (argc > 1) {
    names.config_path = argv[1];
  } else {
    if (ask_config_path(chosen_path, kConfigFilter) == 0) {
      print_usage(program);
      return 1;
    }
    names.config_path = chosen_path;
  }
  settle_base_name(names);

  std::FILE* input = open_input(names.config_path);
  if (!input) {
    std::printf("cannot open %s.\n", names.config_path);
    return 1;
  }
  if (is_same_file(input, kArenaConfName)) {
    std::printf("cannot write arena.conf over its own input %s.\n", names.config_path);
    std::fclose(input);
    return 1;
  }
  settle_map_name(names, input, argc > 2 ? argv[2] : nullptr);

  WriteResult result = write_arena_conf(input, names);
  std::fclose(input);
  if (result == WriteResult::kCannotCreate) std::puts("cannot create arena.conf.");
  if (result == WriteResult::kCannotWrite) std::puts("cannot write arena.conf.");
  return result == WriteResult::kWritten ? 0 : 1;
}
