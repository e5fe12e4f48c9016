#include "lookup/lookup.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

#include "lookup/sizes.h"

namespace {

// The file is read as Windows text mode reads it, on every platform, so that
// one file gives one result everywhere: a Ctrl-Z byte ends the input, a CR LF
// pair reads as one LF, a lone CR stays. Lines are then cut into pieces the
// way fgets with a 768-byte buffer cuts them.
constexpr char kEndOfText = 0x1A;
constexpr std::size_t kBlockBytes = 64 * 1024;
// Raw bytes that must be at hand to cut one piece: the piece, then a CR and an LF.
constexpr std::size_t kPieceWindow = kLinePieceChars + 2;

// One piece of a line: `length` characters at `text`, then the line feed when
// `newline` is set. The text is not NUL-terminated and may hold NULs.
struct Piece {
  const char* text;
  std::size_t length;
  bool newline;
};

// A window onto the input: block[begin, end) is at hand, and `line_start`
// is the input offset of the line that the byte at `begin` belongs to.
struct PieceReader {
  std::FILE* input;
  char block[kBlockBytes];
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint64_t block_start = 0;  // input offset of block[0]
  std::uint64_t line_start = 0;
  bool drained = false;  // nothing more will come from the file
};

// Tops up the block until a whole piece window is at hand or the input is done.
void fill(PieceReader& reader) {
  while (!reader.drained && reader.end - reader.begin < kPieceWindow) {
    if (reader.begin > 0) {
      std::memmove(reader.block, reader.block + reader.begin, reader.end - reader.begin);
      reader.block_start += reader.begin;
      reader.end -= reader.begin;
      reader.begin = 0;
    }
    std::size_t got =
        std::fread(reader.block + reader.end, 1, kBlockBytes - reader.end, reader.input);
    if (got == 0) {
      reader.drained = true;  // end of input or a read error: both end the scan
      break;
    }
    const void* stop = std::memchr(reader.block + reader.end, kEndOfText, got);
    if (stop) {
      got = static_cast<std::size_t>(static_cast<const char*>(stop) - (reader.block + reader.end));
      reader.drained = true;
    }
    reader.end += got;
  }
}

// Cuts the piece that starts at `begin`; false at the end of the input.
bool next_piece(PieceReader& reader, Piece& piece) {
  if (reader.end - reader.begin < kPieceWindow) fill(reader);
  const char* start = reader.block + reader.begin;
  std::size_t available = reader.end - reader.begin;
  if (available == 0) return false;
  std::size_t window = available < kPieceWindow ? available : kPieceWindow;
  const char* lf = static_cast<const char*>(std::memchr(start, '\n', window));
  if (lf) {
    std::size_t length = static_cast<std::size_t>(lf - start);
    if (length > 0 && lf[-1] == '\r') --length;  // CR LF reads as LF
    if (length < kLinePieceChars) {
      piece = {start, length, true};
      reader.begin += static_cast<std::size_t>(lf - start) + 1;
      reader.line_start = reader.block_start + reader.begin;
      return true;
    }
  }
  // A long line, or the last line with no line feed.
  std::size_t length = window < kLinePieceChars ? window : kLinePieceChars;
  piece = {start, length, false};
  reader.begin += length;
  return true;
}

// Whether the piece, read as the NUL-terminated text fgets would give, begins
// with `prefix` (which holds no NUL).
bool starts_with(const Piece& piece, const char* prefix, std::size_t prefix_length) {
  if (prefix_length <= piece.length) return std::memcmp(piece.text, prefix, prefix_length) == 0;
  return piece.newline && prefix_length == piece.length + 1 &&
         std::memcmp(piece.text, prefix, piece.length) == 0 && prefix[piece.length] == '\n';
}

// Moves `begin` to the next byte equal to `first` (or to the end of what is at
// hand), keeping `line_start` up to date. Pieces start at a line's start and
// every kLinePieceChars characters into it, so only such a byte can begin a
// matching piece; the long stretches between them are passed by memchr.
void skip_to(PieceReader& reader, char first) {
  std::size_t from = reader.begin + 1;
  const void* found = std::memchr(reader.block + from, first, reader.end - from);
  std::size_t stop =
      found ? static_cast<std::size_t>(static_cast<const char*>(found) - reader.block) : reader.end;
  for (std::size_t at = stop; at > reader.begin; --at) {
    if (reader.block[at - 1] == '\n') {
      reader.line_start = reader.block_start + at;
      break;
    }
  }
  reader.begin = stop;
}

// Reads on until a piece begins with `prefix`; `piece` is then that piece.
bool find_piece(PieceReader& reader, const char* prefix, Piece& piece) {
  std::size_t prefix_length = std::strlen(prefix);
  if (prefix_length == 0 || prefix[0] == '\n') {
    // Such a prefix can begin a piece whose first raw byte is the CR of a CR LF:
    // look at every piece.
    while (next_piece(reader, piece)) {
      if (starts_with(piece, prefix, prefix_length)) return true;
    }
    return false;
  }
  for (;;) {
    if (reader.end - reader.begin < kPieceWindow) fill(reader);
    if (reader.begin == reader.end) return false;
    std::uint64_t offset_in_line = reader.block_start + reader.begin - reader.line_start;
    if (offset_in_line % kLinePieceChars == 0 && reader.block[reader.begin] == prefix[0]) {
      if (!next_piece(reader, piece)) return false;
      if (starts_with(piece, prefix, prefix_length)) return true;
    } else {
      skip_to(reader, prefix[0]);
    }
  }
}

}  // namespace

int find_setting(std::FILE* input, const char* section, const char* key, char* destination,
                 std::size_t capacity) {
  if (!input || !section || !key || !destination) {
    std::fputs("internal error: null pointer\n", stdout);
    return 0;
  }
  if (capacity == 0) return 0;
  char header[kSectionHeaderBytes];
  std::snprintf(header, sizeof header, "[%s]", section);

  std::rewind(input);
  PieceReader reader{};
  reader.input = input;
  Piece piece;
  if (!find_piece(reader, header, piece) || !find_piece(reader, key, piece)) return 0;

  // The value ends at the line's end, at a lone CR or at a NUL, whichever
  // comes first; it starts after the first '=' before that.
  std::size_t length = 0;
  while (length < piece.length && piece.text[length] != '\r' && piece.text[length] != '\0') {
    ++length;
  }
  const char* equals = static_cast<const char*>(std::memchr(piece.text, '=', length));
  if (equals) {
    const char* value = equals + 1;
    std::size_t value_length = length - static_cast<std::size_t>(value - piece.text);
    if (value_length > capacity - 1) value_length = capacity - 1;
    std::memcpy(destination, value, value_length);
    std::memset(destination + value_length, 0, capacity - value_length);
  }
  return destination[0] != '\0' ? 1 : 0;
}

int find_setting_int(std::FILE* input, const char* section, const char* key, int fallback) {
  char field[kIntegerFieldChars + 1] = {};
  if (find_setting(input, section, key, field, sizeof field) == 0) return fallback;

  const char* at = field;
  while (std::isspace(static_cast<unsigned char>(*at))) ++at;
  bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  if (!std::isdigit(static_cast<unsigned char>(*at))) return fallback;

  // Accumulate towards the sign's own limit so that INT_MIN itself fits.
  long long magnitude = 0;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
    magnitude = magnitude * 10 + (*at - '0');
    if (magnitude > limit) magnitude = limit;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}
