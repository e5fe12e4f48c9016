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
    "      --explain      show where each setting came from and what reads oddly\n"
    "  -q, --quiet        print only failures\n"
    "      --strict       fail on any warning, writing nothing\n"
    "      --each         convert every operand into an arena.conf beside it\n"
    "  -b, --backup[=CONTROL]  numbered (.~N~), existing, simple (.bak) or none\n"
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
// Runs on one output take turns; these go to standard error.
constexpr char kLockWaiting[] = "waiting for another run on %s to finish.\n";
constexpr char kLockUnavailable[] = "cannot lock %s against other runs; going on without.\n";
// --check: whether the output already holds what a run would write.
constexpr char kUpToDate[] = "%s is up to date.\n";
constexpr char kWouldChange[] = "%s would change.\n";

// --each: the line before each file's messages, and the last line of the run.
constexpr char kEachFile[] = "%s:\n";
constexpr char kEachConverted[] = "%s written, %s unchanged, %s failed.\n";
constexpr char kEachCompared[] = "%s would change, %s up to date, %s failed.\n";
constexpr char kEachExplained[] = "%s explained, %s failed.\n";

// The last line in a console window that closes when the run ends.
constexpr char kPressEnter[] = "press Enter to close this window.\n";

// Failures.
constexpr char kUnknownOption[] = "unknown option %s.\n";
constexpr char kMissingFileName[] = "missing file name after %s.\n";
constexpr char kNothingToCompare[] = "nothing to compare with -o -.\n";
constexpr char kBadBackupType[] = "invalid backup type '%s': none, numbered, existing or simple.\n";
constexpr char kExplainCompares[] = "--explain cannot be used with %s.\n";
constexpr char kEachOutput[] =
    "-o cannot be used with --each: each arena.conf goes beside its file.\n";
constexpr char kEachNoFile[] = "no file given to --each.\n";
constexpr char kEachSameOutput[] = "%s and %s would both write %s.\n";
// --strict: a run with warnings writes nothing.
constexpr char kStrictFailed[] = "%s warnings; nothing written.\n";
constexpr char kStrictFailedOne[] = "1 warning; nothing written.\n";
constexpr char kCannotOpen[] = "cannot open %s.\n";
constexpr char kCannotRead[] = "cannot read %s.\n";
constexpr char kOwnInput[] = "cannot write %s over its own input %s.\n";
constexpr char kBadMapName[] = "cannot use %s as map name.\n";
constexpr char kCannotCreate[] = "cannot create %s.\n";
constexpr char kCannotWrite[] = "cannot write %s.\n";
// After a failure that cannot put the earlier file back in its place.
constexpr char kKeptAs[] = "the earlier %s is kept as %s.\n";
// On standard error after a failure the system gave a reason for.
constexpr char kReason[] = "velkin: %s: %s\n";
constexpr char kOutOfMemory[] = "out of memory.\n";
constexpr char kNullPointer[] = "internal error: null pointer\n";

// The terminal chooser, which talks on the terminal, never on stdout.
constexpr char kChooserHeading[] = "No configuration given. %s in %s:\n";
constexpr char kChooserNoMatch[] = "  (no file matches %s)\n";
constexpr char kChooserPrompt[] = "File number, name or pattern (empty line to cancel): ";
constexpr char kChooserNoNumber[] = "No file is numbered %s, and no file has that name.\n";
constexpr char kChooserNoFile[] = "No file is named %s.\n";
constexpr char kChooserTooLong[] = "The path is longer than %s characters.\n";

// --explain: each setting, where it came from and what it holds.
constexpr char kSettingLine[] = "%s: %s = %s\n";  // "FILE:LINE" or "FILE", Section:Key, value
constexpr char kAbsentNumber[] = "%s (absent; the default)";
constexpr char kNoEqualsNumber[] = "%s (no '=': absent; the default)";
constexpr char kEmptyNumber[] = "%s (empty: absent; the default)";
constexpr char kNoNumber[] = "%s (no number: the default %s)";
constexpr char kReadAs[] = "%s (read as %s)";
constexpr char kAbsentText[] = "(absent)";
constexpr char kNoEqualsText[] = "(no '=': absent)";
constexpr char kEmptyText[] = "(empty: absent)";
constexpr char kStoodIn[] = " (in %s)";
constexpr char kNotNeeded[] = "; not needed: %s";
constexpr char kNotNeededMapArgument[] = "the map-name argument names the map";
constexpr char kNotNeededNoFlagCount[] = "no Flag:FlagCount line is written";
constexpr char kNotNeededNoSpawnRadius[] = "no spawn radius is written";
// The setting read before it that settled the outcome, with its value.
constexpr char kNotNeededValue[] = "%s is %s";
constexpr char kNotNeededEmpty[] = "%s is empty";
constexpr char kNotNeededPeriodic[] = "the Periodic pair attaches points_periodic";

