#include "lookup/scan.h"

#include <atomic>
#include <cstring>

#include "common/sizes.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define VELKIN_SSE2 1
// MinGW's compiler cannot keep a 32-byte vector spilled to the stack aligned,
// so the wide path is for the other x86-64 targets only.
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define VELKIN_AVX2 1
#endif
#endif

void FirstByteSet::add(unsigned char first) {
  if (first == '\n' || first == '\r') return;
  for (unsigned second = 0; second < 256; ++second) {
    unsigned pair = first * 256u + second;
    pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
  }
  add_first(first);
}

void FirstByteSet::add(unsigned char first, unsigned char second) {
  if (second == '\n' || second == '\r') return add(first);
  if (first == '\n' || first == '\r') return;
  unsigned pair = first * 256u + second;
  pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
  add_first(first);
}

void FirstByteSet::add_first(unsigned char byte) {
  if (members_[byte]) return;  // its nibbles are in the tables already
  members_[byte] = true;
  // The high nibbles that share one set of low nibbles share a bit; with more
  // than eight such sets the last bit takes the rest, and lets more through.
  std::uint16_t lows_of_high[16] = {};
  for (unsigned b = 0; b < 256; ++b) {
    if (members_[b]) lows_of_high[b >> 4] |= static_cast<std::uint16_t>(1u << (b & 15));
  }
  std::uint16_t groups[8] = {};
  unsigned count = 0;
  std::memset(low_, 0, sizeof low_);
  std::memset(high_, 0, sizeof high_);
  for (unsigned high = 0; high < 16; ++high) {
    if (lows_of_high[high] == 0) continue;
    unsigned group = 0;
    while (group < count && groups[group] != lows_of_high[high]) ++group;
    if (group == count) {
      if (count == 8)
        group = 7;
      else
        ++count;
      groups[group] |= lows_of_high[high];
    }
    high_[high] |= static_cast<std::uint8_t>(1u << group);
  }
  for (unsigned group = 0; group < count; ++group) {
    for (unsigned low = 0; low < 16; ++low) {
      if (groups[group] >> low & 1) low_[low] |= static_cast<std::uint8_t>(1u << group);
    }
  }
}

namespace {

unsigned lowest(std::uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }
unsigned highest(std::uint64_t bits) { return 63 - static_cast<unsigned>(__builtin_clzll(bits)); }
std::uint64_t count(std::uint64_t bits) {
  return static_cast<std::uint64_t>(__builtin_popcountll(bits));
}
// Bits [0, n) set, for n up to 64 and beyond.
std::uint64_t below(std::size_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The members of `set` among the bytes of `chunk` marked in `starts`, byte by byte.
std::uint64_t members_at(const char* chunk, std::uint64_t starts, const FirstByteSet& set) {
  std::uint64_t found = 0;
  for (; starts != 0; starts &= starts - 1) {
    unsigned at = lowest(starts);
    if (set.has(static_cast<unsigned char>(chunk[at]))) found |= std::uint64_t{1} << at;
  }
  return found;
}

struct PlainMasks {
  static std::uint64_t line_feeds(const char* chunk) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kScanChunkBytes; ++i) {
      if (chunk[i] == '\n') mask |= std::uint64_t{1} << i;
    }
    return mask;
  }
  static std::uint64_t members(const char* chunk, std::uint64_t starts, const FirstByteSet& set) {
    return members_at(chunk, starts, set);
  }
};

#if VELKIN_SSE2
struct Sse2Masks {
  static std::uint64_t line_feeds(const char* chunk) {
    const __m128i line_feed = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < kScanChunkBytes; i += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i));
      auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
      mask |= std::uint64_t{bits} << i;
    }
    return mask;
  }
  static std::uint64_t members(const char* chunk, std::uint64_t starts, const FirstByteSet& set) {
    return members_at(chunk, starts, set);
  }
};
#endif

#if VELKIN_AVX2
// Every byte classified at once: a table lookup by each nibble, the two
// answers ANDed (the bytes in a set of a few dozen cost no more than one).
struct Avx2Masks {
  __attribute__((target("avx2"))) static std::uint64_t line_feeds(const char* chunk) {
    const __m256i line_feed = _mm256_set1_epi8('\n');
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + 32));
    auto low_bits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, line_feed)));
    auto high_bits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, line_feed)));
    return std::uint64_t{low_bits} | std::uint64_t{high_bits} << 32;
  }
  __attribute__((target("avx2"))) static std::uint64_t members(const char* chunk,
                                                               std::uint64_t starts,
                                                               const FirstByteSet& set) {
    const __m256i low_table = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(set.low_nibbles())));
    const __m256i high_table = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(set.high_nibbles())));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::uint64_t mask = 0;
    for (std::size_t half = 0; half < 2; ++half) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + 32 * half));
      __m256i by_low = _mm256_shuffle_epi8(low_table, _mm256_and_si256(bytes, nibble));
      __m256i by_high =
          _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
      __m256i outside =
          _mm256_cmpeq_epi8(_mm256_and_si256(by_low, by_high), _mm256_setzero_si256());
      auto bits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(outside));
      mask |= std::uint64_t{bits} << (32 * half);
    }
    return mask & starts;
  }
};
#endif

