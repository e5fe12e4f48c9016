// The lock of an output on Windows: a named mutex, one per output file.
#include <windows.h>

#include <cstdint>
#include <string>

#include "sys/lock.h"
#include "sys/win32.h"

namespace sys {

namespace {

// "velkin-" and a hash of `path` made full and folded to upper case, as
// Windows compares names; empty when the full path cannot be had.
std::string mutex_name(const std::string& path) {
  const std::string full = full_path(path);
  if (full.empty()) return "";
  int wide_length =
      MultiByteToWideChar(CP_ACP, 0, full.data(), static_cast<int>(full.size()), nullptr, 0);
  if (wide_length <= 0) return "";
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, full.data(), static_cast<int>(full.size()), wide.data(),
                      wide_length);
  // The invariant locale: a Turkish user's "i" folds as everyone else's.
  std::wstring folded(wide.size(), L'\0');
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), wide_length, folded.data(),
                   wide_length) != wide_length) {
    return "";
  }
  // FNV-1a, 64 bits, over the UTF-16 units, low byte first.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (wchar_t unit : folded) {
    for (int shift : {0, 8}) {
      hash ^= (static_cast<std::uint16_t>(unit) >> shift) & 0xFF;
      hash *= 0x100000001b3u;
    }
  }
  std::string name = "velkin-";
  for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(hash >> shift) & 0xF];
  return name;
}

}  // namespace

OutputLock::OutputLock(const std::string& path, const std::function<void()>& waiting) {
  const std::string name = mutex_name(path);
  failed_ = true;
  if (name.empty()) return;
  // The global namespace reaches runs in other sessions (a service, another
  // desktop); where it is refused, the session's own.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, ("Global\\" + name).c_str());
  if (!mutex) mutex = CreateMutexA(nullptr, FALSE, ("Local\\" + name).c_str());
  if (!mutex) return;
  DWORD result = WaitForSingleObject(mutex, 0);
  if (result == WAIT_TIMEOUT) {
    waiting();
    result = WaitForSingleObject(mutex, INFINITE);
  }
  // WAIT_ABANDONED: its holder ended without releasing it, and Windows has
  // handed it to us; what that run left is no concern of the lock's.
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
  failed_ = false;
}

OutputLock::~OutputLock() {
  if (handle_ == -1) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace sys
