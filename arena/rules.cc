/*
 * Holds the conversion's rule tables and evaluates them. decide tests a condition against the
 * legacy settings and records which settings it read, which it skipped and why. translate runs
 * every module and line rule through decide and builds each written "Key = value" line.
 * not_needed_because searches those recorded decisions to explain why a setting had no effect. The
 * tables are function-local statics, and each decision points back at its rule.
 */
#include "arena/rules.h"

#include <algorithm>

#include "common/messages.h"

namespace {

std::string number_of(const LegacySettings& settings, SettingId id) {
  return std::to_string(settings.number(id));
}

// kPresent tests the setting's text rather than its number: it holds when the first character is
// not NUL, so a one-character text such as "a" counts.
bool passes(const SettingTest& test, const LegacySettings& settings) {
  switch (test.kind) {
    case SettingTest::kNonZero:
      return settings.number(test.setting) != 0;
    case SettingTest::kEquals:
      return settings.number(test.setting) == test.value;
    case SettingTest::kNotEquals:
      return settings.number(test.setting) != test.value;
    case SettingTest::kPresent:
      break;
  }
  return settings.text(test.setting)[0] != '\0';
}

}  // namespace

// An empty condition, as for fm_normal, always holds. points_periodic has two alternatives, the
// Periodic pair then the Territory pair, and names the message shown for the unread pair when the
// first one holds.
const std::vector<ModuleRule>& module_rules() {
  static const std::vector<ModuleRule> rules = {
      {"fm_normal", {}, nullptr},
      {"points_kill", {{{SettingTest::kNonZero, kSaveSpawnScoreSetting}}}, nullptr},
      {"points_flag", {{{SettingTest::kNonZero, kMaxFlagsSetting}}}, nullptr},
      {"points_goal", {{{SettingTest::kNonZero, kBallCountSetting}}}, nullptr},
      {"points_periodic",
       {{{SettingTest::kNonZero, kPeriodicRewardDelaySetting},
         {SettingTest::kNonZero, kPeriodicRewardPointsSetting}},
        {{SettingTest::kNonZero, kTerritoryRewardDelaySetting},
         {SettingTest::kNonZero, kTerritoryRewardPointsSetting}}},
       message::kNotNeededPeriodic},
      {"fg_wz", {{{SettingTest::kEquals, kFlagModeSetting, 1}}}, nullptr},
      {"fg_turf", {{{SettingTest::kEquals, kFlagModeSetting, 2}}}, nullptr},
      {"koth",
       {{{SettingTest::kNonZero, kKingExpireTimeSetting},
         {SettingTest::kNonZero, kKingRewardFactorSetting}}},
       nullptr},
  };
  return rules;
}

// basic_flag_game holds for a flag mode other than 2 with a nonzero MaxFlags. FlagCount and
// SpawnRadius share it, so a turf game (mode 2) writes neither line.
const std::vector<LineRule>& line_rules() {
  // The basic flag game, which writes its flag count and spawn radius.
  static const Condition basic_flag_game = {
      {{SettingTest::kNotEquals, kFlagModeSetting, 2}, {SettingTest::kNonZero, kMaxFlagsSetting}}};
  static const std::vector<LineRule> rules = {
      // Always written, with the map name the run settled (arena/names.h).
      {"Map",
       Block::kGeneral,
       true,
       {},
       {},
       nullptr,
       [](const ConversionNames& names, const LegacySettings&, std::size_t) {
         return names.map_name;
       }},
      {"LevelFiles",
       Block::kGeneral,
       false,
       {{{SettingTest::kPresent, kLevelFilesSetting}}},
       {},
       nullptr,
       [](const ConversionNames&, const LegacySettings& settings, std::size_t) {
         return std::string(settings.text(kLevelFilesSetting));
       }},
      // The turf game writes its type alone; the basic game its flags too.
      {"Flag:GameType",
       Block::kFlagGame,
       false,
       {{{SettingTest::kEquals, kFlagModeSetting, 2}}, {{SettingTest::kNonZero, kMaxFlagsSetting}}},
       {},
       nullptr,
       [](const ConversionNames&, const LegacySettings&, std::size_t alternative) {
         // Index 0 is the turf alternative (FlagMode 2) and index 1 the basic one. Turf is tried
         // first, so mode 2 with flags is still turf.
         return std::string(alternative == 0 ? "$FLAGGAME_TURF" : "$FLAGGAME_BASIC");
       }},
      {"Flag:FlagCount",
       Block::kFlagGame,
       false,
       basic_flag_game,
       {kRandomFlagsSetting, kMaxFlagsSetting},
       message::kNotNeededNoFlagCount,
       [](const ConversionNames&, const LegacySettings& settings, std::size_t) {
         int max_flags = settings.number(kMaxFlagsSetting);
         // When RandomFlags is set the range starts at 1, otherwise it is fixed. MaxFlags 6 with
         // RandomFlags 1 gives "1 - 6"; MaxFlags 8 with RandomFlags 0 gives "8 - 8".
         int min_flags = settings.number(kRandomFlagsSetting) != 0 ? 1 : max_flags;
         return std::to_string(min_flags) + " - " + std::to_string(max_flags);
       }},
      {"Flag:SpawnRadius",
       Block::kFlagGame,
       false,
       basic_flag_game,
       {kMinimumVirtualSetting},
       message::kNotNeededNoSpawnRadius,
       [](const ConversionNames&, const LegacySettings& settings, std::size_t) {
         return number_of(settings, kMinimumVirtualSetting);
       }},
      {"Soccer:SpawnRadius",
       Block::kSoccer,
       false,
       {{{SettingTest::kNonZero, kBallCountSetting}}},
       {kBallCountSetting, kMinimumVirtualSetting},
       message::kNotNeededNoSpawnRadius,
       [](const ConversionNames&, const LegacySettings& settings, std::size_t) {
         return number_of(settings, kMinimumVirtualSetting);
       }},
  };
  return rules;
}

