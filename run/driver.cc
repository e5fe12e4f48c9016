#include "run/driver.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arena/arena_conf.h"
#include "arena/changed_settings.h"
#include "arena/names.h"
#include "arena/replace.h"
#include "common/messages.h"
#include "common/pieces.h"
#include "common/sizes.h"
#include "diff/unified_diff.h"
#include "explain/explain.h"
#include "lookup/legacy_settings.h"
#include "run/chooser.h"
#include "run/options.h"
#include "run/wildcard.h"
#include "sys/console.h"
#include "sys/files.h"
#include "sys/lock.h"

namespace {

// Description and pattern pairs for the chooser, in the order it offers them.
constexpr char kConfigFilter[] =
    "subgame Config Files (*.cfg)\0*.cfg\0"
    "All Files (*.*)\0*.*\0";
// -o - writes the conversion to stdout; messages call it so.
constexpr char kStandardOutput[] = "standard output";

// Where a run's messages go, and whether it prints more than its failures.
struct Messages {
  std::FILE* stream;
  bool quiet;

  // Progress and decisions: the banner, the map name, what is kept.
  void say(const std::string& text) const {
    if (!quiet) std::fputs(text.c_str(), stream);
  }
  void fail(const std::string& text) const { std::fputs(text.c_str(), stream); }
  // A failure's message, followed on standard error by the system's reason,
  // where it gave one, for `name`, the file the message names.
  void fail(const char* message, const std::string& name, sys::ErrorCode reason) const {
    fail(message::fill_in(message, name));
    if (reason == 0) return;
    flushed();
    std::fputs(message::fill_in(message::kReason, {name, sys::error_text(reason)}).c_str(), stderr);
  }
  void usage(const char* program) const {
    fail(message::fill_in(message::kUsage, program));
    fail(message::fill_in(message::kExample, program));
  }
  // Whether everything printed so far has been written; the first refusal's
  // reason is kept for the end of the run.
  bool flushed() const {
    if (std::fflush(stream) != 0 && refusal == 0) refusal = sys::stream_error();
    return !std::ferror(stream);
  }
  mutable sys::ErrorCode refusal = 0;
};

// The output file: where it is written and how messages name it.
struct Output {
  std::string path;  // empty for stdout
  std::string name;
};

Output output_of(const Options& options) {
  if (!options.output) return {kArenaConfName, kArenaConfName};
  const std::string& given = *options.output;
  if (given == "-") return {"", kStandardOutput};
  if (sys::path_kind(given) != sys::PathKind::kDirectory) return {given, given};
  std::string inside = given;
  if (!sys::is_separator_or_drive(inside.back())) inside += sys::kPathSeparator;
  inside += kArenaConfName;
  return {inside, inside};
}

// What stands at the output's name before the run, looked up once.
struct Earlier {
  sys::Target target;
  sys::WholeFile file;
  std::string_view bytes() const { return file.bytes(); }
};

// Writes `block` to stdout exactly; stdout must be in binary mode.
bool put_stdout(std::string_view block) {
  return std::fwrite(block.data(), 1, block.size(), stdout) == block.size();
}

// Whether all that was put on stdout has been written.
bool stdout_flushed() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

// Writes `bytes` to stdout exactly, in binary mode.
bool write_stdout(const Pieces& bytes) {
  sys::set_binary(stdout);
  for (std::string_view piece : bytes) {
    if (!put_stdout(piece)) return false;
  }
  return stdout_flushed();
}

class Run {
 public:
  Run(const Options& options, const Messages& messages, BackupKind backup)
      : options_(options),
        messages_(messages),
        comparing_(options.diff || options.check),
        failed_(comparing_ ? 2 : 1),
        backup_(backup) {}

  int failed() const { return failed_; }
  // Whether the last conversion replaced its output (not when it was up to date).
  bool wrote() const { return wrote_; }

