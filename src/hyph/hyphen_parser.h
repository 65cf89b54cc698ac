#pragma once
// Hyphenation pattern files and the trie they are read into.
//
// A file holds one pattern per line: letters with digits between them (the
// priority of a break at that place) and dots that tie the pattern to the
// start or end of a word. There is no comment syntax; a line that is not
// valid UTF-8, or that has no letter or no digit, adds nothing. A trie never
// changes once parsed and may be matched from several threads.
//
// Pattern files come from documents, so the reader is bounded: a file over
// 16 MiB is refused like a load failure, a pattern of more than 64 letters
// is skipped, and each trie step is one load of the dense form or a binary
// search over the node's edges, so matching a word costs at most its length
// times 64 steps of at most logarithmic cost.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "log/log.h"
#include "resource/loader.h"


namespace zelvar::hyphen_parser {

enum class pattern_type : uint8_t { end = 0, front = 1, whole = 2, any = 3 };

using index = int;
using priority = int;
struct hyphen_point {
  index ix = 0;
  priority prio = 0;
  friend bool operator==(const hyphen_point&, const hyphen_point&) = default;
};
using hyphen_points = std::vector<hyphen_point>;

struct hyphen_info {
  pattern_type type = pattern_type::any;
  hyphen_points points;
  friend bool operator==(const hyphen_info&, const hyphen_info&) = default;
};
using hyphen_infos = std::vector<hyphen_info>;

// One parsed pattern before it goes into the trie.
struct hyphen_rule0 {
  char32_t node = 0;
  std::vector<char32_t> tail;
  pattern_type type = pattern_type::any;
  hyphen_points points;
};

inline constexpr size_t max_pattern_letters = 64;
inline constexpr size_t max_file_bytes = 16u << 20;

// The trie of a pattern file. Patterns go in with insert; freeze then packs
// the trie into flat arrays (a node's edges, its patterns and their points
// each contiguous), which is what matching reads: a word visits many nodes,
// and chasing a separate allocation per node made matching memory-bound.
// Node 0 is the root.
class hyphen_rules {
 public:
  struct packed_info {
    pattern_type type = pattern_type::any;
    uint32_t point_begin = 0, point_count = 0;
  };
  hyphen_rules();
  // The child of `node` along `c`, or 0 when there is none. Inline: the
  // matcher calls these in its innermost loop.
  uint32_t child(uint32_t node, char32_t c) const {
    if (node == 0 && c < root_latin1_.size()) return root_latin1_[c];
    const auto& n = nodes_[node];
    auto b = edges_.begin() + n.edge_begin, e = b + n.edge_count;
    auto it = std::lower_bound(b, e, c, [](const auto& edge, char32_t x) { return edge.first < x; });
    return (it != e && it->first == c) ? it->second : 0;
  }
  // The dense form of the trie, built when it fits (every real pattern
  // file does): each letter of the patterns gets a small number, 0 for a
  // letter no pattern holds, and the nodes become states of a double array,
  // where the child of state s along letter id is the cell base(s) + id if
  // that cell names s as its parent. A step is one load from a table small
  // enough to stay in the cache; a binary search over a node's edges took
  // a chain of dependent loads.
  bool dense() const { return !cells_.empty(); }
  uint32_t letter_id(char32_t c) const {
    if (c < letter_small_.size()) return letter_small_[c];
    auto it = std::lower_bound(letter_large_.begin(), letter_large_.end(), c,
                               [](const auto& e, char32_t x) { return e.first < x; });
    return (it != letter_large_.end() && it->first == c) ? it->second : 0;
  }
  static constexpr uint32_t no_points = 0xFFFFFFFFu;
  struct cell {
    uint32_t parent = 0;  // the parent state + 1; 0 for a free cell
    uint32_t base = 0;
    uint32_t points = no_points;  // index into dense_points, or no_points
  };
  // The child state of `state` along letter `id` (1 .. the number of
  // letters), or 0 when none. The array ends with a free cell for every
  // letter id past the highest base, so the cell looked at always exists.
  uint32_t dense_child(uint32_t state, uint32_t id) const {
    size_t t = size_t{cells_[state].base} + id;
    return cells_[t].parent == state + 1 ? static_cast<uint32_t>(t) : 0;
  }
  const cell& dense_cell(uint32_t state) const { return cells_[state]; }
  // The points of the patterns ending at a state, the last one marked:
  // those of patterns tied to neither end merged into one priority per
  // place (matching keeps the highest anyway), the others as they are.
  struct dense_point {
    pattern_type type = pattern_type::any;
    uint8_t ix = 0, prio = 0;
    bool last = false;
  };
  const dense_point* dense_points(const cell& c) const { return dense_points_.data() + c.points; }
  std::span<const packed_info> endable(uint32_t node) const {
    const auto& n = nodes_[node];
    return {infos_.data() + n.info_begin, n.info_count};
  }
  std::span<const hyphen_point> points(const packed_info& info) const {
    return {points_.data() + info.point_begin, info.point_count};
  }
  bool empty() const;
  void insert(const hyphen_rule0& rule);
  // Without dense_form the trie keeps only the edge search (tests compare
  // the two).
  void freeze(bool dense_form = true);

 private:
  struct node_info {
    hyphen_infos endable;
    std::vector<std::pair<char32_t, uint32_t>> branches;  // sorted by code point
  };
  struct packed_node {
    uint32_t edge_begin = 0, edge_count = 0;
    uint32_t info_begin = 0, info_count = 0;
  };
  std::vector<node_info> building_;  // emptied by freeze
  std::vector<packed_node> nodes_;
  std::vector<std::pair<char32_t, uint32_t>> edges_;
  std::vector<packed_info> infos_;
  std::vector<hyphen_point> points_;
  // The root's children by code point below 256: every start position of
  // every word begins there, and it has the most branches.
  std::array<uint32_t, 256> root_latin1_;
  std::array<uint32_t, 256> letter_small_;
  std::vector<std::pair<char32_t, uint32_t>> letter_large_;  // sorted by code point
  std::vector<cell> cells_;                                  // state 0 is the root
  std::vector<dense_point> dense_points_;
  void make_dense();
  uint32_t add_points(uint32_t node);
};

// Parses one line; nothing when it adds no pattern.
std::optional<hyphen_rule0> parse_pattern_line(std::string_view line);
hyphen_rules parse_patterns(std::string_view bytes, bool dense_form = true);
result<hyphen_rules> load_patterns(const log::log& g, const resource::loader::loader& l,
                                   const resource::locator::locator& loc);

}  // namespace zelvar::hyphen_parser
