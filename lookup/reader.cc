#include "lookup/reader.h"

#include <cstdint>
#include <cstring>

#include "common/sizes.h"

namespace {

// The raw bytes are never copied into their text-mode form: a piece starts at
// the same raw offset either way, and a CR LF is folded only at a piece's end.
constexpr char kEndOfText = 0x1A;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";  // UTF-8's, at the very start only
// Raw bytes that must be at hand to cut one piece: the piece, then a CR and an LF.
constexpr std::size_t kPieceWindow = kLinePieceChars + 2;

}  // namespace

// A window onto the input: block[begin, end) is at hand, and `begin` is
// always where a piece starts. The bytes after `end` are readable (the block
// has a chunk's worth of room beyond its size) but mean nothing.
struct PieceReader::Window {
  std::FILE* input = nullptr;
  std::uint64_t block_offset = 0;  // of block[0] in the file
  std::uint64_t line = 1;          // of block[begin]
  std::size_t begin = 0;
  std::size_t end = 0;
  bool drained = false;      // nothing more will come from the file
  bool failed = false;       // a read error ended the input
  bool ended_early = false;  // a Ctrl-Z ended it, with bytes after it
  bool line_start = true;    // block[begin] begins its line
  alignas(kScanChunkBytes) char block[kReadBlockBytes + kScanChunkBytes];
};

namespace {

using Window = PieceReader::Window;

// Moves what is left to the front of the block and reads on until a whole
// piece window is at hand or the input is done.
void fill(Window& window) {
  if (window.begin > 0) {
    std::memmove(window.block, window.block + window.begin, window.end - window.begin);
    window.block_offset += window.begin;
    window.end -= window.begin;
    window.begin = 0;
  }
  while (!window.drained && window.end < kPieceWindow) {
    char* at = window.block + window.end;
    std::size_t got = std::fread(at, 1, kReadBlockBytes - window.end, window.input);
    if (std::ferror(window.input)) window.failed = window.drained = true;
    if (got == 0) window.drained = true;
    if (const void* stop = std::memchr(at, kEndOfText, got)) {
      auto kept = static_cast<std::size_t>(static_cast<const char*>(stop) - at);
      // What follows is ignored, but an explanation says whether there was any.
      window.ended_early = kept + 1 < got || std::fgetc(window.input) != EOF;
      got = kept;
      window.drained = true;
    }
    window.end += got;
  }
}

// The first line feed in block[from, limit), or `limit` when there is none.
std::size_t find_line_end(const Window& window, std::size_t from, std::size_t limit) {
  const void* found = std::memchr(window.block + from, '\n', limit - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - window.block) : limit;
}

}  // namespace

PieceReader::PieceReader() : window_(std::make_unique<Window>()) {}
PieceReader::~PieceReader() = default;

bool PieceReader::start(std::FILE* input) {
  Window& window = *window_;
  window.input = input;
  window.block_offset = 0;
  window.line = 1;
  window.begin = window.end = 0;
  window.drained = window.failed = window.ended_early = false;
  window.line_start = true;
  if (std::fseek(input, 0, SEEK_SET) != 0) return false;
  std::clearerr(input);
  // Editors such as Notepad begin a file with a byte-order mark; without this
  // skip the first section would be invisible.
  fill(window);
  if (window.end >= sizeof kByteOrderMark - 1 &&
      std::memcmp(window.block, kByteOrderMark, sizeof kByteOrderMark - 1) == 0) {
    window.begin = sizeof kByteOrderMark - 1;
  }
  return true;
}

// The reference cut, piece by piece.
bool PieceReader::next(Piece& piece) {
  Window& window = *window_;
  if (window.end - window.begin < kPieceWindow && !window.drained) fill(window);
  std::size_t start = window.begin;
  if (start == window.end) return false;
  std::size_t window_end = window.end - start < kPieceWindow ? window.end : start + kPieceWindow;
  std::size_t line_feed = find_line_end(window, start, window_end);
  std::uint64_t offset = window.block_offset + start;
  bool first_of_line = window.line_start;
  if (line_feed < window_end) {
    std::size_t length = line_feed - start;
    if (length > 0 && window.block[line_feed - 1] == '\r') --length;  // CR LF reads as LF
    if (length < kLinePieceChars) {
      piece = {window.block + start, length, true, offset, window.line++, first_of_line, false};
      window.begin = line_feed + 1;
      window.line_start = true;
      return true;
    }
  }
  // A long line, or the last line with no line feed. More of it follows
  // unless all that is left of it is its line end.
  std::size_t length = window_end - start < kLinePieceChars ? window_end - start : kLinePieceChars;
  std::size_t rest = start + length;
  const char* after = window.block + rest;
  bool continued = rest < window.end && after[0] != '\n' &&
                   !(after[0] == '\r' && rest + 1 < window.end && after[1] == '\n');
  piece = {window.block + start, length, false, offset, window.line, first_of_line, continued};
  window.begin = rest;
  window.line_start = false;
  return true;
}

bool PieceReader::next_candidate(const FirstByteSet& set, Piece& piece) {
  Window& window = *window_;
  for (;;) {
    if (window.end - window.begin < kPieceWindow && !window.drained) fill(window);
    if (window.begin == window.end) return false;
    auto first = static_cast<unsigned char>(window.block[window.begin]);
    if (set.has(first)) {
      std::size_t second_at = window.begin + 1;
      auto second =
          static_cast<unsigned char>(second_at < window.end ? window.block[second_at] : '\n');
      if (set.has(first, second)) return next(piece);
    }
    ScanPosition at = skip_pieces(window.block, window.end, window.drained,
                                  {window.begin, window.line, window.line_start}, set);
    window.begin = at.at;
    window.line = at.line;
    window.line_start = at.line_start;
  }
}

bool PieceReader::failed() const { return window_->failed; }
std::uint64_t PieceReader::line() const { return window_->line; }
bool PieceReader::ended_early() const { return window_->ended_early; }
