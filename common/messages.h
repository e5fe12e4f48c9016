// Every message velkin prints, in one place: the manual lists each of them, and
// a test holds the two together. Each "%s" stands for a text the message
// names; fill_in() puts them there.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace message {

// The banner: the version line, then the two credit lines.
constexpr char kBanner[] = "velkin v%s\n";
constexpr char kCredits[] =
    "legacy server configuration to arena.conf converter\n"
    "by the velkin developers, free to use and share\n";

// The usage lines, with the program's name as invoked; --help adds the rest, a
// line for each operand and option.
constexpr char kUsage[] = "usage:   %s <server.cfg> [<mapname.lvl>]\n";
constexpr char kExample[] = "example: %s svs.cfg alpha.lvl\n";
// --help prints the usage lines, kHelp (a line for each argument and option;
// here the program is "velkin", whatever it was invoked as), then where the
// manual is: kManualPage, or on Windows kManualText.
constexpr char kHelp[] =
    "  server.cfg         the legacy configuration; without it velkin asks for one\n"
    "  mapname.lvl        the map file; else Notes:MapName, else one made from server.cfg\n"
    "  -o, --output=FILE  write FILE, or FILE/arena.conf for a folder, or - for stdout\n"
    "      --diff         show what a run would change, as diff -u; write nothing\n"
    "      --check        tell whether the output is up to date; write nothing\n"
    "  -q, --quiet        print only failures\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "velkin writes arena.conf into the current directory and keeps what follows its\n"
    "\"; changed settings:\" line. --check and --diff end with status 0 when the\n"
    "output is up to date, 1 when it would change, 2 on trouble.\n";
constexpr char kManualPage[] = "See velkin(1).\n";
constexpr char kManualText[] = "See velkin.txt beside velkin.exe.\n";
constexpr char kVersion[] = "velkin %s\n";
constexpr char kLicense[] = "MIT License, copyright the velkin developers\n";

// The map-name decision.
constexpr char kMapArgument[] = "using '%s' as map name.\n";
constexpr char kMapFromNotes[] = "using Notes:Mapname as map name (%s).\n";
constexpr char kMapGenerated[] = "generating map name from .cfg name.\n";
constexpr char kMapDefault[] = "using default map name (%s).\n";

// Replacing the output: arena.conf, or the file -o names (as given).
constexpr char kKeeping[] = "keeping the changed settings of the earlier %s.\n";
constexpr char kBackup[] = "saving the earlier %s as %s.\n";
// --check: whether the output already holds what a run would write.
constexpr char kUpToDate[] = "%s is up to date.\n";
constexpr char kWouldChange[] = "%s would change.\n";

// The last line in a console window that closes when the run ends.
constexpr char kPressEnter[] = "press Enter to close this window.\n";

// Failures.
constexpr char kUnknownOption[] = "unknown option %s.\n";
constexpr char kMissingFileName[] = "missing file name after %s.\n";
constexpr char kNothingToCompare[] = "nothing to compare with -o -.\n";
constexpr char kCannotOpen[] = "cannot open %s.\n";
constexpr char kCannotRead[] = "cannot read %s.\n";
constexpr char kOwnInput[] = "cannot write %s over its own input %s.\n";
constexpr char kBadMapName[] = "cannot use %s as map name.\n";
constexpr char kCannotCreate[] = "cannot create %s.\n";
constexpr char kCannotWrite[] = "cannot write %s.\n";
constexpr char kOutOfMemory[] = "out of memory.\n";
constexpr char kNullPointer[] = "internal error: null pointer\n";

// The terminal chooser, which talks on the terminal, never on stdout.
constexpr char kChooserHeading[] = "No configuration given. %s in %s:\n";
constexpr char kChooserNoMatch[] = "  (no file matches %s)\n";
constexpr char kChooserPrompt[] = "File number, name or pattern (empty line to cancel): ";
constexpr char kChooserNoNumber[] = "No file is numbered %s, and no file has that name.\n";
constexpr char kChooserNoFile[] = "No file is named %s.\n";
constexpr char kChooserTooLong[] = "The path is longer than %s characters.\n";

// `format` with each "%s" replaced by the next of `texts`, in order.
inline std::string fill_in(std::string_view format, std::initializer_list<std::string_view> texts) {
  std::string filled;
  for (std::string_view text : texts) {
    std::size_t at = format.find("%s");
    if (at == std::string_view::npos) break;
    filled += format.substr(0, at);
    filled += text;
    format.remove_prefix(at + 2);
  }
  return filled += format;
}

inline std::string fill_in(std::string_view format, std::string_view text) {
  return fill_in(format, {text});
}

}  // namespace message
