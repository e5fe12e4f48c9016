/*
 * Prints what a conversion read, what it decided and what looked wrong in the file.
 * explain_conversion builds one Explainer. That Explainer computes the translation once, prints
 * every setting with its value as read and every module and line decision with the settings behind
 * it, and always prints the warnings last. Every warning goes through warning(), which keeps a
 * tally per kind. Kinds are compared as pointers, so one kind is one message constant. Once a kind
 * has shown kWarningsOfAKind warnings, the rest are only counted and summed up at the end, with
 * the line of the last one shown.
 */
#include "explain/explain.h"

#include <string>
#include <string_view>
#include <vector>

#include "arena/names.h"
#include "arena/rules.h"
#include "common/messages.h"
#include "common/sizes.h"
#include "lookup/lookup.h"

namespace {

using message::fill_in;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// "FILE:LINE", or "FILE" where no line fits.
std::string place(const std::string& path, std::uint64_t line) {
  return line == 0 ? path : path + ":" + std::to_string(line);
}

// The value as the conversion read it, with how a number was read from it.
std::string value_as_read(const LegacySettings& settings, SettingId id) {
  // The checks run in order: no key line means absent, a key without '=' means no equals, and '='
  // with nothing found means empty. Each of these reports the fallback the number took.
  const SettingName& name = kSettingNames[id];
  const SettingValue& source = settings.values[id];
  if (name.is_number) {
    std::string fallback = std::to_string(name.fallback);
    if (source.key_line.line == 0) return fill_in(message::kAbsentNumber, fallback);
    if (!source.has_equals) return fill_in(message::kNoEqualsNumber, fallback);
    if (!source.found) return fill_in(message::kEmptyNumber, fallback);
    std::string text = source.text;
    if (!read_setting_number(source.text, name.fallback).has_number) {
      return fill_in(message::kNoNumber, {text, fallback});
    }
    std::string number = std::to_string(source.number);
    // The text alone when it is already the decimal form of the stored number. Text "007" with a
    // stored 7 differs from "7", so both are shown.
    return text == number ? text : fill_in(message::kReadAs, {text, number});
  }
  if (source.key_line.line == 0) return message::kAbsentText;
  if (!source.has_equals) return message::kNoEqualsText;
  if (!source.found) return message::kEmptyText;
  return source.text;
}

// The settings the explanation names for a decision, with the values the
// conversion used.
std::string decided_by(const LegacySettings& settings, const std::vector<SettingId>& ids) {
  std::string list;
  for (SettingId id : ids) {
    // Numbers show settings.number(id), the value the conversion went on to use, rather than the
    // text as read.
    std::string value = kSettingNames[id].is_number ? std::to_string(settings.number(id))
                                                    : value_as_read(settings, id);
    list += (list.empty() ? "" : ", ") + setting_name(id) + " = " + value;
  }
  return list;
}

class Explainer {
 public:
  Explainer(const ConversionNames& names, const char* map_argument, const LegacySettings& settings,
            std::FILE* out)
      : names_(names),
        map_argument_(map_argument),
        settings_(settings),
        out_(out),
        translation_(translate(names, settings)) {}

  void warning(std::uint64_t line, const char* kind, const std::string& text) {
    // total_ counts every warning, including those left out, and is what print_warnings returns.
    ++total_;
    Tally& tally = tally_of(kind);
    if (tally.shown == kWarningsOfAKind) {
      ++tally.left_out;
      return;
    }
    ++tally.shown;
    // Only shown warnings move last_line, which the summary names as the line the shown ones
    // stopped at.
    tally.last_line = line;
    print(fill_in(message::kWarningLine, {place(names_.config_path, line), text}));
  }

