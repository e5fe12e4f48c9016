// Reading the command line the GNU way: options anywhere before "--", short
// ones bundled (-qo FILE), long ones with "=" or a separate value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arena/replace.h"

struct Options {
  bool help = false;
  bool version = false;
  bool explain = false;
  bool diff = false;
  bool check = false;
  bool quiet = false;
  bool strict = false;                // every warning fails the run
  bool each = false;                  // every operand is a configuration
  std::optional<std::string> output;  // -o FILE, as given
  // -b or --backup (""), or --backup=CONTROL (the word); unset without either.
  std::optional<std::string> backup;
  // The configuration, then the map name; with --each, the configurations.
  std::vector<std::string> operands;
  // The message that refuses the arguments (unknown option, a missing file
  // name), with its line end; empty when they read.
  std::string error;
};

// Reads `arguments` (without the program's name). An argument that begins
// with '-' and is not "-" itself is an option until the first "--"; every
// other one is an operand, in order. The first fault is reported, and the
// options after it are still read, so that --check and --diff still set the
// status a fault gives.
Options parse_options(const std::vector<std::string_view>& arguments);

// The backup kind a --backup word names, as GNU cp reads one: a whole word or
// a beginning that names one kind (none/off, numbered/t, existing/nil,
// simple/never); nullopt for any other.
std::optional<BackupKind> backup_kind_named(std::string_view word);

// The kind a run keeps: simple without -b or --backup, whatever the
// environment says; the word given; else `version_control` (the variable
// VERSION_CONTROL, nullptr when unset or empty); else existing. nullopt
// when the word in use names no kind.
std::optional<BackupKind> backup_kind_of(const Options& options, const char* version_control);

// Every option, for the tests that hold --help and the manual to them: its
// short letter ('\0' when none) and long name.
struct OptionName {
  char short_name;
  std::string_view long_name;
};
std::vector<OptionName> option_names();
