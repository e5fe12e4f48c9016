// A second pass over the legacy configuration, made only to explain a
// conversion: with the reader the lookup uses, it meets again every line the
// lookup matched, and finds the lines that do not read as they look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lookup/legacy_settings.h"

// A setting's key line as the second pass met it.
struct KeyLineSeen {
  std::uint64_t line;
  std::string section;  // the header it stood under, as written up to its ']'
  std::string text;     // the line up to its end, a CR or a NUL
};

// What the pass reports, in the order of the file.
class SurveyListener {
 public:
  virtual ~SurveyListener() = default;
  // A line that does not read as it looks; line 0 when none fits.
  virtual void warning(std::uint64_t line, const std::string& text) = 0;
  // The key line that gave `setting` its value, after the warnings of the
  // line itself (all but one: a line found longer than a piece only once the
  // piece after it is read).
  virtual void key_line(SettingId setting, const KeyLineSeen& seen) = 0;
};

// Walks `input` from its first byte, meeting the lines `settings` was read
// from. False when the input could not be rewound or read.
bool survey_settings(std::FILE* input, const LegacySettings& settings, SurveyListener& listener);