  // From the settled configuration path to the exit status. `written` is the
  // configuration's name as arena.conf names it; `warning`, when not empty, a
  // warning of the run's own, printed and counted with the conversion's.
  int convert(ConversionNames& names, const std::string& written, const Output& output,
              const char* map_argument, const std::string& warning = "") {
    wrote_ = false;
    // A line break in the path would start a line of its own in arena.conf.
    std::FILE* input = names.config_path.find_first_of("\r\n") == std::string::npos
                           ? sys::open_input(names.config_path.c_str())
                           : nullptr;
    if (!input) {
      messages_.fail(message::kCannotOpen, names.config_path, input_reason(names.config_path));
      return failed_;
    }
    int status = convert_open(input, names, written, output, map_argument, warning);
    std::fclose(input);
    return status;
  }

 private:
  int convert_open(std::FILE* input, ConversionNames& names, const std::string& written,
                   const Output& output, const char* map_argument, const std::string& warning) {
    if (!output.path.empty() && !options_.explain) {
      std::optional<bool> same = sys::is_same_file(input, output.path.c_str());
      if (!same) {
        messages_.fail(message::kCannotRead, names.config_path, sys::last_error());
        return failed_;
      }
      if (*same) {
        messages_.fail(message::fill_in(message::kOwnInput, {output.name, names.config_path}));
        return failed_;
      }
    }
    LegacySettings settings;
    if (!read_legacy_settings(input, settings)) {
      messages_.fail(message::kCannotRead, names.config_path, sys::stream_error());
      return failed_;
    }
    MapNameChoice map =
        choose_map_name(map_argument, settings.text(kMapNameSetting), names.base_name);
    if (map.refused) {
      messages_.fail(map.message);
      return failed_;
    }
    messages_.say(map.message);
    names.map_name = map.map_name;
    names.map_source = map.source;
    const bool warned =
        !warning.empty() && (options_.explain || !options_.quiet || options_.strict);
    if (warned) {
      messages_.flushed();
      std::fputs(warning.c_str(), stderr);
    }
    if (options_.explain) {
      std::uint64_t warnings =
          explain_conversion(names, map_argument, settings, options_.quiet, stdout);
      return refused_by_strict(warnings + warned) ? failed_ : 0;
    }
    // Every conversion says what it could not carry over, before anything
    // changes: on standard error, so that the output stays as it was.
    if (!options_.quiet || options_.strict) {
      messages_.flushed();
      std::uint64_t warnings = explain_conversion(names, map_argument, settings, true, stderr);
      if (refused_by_strict(warnings + warned)) return failed_;
    }
    // arena.conf names the configuration as a run in its folder would.
    ConversionNames in_folder = names;
    in_folder.config_path = written;
    const std::string converted = sys::native_line_ends(arena_conf_text(in_folder, settings));
    if (output.path.empty()) {
      if (write_stdout({converted})) return 0;
      messages_.fail(message::kCannotWrite, output.name, sys::stream_error());
      return failed_;
    }

    // Runs on one output take turns from here to the end of the replacement,
    // so that each reads, and keeps as its backup, what the one before wrote.
    const auto note = [this, &output](const char* text) {
      if (options_.quiet) return;
      messages_.flushed();
      std::fputs(message::fill_in(text, output.name).c_str(), stderr);
      std::fflush(stderr);  // before the wait, where a C runtime buffers it
    };
    const sys::OutputLock lock(output.path, [&note] { note(message::kLockWaiting); });
    if (lock.failed()) note(message::kLockUnavailable);
    Earlier earlier;
    if (!read_earlier(output, earlier)) return failed_;
    // The bytes to write: views into `converted` and the earlier file.
    const MergedConf merged = keep_changed_settings(converted, earlier.bytes());
    if (merged.kept_settings) messages_.say(message::fill_in(message::kKeeping, output.name));
    const bool unchanged = earlier.target.exists() && same_bytes(earlier.bytes(), merged.bytes);
    if (comparing_) return compare(output, earlier, merged.bytes, unchanged);
    if (unchanged) return 0;
    return replace(output, earlier.target, merged.bytes);
  }

