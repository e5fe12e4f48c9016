/*
 * Builds a 64-bit mask of the line feeds in a 64-byte chunk, either byte by byte or with SSE2
 * sixteen bytes at a time. The two versions must agree bit for bit.
 */
#include "lookup/line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::uint64_t line_end_mask_plain(const char* chunk) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kLineEndChunkBytes; ++i) {
    if (chunk[i] == '\n') mask |= std::uint64_t{1} << i;
  }
  return mask;
}

std::uint64_t line_end_mask_vector(const char* chunk) {
#if defined(__SSE2__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < kLineEndChunkBytes; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i));
    // Each 16-byte compare yields one bit per byte. Shifting by i places them, so a line feed at
    // chunk[18] sets bit 2, which becomes bit 18.
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
    mask |= std::uint64_t{bits} << i;
  }
  return mask;
#else
  return line_end_mask_plain(chunk);
#endif
}