Decision decide(const Condition& condition, const LegacySettings& settings) {
  Decision decision;
  decision.holds = condition.empty();
  for (std::size_t i = 0; i < condition.size(); ++i) {
    const std::vector<SettingTest>& tests = condition[i];
    std::size_t read = 0;
    const SettingTest* failed = nullptr;  // stays so when an earlier alternative held
    // Once an alternative has held, later ones are not tested at all, and all their tests land in
    // not_read with no failed test.
    if (!decision.holds) {
      bool all = true;
      while (all && read < tests.size()) {
        const SettingTest& test = tests[read++];
        decision.consulted.push_back(test.setting);
        all = passes(test, settings);
        if (!all) failed = &test;
      }
      decision.holds = all;
      decision.alternative = i;
    }
    // Tests after a failed one are recorded with that test and the number it read. With
    // Periodic:RewardDelay at 0, RewardPoints lands here, settled by the delay test with value 0.
    for (; read < tests.size(); ++read)
      decision.not_read.push_back(
          {tests[read].setting, failed, failed ? settings.number(failed->setting) : 0});
  }
  return decision;
}

std::string settled_reason(const Decision::NotRead& not_read) {
  const SettingTest* test = not_read.settled_by;
  if (!test) return "";
  if (test->kind == SettingTest::kPresent) {
    return message::fill_in(message::kNotNeededEmpty, setting_name(test->setting));
  }
  return message::fill_in(message::kNotNeededValue,
                          {setting_name(test->setting), std::to_string(not_read.settled_value)});
}

Translation translate(const ConversionNames& names, const LegacySettings& settings) {
  Translation translation;
  translation.map_source = names.map_source;
  for (const ModuleRule& rule : module_rules()) {
    translation.modules.push_back({&rule, decide(rule.attached_when, settings)});
  }
  for (const LineRule& rule : line_rules()) {
    LineDecision line{&rule, decide(rule.written_when, settings), "", {}};
    const Decision& decision = line.decision;
    if (decision.holds) {
      line.line = std::string(rule.key) + " = " + rule.value(names, settings, decision.alternative);
    }
    // A written line that has made_from lists those settings. Any other line, written or not,
    // lists what its condition consulted.
    line.decided_by =
        decision.holds && !rule.made_from.empty() ? rule.made_from : decision.consulted;
    // Map's condition is empty, so it consulted nothing. It is shown as decided by Notes:MapName
    // only when the name came from there.
    if (rule.from_map_name && names.map_source == MapSource::kNotes) {
      line.decided_by = {kMapNameSetting};
    }
    translation.lines.push_back(std::move(line));
  }
  return translation;
}

std::string not_needed_because(const Translation& translation, SettingId id) {
  if (id == kMapNameSetting) {
    return translation.map_source == MapSource::kArgument ? message::kNotNeededMapArgument : "";
  }
  auto reads = [id](const std::vector<SettingId>& ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // The checks run from strongest to weakest. A setting consulted by any condition, or feeding a
  // written line, decided something. Only after that are skipped tests and unwritten lines
  // searched for a reason.
  std::vector<const Decision*> decisions;
  for (const ModuleDecision& module : translation.modules) decisions.push_back(&module.decision);
  for (const LineDecision& line : translation.lines) decisions.push_back(&line.decision);
  for (const Decision* decision : decisions) {
    if (reads(decision->consulted)) return "";
  }
  for (const LineDecision& line : translation.lines) {
    if (line.decision.holds && reads(line.rule->made_from)) return "";
  }
  // Not read by a condition: after a failed test, or after an alternative that held.
  for (const ModuleDecision& module : translation.modules) {
    // Module rules are searched before line rules. The first module entry for the setting answers,
    // whether a failed test or an earlier alternative settled it.
    for (const Decision::NotRead& not_read : module.decision.not_read) {
      if (not_read.setting != id) continue;
      return not_read.settled_by ? settled_reason(not_read) : module.rule->earlier_alternative_held;
    }
  }
  for (const LineDecision& line : translation.lines) {
    for (const Decision::NotRead& not_read : line.decision.not_read) {
      if (not_read.setting == id && not_read.settled_by) return settled_reason(not_read);
    }
  }
  for (const LineDecision& line : translation.lines) {
    // Last, a setting used only by lines that were not written gets that rule's not_written
    // message, such as MinimumVirtual when no spawn radius line is written.
    if (!line.decision.holds && reads(line.rule->made_from)) return line.rule->not_written;
  }
  return "";
}
