#include "lookup/reader.h"

#include <cstdint>
#include <cstring>

#include "common/sizes.h"
#include "lookup/line_ends.h"

namespace {

// The raw bytes are never copied into their text-mode form: a piece starts at
// the same raw offset either way, and a CR LF is folded only at a piece's end.
constexpr char kEndOfText = 0x1A;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";  // UTF-8's, at the very start only
// Raw bytes that must be at hand to cut one piece: the piece, then a CR and an LF.
constexpr std::size_t kPieceWindow = kLinePieceChars + 2;
constexpr std::size_t kNoChunk = SIZE_MAX;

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
  // The line-end mask of one chunk of the block, kept for the next piece.
  std::size_t mask_chunk = kNoChunk;
  std::uint64_t mask = 0;
  alignas(kLineEndChunkBytes) char block[kReadBlockBytes + kLineEndChunkBytes];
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
  window.mask_chunk = kNoChunk;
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
std::size_t find_line_end(Window& window, std::size_t from, std::size_t limit) {
  std::size_t chunk = from / kLineEndChunkBytes;
  if (chunk != window.mask_chunk) {
    window.mask_chunk = chunk;
    window.mask = line_end_mask_vector(window.block + chunk * kLineEndChunkBytes);
  }
  std::uint64_t mask = window.mask & (~std::uint64_t{0} << (from % kLineEndChunkBytes));
  while (mask == 0) {
    if (++chunk * kLineEndChunkBytes >= limit) return limit;
    window.mask_chunk = chunk;
    window.mask = mask = line_end_mask_vector(window.block + chunk * kLineEndChunkBytes);
  }
  std::size_t found = chunk * kLineEndChunkBytes + static_cast<std::size_t>(__builtin_ctzll(mask));
  return found < limit ? found : limit;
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
  window.mask_chunk = kNoChunk;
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

bool PieceReader::next(Piece& piece) {
  Window& window = *window_;
  if (window.end - window.begin < kPieceWindow && !window.drained) fill(window);
  std::size_t start = window.begin;
  if (start == window.end) return false;
  std::size_t window_end = window.end - start < kPieceWindow ? window.end : start + kPieceWindow;
  std::size_t line_feed = find_line_end(window, start, window_end);
  std::uint64_t offset = window.block_offset + start;
  if (line_feed < window_end) {
    std::size_t length = line_feed - start;
    if (length > 0 && window.block[line_feed - 1] == '\r') --length;  // CR LF reads as LF
    if (length < kLinePieceChars) {
      piece = {window.block + start, length, true, offset, window.line++};
      window.begin = line_feed + 1;
      return true;
    }
  }
  // A long line, or the last line with no line feed.
  std::size_t length = window_end - start < kLinePieceChars ? window_end - start : kLinePieceChars;
  piece = {window.block + start, length, false, offset, window.line};
  window.begin = start + length;
  return true;
}

// The pass over a large file is nearly all this loop, one step per line feed.
// Whatever needs a closer look (a possible match, a long line, the end of what
// is at hand) is left to next().
void PieceReader::skip(const FirstBytes& filter) {
  if (filter.any()) return;
  Window& window = *window_;
  std::size_t start = window.begin;
  std::uint64_t lines = 0;
  std::size_t chunk = start / kLineEndChunkBytes;
  std::uint64_t mask = line_end_mask_vector(window.block + chunk * kLineEndChunkBytes) &
                       (~std::uint64_t{0} << (start % kLineEndChunkBytes));
  for (;;) {
    while (mask != 0) {
      std::size_t line_feed =
          chunk * kLineEndChunkBytes + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (line_feed >= window.end || line_feed - start >= kLinePieceChars ||
          filter.may_begin(window.block + start)) {
        window.begin = start;
        window.line += lines;
        return;
      }
      start = line_feed + 1;
      ++lines;
      mask &= mask - 1;
    }
    ++chunk;
    if (chunk * kLineEndChunkBytes >= window.end ||
        chunk * kLineEndChunkBytes - start >= kLinePieceChars) {
      window.begin = start;
      window.line += lines;
      return;
    }
    mask = line_end_mask_vector(window.block + chunk * kLineEndChunkBytes);
  }
}

bool PieceReader::failed() const { return window_->failed; }
std::uint64_t PieceReader::line() const { return window_->line; }
bool PieceReader::ended_early() const { return window_->ended_early; }
