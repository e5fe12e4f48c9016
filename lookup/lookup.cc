#include "lookup/lookup.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/messages.h"
#include "common/sizes.h"
#include "lookup/line_ends.h"

namespace {

// The file is read as Windows text mode reads it, on every platform, so that
// one file gives one result everywhere: a Ctrl-Z byte ends the input, a CR LF
// pair reads as one LF, a lone CR stays. Lines are then cut into pieces the
// way fgets with a 768-byte buffer cuts them. The raw bytes are never copied
// into that form: a piece starts at the same raw offset either way.
constexpr char kEndOfText = 0x1A;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";  // UTF-8's, at the very start only
// Raw bytes that must be at hand to cut one piece: the piece, then a CR and an LF.
constexpr std::size_t kPieceWindow = kLinePieceChars + 2;
constexpr std::size_t kNoChunk = SIZE_MAX;

// One piece of a line: `length` characters at `text`, then the line feed when
// `newline` is set. The text is not NUL-terminated and may hold NULs.
struct Piece {
  const char* text;
  std::size_t length;
  bool newline;
};

// A window onto the input: block[begin, end) is at hand, and `begin` is
// always where a piece starts. The bytes after `end` are readable (the block
// has a chunk's worth of room beyond its size) but mean nothing.
struct Reader {
  std::FILE* input;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool drained = false;  // nothing more will come from the file
  bool failed = false;   // a read error ended the input
  // The line-end mask of one chunk of the block, kept for the next piece.
  std::size_t mask_chunk = kNoChunk;
  std::uint64_t mask = 0;
  alignas(kLineEndChunkBytes) char block[kReadBlockBytes + kLineEndChunkBytes];
};

// Moves what is left to the front of the block and reads on until a whole
// piece window is at hand or the input is done.
void fill(Reader& reader) {
  if (reader.begin > 0) {
    std::memmove(reader.block, reader.block + reader.begin, reader.end - reader.begin);
    reader.end -= reader.begin;
    reader.begin = 0;
  }
  reader.mask_chunk = kNoChunk;
  while (!reader.drained && reader.end < kPieceWindow) {
    std::size_t got =
        std::fread(reader.block + reader.end, 1, kReadBlockBytes - reader.end, reader.input);
    if (std::ferror(reader.input)) reader.failed = reader.drained = true;
    if (got == 0) reader.drained = true;
    const void* stop = std::memchr(reader.block + reader.end, kEndOfText, got);
    if (stop) {
      got = static_cast<std::size_t>(static_cast<const char*>(stop) - (reader.block + reader.end));
      reader.drained = true;
    }
    reader.end += got;
  }
}

// The first line feed in block[from, limit), or `limit` when there is none.
std::size_t find_line_end(Reader& reader, std::size_t from, std::size_t limit) {
  std::size_t chunk = from / kLineEndChunkBytes;
  if (chunk != reader.mask_chunk) {
    reader.mask_chunk = chunk;
    reader.mask = line_end_mask_vector(reader.block + chunk * kLineEndChunkBytes);
  }
  std::uint64_t mask = reader.mask & (~std::uint64_t{0} << (from % kLineEndChunkBytes));
  while (mask == 0) {
    if (++chunk * kLineEndChunkBytes >= limit) return limit;
    reader.mask_chunk = chunk;
    reader.mask = mask = line_end_mask_vector(reader.block + chunk * kLineEndChunkBytes);
  }
  std::size_t found = chunk * kLineEndChunkBytes + static_cast<std::size_t>(__builtin_ctzll(mask));
  return found < limit ? found : limit;
}

// Cuts the piece that starts at `begin`; false at the end of the input.
bool next_piece(Reader& reader, Piece& piece) {
  if (reader.end - reader.begin < kPieceWindow && !reader.drained) fill(reader);
  std::size_t start = reader.begin;
  if (start == reader.end) return false;
  std::size_t window_end = reader.end - start < kPieceWindow ? reader.end : start + kPieceWindow;
  std::size_t line_feed = find_line_end(reader, start, window_end);
  if (line_feed < window_end) {
    std::size_t length = line_feed - start;
    if (length > 0 && reader.block[line_feed - 1] == '\r') --length;  // CR LF reads as LF
    if (length < kLinePieceChars) {
      piece = {reader.block + start, length, true};
      reader.begin = line_feed + 1;
      return true;
    }
  }
  // A long line, or the last line with no line feed.
  std::size_t length = window_end - start < kLinePieceChars ? window_end - start : kLinePieceChars;
  piece = {reader.block + start, length, false};
  reader.begin = start + length;
  return true;
}

// Whether the piece, read as the NUL-terminated text fgets would give, begins
// with `prefix` (which holds no NUL).
bool starts_with(const Piece& piece, const char* prefix, std::size_t prefix_length) {
  if (prefix_length <= piece.length) return std::memcmp(piece.text, prefix, prefix_length) == 0;
  return piece.newline && prefix_length == piece.length + 1 &&
         std::memcmp(piece.text, prefix, piece.length) == 0 && prefix[piece.length] == '\n';
}

// The pairs of first two raw bytes with which a piece could begin one of the
// texts being looked for. Nearly every piece fails this test, which costs one
// load, so the scan spends its time finding line ends and little else.
class FirstBytes {
 public:
  void clear() {
    std::memset(bits_, 0, sizeof bits_);
    any_ = false;
  }
  void add(const char* prefix, std::size_t length) {
    auto first = static_cast<unsigned char>(prefix[0]);
    if (length == 0 || first == '\n' || first == '\r') {
      any_ = true;  // such a prefix can begin where a CR LF folds into an LF
    } else if (length == 1 || prefix[1] == '\n' || prefix[1] == '\r') {
      for (unsigned second = 0; second < 256; ++second) set(first | second << 8);
    } else {
      set(first | static_cast<unsigned>(static_cast<unsigned char>(prefix[1])) << 8);
    }
  }
  bool any() const { return any_; }
  bool may_begin(const char* raw) const {
    unsigned pair = static_cast<unsigned char>(raw[0]) |
                    static_cast<unsigned>(static_cast<unsigned char>(raw[1])) << 8;
    return any_ || (bits_[pair / 64] >> (pair % 64) & 1) != 0;
  }

