#include "arena/arena.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lookup/lookup.h"

namespace {

constexpr int kCreateAttempts = 100;

// Creates a temporary file beside arena.conf that did not exist before, with
// the permissions a plain creation gives, opened for writing in text mode.
std::FILE* create_temporary(char (&name)[64]) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::snprintf(name, sizeof name, "%s.%ld.%d.tmp", kArenaConfName, static_cast<long>(getpid()),
                  attempt);
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* file = fdopen(fd, "w");
    if (!file) {
      close(fd);
      std::remove(name);
    }
    return file;
  }
  return nullptr;
}

// The settings looked up before arena.conf is created.
struct GameSettings {
  int flag_mode;
  int max_flags;
  int min_flags;
  int spawn_radius;
  int ball_count;
};

GameSettings read_game_settings(std::FILE* input) {
  GameSettings game;
  game.flag_mode = find_setting_int(input, "Flag", "FlagMode", -1);
  game.max_flags = find_setting_int(input, "Flag", "MaxFlags", 0);
  game.min_flags = find_setting_int(input, "Flag", "RandomFlags", 0) != 0 ? 1 : game.max_flags;
  game.spawn_radius = find_setting_int(input, "Prize", "MinimumVirtual", 256);
  game.ball_count = find_setting_int(input, "Soccer", "BallCount", 0);
  return game;
}

bool both_set(std::FILE* input, const char* section) {
  return find_setting_int(input, section, "RewardDelay", 0) != 0 &&
         find_setting_int(input, section, "RewardPoints", 0) != 0;
}

void attach(std::FILE* output, const char* module) { std::fprintf(output, " \\\n\t%s", module); }

// Writes the whole file; the module conditions are looked up as their turn comes.
void write_body(std::FILE* input, std::FILE* output, const ConversionNames& names,
                const GameSettings& game) {
  std::fprintf(output, "; put this file and %s in arenas/<arena name of your choice>\n\n",
               names.config_path);
  std::fprintf(output, "#include %s\n\n", names.base_name);
  std::fprintf(output, "[General]\nMap = %s\n", names.map_name);
  char level_files[kLevelFilesChars + 1] = {};
  if (find_setting(input, "Misc", "LevelFiles", level_files, sizeof level_files)) {
    std::fprintf(output, "LevelFiles = %s\n", level_files);
  }
  std::fputs("\n[Modules]\nAttachModules = \\\n\tfm_normal", output);
  if (find_setting_int(input, "Misc", "SaveSpawnScore", 1) != 0) attach(output, "points_kill");
  if (game.max_flags != 0) attach(output, "points_flag");
  if (game.ball_count != 0) attach(output, "points_goal");
  if (both_set(input, "Periodic") || both_set(input, "Territory")) {
    attach(output, "points_periodic");
  }
  if (game.flag_mode == 1) attach(output, "fg_wz");
  if (game.flag_mode == 2) attach(output, "fg_turf");
  if (find_setting_int(input, "King", "ExpireTime", 0) != 0 &&
      find_setting_int(input, "King", "RewardFactor", 0) != 0) {
    attach(output, "koth");
  }
  std::fputs("\n\n", output);

  if (game.flag_mode == 2) {
    std::fputs("Flag:GameType = $FLAGGAME_TURF\n\n", output);
  } else if (game.max_flags != 0) {
    std::fputs("Flag:GameType = $FLAGGAME_BASIC\n", output);
    std::fprintf(output, "Flag:FlagCount = %d - %d\n", game.min_flags, game.max_flags);
    std::fprintf(output, "Flag:SpawnRadius = %d\n\n", game.spawn_radius);
  }
  if (game.ball_count != 0) std::fprintf(output, "Soccer:SpawnRadius = %d\n\n", game.spawn_radius);
  std::fputs("; changed settings:\n\n", output);
}

}  // namespace

WriteResult write_arena_conf(std::FILE* input, const ConversionNames& names) {
  GameSettings game = read_game_settings(input);

  char temporary[64];
  std::FILE* output = create_temporary(temporary);
  if (!output) return WriteResult::kCannotCreate;
  write_body(input, output, names, game);

  // Only a file written, flushed and closed without error replaces arena.conf.
  bool written = std::fflush(output) == 0 && !std::ferror(output);
  written = std::fclose(output) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(temporary, kArenaConfName, error);
  if (!written || error) {
    std::remove(temporary);
    return WriteResult::kCannotWrite;
  }
  return WriteResult::kWritten;
}
