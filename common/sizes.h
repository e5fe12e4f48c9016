// Every size limit velkin applies to text, and the sizes of its buffers. The
// limits are observable in the output, so they live here, together, and
// nowhere else.
#pragma once

#include <cstddef>

// A line of the legacy file is read in pieces of at most this many characters;
// each piece is matched as a line of its own.
constexpr std::size_t kLinePieceChars = 767;
// "[" + section + "]" is formed in a field of this many bytes (terminator included).
constexpr std::size_t kSectionHeaderBytes = 29;
// The integer lookup considers at most this many characters of a value.
constexpr std::size_t kIntegerFieldChars = 15;
// Misc:LevelFiles keeps at most this many characters.
constexpr std::size_t kLevelFilesChars = 255;
// A path chosen interactively holds at most this many characters.
constexpr std::size_t kChosenPathChars = 255;
// A map name is generated from at most this many characters of the
// configuration's base name.
constexpr std::size_t kBaseNameChars = 31;
// The arena's map name keeps at most this many characters.
constexpr std::size_t kMapNameChars = 15;

// An explanation quotes at most this many characters of a line.
constexpr std::size_t kExcerptChars = 40;
// At most this many warnings of one kind are shown; the rest are counted.
constexpr std::size_t kWarningsOfAKind = 10;

// Files are read in blocks of this many bytes (the legacy file, a copy made
// for a backup), so that a read's buffer does not grow with the file. An
// earlier arena.conf is read whole, once, into memory sized from its size:
// a re-run writes its kept block from there.
constexpr std::size_t kReadBlockBytes = 64 * 1024;
// A diff goes to its output in blocks of about this many bytes, as it is made.
constexpr std::size_t kDiffBlockBytes = 64 * 1024;
// One answer typed at the terminal chooser, line end included.
constexpr std::size_t kAnswerBytes = 4096;
