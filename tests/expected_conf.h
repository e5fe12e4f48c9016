// The arena.conf that the tests expect, built from its variable parts.
#pragma once

#include <string>
#include <vector>

// The fixed head, then `general` lines after Map, the modules after fm_normal,
// and `settings` before the changed-settings block; LF line ends.
// A configuration with nothing to warn of and no setting: it converts to the defaults.
constexpr char kPlainConfig[] = "[Misc]\n";

inline std::string expected_conf(const std::string& path, const std::string& base,
                                 const std::string& map, const std::string& general,
                                 const std::vector<std::string>& modules,
                                 const std::string& settings) {
  std::string text = "; put this file and " + path + " in arenas/<arena name of your choice>\n\n" +
                     "#include " + base + "\n\n[General]\nMap = " + map + "\n" + general +
                     "\n[Modules]\nAttachModules = \\\n\tfm_normal";
  for (const std::string& module : modules) text += " \\\n\t" + module;
  return text + "\n\n" + settings + "; changed settings:\n\n";
}
