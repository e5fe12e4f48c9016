// The platform's open-file dialog.
#include <windows.h>

#include <commdlg.h>

#include <cstring>

#include "common/sizes.h"
#include "run/chooser.h"

int ask_config_path(char* path, const char* filter) {
  // The short form of the request, without the trailing extension fields.
  OPENFILENAMEA request;
  std::memset(&request, 0, sizeof request);
  request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  request.lpstrFilter = filter;
  request.lpstrFile = path;
  request.nMaxFile = kChosenPathChars + 1;
  BOOL chosen = GetOpenFileNameA(&request);
  if (chosen) return chosen;
  return -static_cast<int>(CommDlgExtendedError());
}