  // The warnings in the order of the file, those of the run itself, then a
  // count of each kind that had more than can be shown. Returns how many
  // there were.
  std::uint64_t print_warnings() {
    for (const Warning& warning : settings_.warnings.kept()) {
      // A warning without a kind only records a setting and its line. warn_of_value works out from
      // the value which warnings, if any, it gives.
      if (warning.kind) {
        this->warning(warning.line, warning.kind, warning.text);
      } else {
        warn_of_value(warning.setting, warning.line);
      }
    }
    warn_of_map_argument();
    // Warnings the settings already left out join the same tallies, so the summary counts them
    // too, though last_line stays at the last one shown.
    for (const Warnings::LeftOut& left : settings_.warnings.left_out()) {
      tally_of(left.kind).left_out += left.count;
      total_ += left.count;
    }
    // Summaries come in the order kinds were first seen, one per kind that had any left out.
    for (const Tally& tally : tallies_) {
      if (tally.left_out == 0) continue;
      print(fill_in(
          message::kWarningLine,
          {names_.config_path, fill_in(message::kMoreOfAKind, {std::to_string(tally.left_out),
                                                               std::to_string(tally.last_line)})}));
    }
    return total_;
  }

  void print_settings() {
    for (std::size_t i = 0; i < kSettingCount; ++i) {
      auto id = static_cast<SettingId>(i);
      const SettingValue& source = settings_.values[id];
      std::string value = value_as_read(settings_, id);
      const std::string& section = source.stood_under;
      // The section is named only for a setting that was present under a header other than its
      // own.
      if (source.key_line.line != 0 && section != section_header(kSettingNames[id].section)) {
        value += fill_in(message::kStoodIn, section);
      }
      std::string reason = not_needed_because(translation_, id);
      if (!reason.empty()) value += fill_in(message::kNotNeeded, reason);
      print(fill_in(message::kSettingLine,
                    {place(names_.config_path, source.key_line.line), setting_name(id), value}));
    }
  }

  void print_decisions() {
    for (const ModuleDecision& module : translation_.modules) {
      const Decision& decision = module.decision;
      // A rule with no condition is attached whatever the settings, so no setting is named as its
      // reason.
      std::string reason = module.rule->attached_when.empty()
                               ? message::kAlways
                               : decided_by(settings_, decision.consulted);
      print(fill_in(decision.holds ? message::kModuleAttached : message::kModuleNotAttached,
                    {kArenaConfName, module.rule->name, reason}));
    }
    for (const LineDecision& line : translation_.lines) {
      std::string reason =
          line.rule->from_map_name ? map_reason(line) : decided_by(settings_, line.decided_by);
      print(line.decision.holds
                ? fill_in(message::kLineWritten, {kArenaConfName, line.line, reason})
                : fill_in(message::kLineNotWritten, {kArenaConfName, line.rule->key, reason}));
    }
  }

  // A line-less warning of the run itself: a map-name argument cut to fit.
  void warn_of_map_argument() {
    if (!map_argument_) return;
    std::string argument = map_argument_;
    if (argument.size() <= kMapNameChars) return;
    // The kind is kMapNameCut, the same as for a cut name in the file, so both share one tally and
    // one cap.
    warning(0, message::kMapNameCut,
            fill_in(message::kMapNameCut, {argument, std::to_string(kMapNameChars), names_.map_name,
                                           argument.substr(kMapNameChars)}));
  }

 private:
  void print(const std::string& text) { std::fputs(text.c_str(), out_); }

  // Where the Map line's name came from.
  std::string map_reason(const LineDecision& line) const {
    switch (names_.map_source) {
      case MapSource::kArgument:
        return message::kMapFromArgument;
      case MapSource::kNotes:
        return decided_by(settings_, line.decided_by);
      case MapSource::kGenerated:
        return fill_in(message::kMapMadeFrom, names_.base_name);
      case MapSource::kDefault:
        break;
    }
    // kDefault breaks out of the switch, as would any value the switch does not name, and ends
    // here.
    return message::kMapByDefault;
  }

