// Which lines of two texts an edit from one to the other changes: the lines
// given as numbers for the search, then as text for placing the changes.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// A line's number when it occurs nowhere in the other text.
constexpr int kOnlyHere = -1;

// Sets a_changed[i] for each line of `a` that the edit deletes and b_changed[j]
// for each line of `b` it inserts (both sized as their texts and cleared): as
// few as a shortest edit script needs, unless that would cost time quadratic
// in the size of very different texts. A line numbered kOnlyHere is changed
// whatever the script; the search runs without such lines, which makes it
// faster and lets it line up what is left. Every other line has a number of
// at least 0, equal to that of each equal line of the other text; a line that
// occurs in the other text only outside these parts (the texts may be parts
// of larger ones) has a number that no line of the other part has.
// `kept_elsewhere` counts, when asked, the lines outside the parts that occur
// in the other text: the search gives up on the shortest script after a
// number of steps that grows with the square root of all lines kept, and is
// asked only when a search runs that long.
void find_changes(const std::vector<int>& a, const std::vector<int>& b,
                  const std::function<std::size_t()>& kept_elsewhere, std::vector<char>& a_changed,
                  std::vector<char>& b_changed);

// Moves each run of changed lines of one text, where equal lines allow it,
// so that runs merge, then as far down as they go, unless an earlier place
// lines the run up with a change of the other text: what a reader expects,
// and what diff itself prints. `changed` and `other_changed` mark the lines
// of the two texts; slide `a` first, then `b` against what `a` became.
void slide_changes(const std::vector<std::string_view>& lines, std::vector<char>& changed,
                   const std::vector<char>& other_changed);