 private:
  void set(unsigned pair) { bits_[pair / 64] |= std::uint64_t{1} << (pair % 64); }
  std::uint64_t bits_[65536 / 64];
  bool any_ = false;
};

// Moves `begin` past every piece that is a whole line, shorter than a piece,
// at hand, and ruled out by `filter`: the pass over a large file is nearly all
// this loop, one step per line feed. Whatever needs a closer look (a possible
// match, a long line, the end of what is at hand) is left to next_piece.
void skip_ruled_out(Reader& reader, const FirstBytes& filter) {
  if (filter.any()) return;
  std::size_t start = reader.begin;
  std::size_t chunk = start / kLineEndChunkBytes;
  std::uint64_t mask = line_end_mask_vector(reader.block + chunk * kLineEndChunkBytes) &
                       (~std::uint64_t{0} << (start % kLineEndChunkBytes));
  for (;;) {
    while (mask != 0) {
      std::size_t line_feed =
          chunk * kLineEndChunkBytes + static_cast<std::size_t>(__builtin_ctzll(mask));
      if (line_feed >= reader.end || line_feed - start >= kLinePieceChars ||
          filter.may_begin(reader.block + start)) {
        reader.begin = start;
        return;
      }
      start = line_feed + 1;
      mask &= mask - 1;
    }
    ++chunk;
    if (chunk * kLineEndChunkBytes >= reader.end ||
        chunk * kLineEndChunkBytes - start >= kLinePieceChars) {
      reader.begin = start;
      return;
    }
    mask = line_end_mask_vector(reader.block + chunk * kLineEndChunkBytes);
  }
}

// One query on its way through the file: first its header, then its key.
struct Search {
  enum State { kHeader, kKey, kDone } state;
  SettingQuery* query;
  char header[kSectionHeaderBytes];
  std::size_t header_length;
  std::size_t key_length;
};

// Copies the value of the key line `piece` into the query's destination: the
// text after the first '=', up to the line's end, a lone CR or a NUL.
void take_value(const Piece& piece, SettingQuery& query) {
  std::size_t length = 0;
  while (length < piece.length && piece.text[length] != '\r' && piece.text[length] != '\0') {
    ++length;
  }
  const char* equals = static_cast<const char*>(std::memchr(piece.text, '=', length));
  if (equals) {
    const char* value = equals + 1;
    std::size_t value_length = length - static_cast<std::size_t>(value - piece.text);
    if (value_length > query.capacity - 1) value_length = query.capacity - 1;
    std::memcpy(query.destination, value, value_length);
    std::memset(query.destination + value_length, 0, query.capacity - value_length);
  }
  query.found = query.destination[0] != '\0' ? 1 : 0;
}

void look_for(const std::vector<Search>& searches, FirstBytes& filter) {
  filter.clear();
  for (const Search& search : searches) {
    if (search.state == Search::kHeader) filter.add(search.header, search.header_length);
    if (search.state == Search::kKey) filter.add(search.query->key, search.key_length);
  }
}

}  // namespace

