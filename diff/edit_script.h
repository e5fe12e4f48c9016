// Which lines of two texts an edit from one to the other changes, the lines
// given as numbers (equal lines, equal numbers below `distinct`).
#pragma once

#include <cstddef>
#include <vector>

// Sets a_changed[i] for each line of `a` that the edit deletes and b_changed[j]
// for each line of `b` it inserts (both sized as their texts and cleared): as
// few as a shortest edit script needs, unless that would cost time quadratic
// in the size of very different texts; each run of changes placed as diff
// places it, merged with its neighbours and as far down as equal lines allow.
void mark_changes(const std::vector<int>& a, const std::vector<int>& b, std::size_t distinct,
                  std::vector<char>& a_changed, std::vector<char>& b_changed);