// --explain: what each setting decided in arena.conf.
constexpr char kModuleAttached[] = "%s: AttachModules: %s attached (%s)\n";
constexpr char kModuleNotAttached[] = "%s: AttachModules: %s not attached (%s)\n";
constexpr char kLineWritten[] = "%s: %s (%s)\n";
constexpr char kLineNotWritten[] = "%s: no %s line (%s)\n";
constexpr char kAlways[] = "always";
constexpr char kMapFromArgument[] = "the map-name argument";
constexpr char kMapMadeFrom[] = "made from %s";
constexpr char kMapByDefault[] = "the default: nothing else names a map";

// --explain: the lines that do not read as they look.
constexpr char kWarningLine[] = "%s: warning: %s\n";  // "FILE:LINE" or "FILE", the warning
constexpr char kNotAHeader[] = "'%s' is not read as the header %s: %s";
constexpr char kNotAKey[] = "'%s' is not read as %s: %s";
constexpr char kBlanksBefore[] = "spaces or tabs stand before it";
constexpr char kBlanksInside[] = "spaces or tabs stand inside its brackets";
constexpr char kOtherCase[] = "its letters differ in case";
constexpr char kKeyByBeginning[] = "'%s' is read as %s: a key is matched by its beginning";
constexpr char kKeyWithoutEquals[] = "'%s' has no '=': %s counts as absent";
constexpr char kLaterSection[] = "%s is read from the later section %s: %s holds no such line";
constexpr char kLongLine[] =
    "this line is longer than %s characters and is read in pieces: %s is read from one of them";
constexpr char kNulByte[] = "this line holds a NUL byte, which ends its text for %s";
constexpr char kTheHeader[] = "the header %s";
constexpr char kCtrlZ[] = "a Ctrl-Z byte ends the input here: what follows it is ignored";
constexpr char kSecondHeader[] =
    "a second %s header: keys are looked for after the first, on line %s";
constexpr char kNoSections[] = "none of the sections velkin reads is in this file: %s";
constexpr char kKeyAgain[] = "%s is given again here: the value on line %s is the one read";
constexpr char kByteOrderMarkInside[] =
    "a byte-order mark (EF BB BF) begins this line: what follows it is not read as a header or key";
constexpr char kLoneCr[] =
    "a lone CR inside this line: some editors show two lines where velkin reads one";
constexpr char kNoBreakSpace[] = "a no-break space stands before %s: the line is not read as it";
constexpr char kBeforeAnyHeader[] = "'%s' stands before any header: %s is never read from it";
constexpr char kTextAfterHeader[] = "'%s' is read as the header %s: the text after ']' is ignored";
constexpr char kMoreOfAKind[] = "%s more warnings like the one on line %s are not shown";
constexpr char kNoNumberInValue[] = "%s = '%s' holds no number: the default %s applies";
constexpr char kTextAfterNumber[] = "%s = '%s': the text after the number %s is ignored";
constexpr char kBeyondRange[] = "%s = '%s' is beyond the 32-bit range: it is read as %s";
constexpr char kNumberCut[] = "%s is longer than %s characters: only '%s' is read";
constexpr char kTextCut[] = "%s is longer than %s characters: the rest is cut off";
constexpr char kBlankAtStart[] =
    "%s = '%s' begins with a space or tab, which arena.conf carries as it stands";
constexpr char kBlankAtEnd[] =
    "%s = '%s' ends with a space or tab, which arena.conf carries as it stands";
constexpr char kSemicolon[] =
    "%s = '%s' holds ';', which arena.conf carries as it stands, not as a comment";
constexpr char kSecondConfig[] =
    "read as the map name, not converted: --each converts several configurations";
constexpr char kMapNameCut[] = "the map name '%s' is cut to %s characters: Map = %s loses '%s'";

// `format` with each "%s" in turn replaced by the next of `texts`.
inline std::string fill_in(std::string_view format, std::initializer_list<std::string_view> texts) {
  std::string filled;
  const std::string_view* text = texts.begin();
  for (std::size_t at; (at = format.find("%s")) != std::string_view::npos;) {
    filled += format.substr(0, at);
    if (text != texts.end()) filled += *text++;
    format.remove_prefix(at + 2);
  }
  return filled += format;
}

// `format` with its "%s" replaced by `text`.
inline std::string fill_in(std::string_view format, std::string_view text) {
  return fill_in(format, {text});
}

}  // namespace message
