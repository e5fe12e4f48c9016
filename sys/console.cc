/*
 * Decides from a run's console facts whether its window needs holding open.
 */
#include "sys/console.h"

namespace sys {

bool holds_window(const ConsoleFacts& facts) {
  return facts.attached_processes == 1 && facts.input_is_console && facts.output_is_console;
}

}  // namespace sys
