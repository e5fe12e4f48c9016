// Fuzzes a whole conversion in a private directory: the input is the path
// argument, NUL, the map-name argument (left out when there is no second NUL),
// NUL, then the configuration's bytes. The input's size picks the run: an odd
// size puts the configuration's bytes in an earlier arena.conf too (its
// changed settings to keep, its lines to compare), and the size divided by
// two, modulo 3, adds nothing, --check or --diff.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run/driver.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::filesystem::path private_directory;

void remove_private_directory() {
  std::error_code ignored;
  std::filesystem::current_path(private_directory.parent_path(), ignored);
  std::filesystem::remove_all(private_directory, ignored);
}

// A directory of its own under TMPDIR, removed when the process exits.
void enter_private_directory() {
  if (!private_directory.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "velkin-fuzz-XXXXXX").string();
  check(mkdtemp(pattern.data()) != nullptr && chdir(pattern.c_str()) == 0);
  private_directory = pattern;
  std::atexit(remove_private_directory);
  check(std::freopen("/dev/null", "w", stdout) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enter_private_directory();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t path_end = bytes.find('\0');
  std::string path = bytes.substr(0, path_end).substr(0, 40);
  for (char& c : path) c = c == '/' ? '_' : c;
  if (path.empty() || path == "." || path == "..") path = "svs.cfg";
  std::string map;
  bool has_map = false;
  std::string config;
  if (path_end != std::string::npos) {
    std::size_t map_end = bytes.find('\0', path_end + 1);
    has_map = map_end != std::string::npos;
    if (has_map) map = bytes.substr(path_end + 1, map_end - path_end - 1);
    config = bytes.substr(has_map ? map_end + 1 : path_end + 1);
  }
  std::ofstream(path, std::ios::binary) << config;
  const bool earlier = size % 2 == 1;
  if (earlier && path != "arena.conf") std::ofstream("arena.conf", std::ios::binary) << config;
  // -q: the messages of --diff go to stderr, where libFuzzer reports.
  const char* const modes[] = {"-q", "--check", "--diff"};
  const char* mode = modes[size / 2 % 3];
  const bool comparing = mode != modes[0];

  // "--": a path such as "--help" is a file here, not an option.
  char* argv[] = {const_cast<char*>("velkin"),
                  const_cast<char*>("-q"),
                  const_cast<char*>(mode),
                  const_cast<char*>("--"),
                  path.data(),
                  map.data(),
                  nullptr};
  int status = run_conversion(has_map ? 6 : 5, argv);
  check(status == 0 || status == 1 || (comparing && status == 2));

  bool made = false;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    // No temporary file left behind; nothing at all written by a comparison.
    check(name == path || name == "arena.conf" || (!comparing && name == "arena.conf.bak"));
    made = made || name == "arena.conf";
  }
  check(comparing || status != 0 || made);
  check(!comparing || made == earlier || path == "arena.conf");
  if (comparing && earlier && path != "arena.conf") {
    std::ifstream kept("arena.conf", std::ios::binary);
    check(std::string(std::istreambuf_iterator<char>(kept), {}) == config);
  }
  std::filesystem::remove("arena.conf");
  std::filesystem::remove("arena.conf.bak");
  std::filesystem::remove(path);
  return 0;
}
