// The last stage of a diff: the lines that begin and end both texts alike set
// aside, the rest numbered so that equal lines are equal numbers, the changes
// found and placed (edit_script.cc), and the hunks printed with their context.
//
// Why the result is the plain one. The plain diff keeps for its search every
// line that occurs anywhere in the other text, and its search strips the
// common lines at both ends first, so that what it finds in between is what a
// search of the middles finds, provided each line of a middle counts as kept
// exactly when the plain diff keeps it (hence the look at the common lines for
// the few lines no line of the other middle equals) and the search gives up
// after as many steps. It differs only where one middle's kept lines run out
// first: the plain search then goes on matching into the common end, which
// shifts the run of changes left over along equal lines, and sliding the
// changes undoes that shift. Sliding itself may carry a change into the
// common lines: it runs on a window of them around the middles, widened until
// no change comes near an edge of the window that is not an edge of the text.
#include "diff/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "common/sizes.h"
#include "diff/edit_script.h"

namespace {

using Lines = std::vector<std::string_view>;

// Lines are the bytes up to and including each LF; the last may have none.

// Appends the lines of `text` to `lines`.
void split_lines(std::string_view text, Lines& lines) {
  while (!text.empty()) {
    const void* feed = std::memchr(text.data(), '\n', text.size());
    std::size_t size =
        feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1
             : text.size();
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
}

std::size_t count_lines(std::string_view text) {
  std::size_t count = 0;
  for (const char *at = text.data(), *end = at + text.size(); at < end; ++count) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    at = feed ? static_cast<const char*>(feed) + 1 : end;
  }
  return count;
}

// The pieces' parts within bytes [from, to).
Pieces parts(const Pieces& pieces, std::size_t from, std::size_t to) {
  Pieces within;
  std::size_t piece_start = 0;
  for (std::string_view piece : pieces) {
    std::size_t begin = std::max(from, piece_start);
    std::size_t end = std::min(to, piece_start + piece.size());
    if (begin < end) within.push_back(piece.substr(begin - piece_start, end - begin));
    piece_start += piece.size();
  }
  return within;
}

// At least as many as the lines of bytes [from, to) of `pieces`.
std::size_t count_lines(const Pieces& pieces, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  for (std::string_view part : parts(pieces, from, to)) count += count_lines(part);
  return count;
}

// Appends the lines of bytes [from, to) of `pieces`; a line that spans pieces
// is joined in `joined`, where it stays.
void split_lines(const Pieces& pieces, std::size_t from, std::size_t to, Lines& lines,
                 std::deque<std::string>& joined) {
  std::string partial;  // a line begun in an earlier piece
  for (std::string_view part : parts(pieces, from, to)) {
    if (!partial.empty()) {
      std::size_t feed = part.find('\n');
      std::size_t size = feed == std::string_view::npos ? part.size() : feed + 1;
      partial += part.substr(0, size);
      part.remove_prefix(size);
      if (feed == std::string_view::npos) continue;
      joined.push_back(std::move(partial));
      partial.clear();
      lines.push_back(joined.back());
    }
    std::size_t last_feed = part.rfind('\n');
    std::size_t whole = last_feed == std::string_view::npos ? 0 : last_feed + 1;
    split_lines(part.substr(0, whole), lines);
    partial = part.substr(whole);
  }
  if (!partial.empty()) {
    joined.push_back(std::move(partial));
    lines.push_back(joined.back());
  }
}

// The last `count` lines of `text`, which ends where a line ends, or all of
// them when it has fewer; sets `more` when it has more.
Lines last_lines(std::string_view text, std::size_t count, bool& more) {
  Lines lines;
  std::size_t end = text.size();
  while (end > 0 && lines.size() < count) {
    std::size_t feed = end >= 2 ? text.rfind('\n', end - 2) : std::string_view::npos;
    std::size_t begin = feed == std::string_view::npos ? 0 : feed + 1;
    lines.push_back(text.substr(begin, end - begin));
    end = begin;
  }
  more = end > 0;
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// The first `count` lines of `text`, or all of them when it has fewer; sets
// `more` when it has more.
Lines first_lines(std::string_view text, std::size_t count, bool& more) {
  Lines lines;
  while (!text.empty() && lines.size() < count) {
    std::size_t feed = text.find('\n');
    std::size_t size = feed == std::string_view::npos ? text.size() : feed + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  more = !text.empty();
  return lines;
}

// The common lines at both ends.

constexpr std::size_t kCompareStep = 256;

// How many of the `n` bytes from `a` and from `b` match before the first that
// differs. The same memory matches without being read.
std::size_t matching(const char* a, const char* b, std::size_t n) {
  if (a == b) return n;
  std::size_t same = 0;
  while (same + kCompareStep <= n && std::memcmp(a + same, b + same, kCompareStep) == 0) {
    same += kCompareStep;
  }
  while (same < n && a[same] == b[same]) ++same;
  return same;
}

// The same backwards: how many of the `n` bytes before `a_end` and `b_end` match.
std::size_t matching_back(const char* a_end, const char* b_end, std::size_t n) {
  if (a_end == b_end) return n;
  std::size_t same = 0;
  while (same + kCompareStep <= n &&
         std::memcmp(a_end - same - kCompareStep, b_end - same - kCompareStep, kCompareStep) == 0) {
    same += kCompareStep;
  }
  while (same < n && a_end[-1 - static_cast<std::ptrdiff_t>(same)] ==
                         b_end[-1 - static_cast<std::ptrdiff_t>(same)]) {
    ++same;
  }
  return same;
}

// How many bytes `a` and `b` begin with alike.
std::size_t common_prefix(std::string_view a, const Pieces& b) {
  std::size_t at = 0;
  for (std::string_view piece : b) {
    std::size_t same = matching(a.data() + at, piece.data(), std::min(piece.size(), a.size() - at));
    at += same;
    if (same < piece.size()) break;
  }
  return at;
}

// How many bytes, at most `most`, `a` and `b` end with alike.
std::size_t common_suffix(std::string_view a, const Pieces& b, std::size_t most) {
  std::size_t done = 0;
  for (auto piece = b.rbegin(); piece != b.rend(); ++piece) {
    std::size_t same = matching_back(a.data() + a.size() - done, piece->data() + piece->size(),
                                     std::min(piece->size(), most - done));
    done += same;
    if (same < piece->size()) break;
  }
  return done;
}

char byte_at(const Pieces& pieces, std::size_t at) {
  for (std::string_view piece : pieces) {
    if (at < piece.size()) return piece[at];
    at -= piece.size();
  }
  return '\0';
}

// Distinct lines, each found or added with one look, in a table sized once.
class LineTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Entry {
    std::string_view line;
    std::size_t hash;
    bool in_other_middle;  // a line of the other middle is equal
    bool in_common;        // a common line at either end is equal
  };

  // Room for `most` distinct lines.
  explicit LineTable(std::size_t most) {
    std::size_t slots = 16;
    while (slots < 2 * most) slots *= 2;
    slots_.assign(slots, kNone);
    entries_.reserve(most);
  }

  static std::size_t hash(std::string_view line) { return std::hash<std::string_view>()(line); }

  std::uint32_t find(std::string_view line, std::size_t hash) const {
    return slots_[slot(line, hash)];
  }
  // Finds `line`, or adds it where the look ended.
  std::uint32_t find_or_add(std::string_view line, std::size_t hash) {
    std::uint32_t& index = slots_[slot(line, hash)];
    if (index == kNone) {
      index = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back({line, hash, false, false});
    }
    return index;
  }

  Entry& operator[](std::uint32_t index) { return entries_[index]; }
  std::vector<Entry>& entries() { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  // The slot that holds `line`, or the empty one where it would go.
  std::size_t slot(std::string_view line, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      std::uint32_t index = slots_[at];
      if (index == kNone || (entries_[index].hash == hash && entries_[index].line == line)) {
        return at;
      }
    }
  }

  std::vector<std::uint32_t> slots_;
  std::vector<Entry> entries_;
};

// Which lengths of line are wanted: one flag per length, the last standing
// for that length and every longer one.
class Lengths {
 public:
  explicit Lengths(std::size_t tracked, bool wanted) : wanted_(tracked + 1, wanted) {}
  void want(std::size_t size) { wanted_[slot(size)] = 1; }
  bool wanted(std::size_t size) const { return wanted_[slot(size)] != 0; }

 private:
  std::size_t slot(std::size_t size) const { return std::min(size, wanted_.size() - 1); }
  std::vector<char> wanted_;
};

// Calls `take` with each line of `text` of a length `lengths` wants, until it
// returns false.
template <typename Take>
bool each_line(std::string_view text, const Lengths& lengths, Take take) {
  for (const char *at = text.data(), *end = at + text.size(); at < end;) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* next = feed ? static_cast<const char*>(feed) + 1 : end;
    std::size_t size = static_cast<std::size_t>(next - at);
    if (lengths.wanted(size) && !take(std::string_view(at, size))) return false;
    at = next;
  }
  return true;
}

// The middles' lines as numbers for the search (edit_script.h). A line that
// no line of the other middle equals is looked for among the common lines
// `common_start` and `common_end`: a line that occurs there is kept for the
// search, as the plain diff keeps it, under a number that matches nothing.
void number_middles(const std::string_view* a, std::size_t a_size, const std::string_view* b,
                    std::size_t b_size, std::string_view common_start, std::string_view common_end,
                    std::vector<int>& a_numbers, std::vector<int>& b_numbers) {
  // The smaller middle's distinct lines go into the table; the larger's are
  // only looked up.
  const bool a_smaller = a_size <= b_size;
  const std::string_view* small = a_smaller ? a : b;
  const std::string_view* large = a_smaller ? b : a;
  std::vector<int>& small_numbers = a_smaller ? a_numbers : b_numbers;
  std::vector<int>& large_numbers = a_smaller ? b_numbers : a_numbers;
  small_numbers.resize(a_smaller ? a_size : b_size);
  large_numbers.resize(a_smaller ? b_size : a_size);

  LineTable table(small_numbers.size());
  for (std::size_t i = 0; i < small_numbers.size(); ++i) {
    small_numbers[i] = static_cast<int>(table.find_or_add(small[i], LineTable::hash(small[i])));
  }
  std::size_t large_alone = 0;  // lines of the larger middle that the smaller lacks
  for (std::size_t j = 0; j < large_numbers.size(); ++j) {
    std::uint32_t index = table.find(large[j], LineTable::hash(large[j]));
    if (index == LineTable::kNone) {
      large_numbers[j] = kOnlyHere;
      ++large_alone;
    } else {
      large_numbers[j] = static_cast<int>(index);
      table[index].in_other_middle = true;
    }
  }
  std::size_t small_alone = 0;  // distinct lines of the smaller middle that the larger lacks
  for (const LineTable::Entry& entry : table.entries()) small_alone += !entry.in_other_middle;

  // The numbers past the table's entries: one per middle, for lines kept
  // although no line of the other middle equals them.
  const int small_kept_alone = static_cast<int>(table.size());
  const int large_kept_alone = small_kept_alone + 1;
  if ((small_alone > 0 || large_alone > 0) && !(common_start.empty() && common_end.empty())) {
    std::size_t common_lines = count_lines(common_start);
    if (large_alone > common_lines) common_lines += count_lines(common_end);
    if (large_alone > common_lines) {
      // Fewer common lines: they make a table, and the lines are looked up in it.
      LineTable common(common_lines);
      for (std::string_view text : {common_start, common_end}) {
        each_line(text, Lengths(0, true), [&common](std::string_view line) {
          common.find_or_add(line, LineTable::hash(line));
          return true;
        });
      }
      for (LineTable::Entry& entry : table.entries()) {
        entry.in_common =
            !entry.in_other_middle && common.find(entry.line, entry.hash) != LineTable::kNone;
      }
      for (std::size_t j = 0; j < large_numbers.size(); ++j) {
        if (large_numbers[j] == kOnlyHere &&
            common.find(large[j], LineTable::hash(large[j])) != LineTable::kNone) {
          large_numbers[j] = large_kept_alone;
        }
      }
    } else {
      // Fewer lines to look for: they make a table (a line of the larger
      // middle numbered meanwhile -2 - its entry), and each common line of a
      // length among theirs is looked up in both, until all are found.
      LineTable wanted(large_alone);
      for (std::size_t j = 0; j < large_numbers.size(); ++j) {
        if (large_numbers[j] != kOnlyHere) continue;
        large_numbers[j] =
            -2 - static_cast<int>(wanted.find_or_add(large[j], LineTable::hash(large[j])));
      }
      Lengths lengths(4096, false);
      for (const LineTable::Entry& entry : table.entries()) {
        if (!entry.in_other_middle) lengths.want(entry.line.size());
      }
      for (const LineTable::Entry& entry : wanted.entries()) lengths.want(entry.line.size());
      std::size_t missing = small_alone + wanted.size();
      auto look = [&](std::string_view line) {
        std::size_t hash = LineTable::hash(line);
        for (LineTable* in : {&table, &wanted}) {
          std::uint32_t index = in->find(line, hash);
          if (index == LineTable::kNone) continue;
          LineTable::Entry& entry = (*in)[index];
          if (!entry.in_other_middle && !entry.in_common) {
            entry.in_common = true;
            --missing;
          }
        }
        return missing > 0;
      };
      each_line(common_start, lengths, look) && each_line(common_end, lengths, look);
      for (int& number : large_numbers) {
        if (number >= 0) continue;
        number = wanted[static_cast<std::uint32_t>(-2 - number)].in_common ? large_kept_alone
                                                                           : kOnlyHere;
      }
    }
  }
  for (int& number : small_numbers) {
    const LineTable::Entry& entry = table[static_cast<std::uint32_t>(number)];
    if (!entry.in_other_middle) number = entry.in_common ? small_kept_alone : kOnlyHere;
  }
}

// One text's lines around what differs: the last lines of the common start,
// the middle, the first lines of the common end; and which of them change.
struct Window {
  Lines lines;
  std::size_t middle_begin = 0, middle_end = 0;
  std::vector<char> changed;
};

// "-3,4" as diff writes a range: the first line and the count; a single line
// without its count, an empty range by the line before it.
std::string range(std::size_t first, std::size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

// The diff's text, handed on a block at a time.
class Output {
 public:
  explicit Output(const std::function<bool(std::string_view)>& write) : write_(write) {}

  void add(std::string_view text) { text_ += text; }
  void add_line(char mark, std::string_view line) {
    text_ += mark;
    text_ += line;
    if (line.empty() || line.back() != '\n') text_ += "\n\\ No newline at end of file\n";
  }
  // Hands on what has gathered once it makes a block; false when that failed.
  bool pass_on(bool all = false) {
    if (text_.size() < (all ? 1 : kDiffBlockBytes)) return true;
    bool written = write_(text_);
    text_.clear();
    return written;
  }

 private:
  const std::function<bool(std::string_view)>& write_;
  std::string text_;
};

}  // namespace

std::string header_name(std::string_view name) {
  bool plain = true;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    plain = plain && byte > ' ' && byte < 0x80 && c != '"' && c != '\\';
  }
  if (plain) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    const char* escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\a':
        escape = "\\a";
        break;
      case '\b':
        escape = "\\b";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\v':
        escape = "\\v";
        break;
      case '\f':
        escape = "\\f";
        break;
      case '\r':
        escape = "\\r";
        break;
      default:
        break;
    }
    if (escape) {
      quoted += escape;
    } else if (byte < ' ' || byte >= 0x80) {
      const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                            static_cast<char>('0' + (byte >> 3 & 7)),
                            static_cast<char>('0' + (byte & 7))};
      quoted.append(octal, sizeof octal);
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

