#include "explain/explain.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"
#include "common/sizes.h"
#include "lookup/lookup.h"
#include "lookup/survey.h"
#include "run/names.h"

namespace {

using message::fill_in;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string name_of(SettingId id) {
  return std::string(kSettingNames[id].section) + ":" + kSettingNames[id].key;
}

// "FILE:LINE", or "FILE" where no line fits.
std::string place(const std::string& path, std::uint64_t line) {
  return line == 0 ? path : path + ":" + std::to_string(line);
}

// The value as the conversion read it, with how a number was read from it.
std::string value_as_read(const LegacySettings& settings, SettingId id) {
  const SettingName& name = kSettingNames[id];
  const SettingSource& source = settings.sources[id];
  if (name.is_number) {
    std::string fallback = std::to_string(name.fallback);
    if (source.key_line.line == 0) return fill_in(message::kAbsentNumber, fallback);
    if (!source.has_equals) return fill_in(message::kNoEqualsNumber, fallback);
    if (!source.found) return fill_in(message::kEmptyNumber, fallback);
    std::string text = source.number_text;
    if (!read_setting_number(source.number_text, name.fallback).has_number) {
      return fill_in(message::kNoNumber, {text, fallback});
    }
    std::string number = std::to_string(setting_number(settings, id));
    return text == number ? text : fill_in(message::kReadAs, {text, number});
  }
  if (source.key_line.line == 0) return message::kAbsentText;
  if (!source.has_equals) return message::kNoEqualsText;
  if (!source.found) return message::kEmptyText;
  return id == kMapNameSetting ? settings.map_name : settings.level_files;
}

// Why a setting decides nothing in this conversion; empty when it does.
std::string not_needed(const LegacySettings& s, SettingId id, bool map_argument) {
  bool flag_count = s.flag_mode != 2 && s.max_flags != 0;
  bool periodic = s.periodic_reward_delay != 0 && s.periodic_reward_points != 0;
  auto zero = [](SettingId other) { return fill_in(message::kNotNeededZero, name_of(other)); };
  switch (id) {
    case kMapNameSetting:
      return map_argument ? message::kNotNeededMapArgument : "";
    case kRandomFlagsSetting:
      return flag_count ? "" : message::kNotNeededNoFlagCount;
    case kMinimumVirtualSetting:
      return flag_count || s.ball_count != 0 ? "" : message::kNotNeededNoSpawnRadius;
    case kPeriodicRewardPointsSetting:
      return s.periodic_reward_delay != 0 ? "" : zero(kPeriodicRewardDelaySetting);
    case kTerritoryRewardDelaySetting:
      return periodic ? message::kNotNeededPeriodic : "";
    case kTerritoryRewardPointsSetting:
      if (periodic) return message::kNotNeededPeriodic;
      return s.territory_reward_delay != 0 ? "" : zero(kTerritoryRewardDelaySetting);
    case kKingRewardFactorSetting:
      return s.king_expire_time != 0 ? "" : zero(kKingExpireTimeSetting);
    default:
      return "";
  }
}

// The modules of AttachModules in their order, each with the settings that decide it.
struct ModuleRule {
  const char* name;
  std::vector<SettingId> deciders;
};

const std::vector<ModuleRule>& module_rules() {
  static const std::vector<ModuleRule> rules = {
      {"fm_normal", {}},
      {"points_kill", {kSaveSpawnScoreSetting}},
      {"points_flag", {kMaxFlagsSetting}},
      {"points_goal", {kBallCountSetting}},
      {"points_periodic",
       {kPeriodicRewardDelaySetting, kPeriodicRewardPointsSetting, kTerritoryRewardDelaySetting,
        kTerritoryRewardPointsSetting}},
      {"fg_wz", {kFlagModeSetting}},
      {"fg_turf", {kFlagModeSetting}},
      {"koth", {kKingExpireTimeSetting, kKingRewardFactorSetting}},
  };
  return rules;
}

// The modules that arena.conf's text attaches.
std::vector<std::string> attached_modules(const std::string& conf) {
  std::vector<std::string> modules;
  std::size_t at = conf.find("\nAttachModules = ");
  at = at == std::string::npos ? conf.size() : conf.find('\n', at + 1) + 1;
  while (at < conf.size() && conf[at] == '\t') {
    std::size_t end = conf.find('\n', at);
    std::string_view line(conf.data() + at + 1, end - at - 1);
    if (line.size() >= 2 && line.substr(line.size() - 2) == " \\") line.remove_suffix(2);
    modules.emplace_back(line);
    at = end + 1;
  }
  return modules;
}

// The line of arena.conf's text that sets `key`, without its line end; empty
// when there is none.
std::string conf_line(const std::string& conf, const std::string& key) {
  std::size_t at = conf.find("\n" + key + " = ");
  if (at == std::string::npos) return "";
  return conf.substr(at + 1, conf.find('\n', at + 1) - at - 1);
}

class Explainer : public SurveyListener {
 public:
  Explainer(const ConversionNames& names, const char* map_argument, const LegacySettings& settings,
            std::FILE* out)
      : names_(names), map_argument_(map_argument), settings_(settings), out_(out) {}

