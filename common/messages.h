// Every message velkin prints, in one place: the manual lists each of them, and
// a test holds the two together. A "%s" stands for the one text a message
// names; fill_in() puts it there.
#pragma once

#include <string>
#include <string_view>

namespace message {

// The banner: the version line, then the two credit lines.
constexpr char kBanner[] = "velkin v%s\n";
constexpr char kCredits[] =
    "legacy server configuration to arena.conf converter\n"
    "by the velkin developers, free to use and share\n";

// The usage lines, with the program's name as invoked.
constexpr char kUsage[] = "usage:   %s <server.cfg> [<mapname.lvl>]\n";
constexpr char kExample[] = "example: %s svs.cfg alpha.lvl\n";
// --help prints the usage lines, kHelp (a line for each argument and option;
// here the program is "velkin", whatever it was invoked as), then where the
// manual is: kManualPage, or on Windows kManualText.
constexpr char kHelp[] =
    "  server.cfg   the legacy configuration; without it velkin asks for one\n"
    "  mapname.lvl  the map file; else Notes:MapName, else one made from server.cfg\n"
    "velkin writes arena.conf into the current directory.\n";
constexpr char kManualPage[] = "See velkin(1).\n";
constexpr char kManualText[] = "See velkin.txt beside velkin.exe.\n";
constexpr char kVersion[] = "velkin %s\n";
constexpr char kLicense[] = "MIT License, copyright the velkin developers\n";

// The map-name decision.
constexpr char kMapArgument[] = "using '%s' as map name.\n";
constexpr char kMapFromNotes[] = "using Notes:Mapname as map name (%s).\n";
constexpr char kMapGenerated[] = "generating map name from .cfg name.\n";
constexpr char kMapDefault[] = "using default map name (%s).\n";

// Replacing arena.conf.
constexpr char kBackup[] = "saving the earlier arena.conf as %s.\n";

// The last line in a console window that closes when the run ends.
constexpr char kPressEnter[] = "press Enter to close this window.\n";

// Failures.
constexpr char kCannotOpen[] = "cannot open %s.\n";
constexpr char kCannotRead[] = "cannot read %s.\n";
constexpr char kOwnInput[] = "cannot write arena.conf over its own input %s.\n";
constexpr char kBadMapName[] = "cannot use %s as map name.\n";
constexpr char kCannotCreate[] = "cannot create arena.conf.\n";
constexpr char kCannotWrite[] = "cannot write arena.conf.\n";
constexpr char kNullPointer[] = "internal error: null pointer\n";

// The terminal chooser, which talks on the terminal, never on stdout.
constexpr char kChooserHeading[] = "No configuration given. %s in %s:\n";
constexpr char kChooserNoMatch[] = "  (no file matches %s)\n";
constexpr char kChooserPrompt[] = "File number, name or pattern (empty line to cancel): ";
constexpr char kChooserNoNumber[] = "No file is numbered %s, and no file has that name.\n";
constexpr char kChooserNoFile[] = "No file is named %s.\n";
constexpr char kChooserTooLong[] = "The path is longer than %s characters.\n";

// `format` with its "%s" replaced by `text`.
inline std::string fill_in(std::string_view format, std::string_view text) {
  std::size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  std::string filled(format.substr(0, at));
  filled += text;
  filled += format.substr(at + 2);
  return filled;
}

}  // namespace message