  // The reason `path` could not be opened as the configuration; none for a
  // line break in it, which velkin itself refuses.
  static sys::ErrorCode input_reason(const std::string& path) {
    return path.find_first_of("\r\n") == std::string::npos ? sys::last_error() : 0;
  }

  // Looks the output up and reads the earlier file whole, once, into one
  // block sized from its size; anything but a regular file is left to the
  // replacement to refuse (comparing runs, which write nothing, say they
  // cannot read it). False, with its message said, when the run must stop.
  bool read_earlier(const Output& output, Earlier& earlier) const {
    switch (sys::look_up(output.path, earlier.target)) {
      case sys::LookUp::kFound:
        break;
      case sys::LookUp::kNoFolder:  // no folder is made for the output
        messages_.fail(message::kCannotCreate, output.name, sys::last_error());
        return false;
      case sys::LookUp::kFailed:
        messages_.fail(message::kCannotRead, output.name, sys::last_error());
        return false;
      case sys::LookUp::kRefused:  // velkin writes nothing through it
        messages_.fail(message::kCannotWrite, output.name, sys::last_error());
        return false;
    }
    switch (earlier.target.kind) {
      case sys::Target::Kind::kMissing:
        return true;
      case sys::Target::Kind::kOther:
        if (!comparing_) return true;
        sys::may_replace(earlier.target);  // never: it notes why
        messages_.fail(message::kCannotRead, output.name, sys::last_error());
        return false;
      case sys::Target::Kind::kFile:
        break;
    }
    if (sys::read_earlier(earlier.target, earlier.file)) return true;
    messages_.fail(message::kCannotRead, output.name, sys::last_error());
    return false;
  }

  // Under --strict a warning fails the run: says so, on standard error.
  bool refused_by_strict(std::uint64_t warnings) const {
    if (!options_.strict || warnings == 0) return false;
    std::fputs(warnings == 1
                   ? message::kStrictFailedOne
                   : message::fill_in(message::kStrictFailed, std::to_string(warnings)).c_str(),
               stderr);
    return true;
  }

  // --diff and --check: what a run would change, writing nothing.
  int compare(const Output& output, Earlier& earlier, const Pieces& bytes, bool unchanged) {
    // Where the run itself would be refused, so is the comparison, with the
    // run's message: no patch for a file velkin would not write.
    if (!unchanged) {
      const Replacement check = check_replacement(earlier.target);
      if (const char* refusal = refusal_of(check.result)) {
        messages_.fail(refusal, output.name, check.error);
        return failed_;
      }
    }
    if (options_.diff) {
      // The diff goes out as it is made, a block at a time.
      sys::set_binary(stdout);
      bool written = write_unified_diff(earlier.target.exists() ? output.name : "/dev/null",
                                        earlier.bytes(), output.name, bytes, put_stdout);
      if (!(written && stdout_flushed())) {
        messages_.fail(message::kCannotWrite, kStandardOutput, sys::stream_error());
        return failed_;
      }
    }
    if (options_.check) {
      messages_.say(
          message::fill_in(unchanged ? message::kUpToDate : message::kWouldChange, output.name));
    }
    return unchanged ? 0 : 1;
  }

  int replace(const Output& output, sys::Target& target, const Pieces& bytes) {
    // Messages are written out before the output changes: a run whose
    // messages cannot be written fails and leaves the file as it was.
    const AnnounceBackup announce = [this, &output](const std::string& backup) {
      if (!backup.empty()) messages_.say(message::fill_in(message::kBackup, {output.name, backup}));
      return messages_.flushed();
    };
    const Replacement replacement = replace_file(target, bytes, backup_, announce);
    if (replacement.result == ReplaceResult::kReplaced) {
      wrote_ = true;
      return 0;
    }
    // A failed announcement leaves nothing more that can be said.
    if (const char* refusal = refusal_of(replacement.result)) {
      messages_.fail(refusal, output.name, replacement.error);
    }
    if (!replacement.kept_as.empty()) {
      messages_.fail(message::fill_in(message::kKeptAs, {output.name, replacement.kept_as}));
    }
    return failed_;
  }

