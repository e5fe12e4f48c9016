/*
 * Builds the text of arena.conf from the conversion names and the legacy settings. The text has a
 * header that includes the legacy file by its base name, then a General section with the map and
 * an optional LevelFiles line. A Modules section follows, listing fm_normal and then each kModules
 * entry whose predicate holds, in table order. Flag and soccer settings come next, and the text
 * ends with the changed-settings line and one empty line. native_line_ends turns each LF into CR
 * LF on Windows and returns the text unchanged elsewhere.
 */
#include "arena/arena.h"

namespace {

// The modules of AttachModules after fm_normal, in the order they are listed,
// each with the settings that attach it.
struct Module {
  const char* name;
  bool (*attached)(const LegacySettings&);
};

// Each predicate reads only the settings, so several modules can attach together. For example,
// flag_mode 1 with max_flags 3 attaches points_flag and fg_wz.
const Module kModules[] = {
    {"points_kill", [](const LegacySettings& s) { return s.save_spawn_score != 0; }},
    {"points_flag", [](const LegacySettings& s) { return s.max_flags != 0; }},
    {"points_goal", [](const LegacySettings& s) { return s.ball_count != 0; }},
    {"points_periodic",
     [](const LegacySettings& s) {
       // Both the delay and the points of one pair must be nonzero; a delay alone attaches
       // nothing.
       return (s.periodic_reward_delay != 0 && s.periodic_reward_points != 0) ||
              (s.territory_reward_delay != 0 && s.territory_reward_points != 0);
     }},
    {"fg_wz", [](const LegacySettings& s) { return s.flag_mode == 1; }},
    {"fg_turf", [](const LegacySettings& s) { return s.flag_mode == 2; }},
    {"koth",
     [](const LegacySettings& s) { return s.king_expire_time != 0 && s.king_reward_factor != 0; }},
};

}  // namespace

std::string arena_conf_text(const ConversionNames& names, const LegacySettings& settings) {
  std::string text = "; put this file and " + names.config_path +
                     " in arenas/<arena name of your choice>\n\n" + "#include " + names.base_name +
                     "\n\n[General]\nMap = " + names.map_name + "\n";
  // An empty level_files writes no LevelFiles line at all.
  if (settings.level_files[0] != '\0') {
    text += "LevelFiles = ";
    text += settings.level_files;
    text += "\n";
  }
  text += "\n[Modules]\nAttachModules = \\\n\tfm_normal";
  for (const Module& module : kModules) {
    // " \\\n\t" ends the previous line with a backslash continuation and indents the next name.
    if (module.attached(settings)) text += std::string(" \\\n\t") + module.name;
  }
  text += "\n\n";

  const std::string radius = std::to_string(settings.spawn_radius);
  // Turf writes only its game type, even when max_flags is set; any other flag mode with nonzero
  // max_flags writes a basic game.
  if (settings.flag_mode == 2) {
    text += "Flag:GameType = $FLAGGAME_TURF\n\n";
  } else if (settings.max_flags != 0) {
    // Any nonzero random_flags, negative too, makes the count "1 - max"; otherwise both ends are
    // max_flags, e.g. "8 - 8".
    int min_flags = settings.random_flags != 0 ? 1 : settings.max_flags;
    text += "Flag:GameType = $FLAGGAME_BASIC\nFlag:FlagCount = " + std::to_string(min_flags) +
            " - " + std::to_string(settings.max_flags) + "\nFlag:SpawnRadius = " + radius + "\n\n";
  }
  if (settings.ball_count != 0) text += "Soccer:SpawnRadius = " + radius + "\n\n";
  text += "; changed settings:\n\n";
  return text;
}

std::string native_line_ends(std::string_view text) {
#ifdef _WIN32
  std::string lines;
  // The extra sixteenth is a guess for the added CRs; a text with more line ends just grows the
  // string.
  lines.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
#else
  return std::string(text);
#endif
}
