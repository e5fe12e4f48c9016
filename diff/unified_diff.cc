// The last stage of a diff: the lines of both texts numbered so that equal
// lines are equal numbers, the changes found (edit_script.cc), and the hunks
// printed with their context.
#include "diff/unified_diff.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "diff/edit_script.h"

namespace {

using Lines = std::vector<std::string_view>;

Lines split_lines(std::string_view text) {
  Lines lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

// "-3,4" as diff writes a range: the first line and the count; a single line
// without its count, an empty range by the line before it.
std::string range(std::size_t first, std::size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void add_line(std::string& diff, char mark, std::string_view line) {
  diff += mark;
  diff += line;
  if (line.empty() || line.back() != '\n') diff += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string unified_diff(std::string_view old_name, std::string_view old_text,
                         std::string_view new_name, std::string_view new_text) {
  if (old_text == new_text) return "";
  const Lines a = split_lines(old_text), b = split_lines(new_text);
  std::unordered_map<std::string_view, int> numbers;
  std::vector<int> a_numbers, b_numbers;
  auto number = [&numbers](std::string_view line) {
    return numbers.emplace(line, static_cast<int>(numbers.size())).first->second;
  };
  for (std::string_view line : a) a_numbers.push_back(number(line));
  for (std::string_view line : b) b_numbers.push_back(number(line));
  std::vector<char> a_changed(a.size(), 0), b_changed(b.size(), 0);
  mark_changes(a_numbers, b_numbers, numbers.size(), a_changed, b_changed);

  // The changes as blocks: a[i, i_end) replaced by b[j, j_end).
  struct Block {
    std::size_t i, i_end, j, j_end;
  };
  std::vector<Block> blocks;
  for (std::size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    Block block{i, i, j, j};
    while (block.i_end < a.size() && a_changed[block.i_end]) ++block.i_end;
    while (block.j_end < b.size() && b_changed[block.j_end]) ++block.j_end;
    if (block.i_end > i || block.j_end > j) blocks.push_back(block);
    i = block.i_end + 1;
    j = block.j_end + 1;
  }

  std::string diff = "--- " + std::string(old_name) + "\n+++ " + std::string(new_name) + "\n";
  const std::size_t context = kDiffContextLines;
  for (std::size_t first = 0; first < blocks.size();) {
    // A hunk holds the blocks whose gaps its context would cover.
    std::size_t last = first;
    while (last + 1 < blocks.size() && blocks[last + 1].i - blocks[last].i_end <= 2 * context) {
      ++last;
    }
    std::size_t lead = std::min(context, blocks[first].i);
    std::size_t i = blocks[first].i - lead, j = blocks[first].j - lead;
    std::size_t i_end = std::min(a.size(), blocks[last].i_end + context);
    std::size_t j_end = blocks[last].j_end + (i_end - blocks[last].i_end);
    diff += "@@ -" + range(i, i_end - i) + " +" + range(j, j_end - j) + " @@\n";
    for (std::size_t n = first; n <= last; ++n) {
      for (; i < blocks[n].i; ++i, ++j) add_line(diff, ' ', a[i]);
      for (; i < blocks[n].i_end; ++i) add_line(diff, '-', a[i]);
      for (; j < blocks[n].j_end; ++j) add_line(diff, '+', b[j]);
    }
    for (; i < i_end; ++i, ++j) add_line(diff, ' ', a[i]);
    first = last + 1;
  }
  return diff;
}