  // Collects the key lines and drops the warnings, for the lines that come first.
  bool collecting = false;
  KeyLineSeen seen[kSettingCount] = {};

  void warning(std::uint64_t line, const std::string& text) override {
    if (!collecting) print(fill_in(message::kWarningLine, {place(names_.config_path, line), text}));
  }

  void key_line(SettingId id, const KeyLineSeen& line) override {
    if (collecting) {
      seen[id] = line;
    } else {
      warn_of_value(id, line);
    }
  }

  void print_settings() {
    for (std::size_t i = 0; i < kSettingCount; ++i) {
      auto id = static_cast<SettingId>(i);
      const SettingSource& source = settings_.sources[id];
      std::string value = value_as_read(settings_, id);
      std::string own = std::string("[") + kSettingNames[id].section + "]";
      if (source.key_line.line != 0 && seen[id].section != own) {
        value += fill_in(message::kStoodIn, seen[id].section);
      }
      std::string reason = not_needed(settings_, id, map_argument_ != nullptr);
      if (!reason.empty()) value += fill_in(message::kNotNeeded, reason);
      print(fill_in(message::kSettingLine,
                    {place(names_.config_path, source.key_line.line), name_of(id), value}));
    }
  }

  void print_decisions() {
    const std::string conf = arena_conf_text(names_, settings_);
    const std::vector<std::string> attached = attached_modules(conf);
    for (const ModuleRule& rule : module_rules()) {
      bool is_attached = false;
      for (const std::string& module : attached) is_attached = is_attached || module == rule.name;
      std::vector<SettingId> deciders;
      for (SettingId id : rule.deciders) {
        if (not_needed(settings_, id, false).empty()) deciders.push_back(id);
      }
      std::string reason = rule.deciders.empty() ? message::kAlways : decided_by(deciders);
      print(fill_in(is_attached ? message::kModuleAttached : message::kModuleNotAttached,
                    {kArenaConfName, rule.name, reason}));
    }

    MapNameChoice map = choose_map_name(map_argument_, settings_.map_name, names_.base_name);
    std::string map_reason = map.source == MapSource::kArgument ? message::kMapFromArgument
                             : map.source == MapSource::kNotes  ? decided_by({kMapNameSetting})
                             : map.source == MapSource::kDefault
                                 ? message::kMapByDefault
                                 : fill_in(message::kMapMadeFrom, names_.base_name);
    decision(conf, "Map", map_reason);
    decision(conf, "LevelFiles", decided_by({kLevelFilesSetting}));

    const bool turf = settings_.flag_mode == 2;
    const std::vector<SettingId> flag_game =
        turf ? std::vector<SettingId>{kFlagModeSetting}
             : std::vector<SettingId>{kFlagModeSetting, kMaxFlagsSetting};
    decision(conf, "Flag:GameType", decided_by(flag_game));
    bool counted = !conf_line(conf, "Flag:FlagCount").empty();
    decision(conf, "Flag:FlagCount",
             decided_by(counted ? std::vector<SettingId>{kRandomFlagsSetting, kMaxFlagsSetting}
                                : flag_game));
    decision(conf, "Flag:SpawnRadius",
             decided_by(counted ? std::vector<SettingId>{kMinimumVirtualSetting} : flag_game));
    bool soccer = settings_.ball_count != 0;
    decision(conf, "Soccer:SpawnRadius",
             decided_by(soccer ? std::vector<SettingId>{kBallCountSetting, kMinimumVirtualSetting}
                               : std::vector<SettingId>{kBallCountSetting}));
  }