namespace {

// Prints the hunks of the changes that `a` and `b` mark, their first lines
// being line `first_line` (from 0) of both texts.
bool print_hunks(const Window& a, const Window& b, std::size_t first_line,
                 std::string_view old_name, std::string_view new_name,
                 const std::function<bool(std::string_view)>& write) {
  // The changes as blocks: a[i, i_end) replaced by b[j, j_end).
  struct Block {
    std::size_t i, i_end, j, j_end;
  };
  std::vector<Block> blocks;
  for (std::size_t i = 0, j = 0; i < a.lines.size() || j < b.lines.size();) {
    Block block{i, i, j, j};
    while (block.i_end < a.lines.size() && a.changed[block.i_end]) ++block.i_end;
    while (block.j_end < b.lines.size() && b.changed[block.j_end]) ++block.j_end;
    if (block.i_end > i || block.j_end > j) blocks.push_back(block);
    i = block.i_end + 1;
    j = block.j_end + 1;
  }

  Output diff(write);
  diff.add("--- ");
  diff.add(header_name(old_name));
  diff.add("\n+++ ");
  diff.add(header_name(new_name));
  diff.add("\n");
  const std::size_t context = kDiffContextLines;
  for (std::size_t first = 0; first < blocks.size();) {
    // A hunk holds the blocks whose gaps its context would cover.
    std::size_t last = first;
    while (last + 1 < blocks.size() && blocks[last + 1].i - blocks[last].i_end <= 2 * context) {
      ++last;
    }
    std::size_t lead = std::min(context, blocks[first].i);
    std::size_t i = blocks[first].i - lead, j = blocks[first].j - lead;
    std::size_t i_end = std::min(a.lines.size(), blocks[last].i_end + context);
    std::size_t j_end = blocks[last].j_end + (i_end - blocks[last].i_end);
    diff.add("@@ -" + range(first_line + i, i_end - i) + " +" + range(first_line + j, j_end - j) +
             " @@\n");
    for (std::size_t n = first; n <= last; ++n) {
      for (; i < blocks[n].i; ++i, ++j) {
        diff.add_line(' ', a.lines[i]);
        if (!diff.pass_on()) return false;
      }
      for (; i < blocks[n].i_end; ++i) {
        diff.add_line('-', a.lines[i]);
        if (!diff.pass_on()) return false;
      }
      for (; j < blocks[n].j_end; ++j) {
        diff.add_line('+', b.lines[j]);
        if (!diff.pass_on()) return false;
      }
    }
    for (; i < i_end; ++i, ++j) diff.add_line(' ', a.lines[i]);
    first = last + 1;
  }
  return diff.pass_on(true);
}

// Whether any of the first (`at_end` false) or last `count` lines changes.
bool changes_near(const std::vector<char>& changed, std::size_t count, bool at_end) {
  count = std::min(count, changed.size());
  auto from = at_end ? changed.end() - static_cast<std::ptrdiff_t>(count) : changed.begin();
  return std::find(from, from + static_cast<std::ptrdiff_t>(count), 1) !=
         from + static_cast<std::ptrdiff_t>(count);
}

}  // namespace

