// Runs on one output take turns: each holds a lock from reading the earlier
// file to the end of its replacement, so that the next reads what it wrote and
// keeps that as its backup. The lock is one the system drops with the process
// (a run killed while holding it holds nothing), never a file whose presence
// is the lock. One set per platform (lock-posix.cc, lock-win32.cc):
//
// - POSIX: flock(LOCK_EX) on the output's folder (as the path names it),
//   opened read-only. Runs writing other files in that folder take turns too,
//   which costs them a short wait and nothing else. Two names of one folder
//   lock it alike; a link to a file elsewhere locks the link's folder.
// - Windows: a mutex named after the output's full path, letters folded to
//   one case as Windows names are; one that a process left at its end
//   (abandoned) is taken over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sys {

class OutputLock {
 public:
  // Takes the lock of a run writing `path`: tries once, and when another run
  // holds it calls `waiting` once, then waits as long as that run takes.
  OutputLock(const std::string& path, const std::function<void()>& waiting);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // Whether the lock could not be had (a folder that may not be opened for
  // reading, a file system without locks), so that the run goes on without.
  // False where there is nothing to lock: a folder that does not exist, where
  // nothing will be written.
  bool failed() const { return failed_; }

 private:
  std::intptr_t handle_ = -1;
  bool failed_ = false;
};

}  // namespace sys
