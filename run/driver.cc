#include "run/driver.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "arena/arena.h"
#include "arena/replace.h"
#include "common/messages.h"
#include "common/sizes.h"
#include "lookup/legacy_settings.h"
#include "run/chooser.h"
#include "run/explain.h"
#include "run/input.h"
#include "run/names.h"

namespace {

// Description and pattern pairs for the chooser, in the order it offers them.
constexpr char kConfigFilter[] =
    "subgame Config Files (*.cfg)\0*.cfg\0"
    "All Files (*.*)\0*.*\0";

void print(const std::string& text) { std::fputs(text.c_str(), stdout); }

void print_usage(const char* program) {
  std::printf(message::kUsage, program);
  std::printf(message::kExample, program);
}

// Stdout is flushed before arena.conf changes: a run whose messages cannot be
// written fails and leaves the file as it was.
bool announce(const std::string& backup) {
  if (!backup.empty()) print(message::fill_in(message::kBackup, backup));
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

bool announce_nothing(const std::string&) {
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// What the options ask of a run.
struct Mode {
  bool explain = false;  // explain the conversion in place of writing arena.conf
  bool quiet = false;    // print failures and warnings only
};

// The conversion of the open `input`, from its settings to arena.conf, or to
// its explanation.
int convert(std::FILE* input, ConversionNames& names, const char* map_argument, Mode mode) {
  if (!mode.explain) {
    if (std::optional<bool> same = is_same_file(input, kArenaConfName); !same || *same) {
      print(message::fill_in(same ? message::kOwnInput : message::kCannotRead, names.config_path));
      return 1;
    }
  }
  LegacySettings settings;
  if (!read_legacy_settings(input, settings)) {
    print(message::fill_in(message::kCannotRead, names.config_path));
    return 1;
  }
  MapNameChoice map = choose_map_name(map_argument, settings.map_name, names.base_name);
  if (!mode.quiet || map.refused) print(map.message);
  if (map.refused) return 1;
  names.map_name = map.map_name;
  if (mode.explain) {
    if (explain_conversion(input, names, map_argument, settings, mode.quiet, stdout)) return 0;
    print(message::fill_in(message::kCannotRead, names.config_path));
    return 1;
  }

  std::string text = arena_conf_text(names, settings);
  switch (replace_file(kArenaConfName, native_line_ends(text),
                       mode.quiet ? announce_nothing : announce)) {
    case ReplaceResult::kReplaced:
    case ReplaceResult::kUnchanged:
      return 0;
    case ReplaceResult::kCannotCreate:
      print(message::kCannotCreate);
      return 1;
    case ReplaceResult::kCannotWrite:
      print(message::kCannotWrite);
      return 1;
    case ReplaceResult::kAbandoned:
      break;
  }
  return 1;
}

}  // namespace

int run_conversion(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] ? argv[0] : "velkin";
  // The options come first; "--" ends them, so that "--help" can be a file.
  int first = 1;
  if (first < argc) {
    std::string_view option = argv[first];
    if (option == "--help" || option == "-h") {
      print_usage(program);
      std::fputs(message::kHelp, stdout);
      return 0;
    }
    if (option == "--version" || option == "-V") {
      std::printf(message::kVersion, VELKIN_VERSION);
      std::fputs(message::kLicense, stdout);
      return 0;
    }
  }
  Mode mode;
  for (; first < argc; ++first) {
    std::string_view option = argv[first];
    if (option == "--explain") {
      mode.explain = true;
    } else if (option == "-q" || option == "--quiet") {
      mode.quiet = true;
    } else {
      break;
    }
  }
  if (first < argc && std::string_view(argv[first]) == "--") ++first;
  const char* path_argument = first < argc ? argv[first] : nullptr;
  const char* map_argument = first + 1 < argc ? argv[first + 1] : nullptr;

  if (!mode.quiet) {
    std::printf(message::kBanner, VELKIN_VERSION);
    std::fputs(message::kCredits, stdout);
  }

  ConversionNames names;
  if (path_argument) {
    names.config_path = path_argument;
  } else {
    char chosen[kChosenPathChars + 1] = {};
    if (ask_config_path(chosen, kConfigFilter) == 0) {
      print_usage(program);
      return 1;
    }
    names.config_path = chosen;
  }
  names.base_name = base_name_of(names.config_path);

  // A line break in the path would start a line of its own in arena.conf.
  std::FILE* input = names.config_path.find_first_of("\r\n") == std::string::npos
                         ? open_input(names.config_path.c_str())
                         : nullptr;
  if (!input) {
    print(message::fill_in(message::kCannotOpen, names.config_path));
    return 1;
  }
  int status = convert(input, names, map_argument, mode);
  std::fclose(input);
  return status;
}
