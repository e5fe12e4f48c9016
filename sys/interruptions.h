// The interruptions that end a run (on POSIX every signal that ends a process
// by default and can be caught, bar the ignored SIGPIPE and SIGXFSZ; the
// console's Ctrl-C), watched while a replacement owns names on the disk, so
// that none of them is left behind. One implementation per platform
// (posix.cc, win32.cc).
#pragma once

#include <string>

#include "sys/replace_steps.h"

namespace sys {

// At most two names are tracked; an interruption removes every tracked name
// and ends the process the way the interruption would have.
class Interruptions {
 public:
  Interruptions();
  ~Interruptions();
  Interruptions(const Interruptions&) = delete;
  Interruptions& operator=(const Interruptions&) = delete;

  // False when the watch could not be set up.
  bool watching() const { return watching_; }

  // Holds interruptions back while a name comes or goes, so that the tracked
  // names always match the disk; `release` lets them through again.
  void hold();
  void release();

  // Tracks `name` in the target's folder in `slot` (0 or 1), or stops
  // tracking it (nullptr).
  void track(int slot, const Target& target, const std::string* name);

  // Removes every tracked name now, for a run that must end at once.
  static void remove_tracked();

  // Where interruptions are only noted (Windows), acts on one noted since:
  // removes the tracked names and ends the process. Never returns then.
  void act_on_pending();

 private:
  bool watching_ = false;
};

}  // namespace sys