bool write_unified_diff(std::string_view old_name, std::string_view old_text,
                        std::string_view new_name, const Pieces& new_text,
                        const std::function<bool(std::string_view)>& write) {
  if (same_bytes(old_text, new_text)) return true;
  const std::string_view a = old_text;
  const std::size_t b_size = total_size(new_text);

  // The whole lines both begin with: back from the first byte that differs
  // to the start of its line.
  std::size_t prefix = common_prefix(a, new_text);
  std::size_t feed = prefix > 0 ? a.rfind('\n', prefix - 1) : std::string_view::npos;
  prefix = feed == std::string_view::npos ? 0 : feed + 1;
  // The whole lines both end with, after those: a suffix that begins a line
  // in both texts.
  std::size_t suffix = common_suffix(a, new_text, std::min(a.size(), b_size) - prefix);
  if (suffix > 0) {
    std::size_t a_at = a.size() - suffix, b_at = b_size - suffix;
    if (!((a_at == prefix || a[a_at - 1] == '\n') &&
          (b_at == prefix || byte_at(new_text, b_at - 1) == '\n'))) {
      feed = a.find('\n', a_at);
      suffix = feed == std::string_view::npos ? 0 : a.size() - feed - 1;
    }
  }
  const std::string_view common_start = a.substr(0, prefix);
  const std::string_view common_end = a.substr(a.size() - suffix);

  // The windows: the middles as lines, with a few common lines either side.
  std::size_t around = 4 * kDiffContextLines;
  Window old_window, new_window;
  std::deque<std::string> joined;
  bool more_before = false, more_after = false;
  Lines before = last_lines(common_start, around, more_before);
  Lines after = first_lines(common_end, around, more_after);
  const std::string_view a_middle_text = a.substr(prefix, a.size() - suffix - prefix);
  // Counted first, so that the vector is sized once: a middle may be most of a large file.
  old_window.lines.reserve(before.size() + count_lines(a_middle_text) + after.size());
  old_window.lines = before;
  old_window.middle_begin = before.size();
  split_lines(a_middle_text, old_window.lines);
  old_window.middle_end = old_window.lines.size();
  old_window.lines.insert(old_window.lines.end(), after.begin(), after.end());
  new_window.lines.reserve(before.size() + count_lines(new_text, prefix, b_size - suffix) +
                           after.size());
  new_window.lines = before;
  new_window.middle_begin = before.size();
  split_lines(new_text, prefix, b_size - suffix, new_window.lines, joined);
  new_window.middle_end = new_window.lines.size();
  new_window.lines.insert(new_window.lines.end(), after.begin(), after.end());

  // Which lines of the middles change.
  std::vector<int> a_numbers, b_numbers;
  const std::size_t a_middle = old_window.middle_end - old_window.middle_begin;
  const std::size_t b_middle = new_window.middle_end - new_window.middle_begin;
  number_middles(old_window.lines.data() + old_window.middle_begin, a_middle,
                 new_window.lines.data() + new_window.middle_begin, b_middle, common_start,
                 common_end, a_numbers, b_numbers);
  std::vector<char> a_middle_changed(a_middle, 0), b_middle_changed(b_middle, 0);
  find_changes(
      a_numbers, b_numbers,
      [&] { return 2 * (count_lines(common_start) + count_lines(common_end)); }, a_middle_changed,
      b_middle_changed);
  a_numbers = {};
  b_numbers = {};

  // The changes slid in the windows, widened while a change comes near an
  // edge that the common lines go on past.
  for (;;) {
    for (auto [window, middle_changed] :
         {std::pair{&old_window, &a_middle_changed}, std::pair{&new_window, &b_middle_changed}}) {
      window->changed.assign(window->lines.size(), 0);
      std::copy(middle_changed->begin(), middle_changed->end(),
                window->changed.begin() + static_cast<std::ptrdiff_t>(window->middle_begin));
    }
    slide_changes(old_window.lines, old_window.changed, new_window.changed);
    slide_changes(new_window.lines, new_window.changed, old_window.changed);
    const std::size_t margin = kDiffContextLines;
    const bool widen_before = more_before && (changes_near(old_window.changed, margin, false) ||
                                              changes_near(new_window.changed, margin, false));
    const bool widen_after = more_after && (changes_near(old_window.changed, margin, true) ||
                                            changes_near(new_window.changed, margin, true));
    if (!widen_before && !widen_after) break;
    around *= 2;
    Lines wider_before = widen_before ? last_lines(common_start, around, more_before) : before;
    Lines wider_after = widen_after ? first_lines(common_end, around, more_after) : after;
    for (Window* window : {&old_window, &new_window}) {
      Lines lines = wider_before;
      lines.insert(lines.end(),
                   window->lines.begin() + static_cast<std::ptrdiff_t>(window->middle_begin),
                   window->lines.begin() + static_cast<std::ptrdiff_t>(window->middle_end));
      window->middle_begin = wider_before.size();
      window->middle_end = lines.size();
      lines.insert(lines.end(), wider_after.begin(), wider_after.end());
      window->lines = std::move(lines);
    }
    before = std::move(wider_before);
    after = std::move(wider_after);
  }

  const std::size_t first_line = more_before ? count_lines(common_start) - before.size() : 0;
  return print_hunks(old_window, new_window, first_line, old_name, new_name, write);
}

