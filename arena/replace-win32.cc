/*
 * Writes bytes over a file on Windows by way of a temporary file beside it. replace_file registers
 * a console Ctrl-C handler for the length of the call. replace makes the temporary under a fresh
 * name, writes and flushes it, asks the caller to confirm, then swaps it in. If the console is
 * interrupted meanwhile, the handler deletes the temporary. native_line_ends turns LF line ends
 * into CRLF.
 */
#include <windows.h>

#include <atomic>
#include <string>

#include "arena/replace.h"

namespace {

constexpr int kCreateAttempts = 100;

// The temporary file while it exists, for the console's Ctrl-C handler.
std::atomic<const char*> removed_on_interrupt;

BOOL WINAPI remove_and_end(DWORD) {
  const char* path = removed_on_interrupt.load();
  if (path) DeleteFileA(path);  // opened with FILE_SHARE_DELETE: it goes when its handle closes
  return FALSE;                 // the default handler then ends the process
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a DWORD count, so each call asks for at most 0x40000000 bytes. A short write
    // loops on the rest, and a write of zero bytes counts as failure rather than looping forever.
    DWORD want = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(file, bytes.data(), want, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

ReplaceResult replace(const std::string& target, std::string_view bytes,
                      const ConfirmReplace& confirm) {
  DWORD attributes = GetFileAttributesA(target.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // Only a missing file means the target is new; any other failure to read its attributes refuses
  // the replacement.
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return ReplaceResult::kCannotWrite;
  if (exists) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      return ReplaceResult::kCannotWrite;
    }
    if (file_holds(target, bytes)) return ReplaceResult::kUnchanged;
  }

  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kCreateAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = target + "." + std::to_string(GetCurrentProcessId()) + "." +
                std::to_string(attempt) + ".tmp";
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name already taken moves on to the next number, as in a.txt.4120.1.tmp for process
    // 4120; any other error ends the search at once.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return ReplaceResult::kCannotCreate;
  removed_on_interrupt = temporary.c_str();
  bool filled = write_all(file, bytes) && FlushFileBuffers(file);
  // CloseHandle is evaluated first, so the handle is closed even when writing or flushing failed.
  filled = CloseHandle(file) && filled;

  const std::string backup = exists ? target + ".bak" : "";
  ReplaceResult result = ReplaceResult::kReplaced;
  if (!filled) {
    result = ReplaceResult::kCannotWrite;
  } else if (!confirm(backup)) {
    result = ReplaceResult::kAbandoned;
  } else if (exists ? !ReplaceFileA(target.c_str(), temporary.c_str(), backup.c_str(),
                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                    : !MoveFileExA(temporary.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = ReplaceResult::kCannotWrite;
  }
  // On success the temporary has become the target, and ReplaceFileA has moved an earlier file to
  // the .bak name; in every other outcome the temporary is deleted here.
  if (result != ReplaceResult::kReplaced) DeleteFileA(temporary.c_str());
  removed_on_interrupt = nullptr;
  return result;
}

}  // namespace

ReplaceResult replace_file(const std::string& path, std::string_view bytes,
                           const ConfirmReplace& confirm) {
  // The handler is registered only around the call, so an interrupt at any other time takes the
  // default path.
  SetConsoleCtrlHandler(remove_and_end, TRUE);
  ReplaceResult result = replace(path, bytes, confirm);
  SetConsoleCtrlHandler(remove_and_end, FALSE);
  return result;
}

// Every '\n' gets a '\r' before it: "a\nb" becomes "a\r\nb".
std::string native_line_ends(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}
