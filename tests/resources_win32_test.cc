// velkin.exe as Explorer's Properties and the loader read it: the version
// resource and the embedded application manifest, read back through Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One expected entry of the string table: the key is appended to the translation block's path, and
// the value must match exactly.
struct VersionString {
  const char* key;
  std::string value;
};

// Reads the version blob once and queries it twice: the fixed part must match VELKIN_VERSION split
// into four numbers, and each string must match under the first translation.
TEST(Resources, VersionAsExplorerShowsIt) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(VELKIN_PROGRAM, &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(VELKIN_PROGRAM, 0, size, info.data()));

  void* found = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &found, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(found);
  unsigned major = 0, minor = 0, patch = 0, tweak = 0;
  // sscanf stops at the first field it cannot read, so the missing fields stay 0 and "1.2" is
  // compared as 1.2.0.0.
  std::sscanf(VELKIN_VERSION, "%u.%u.%u.%u", &major, &minor, &patch, &tweak);
  EXPECT_EQ(fixed->dwFileVersionMS, major << 16 | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, patch << 16 | tweak);
  EXPECT_EQ(fixed->dwProductVersionMS, major << 16 | minor);
  EXPECT_EQ(fixed->dwProductVersionLS, patch << 16 | tweak);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  // The strings sit in the block that the translation table names.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &found, &length));
  // A translation entry is two WORDs, the language and then the code page, so 4 bytes are needed
  // before translation[0] and translation[1] are read.
  ASSERT_GE(length, 4u);
  const WORD* translation = static_cast<const WORD*>(found);
  char block[64];
  // %04x keeps the leading zeros that the block name needs, so language 0x0409 becomes "0409".
  std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0],
                translation[1]);
  const VersionString strings[] = {
      {"ProductName", "velkin"},
      {"ProductVersion", VELKIN_VERSION},
      {"FileVersion", VELKIN_VERSION},
      {"FileDescription", "legacy server configuration to arena.conf converter"},
      {"LegalCopyright", "Copyright (c) 2026 the velkin developers, MIT License"},
      {"CompanyName", "the velkin developers"},
      {"OriginalFilename", "velkin.exe"},
      {"InternalName", "velkin"},
  };
  for (const VersionString& string : strings) {
    std::string key = block + std::string(string.key);
    ASSERT_TRUE(VerQueryValueA(info.data(), key.c_str(), &found, &length)) << key;
    // The value is read up to its terminating NUL, and the returned length is not used.
    EXPECT_EQ(std::string(static_cast<const char*>(found)), string.value) << key;
  }
}

TEST(Resources, EmbeddedManifest) {
  // Mapping the file only as data and resources lets them be read without running its code.
  HMODULE image = LoadLibraryExA(VELKIN_PROGRAM, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  // The manifest the loader reads when it creates the process: RT_MANIFEST, 1.
  HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr) << "no manifest for the loader";
  HGLOBAL loaded = LoadResource(image, found);
  std::string embedded(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(image, found));
  // The resource lives in the mapped image, so the string copies it before the image is freed.
  FreeLibrary(image);

  std::ifstream built(VELKIN_MANIFEST, std::ios::binary);
  std::string expected{std::istreambuf_iterator<char>(built), std::istreambuf_iterator<char>()};
  // A missing VELKIN_MANIFEST reads as empty, so this stops it from matching an empty resource.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(embedded, expected);
}

}  // namespace