std::string unified_diff(std::string_view old_name, std::string_view old_text,
                         std::string_view new_name, const Pieces& new_text) {
  std::string diff;
  write_unified_diff(old_name, old_text, new_name, new_text, [&diff](std::string_view block) {
    diff += block;
    return true;
  });
  return diff;
}

std::string unified_diff(std::string_view old_name, std::string_view old_text,
                         std::string_view new_name, std::string_view new_text) {
  return unified_diff(old_name, old_text, new_name, Pieces{new_text});
}

std::string plain_unified_diff(std::string_view old_name, std::string_view old_text,
                               std::string_view new_name, std::string_view new_text) {
  if (old_text == new_text) return "";
  Window a, b;
  split_lines(old_text, a.lines);
  split_lines(new_text, b.lines);
  std::unordered_map<std::string_view, int> numbers;
  std::vector<int> a_numbers, b_numbers;
  for (std::string_view line : a.lines) {
    a_numbers.push_back(numbers.emplace(line, static_cast<int>(numbers.size())).first->second);
  }
  for (std::string_view line : b.lines) {
    b_numbers.push_back(numbers.emplace(line, static_cast<int>(numbers.size())).first->second);
  }
  std::vector<char> in_a(numbers.size(), 0), in_b(numbers.size(), 0);
  for (int number : a_numbers) in_a[static_cast<std::size_t>(number)] = 1;
  for (int number : b_numbers) in_b[static_cast<std::size_t>(number)] = 1;
  for (int& number : a_numbers) {
    if (!in_b[static_cast<std::size_t>(number)]) number = kOnlyHere;
  }
  for (int& number : b_numbers) {
    if (!in_a[static_cast<std::size_t>(number)]) number = kOnlyHere;
  }
  a.changed.assign(a.lines.size(), 0);
  b.changed.assign(b.lines.size(), 0);
  find_changes(
      a_numbers, b_numbers, [] { return std::size_t{0}; }, a.changed, b.changed);
  slide_changes(a.lines, a.changed, b.changed);
  slide_changes(b.lines, b.changed, a.changed);
  std::string diff;
  print_hunks(a, b, 0, old_name, new_name, [&diff](std::string_view block) {
    diff += block;
    return true;
  });
  return diff;
}
