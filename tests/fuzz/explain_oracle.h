// Holds the explanation of a conversion to the plain reference and to the
// conversion itself: each setting line names the line the reference finds and
// shows the value the reference reads, the modules said to be attached are
// those arena.conf lists, and every other line is a well-formed warning.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "arena/arena_conf.h"
#include "arena/names.h"
#include "explain/explain.h"
#include "lookup/legacy_settings.h"
#include "tests/fuzz/reference.h"

// The explanation of converting `bytes` as svs.cfg, and the arena.conf text
// the conversion would write; false when either could not be made.
inline bool explain_bytes(const std::string& bytes, std::string& explanation, std::string& conf) {
  std::FILE* input = std::tmpfile();
  std::FILE* out = std::tmpfile();
  bool made = input && out;
  if (made) {
    std::fwrite(bytes.data(), 1, bytes.size(), input);
    LegacySettings settings;
    made = read_legacy_settings(input, settings);
    ConversionNames names{"svs.cfg", "svs.cfg", ""};
    MapNameChoice map = choose_map_name(nullptr, settings.text(kMapNameSetting), names.base_name);
    names.map_name = map.map_name;
    names.map_source = map.source;
    if (made) explain_conversion(names, nullptr, settings, false, out);
    conf = arena_conf_text(names, settings);
    std::rewind(out);
    explanation.clear();
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, out)) > 0;) {
      explanation.append(block, got);
    }
  }
  if (input) std::fclose(input);
  if (out) std::fclose(out);
  return made;
}

// The head of a setting line, as the reference reads the setting: where it
// came from and the value part.
inline std::string reference_head(const std::uint8_t* data, std::size_t size,
                                  const SettingName& name) {
  std::string value;
  bool has_equals = false;
  std::uint64_t line = 0;
  bool found = reference_lookup(data, size, name.section, name.key, value, has_equals, &line);
  std::string head = "svs.cfg" + (found ? ":" + std::to_string(line) : std::string()) + ": " +
                     name.section + ":" + name.key + " = ";
  std::string fallback = std::to_string(name.fallback);
  if (!name.is_number) {
    std::string text = value.substr(0, std::string(name.key) == "MapName" ? 15 : 255);
    return head + (!found         ? "(absent)"
                   : !has_equals  ? "(no '=': absent)"
                   : text.empty() ? "(empty: absent)"
                                  : text);
  }
  std::string text = value.substr(0, 15);
  if (!found) return head + fallback + " (absent; the default)";
  if (!has_equals) return head + fallback + " (no '=': absent; the default)";
  if (text.empty()) return head + fallback + " (empty: absent; the default)";
  // Only a text without a number gives back whichever fallback it is given.
  if (reference_number(text, 0) == 0 && reference_number(text, 1) == 1) {
    return head + text + " (no number: the default " + fallback + ")";
  }
  std::string number = std::to_string(reference_number(text, 0));
  return head + (text == number ? text : text + " (read as " + number + ")");
}

// Empty when the explanation agrees, else the first disagreement.
inline std::string explanation_disagrees(const std::string& bytes, const std::string& explanation,
                                         const std::string& conf) {
  auto data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < explanation.size();) {
    std::size_t end = explanation.find('\n', at);
    if (end == std::string::npos) return "an unfinished last line";
    lines.push_back(explanation.substr(at, end - at));
    at = end + 1;
  }
  if (lines.size() < kSettingCount) return "fewer lines than settings";
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    std::string head = reference_head(data, bytes.size(), kSettingNames[i]);
    if (lines[i].compare(0, head.size(), head) != 0) return lines[i] + " is not " + head;
    std::string rest = lines[i].substr(head.size());
    if (!rest.empty() && rest.rfind(" (in [", 0) != 0 && rest.rfind("; not needed: ", 0) != 0) {
      return lines[i] + " goes on with " + rest;
    }
  }

  // The lines bytes.size() can hold at most, for the warnings' numbers.
  std::uint64_t line_count = 1;
  for (char c : bytes) line_count += c == '\n';
  std::string attached, listed;
  for (std::size_t i = kSettingCount; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string module = "arena.conf: AttachModules: ";
    if (line.rfind(module, 0) == 0) {
      std::size_t end = line.find(' ', module.size());
      if (line.compare(end, 10, " attached ") == 0) {
        attached += "\t" + line.substr(module.size(), end - module.size());
      }
    } else if (line.rfind("arena.conf: ", 0) != 0) {
      if (line.rfind("svs.cfg: warning: ", 0) == 0) continue;
      std::size_t colon = line.find(": warning: ");
      if (line.rfind("svs.cfg:", 0) != 0 || colon == std::string::npos)
        return "not a warning: " + line;
      std::string number = line.substr(8, colon - 8);
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
          std::stoull(number) == 0 || std::stoull(number) > line_count) {
        return "no such line: " + line;
      }
    }
  }
  std::size_t at = conf.find("AttachModules = \\\n");
  for (at = conf.find('\n', at) + 1; conf[at] == '\t'; at = conf.find('\n', at) + 1) {
    std::string module = conf.substr(at, conf.find('\n', at) - at);
    if (module.size() > 2 && module.compare(module.size() - 2, 2, " \\") == 0)
      module.resize(module.size() - 2);
    listed += module;
  }
  if (attached != listed) return "attached" + attached + " but arena.conf lists" + listed;
  return "";
}
