#include "run/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"

namespace {

struct OptionsCase {
  std::vector<std::string_view> arguments;
  std::string read;  // what was read, as options_text() writes it
};

// Everything `options` holds, in one line, so that a row states it whole.
std::string options_text(const Options& options) {
  std::string text;
  if (options.help) text += "help ";
  if (options.version) text += "version ";
  if (options.diff) text += "diff ";
  if (options.check) text += "check ";
  if (options.quiet) text += "quiet ";
  if (options.output) text += "output=[" + *options.output + "] ";
  for (const std::string& operand : options.operands) text += "[" + operand + "] ";
  if (!options.error.empty()) text += "error: " + options.error;
  return text;
}

TEST(Options, Rows) {
  const OptionsCase cases[] = {
      {{}, ""},
      {{"svs.cfg", "alpha.lvl", "more"}, "[svs.cfg] [alpha.lvl] [more] "},
      // Anywhere before "--", in any order.
      {{"svs.cfg", "--help"}, "help [svs.cfg] "},
      {{"--check", "svs.cfg", "-q", "alpha.lvl", "--diff"},
       "diff check quiet [svs.cfg] [alpha.lvl] "},
      {{"-h"}, "help "},
      {{"-V"}, "version "},
      {{"--version"}, "version "},
      {{"--quiet"}, "quiet "},
      // The four ways to give a file name, and an option's value beginning with '-'.
      {{"-o", "out.conf", "svs.cfg"}, "output=[out.conf] [svs.cfg] "},
      {{"-oout.conf"}, "output=[out.conf] "},
      {{"--output=out.conf"}, "output=[out.conf] "},
      {{"--output", "out.conf"}, "output=[out.conf] "},
      {{"-o", "-"}, "output=[-] "},
      {{"-o", "--help"}, "output=[--help] "},
      {{"--output=a=b"}, "output=[a=b] "},
      {{"-o", "first", "-o", "second"}, "output=[second] "},
      // Bundled letters: flags, then one that takes the rest or the next argument.
      {{"-qV"}, "version quiet "},
      {{"-qo", "out.conf"}, "quiet output=[out.conf] "},
      {{"-qoout.conf"}, "quiet output=[out.conf] "},
      // "-" is an operand; "--" ends the options, once.
      {{"-"}, "[-] "},
      {{"--", "--help", "-q", "--"}, "[--help] [-q] [--] "},
      {{"-q", "--", "-o"}, "quiet [-o] "},
      {{""}, "[] "},
      // Faults: the first is told; the options around it are still read.
      {{"--dry-run", "svs.cfg"}, "[svs.cfg] error: unknown option --dry-run.\n"},
      {{"--bogus", "--check", "-x"}, "check error: unknown option --bogus.\n"},
      {{"-qx"}, "quiet error: unknown option -x.\n"},
      {{"-xq"}, "quiet error: unknown option -x.\n"},
      {{"--help=yes"}, "error: unknown option --help=yes.\n"},
      {{"--HELP"}, "error: unknown option --HELP.\n"},
      {{"--he"}, "error: unknown option --he.\n"},
      {{"---help"}, "error: unknown option ---help.\n"},
      {{"-o"}, "error: missing file name after -o.\n"},
      {{"--diff", "-qo"}, "diff quiet error: missing file name after -o.\n"},
      {{"--output"}, "error: missing file name after --output.\n"},
      {{"--output="}, "error: missing file name after --output.\n"},
      {{"-o", ""}, "error: missing file name after -o.\n"},
      {{"--", "-o"}, "[-o] "},
  };
  for (const OptionsCase& c : cases) {
    std::string arguments;
    for (std::string_view argument : c.arguments) arguments += "[" + std::string(argument) + "] ";
    SCOPED_TRACE(arguments);
    EXPECT_EQ(options_text(parse_options(c.arguments)), c.read);
  }
}

// --help has a line for every option, with its letter where it has one.
TEST(Options, HelpNamesEveryOption) {
  const std::string help = message::kHelp;
  for (const OptionName& option : option_names()) {
    std::string line = "--" + std::string(option.long_name);
    if (option.short_name != '\0') line = std::string{'-', option.short_name} + ", " + line;
    EXPECT_NE(help.find("  " + line), std::string::npos) << line;
  }
  EXPECT_EQ(option_names().size(), 10u);
}

// --backup as GNU cp reads it: the word only after '=', whole or begun; the
// environment only where no word was given; simple without the option.
TEST(Options, BackupKinds) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* version_control;
    std::optional<BackupKind> kind;
  };
  const Case cases[] = {
      {{"svs.cfg"}, "numbered", BackupKind::kSimple},
      {{"-b", "svs.cfg"}, nullptr, BackupKind::kExisting},
      {{"--backup", "svs.cfg"}, "", BackupKind::kExisting},
      {{"-b"}, "t", BackupKind::kNumbered},
      {{"-qb"}, "never", BackupKind::kSimple},
      {{"--backup=numbered"}, "none", BackupKind::kNumbered},
      {{"--backup=nu"}, nullptr, BackupKind::kNumbered},
      {{"--backup=off"}, nullptr, BackupKind::kNone},
      {{"--backup=nil"}, nullptr, BackupKind::kExisting},
      {{"--backup=si"}, nullptr, BackupKind::kSimple},
      {{"--backup=n"}, nullptr, std::nullopt},  // none, numbered, nil, never
      {{"--backup=bogus"}, "numbered", std::nullopt},
      {{"-b"}, "bogus", std::nullopt},
  };
  for (const Case& c : cases) {
    Options options = parse_options(c.arguments);
    EXPECT_EQ(backup_kind_of(options, c.version_control), c.kind) << c.arguments[0];
  }
  // The word only after '=': "--backup numbered" is --backup and an operand.
  Options options = parse_options({"--backup", "numbered"});
  EXPECT_EQ(options.backup, std::optional<std::string>(""));
  EXPECT_EQ(options.operands, std::vector<std::string>{"numbered"});
  EXPECT_FALSE(parse_options({"--backup="}).error.empty());
}

}  // namespace
