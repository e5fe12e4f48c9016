#include "run/options.h"

#include <utility>

#include "common/messages.h"

namespace {

// An option sets a flag, takes a value (a file name, never empty), or takes
// a word only when one follows '=' in the same argument (GNU's optional
// argument: "--backup numbered" is --backup and an operand).
// Adding one: a row here, its line in --help (common/messages.h) and in the
// manual; the tests find it through option_names().
struct OptionRow {
  char short_name;
  std::string_view long_name;
  bool Options::*flag;
  std::optional<std::string> Options::*value;
  std::optional<std::string> Options::*word = nullptr;
};

const OptionRow kOptions[] = {
    {'o', "output", nullptr, &Options::output},
    {'\0', "diff", &Options::diff, nullptr},
    {'\0', "check", &Options::check, nullptr},
    {'\0', "explain", &Options::explain, nullptr},
    {'q', "quiet", &Options::quiet, nullptr},
    {'h', "help", &Options::help, nullptr},
    {'V', "version", &Options::version, nullptr},
    {'\0', "strict", &Options::strict, nullptr},
    {'\0', "each", &Options::each, nullptr},
    {'b', "backup", nullptr, nullptr, &Options::backup},
};

const OptionRow* find_long(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.long_name == name) return &row;
  }
  return nullptr;
}

const OptionRow* find_short(char name) {
  for (const OptionRow& row : kOptions) {
    if (row.short_name != '\0' && row.short_name == name) return &row;
  }
  return nullptr;
}

void fail(Options& options, const char* format, std::string_view text) {
  if (options.error.empty()) options.error = message::fill_in(format, text);
}

}  // namespace

Options parse_options(const std::vector<std::string_view>& arguments) {
  Options options;
  bool operands_only = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (operands_only || argument.size() < 2 || argument[0] != '-') {
      options.operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      operands_only = true;
      continue;
    }
    // The option's spelling for messages, and the value written into it, if any.
    std::string typed;
    std::optional<std::string_view> attached;
    const OptionRow* row = nullptr;
    if (argument[1] == '-') {
      std::string_view name = argument.substr(2);
      std::size_t equals = name.find('=');
      if (equals != std::string_view::npos) {
        attached = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      row = find_long(name);
      typed = argument.substr(0, 2 + name.size());
      if (row && row->word) {
        if (attached && attached->empty()) fail(options, message::kBadBackupType, "");
        options.*(row->word) = attached ? std::string(*attached) : std::string();
        continue;
      }
      if (!row || (attached && !row->value)) {
        fail(options, message::kUnknownOption, argument);
        continue;
      }
    } else {
      // A bundle of letters: each a flag, until one that takes a value,
      // which is the rest of the bundle or else the next argument.
      std::size_t at = 1;
      for (; at < argument.size(); ++at) {
        row = find_short(argument[at]);
        if (!row) {
          fail(options, message::kUnknownOption, std::string{'-', argument[at]});
        } else if (row->flag) {
          options.*(row->flag) = true;
        } else if (row->word) {
          options.*(row->word) = std::string();
        } else {
          break;
        }
        row = nullptr;
      }
      if (!row) continue;
      typed = {'-', argument[at]};
      if (at + 1 < argument.size()) attached = argument.substr(at + 1);
    }
    if (row->flag) {
      options.*(row->flag) = true;
      continue;
    }
    if (!attached && i + 1 < arguments.size()) attached = arguments[++i];
    if (!attached || attached->empty()) {
      fail(options, message::kMissingFileName, typed);
      continue;
    }
    options.*(row->value) = std::string(*attached);
  }
  return options;
}

std::optional<BackupKind> backup_kind_named(std::string_view word) {
  static const std::pair<std::string_view, BackupKind> kWords[] = {
      {"none", BackupKind::kNone},         {"off", BackupKind::kNone},
      {"numbered", BackupKind::kNumbered}, {"t", BackupKind::kNumbered},
      {"existing", BackupKind::kExisting}, {"nil", BackupKind::kExisting},
      {"simple", BackupKind::kSimple},     {"never", BackupKind::kSimple},
  };
  if (word.empty()) return std::nullopt;
  std::optional<BackupKind> found;
  for (const auto& [name, kind] : kWords) {
    if (name == word) return kind;
    if (name.substr(0, word.size()) != word) continue;
    if (found && *found != kind) return std::nullopt;  // ambiguous
    found = kind;
  }
  return found;
}

std::optional<BackupKind> backup_kind_of(const Options& options, const char* version_control) {
  if (!options.backup) return BackupKind::kSimple;
  if (!options.backup->empty()) return backup_kind_named(*options.backup);
  if (version_control && *version_control) return backup_kind_named(version_control);
  return BackupKind::kExisting;
}

std::vector<OptionName> option_names() {
  std::vector<OptionName> names;
  for (const OptionRow& row : kOptions) names.push_back({row.short_name, row.long_name});
  return names;
}
