// Finding line ends quickly: the one piece of vector code in velkin, beside a
// plain version that must give identical results (the tests and the fuzzer
// compare them).
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes examined by one call.
constexpr std::size_t kLineEndChunkBytes = 64;

// Bit i is set when chunk[i] is a line feed; reads exactly kLineEndChunkBytes.
std::uint64_t line_end_mask_plain(const char* chunk);
// The same with SSE2 (part of every x86-64); the plain version elsewhere.
std::uint64_t line_end_mask_vector(const char* chunk);
