// The translation from legacy settings to arena.conf, as one table: which
// module is attached under which settings, which line is written and what it
// is made from. The text of arena.conf (arena_conf.cc) and --explain both read the
// decisions taken here; neither holds a rule of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arena/names.h"
#include "lookup/legacy_settings.h"

// One test of a setting's value.
struct SettingTest {
  enum Kind { kNonZero, kEquals, kNotEquals, kPresent } kind;  // kPresent: a text not empty
  SettingId setting;
  int value = 0;  // for kEquals and kNotEquals
};

// Holds when one of its alternatives holds, an alternative when each of its
// tests does; no alternative at all holds always. Tests are made in order and
// only until the outcome is known, as the conversion has always read them: a
// setting after a failed test of its alternative, or in an alternative after
// one that held, decides nothing.
using Condition = std::vector<std::vector<SettingTest>>;

struct ModuleRule {
  const char* name;
  Condition attached_when;
  // Why the settings of later alternatives decide nothing once an earlier one
  // holds (nullptr with fewer than two alternatives).
  const char* earlier_alternative_held;
};

// The blocks of arena.conf after the comment and the include line; each but
// the modules ends in an empty line when it holds any line at all.
enum class Block { kGeneral, kFlagGame, kSoccer };

struct LineRule {
  const char* key;  // of its "Key = value"
  Block block;
  // Its value is the map name the run settled (arena/names.h), not a setting's.
  bool from_map_name;
  Condition written_when;
  // The settings its value is made from; empty: those its condition read.
  std::vector<SettingId> made_from;
  // Why the settings it is made from decide nothing when it is not written.
  const char* not_written;
  // The value, given which alternative of the condition held (0 without one).
  std::string (*value)(const ConversionNames& names, const LegacySettings& settings,
                       std::size_t alternative);
};

// The tables, in the order arena.conf lists them. Made on first use, so that
// memory running out while they are made is handled as anywhere in a run.
const std::vector<ModuleRule>& module_rules();
const std::vector<LineRule>& line_rules();

// A condition taken for one conversion.
struct Decision {
  bool holds = false;
  std::size_t alternative = 0;       // the one that held
  std::vector<SettingId> consulted;  // the settings it read, in order
  // The settings of the condition it did not read, each with why.
  struct NotRead {
    SettingId setting;
    const SettingTest*
        settled_by;     // the failed test before it; nullptr: an earlier alternative held
    int settled_value;  // the number that test read
  };
  std::vector<NotRead> not_read;
};
Decision decide(const Condition& condition, const LegacySettings& settings);

// Why a setting was not read after a failed test: "Section:Key is 0" and the
// like. Empty when an earlier alternative held, which only the rule explains.
std::string settled_reason(const Decision::NotRead& not_read);

struct ModuleDecision {
  const ModuleRule* rule;
  Decision decision;
};

struct LineDecision {
  const LineRule* rule;
  Decision decision;
  std::string line;                   // "Key = value" when written
  std::vector<SettingId> decided_by;  // what it is made from, or why it is not written
};

// Every rule taken for one conversion, in the tables' order.
struct Translation {
  std::vector<ModuleDecision> modules;
  std::vector<LineDecision> lines;
  MapSource map_source;
};
Translation translate(const ConversionNames& names, const LegacySettings& settings);

// Why setting `id` decides nothing in `translation`: a rule that did not read
// it, or lines made from it that are not written. Empty when it decides
// something, or no rule reads it.
std::string not_needed_because(const Translation& translation, SettingId id);