// The loop itself, the same for every level. `p` is always the start of a
// piece that is not worth a look, and no line feed stands in [p, chunk).
template <class Masks>
ScanPosition skip_with(const char* text, std::size_t end, bool last, ScanPosition from,
                       const FirstByteSet& set) {
  std::size_t p = from.at;
  std::uint64_t line = from.line;
  bool line_start = from.line_start;
  // A piece worth a look: its first byte, then its first two. Where the
  // second is not at hand yet the caller decides, with more bytes.
  auto member = [&](std::size_t at) {
    auto first = static_cast<unsigned char>(text[at]);
    return set.has(first) &&
           (at + 1 >= end || set.has(first, static_cast<unsigned char>(text[at + 1])));
  };
  std::size_t chunk = p - p % kScanChunkBytes;
  std::uint64_t feeds = Masks::line_feeds(text + chunk) & ~below(p - chunk) & below(end - chunk);
  for (;;) {
    if (feeds == 0) {
      std::size_t at_hand = chunk + kScanChunkBytes < end ? chunk + kScanChunkBytes : end;
      if (at_hand - p > kLinePieceChars) {
        // A line feed beyond all this leaves a full piece, even after a CR.
        p += kLinePieceChars;
        line_start = false;
        if (member(p)) return {p, line, line_start};
        continue;
      }
      if (at_hand == end) {
        if (!last) return {p, line, line_start};
        // The last line, with no line feed: pieces until the end.
        while (end - p > kLinePieceChars) {
          p += kLinePieceChars;
          line_start = false;
          if (member(p)) return {p, line, line_start};
        }
        return {end, line, line_start};
      }
      chunk += kScanChunkBytes;
      feeds = Masks::line_feeds(text + chunk) & below(end - chunk);
      continue;
    }
    std::size_t feed = chunk + lowest(feeds);
    if (feed - p >= kLinePieceChars) {
      // A CR LF reads as one LF, so the piece is full only if what stands
      // before the line feed, less such a CR, fills it.
      std::size_t chars = feed - p - (text[feed - 1] == '\r' ? 1 : 0);
      if (chars >= kLinePieceChars) {
        p += kLinePieceChars;
        line_start = false;
        if (member(p)) return {p, line, line_start};
        continue;
      }
    }
    // The piece at p ends at `feed`; every line after it in this chunk is
    // shorter than a piece, so each is one piece, starting after a line feed.
    std::uint64_t starts = feeds << 1 & below(end - chunk);
    for (std::uint64_t found = Masks::members(text + chunk, starts, set); found != 0;
         found &= found - 1) {
      unsigned at = lowest(found);
      if (member(chunk + at)) return {chunk + at, line + count(feeds & below(at)), true};
    }
    line += count(feeds);
    line_start = true;
    p = chunk + highest(feeds) + 1;
    if (p == end) return {p, line, line_start};
    if (chunk + kScanChunkBytes >= end) {
      feeds = 0;  // what is left of the text is in this chunk, with no line feed
      continue;
    }
    chunk += kScanChunkBytes;
    if (p == chunk && member(p)) return {p, line, line_start};
    feeds = Masks::line_feeds(text + chunk) & below(end - chunk);
  }
}

ScanPosition skip_plain(const char* text, std::size_t end, bool last, ScanPosition from,
                        const FirstByteSet& set) {
  return skip_with<PlainMasks>(text, end, last, from, set);
}

#if VELKIN_SSE2
ScanPosition skip_sse2(const char* text, std::size_t end, bool last, ScanPosition from,
                       const FirstByteSet& set) {
  return skip_with<Sse2Masks>(text, end, last, from, set);
}
#endif

#if VELKIN_AVX2
// Flattened so that the masks are computed in line, with the wide registers.
__attribute__((target("avx2,popcnt"), flatten)) ScanPosition skip_avx2(const char* text,
                                                                       std::size_t end, bool last,
                                                                       ScanPosition from,
                                                                       const FirstByteSet& set) {
  return skip_with<Avx2Masks>(text, end, last, from, set);
}
#endif

using Skip = ScanPosition (*)(const char*, std::size_t, bool, ScanPosition, const FirstByteSet&);

Skip skip_for(ScanLevel level) {
  switch (level) {
#if VELKIN_AVX2
    case ScanLevel::kAvx2:
      return skip_avx2;
#endif
#if VELKIN_SSE2
    case ScanLevel::kSse2:
      return skip_sse2;
#endif
    default:
      return skip_plain;
  }
}

std::atomic<Skip> chosen{nullptr};

}  // namespace

ScanLevel best_scan_level() {
#if VELKIN_AVX2
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return ScanLevel::kAvx2;
#endif
#if VELKIN_SSE2
  return ScanLevel::kSse2;
#else
  return ScanLevel::kPlain;
#endif
}

void use_scan_level(ScanLevel level) {
  chosen = skip_for(
      static_cast<int>(level) <= static_cast<int>(best_scan_level()) ? level : best_scan_level());
}

ScanPosition skip_pieces(const char* text, std::size_t end, bool last, ScanPosition from,
                         const FirstByteSet& set) {
  Skip skip = chosen.load(std::memory_order_relaxed);
  if (!skip) {
    skip = skip_for(best_scan_level());
    chosen.store(skip, std::memory_order_relaxed);
  }
  return skip(text, end, last, from, set);
}