  // The message of a replacement that did not happen; nullptr for none.
  static const char* refusal_of(ReplaceResult result) {
    switch (result) {
      case ReplaceResult::kCannotCreate:
        return message::kCannotCreate;
      case ReplaceResult::kCannotWrite:
        return message::kCannotWrite;
      case ReplaceResult::kReplaced:
      case ReplaceResult::kStdoutFailed:
        break;
    }
    return nullptr;
  }

  const Options& options_;
  const Messages& messages_;
  const bool comparing_;
  const int failed_;
  const BackupKind backup_;
  bool wrote_ = false;
};

// Whether a map-name operand looks like a second configuration, which a
// wildcard matching two files gives: it ends in ".cfg", or names a file that
// is no ".lvl".
bool looks_like_configuration(const std::string& operand) {
  auto ends_in = [&operand](std::string_view extension) {
    if (operand.size() < extension.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
      char c = operand[operand.size() - extension.size() + i];
      if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != extension[i]) return false;
    }
    return true;
  };
  return ends_in(".cfg") || (!ends_in(".lvl") && sys::path_kind(operand) == sys::PathKind::kFile);
}

// --each: every operand converted as a run in its folder would convert it,
// arena.conf beside it; one file's failure leaves the others going.
int run_each(const Options& options, const Messages& messages, const char* program, Run& run,
             const std::vector<std::string>& paths) {
  if (paths.empty()) {
    messages.fail(message::kEachNoFile);
    messages.usage(program);
    return run.failed();
  }
  // Two files in one folder would write one arena.conf: the second would
  // silently replace the first, so neither is converted.
  std::map<std::string, std::size_t> first_in_folder;
  bool clash = false;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string folder = sys::folder_or_drive_of(paths[i]);
    auto [at, added] = first_in_folder.emplace(sys::folder_identity(folder), i);
    if (added) continue;
    messages.fail(message::fill_in(
        message::kEachSameOutput,
        {paths[at->second], paths[i], sys::directory_or_drive_part(paths[i]) + kArenaConfName}));
    clash = true;
  }
  if (clash) return run.failed();

  messages.say(message::fill_in(message::kBanner, VELKIN_VERSION));
  messages.say(message::kCredits);
  const bool comparing = options.diff || options.check;
  std::uint64_t changed = 0, unchanged = 0, failed = 0;
  for (const std::string& path : paths) {
    messages.say(message::fill_in(message::kEachFile, path));
    const std::string folder = sys::directory_or_drive_part(path);
    ConversionNames names;
    names.config_path = path;
    const std::string written = path.substr(folder.size());
    names.base_name = base_name_of(written);
    const Output output{folder + kArenaConfName, folder + kArenaConfName};
    const int status = run.convert(names, written, output, nullptr);
    if (status == run.failed()) {
      ++failed;
    } else if (comparing ? status == 1 : run.wrote()) {
      ++changed;
    } else {
      ++unchanged;
    }
  }
  const std::string counts[] = {std::to_string(changed), std::to_string(unchanged),
                                std::to_string(failed)};
  if (options.explain) {
    messages.say(message::fill_in(message::kEachExplained,
                                  {std::to_string(changed + unchanged), counts[2]}));
  } else {
    messages.say(message::fill_in(comparing ? message::kEachCompared : message::kEachConverted,
                                  {counts[0], counts[1], counts[2]}));
  }
  if (failed) return run.failed();
  return comparing && changed ? 1 : 0;
}