  // What does not read as it looks in a value that was read on `line`.
  void warn_of_value(SettingId id, std::uint64_t line) {
    const SettingName& setting = kSettingNames[id];
    const SettingValue& source = settings_.values[id];
    // An absent or empty setting gives no warning here.
    if (!source.found) return;  // absent or empty: the setting line says so
    const std::string name = setting_name(id);
    const std::string text = source.text;
    auto warn = [&](const char* kind, const std::string& warning_text) {
      warning(line, kind, warning_text);
    };
    if (setting.is_number) {
      // The length of the value as written is held against the most characters the setting takes,
      // so a longer value is reported as cut.
      if (source.value_length > setting.max_chars) {
        warn(message::kNumberCut,
             fill_in(message::kNumberCut, {name, std::to_string(setting.max_chars), text}));
      }
      NumberReading reading = read_setting_number(source.text, setting.fallback);
      std::string number = std::to_string(reading.value);
      if (!reading.has_number) {
        warn(message::kNoNumberInValue, fill_in(message::kNoNumberInValue, {name, text, number}));
        // Without a number there is no range or trailing text to judge, so the other number checks
        // are skipped.
        return;
      }
      if (reading.clamped)
        warn(message::kBeyondRange, fill_in(message::kBeyondRange, {name, text, number}));
      // Anything but blanks after the point where reading stopped is text the number ignored.
      if (text.find_first_not_of(" \t", reading.end) != std::string::npos) {
        warn(message::kTextAfterNumber, fill_in(message::kTextAfterNumber, {name, text, number}));
      }
      return;
    }
    // A map name given as an argument replaces this value, so the value's flaws do not matter.
    if (id == kMapNameSetting && map_argument_) return;  // not carried into arena.conf
    if (is_blank(text.front()))
      warn(message::kBlankAtStart, fill_in(message::kBlankAtStart, {name, text}));
    if (is_blank(text.back()))
      warn(message::kBlankAtEnd, fill_in(message::kBlankAtEnd, {name, text}));
    if (text.find(';') != std::string::npos)
      warn(message::kSemicolon, fill_in(message::kSemicolon, {name, text}));
    if (id == kLevelFilesSetting && source.value_length > setting.max_chars) {
      warn(message::kTextCut,
           fill_in(message::kTextCut, {name, std::to_string(setting.max_chars)}));
    }
    if (id == kMapNameSetting) {
      // The name the line gives, whole, as the conversion would make it.
      const std::string& text_line = source.line_text;
      // The raw line is read from just past its first '=' so that the name is taken whole, before
      // any cut was made.
      std::string intended = with_map_extension(text_line.substr(text_line.find('=') + 1));
      if (intended.size() > kMapNameChars) {
        warn(message::kMapNameCut,
             fill_in(message::kMapNameCut, {intended, std::to_string(kMapNameChars),
                                            names_.map_name, intended.substr(kMapNameChars)}));
      }
    }
  }

  const ConversionNames& names_;
  const char* map_argument_;
  const LegacySettings& settings_;
  std::FILE* out_;
  const Translation translation_;

  // How many of a kind were shown and left out.
  struct Tally {
    const char* kind;
    std::uint64_t shown;
    std::uint64_t left_out;
    std::uint64_t last_line;  // of the last shown
  };
  // A linear search by pointer. A kind not yet seen gets a new, zeroed tally at the end.
  Tally& tally_of(const char* kind) {
    for (Tally& tally : tallies_) {
      if (tally.kind == kind) return tally;
    }
    return tallies_.emplace_back(Tally{kind, 0, 0, 0});
  }
  std::vector<Tally> tallies_;
  std::uint64_t total_ = 0;
};

}  // namespace

std::uint64_t explain_conversion(const ConversionNames& names, const char* map_argument,
                                 const LegacySettings& settings, bool warnings_only,
                                 std::FILE* out) {
  Explainer explainer(names, map_argument, settings, out);
  // With warnings_only set, only the warnings and their summary are printed.
  if (!warnings_only) {
    explainer.print_settings();
    explainer.print_decisions();
  }
  // Warnings come last in either mode. The count includes those left out.
  return explainer.print_warnings();
}
