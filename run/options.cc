#include "run/options.h"

#include "common/messages.h"

namespace {

// An option sets a flag, or takes a value (a file name, never empty).
// Adding one: a row here, its line in --help (common/messages.h) and in the
// manual; the tests find it through option_names().
struct OptionSpec {
  char short_name;
  std::string_view long_name;
  bool Options::*flag;
  std::optional<std::string> Options::*value;
};

const OptionSpec kOptions[] = {
    {'o', "output", nullptr, &Options::output},   {'\0', "diff", &Options::diff, nullptr},
    {'\0', "check", &Options::check, nullptr},    {'\0', "explain", &Options::explain, nullptr},
    {'q', "quiet", &Options::quiet, nullptr},     {'h', "help", &Options::help, nullptr},
    {'V', "version", &Options::version, nullptr},
};

const OptionSpec* find_long(std::string_view name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.long_name == name) return &spec;
  }
  return nullptr;
}

const OptionSpec* find_short(char name) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.short_name != '\0' && spec.short_name == name) return &spec;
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
    const OptionSpec* spec = nullptr;
    if (argument[1] == '-') {
      std::string_view name = argument.substr(2);
      std::size_t equals = name.find('=');
      if (equals != std::string_view::npos) {
        attached = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      spec = find_long(name);
      typed = argument.substr(0, 2 + name.size());
      if (!spec || (attached && !spec->value)) {
        fail(options, message::kUnknownOption, argument);
        continue;
      }
    } else {
      // A bundle of letters: each a flag, until one that takes a value,
      // which is the rest of the bundle or else the next argument.
      std::size_t at = 1;
      for (; at < argument.size(); ++at) {
        spec = find_short(argument[at]);
        if (!spec) {
          fail(options, message::kUnknownOption, std::string{'-', argument[at]});
        } else if (spec->flag) {
          options.*(spec->flag) = true;
        } else {
          break;
        }
        spec = nullptr;
      }
      if (!spec) continue;
      typed = {'-', argument[at]};
      if (at + 1 < argument.size()) attached = argument.substr(at + 1);
    }
    if (spec->flag) {
      options.*(spec->flag) = true;
      continue;
    }
    if (!attached && i + 1 < arguments.size()) attached = arguments[++i];
    if (!attached || attached->empty()) {
      fail(options, message::kMissingFileName, typed);
      continue;
    }
    options.*(spec->value) = std::string(*attached);
  }
  return options;
}

std::vector<OptionName> option_names() {
  std::vector<OptionName> names;
  for (const OptionSpec& spec : kOptions) names.push_back({spec.short_name, spec.long_name});
  return names;
}