// The run once the options are read, up to its exit status.
int run(const Options& options, const Messages& messages, const char* program) {
  // VERSION_CONTROL counts only where -b or --backup names no kind.
  const char* version_control = std::getenv("VERSION_CONTROL");
  const std::optional<BackupKind> backup = backup_kind_of(options, version_control);
  Run run(options, messages, backup.value_or(BackupKind::kSimple));
  if (options.error.empty() && !backup) {
    messages.fail(message::fill_in(message::kBadBackupType, options.backup->empty()
                                                                ? version_control
                                                                : options.backup->c_str()));
    return run.failed();
  }
  if (!options.error.empty()) {
    messages.fail(options.error);
    messages.usage(program);
    return run.failed();
  }
  if (options.help) {
    std::printf(message::kUsage, program);
    std::printf(message::kExample, program);
    std::fputs(message::kHelp, stdout);
    std::fputs(sys::manual_pointer(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf(message::kVersion, VELKIN_VERSION);
    std::fputs(message::kLicense, stdout);
    return 0;
  }
  if (options.output == "-" && (options.diff || options.check)) {
    messages.fail(message::kNothingToCompare);
    return 2;
  }
  if (options.explain && (options.diff || options.check)) {
    messages.fail(message::fill_in(message::kExplainCompares, options.diff ? "--diff" : "--check"));
    return 2;
  }
  if (options.each && options.output) {
    messages.fail(message::kEachOutput);
    return run.failed();
  }
  // Wildcards only now, so that a file named like an option stays a file.
  const std::vector<std::string> operands = expand_wildcards(options.operands);
  if (options.each) return run_each(options, messages, program, run, operands);

  messages.say(message::fill_in(message::kBanner, VELKIN_VERSION));
  messages.say(message::kCredits);

  ConversionNames names;
  if (!operands.empty()) {
    names.config_path = operands[0];
  } else {
    char chosen[kChosenPathChars + 1] = {};
    if (ask_config_path(chosen, kConfigFilter) == 0) {
      messages.usage(program);
      return run.failed();
    }
    names.config_path = chosen;
  }
  names.base_name = base_name_of(names.config_path);
  const char* map_argument = operands.size() > 1 ? operands[1].c_str() : nullptr;
  const std::string warning =
      map_argument && looks_like_configuration(map_argument)
          ? message::fill_in(message::kWarningLine, {map_argument, message::kSecondConfig})
          : std::string();
  return run.convert(names, names.config_path, output_of(options), map_argument, warning);
}
// Where running out of memory is said, and the status it ends with: the
// messages' stream and a failure's status, once the options are read.
std::FILE* out_of_memory_stream = stdout;
int out_of_memory_status = 1;

// Memory that runs out ends the run at once, never by an exception: throwing
// needs memory too. What a replacement has made so far goes first.
[[noreturn]] void out_of_memory() {
  abandon_replacement();
  std::fputs(message::kOutOfMemory, out_of_memory_stream);
  std::fflush(out_of_memory_stream);
  std::_Exit(out_of_memory_status);
}

}  // namespace

void end_when_memory_runs_out() { std::set_new_handler(out_of_memory); }

int run_conversion(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] ? argv[0] : "velkin";
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Options options = parse_options(arguments);
  // With --diff stdout holds the diff, with -o - the conversion.
  const bool stdout_taken = options.diff || options.output == "-";
  const Messages messages{stdout_taken ? stderr : stdout, options.quiet};
  out_of_memory_stream = messages.stream;
  out_of_memory_status = options.diff || options.check ? 2 : 1;
  int status = run(options, messages, program);
  // Output that could not be written makes a failed run; where standard
  // output refused messages, standard error says why.
  const bool messages_flushed = messages.flushed();
  if (messages_flushed && std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  if (messages.stream == stdout && messages.refusal != 0) {
    std::fputs(
        message::fill_in(message::kReason, {kStandardOutput, sys::error_text(messages.refusal)})
            .c_str(),
        stderr);
  }
  return status == 2 ? 2 : options.diff || options.check ? 2 : 1;
}
