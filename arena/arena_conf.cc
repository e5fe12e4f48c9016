#include "arena/arena_conf.h"

namespace {

// The lines of `block` that are written, each with its line end.
std::string lines_of(const Translation& translation, Block block) {
  std::string lines;
  for (const LineDecision& line : translation.lines) {
    if (line.rule->block == block && line.decision.holds) lines += line.line + "\n";
  }
  return lines;
}

// A block of settings, with the empty line that ends it when it holds any.
std::string block_of(const Translation& translation, Block block) {
  std::string lines = lines_of(translation, block);
  return lines.empty() ? lines : lines + "\n";
}

}  // namespace

std::string arena_conf_text(const ConversionNames& names, const LegacySettings& settings) {
  const Translation translation = translate(names, settings);
  std::string text = "; put this file and " + names.config_path +
                     " in arenas/<arena name of your choice>\n\n" + "#include " + names.base_name +
                     "\n\n[General]\n" + lines_of(translation, Block::kGeneral) + "\n";
  // Every module line but the last ends in " \\"; each begins with a tab.
  text += "[Modules]\nAttachModules = \\";
  const char* separator = "\n\t";
  for (const ModuleDecision& module : translation.modules) {
    if (!module.decision.holds) continue;
    text += separator;
    text += module.rule->name;
    separator = " \\\n\t";
  }
  text += "\n\n";
  text += block_of(translation, Block::kFlagGame);
  text += block_of(translation, Block::kSoccer);
  text += "; changed settings:\n\n";
  return text;
}