bool find_settings(std::FILE* input, SettingQuery* queries, std::size_t count) {
  std::vector<Search> searches;
  for (std::size_t i = 0; i < count; ++i) {
    SettingQuery& query = queries[i];
    query.found = 0;
    if (!input || !query.section || !query.key || !query.destination) {
      std::fputs(message::kNullPointer, stdout);
      continue;
    }
    if (query.capacity == 0) continue;
    Search search{Search::kHeader, &query, {}, 0, std::strlen(query.key)};
    std::snprintf(search.header, sizeof search.header, "[%s]", query.section);
    search.header_length = std::strlen(search.header);
    searches.push_back(search);
  }
  if (!input) return false;
  if (std::fseek(input, 0, SEEK_SET) != 0) return false;
  std::clearerr(input);
  if (searches.empty()) return true;

  // Every key search runs from the line after its own header to the first line
  // that begins with the key, through later sections; all of them share the pass.
  auto reader = std::make_unique<Reader>();
  reader->input = input;
  // Editors such as Notepad begin a file with a byte-order mark; without this
  // skip the first section would be invisible.
  fill(*reader);
  if (reader->end >= sizeof kByteOrderMark - 1 &&
      std::memcmp(reader->block, kByteOrderMark, sizeof kByteOrderMark - 1) == 0) {
    reader->begin = sizeof kByteOrderMark - 1;
  }
  FirstBytes filter;
  look_for(searches, filter);
  std::size_t open = searches.size();
  Piece piece;
  while (open > 0) {
    skip_ruled_out(*reader, filter);
    if (!next_piece(*reader, piece)) break;
    if (!filter.may_begin(piece.text)) continue;
    bool changed = false;
    for (Search& search : searches) {
      if (search.state == Search::kKey &&
          starts_with(piece, search.query->key, search.key_length)) {
        take_value(piece, *search.query);
        search.state = Search::kDone;
        --open;
        changed = true;
      }
    }
    for (Search& search : searches) {
      if (search.state == Search::kHeader &&
          starts_with(piece, search.header, search.header_length)) {
        search.state = Search::kKey;  // its key is looked for from the next piece on
        changed = true;
      }
    }
    if (changed) look_for(searches, filter);
  }
  return !reader->failed;
}

int find_setting(std::FILE* input, const char* section, const char* key, char* destination,
                 std::size_t capacity) {
  SettingQuery query{section, key, destination, capacity};
  find_settings(input, &query, 1);
  return query.found;
}

int parse_setting_int(const char* text, int fallback) {
  const char* at = text;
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

int find_setting_int(std::FILE* input, const char* section, const char* key, int fallback) {
  char field[kIntegerFieldChars + 1] = {};
  if (find_setting(input, section, key, field, sizeof field) == 0) return fallback;
  return parse_setting_int(field, fallback);
}