  // A line-less warning of the run itself: a map-name argument cut to fit.
  void warn_of_map_argument() {
    if (!map_argument_) return;
    std::string argument = map_argument_;
    if (argument.size() <= kMapNameChars) return;
    warning(0, fill_in(message::kMapNameCut, {argument, std::to_string(kMapNameChars),
                                              names_.map_name, argument.substr(kMapNameChars)}));
  }

 private:
  void print(const std::string& text) { std::fputs(text.c_str(), out_); }

  // "Section:Key = value, ..." with the values the conversion used.
  std::string decided_by(const std::vector<SettingId>& ids) const {
    std::string list;
    for (SettingId id : ids) {
      std::string value = kSettingNames[id].is_number
                              ? std::to_string(setting_number(settings_, id))
                              : value_as_read(settings_, id);
      list += (list.empty() ? "" : ", ") + name_of(id) + " = " + value;
    }
    return list;
  }

  void decision(const std::string& conf, const std::string& key, const std::string& reason) {
    std::string line = conf_line(conf, key);
    print(line.empty() ? fill_in(message::kLineNotWritten, {kArenaConfName, key, reason})
                       : fill_in(message::kLineWritten, {kArenaConfName, line, reason}));
  }

  // What does not read as it looks in a value that was read.
  void warn_of_value(SettingId id, const KeyLineSeen& line) {
    const SettingName& setting = kSettingNames[id];
    const SettingSource& source = settings_.sources[id];
    if (!source.found) return;  // absent or empty: the setting line says so
    const std::string name = name_of(id);
    auto warn = [&](const std::string& text) { warning(line.line, text); };
    if (setting.is_number) {
      std::string text = source.number_text;
      if (source.value_length > kIntegerFieldChars) {
        warn(fill_in(message::kNumberCut, {name, std::to_string(kIntegerFieldChars), text}));
      }
      NumberReading reading = read_setting_number(source.number_text, setting.fallback);
      std::string number = std::to_string(reading.value);
      if (!reading.has_number) {
        warn(fill_in(message::kNoNumberInValue, {name, text, number}));
        return;
      }
      if (reading.clamped) warn(fill_in(message::kBeyondRange, {name, text, number}));
      if (text.find_first_not_of(" \t", reading.end) != std::string::npos) {
        warn(fill_in(message::kTextAfterNumber, {name, text, number}));
      }
      return;
    }
    if (id == kMapNameSetting && map_argument_) return;  // not carried into arena.conf
    std::string text = id == kMapNameSetting ? settings_.map_name : settings_.level_files;
    if (is_blank(text.front())) warn(fill_in(message::kBlankAtStart, {name, text}));
    if (is_blank(text.back())) warn(fill_in(message::kBlankAtEnd, {name, text}));
    if (text.find(';') != std::string::npos) warn(fill_in(message::kSemicolon, {name, text}));
    if (id == kLevelFilesSetting && source.value_length > kLevelFilesChars) {
      warn(fill_in(message::kTextCut, {name, std::to_string(kLevelFilesChars)}));
    }
    if (id == kMapNameSetting) {
      // The name the line gives, whole, with the ".lvl" the conversion adds.
      std::string intended = line.text.substr(line.text.find('=') + 1);
      if (intended.find(".lvl") == std::string::npos) intended += ".lvl";
      if (intended.size() > kMapNameChars) {
        warn(fill_in(message::kMapNameCut, {intended, std::to_string(kMapNameChars),
                                            names_.map_name, intended.substr(kMapNameChars)}));
      }
    }
  }

  const ConversionNames& names_;
  const char* map_argument_;
  const LegacySettings& settings_;
  std::FILE* out_;
};

}  // namespace

bool explain_conversion(std::FILE* input, const ConversionNames& names, const char* map_argument,
                        const LegacySettings& settings, bool warnings_only, std::FILE* out) {
  Explainer explainer(names, map_argument, settings, out);
  if (!warnings_only) {
    // A first pass finds the sections the key lines stood in, which the
    // setting lines name; the warnings then come in the order of the file.
    explainer.collecting = true;
    if (!survey_settings(input, settings, explainer)) return false;
    explainer.collecting = false;
    explainer.print_settings();
    explainer.print_decisions();
  }
  if (!survey_settings(input, settings, explainer)) return false;
  explainer.warn_of_map_argument();
  return true;
}
