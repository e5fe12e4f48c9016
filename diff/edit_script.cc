// The middle stage of a diff: which lines change. A shortest edit script
// (Myers), then each run of changes slid to where a reader expects it.
#include "diff/edit_script.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Marks the lines of `a` and `b` that a shortest edit script from `a` to `b`
// deletes and inserts: Myers' O(ND) difference algorithm in linear space,
// which splits the problem at the middle of a shortest path, found by a search
// from both ends at once. Lines are compared as numbers, equal lines equal.
class ShortestEdit {
 public:
  ShortestEdit(const std::vector<int>& a, const std::vector<int>& b,
               const std::function<std::size_t()>& kept_elsewhere, std::vector<char>& a_changed,
               std::vector<char>& b_changed)
      : a_(a),
        b_(b),
        kept_elsewhere_(kept_elsewhere),
        a_changed_(a_changed),
        b_changed_(b_changed),
        offset_(static_cast<int>(b.size()) + 1),
        forward_(a.size() + b.size() + 3),
        backward_(a.size() + b.size() + 3) {}

  void compare(int x_low, int x_high, int y_low, int y_high, bool minimal) {
    while (x_low < x_high && y_low < y_high && a_[x_low] == b_[y_low]) ++x_low, ++y_low;
    while (x_low < x_high && y_low < y_high && a_[x_high - 1] == b_[y_high - 1]) --x_high, --y_high;
    if (x_low == x_high) {
      for (int y = y_low; y < y_high; ++y) b_changed_[y] = 1;
    } else if (y_low == y_high) {
      for (int x = x_low; x < x_high; ++x) a_changed_[x] = 1;
    } else {
      Split split = find_split(x_low, x_high, y_low, y_high, minimal);
      compare(x_low, split.x, y_low, split.y, split.before_minimal);
      compare(split.x, x_high, split.y, y_high, split.after_minimal);
    }
  }

 private:
  struct Split {
    int x, y;
    bool before_minimal, after_minimal;
  };

  // The furthest x reached on diagonal k (x - y) from the start, and from the end.
  int& ahead(int k) { return forward_[static_cast<std::size_t>(k + offset_)]; }
  int& behind(int k) { return backward_[static_cast<std::size_t>(k + offset_)]; }

  // A point on a shortest path through the box whose first and last lines differ.
  Split find_split(int x_low, int x_high, int y_low, int y_high, bool minimal) {
    const int k_lowest = x_low - y_high, k_highest = x_high - y_low;
    const int k_start = x_low - y_low, k_end = x_high - y_high;
    // When the two ends lie on diagonals of different parity, the paths meet
    // during a forward step; otherwise during a backward one.
    const bool meet_forward = ((k_start - k_end) & 1) != 0;
    int f_low = k_start, f_high = k_start, b_low = k_end, b_high = k_end;
    ahead(k_start) = x_low;
    behind(k_end) = x_high;
    for (int steps = 1;; ++steps) {
      // One more step from the start: every diagonal in reach, one further out.
      if (f_low > k_lowest) {
        ahead(--f_low - 1) = -1;
      } else {
        ++f_low;
      }
      if (f_high < k_highest) {
        ahead(++f_high + 1) = -1;
      } else {
        --f_high;
      }
      for (int k = f_high; k >= f_low; k -= 2) {
        int from_deletion = ahead(k - 1) + 1, from_insertion = ahead(k + 1);
        int x = from_insertion > from_deletion - 1 ? from_insertion : from_deletion;
        int y = x - k;
        while (x < x_high && y < y_high && a_[x] == b_[y]) ++x, ++y;
        ahead(k) = x;
        if (meet_forward && k >= b_low && k <= b_high && behind(k) <= x) {
          return {x, y, true, true};
        }
      }
      // And one more step back from the end.
      if (b_low > k_lowest) {
        behind(--b_low - 1) = x_high + 1;
      } else {
        ++b_low;
      }
      if (b_high < k_highest) {
        behind(++b_high + 1) = x_high + 1;
      } else {
        --b_high;
      }
      for (int k = b_high; k >= b_low; k -= 2) {
        int from_deletion = behind(k + 1) - 1, from_insertion = behind(k - 1);
        int x = from_insertion < from_deletion + 1 ? from_insertion : from_deletion;
        int y = x - k;
        while (x > x_low && y > y_low && a_[x - 1] == b_[y - 1]) --x, --y;
        behind(k) = x;
        if (!meet_forward && k >= f_low && k <= f_high && x <= ahead(k)) {
          return {x, y, true, true};
        }
      }
      if (!minimal && steps >= kLeastGiveUp && steps >= give_up()) {
        return best_reached(x_low, x_high, y_low, y_high, f_low, f_high, b_low, b_high);
      }
    }
  }

