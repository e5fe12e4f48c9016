#include "arena/names.h"

#include "common/messages.h"
#include "common/sizes.h"

namespace {

constexpr char kDefaultMapName[] = "smallmap.lvl";
constexpr std::string_view kMapExtension = ".lvl";
constexpr std::string_view kGeneratedExtension = kMapExtension.substr(1);  // "lvl"
// The base name follows the last of either, on every platform alike: a
// Windows path means the same on Linux, and POSIX paths have only '/'.
constexpr char kBaseNameSeparators[] = "\\/";

}  // namespace

std::string with_map_extension(std::string_view name) {
  std::string named(name);
  if (named.find(kMapExtension) == std::string::npos) named += kMapExtension;
  return named;
}

std::string base_name_of(std::string_view path) {
  std::size_t separator = path.find_last_of(kBaseNameSeparators);
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

MapNameChoice choose_map_name(const char* argument, std::string_view notes_map_name,
                              std::string_view base_name) {
  if (argument) {
    std::string_view name = argument;
    // A line break would end the Map line of arena.conf and start another.
    if (name.find_first_of("\r\n") != std::string_view::npos) {
      return {"", message::fill_in(message::kBadMapName, name), true};
    }
    return {std::string(name.substr(0, kMapNameChars)),
            message::fill_in(message::kMapArgument, name)};
  }
  if (!notes_map_name.empty()) {
    std::string announced = with_map_extension(notes_map_name);
    return {announced.substr(0, kMapNameChars), message::fill_in(message::kMapFromNotes, announced),
            false, MapSource::kNotes};
  }
  // Made from the base name as a 31-character field holds it, when a '.' is
  // among its first 16 characters: the three characters after the first '.'
  // become "lvl", as far as they fit.
  std::string_view head = base_name.substr(0, kBaseNameChars).substr(0, kMapNameChars + 1);
  std::size_t dot = head.find('.');
  if (dot != std::string_view::npos) {
    std::string field(head);
    field.resize(kMapNameChars + 1, '\0');
    field.replace(dot + 1, kGeneratedExtension.size(), kGeneratedExtension);
    field.resize(kMapNameChars);
    return {field.substr(0, field.find('\0')), message::kMapGenerated, false,
            MapSource::kGenerated};
  }
  return {kDefaultMapName, message::fill_in(message::kMapDefault, kDefaultMapName), false,
          MapSource::kDefault};
}