  // Past this many steps from either end the search settles for a good split
  // rather than the best: time stays near-linear for unrelated files. It grows
  // with the square root of all the lines kept, here and elsewhere.
  static constexpr int kLeastGiveUp = 4096;
  int give_up() {
    if (give_up_ == 0) {
      double diagonals = static_cast<double>(a_.size() + b_.size() + kept_elsewhere_() + 3);
      give_up_ = std::max(kLeastGiveUp, static_cast<int>(std::sqrt(diagonals)) * 2);
    }
    return give_up_;
  }

  // The point that either search has brought furthest from its end.
  Split best_reached(int x_low, int x_high, int y_low, int y_high, int f_low, int f_high, int b_low,
                     int b_high) {
    int f_best = -1, f_x = x_low;
    for (int k = f_high; k >= f_low; k -= 2) {
      int x = std::min(ahead(k), x_high), y = x - k;
      if (y > y_high) x = y_high + k, y = y_high;
      if (x + y > f_best) f_best = x + y, f_x = x;
    }
    int b_best = x_high + y_high + 1, b_x = x_high;
    for (int k = b_high; k >= b_low; k -= 2) {
      int x = std::max(behind(k), x_low), y = x - k;
      if (y < y_low) x = y_low + k, y = y_low;
      if (x + y < b_best) b_best = x + y, b_x = x;
    }
    if (x_high + y_high - b_best < f_best - (x_low + y_low)) {
      return {f_x, f_best - f_x, true, false};
    }
    return {b_x, b_best - b_x, false, true};
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  const std::function<std::size_t()>& kept_elsewhere_;
  std::vector<char>& a_changed_;
  std::vector<char>& b_changed_;
  const int offset_;
  std::vector<int> forward_, backward_;
  int give_up_ = 0;  // 0 until first needed
};

}  // namespace

// The unchanged lines stay the same texts in the same order, so the script
// stays valid and as short.
void slide_changes(const std::vector<std::string_view>& lines, std::vector<char>& changed,
                   const std::vector<char>& other_changed) {
  const std::size_t size = lines.size();
  // Whether the other file has changed lines between its unchanged lines
  // number `unchanged` and `unchanged` + 1 (counted from 1).
  std::vector<char> other_gap_changed(1, 0);
  for (char c : other_changed) {
    if (c) {
      other_gap_changed.back() = 1;
    } else {
      other_gap_changed.push_back(0);
    }
  }
  std::size_t unchanged_before = 0;  // unchanged lines before `start`
  for (std::size_t start = 0; start < size;) {
    if (!changed[start]) {
      ++start;
      ++unchanged_before;
      continue;
    }
    std::size_t end = start;
    while (end < size && changed[end]) ++end;
    std::size_t length;
    std::size_t lined_up = size + 1;  // an end where the run meets an other change
    do {
      length = end - start;
      while (start > 0 && lines[start - 1] == lines[end - 1]) {
        changed[--start] = 1;
        changed[--end] = 0;
        --unchanged_before;
        while (start > 0 && changed[start - 1]) --start;
      }
      lined_up = other_gap_changed[unchanged_before] ? end : size + 1;
      while (end < size && lines[start] == lines[end]) {
        changed[start++] = 0;
        changed[end++] = 1;
        ++unchanged_before;
        while (end < size && changed[end]) ++end;
        if (other_gap_changed[unchanged_before]) lined_up = end;
      }
    } while (length != end - start);
    while (lined_up < end) {
      changed[--start] = 1;
      changed[--end] = 0;
      --unchanged_before;
    }
    start = end;
  }
}

void find_changes(const std::vector<int>& a, const std::vector<int>& b,
                  const std::function<std::size_t()>& kept_elsewhere, std::vector<char>& a_changed,
                  std::vector<char>& b_changed) {
  std::vector<int> a_kept, b_kept;
  std::vector<std::size_t> a_index, b_index;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == kOnlyHere) {
      a_changed[i] = 1;
    } else {
      a_kept.push_back(a[i]);
      a_index.push_back(i);
    }
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (b[j] == kOnlyHere) {
      b_changed[j] = 1;
    } else {
      b_kept.push_back(b[j]);
      b_index.push_back(j);
    }
  }
  std::vector<char> a_kept_changed(a_kept.size(), 0), b_kept_changed(b_kept.size(), 0);
  ShortestEdit(a_kept, b_kept, kept_elsewhere, a_kept_changed, b_kept_changed)
      .compare(0, static_cast<int>(a_kept.size()), 0, static_cast<int>(b_kept.size()), false);
  for (std::size_t i = 0; i < a_kept.size(); ++i) a_changed[a_index[i]] = a_kept_changed[i];
  for (std::size_t j = 0; j < b_kept.size(); ++j) b_changed[b_index[j]] = b_kept_changed[j];
}
