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
// is skipped, repeated patterns are merged when the trie is frozen (at most
// one point per type and place at a node), and each trie step is one table
// load or a binary search over the node's edges, so matching a word costs
// at most its length times 64 steps of at most logarithmic cost.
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
  // a chain of dependent loads. Beside the automaton form (below), which
  // reads every other pattern, only the nodes on the way to patterns tied
  // to the word's start are placed.
  bool dense() const { return !cells_.empty(); }
  uint32_t letter_id(char32_t c) const {
    if (c < letter_small_.size()) return letter_small_[c];
    auto it = std::lower_bound(letter_large_.begin(), letter_large_.end(), c,
                               [](const auto& e, char32_t x) { return e.first < x; });
    return (it != letter_large_.end() && it->first == c) ? it->second : 0;
  }
  static constexpr uint32_t root_parent = 0xFFFFFFFFu;
  // A state's cell. Its points are those of the patterns ending at the
  // state, merged into one priority per place and type (matching keeps the
  // highest anyway): first the points of patterns tied to neither end, which
  // always apply, then those of the others, which the caller tests.
  struct cell {
    uint32_t parent = 0;  // the parent state + 1; 0 for a free cell
    uint32_t base = 0;
    uint32_t points = 0;  // index of the first point in dense_points
    uint16_t any_count = 0, typed_count = 0;
  };
  struct dense_point {
    pattern_type type = pattern_type::any;
    uint8_t ix = 0, prio = 0;
  };
  // The child state of `state` along letter `id` (1 .. the number of
  // letters), or 0 when none; beside the automaton, also 0 for a child on
  // the way to no pattern tied to the start. The array ends with a free
  // cell for every letter id past the highest base, so the cell looked at
  // always exists.
  uint32_t dense_child(uint32_t state, uint32_t id) const {
    size_t t = size_t{cells_[state].base} + id;
    return cells_[t].parent == state + 1 ? static_cast<uint32_t>(t) : 0;
  }
  // The arrays themselves, for the matcher's inner loop.
  const cell* dense_cells() const { return cells_.data(); }
  const dense_point* dense_points() const { return dense_points_.data(); }
  // The automaton form, built first, from the letter ids, when small enough
  // (every real pattern file is), and kept only if the dense form for the
  // start-tied patterns fits beside it: a state per trie node, a full table
  // of transitions by letter id (failure links folded in), and per state the
  // points of every pattern tied to neither end, or to the word's end only,
  // that ends there, its own and those of its suffixes, each as a distance
  // back from the end of the match. A word is then read once, one table
  // step per letter, instead of walking the trie from every letter: each
  // of those walks ended in a branch the processor could not foresee.
  // Patterns tied to the word's start are matched by one walk from the
  // first letter, over a double array that holds only the states on the
  // way to them.
  bool automaton() const { return !delta_.empty(); }
  struct ac_state {
    uint32_t out = 0;  // index of the first point in ac_points
    uint8_t any_count = 0, end_count = 0;
  };
  struct ac_point {
    uint8_t back = 0, prio = 0;
  };
  const uint16_t* ac_delta() const { return delta_.data(); }
  uint32_t ac_width() const { return width_; }
  const ac_state* ac_states() const { return ac_states_.data(); }
  const ac_point* ac_points() const { return ac_points_.data(); }
  std::span<const packed_info> endable(uint32_t node) const {
    const auto& n = nodes_[node];
    return {infos_.data() + n.info_begin, n.info_count};
  }
  std::span<const hyphen_point> points(const packed_info& info) const {
    return {points_.data() + info.point_begin, info.point_count};
  }
  bool empty() const;
  void insert(const hyphen_rule0& rule);
  // Before the first insert: sizes the trie being built for a pattern file
  // of that many bytes.
  void reserve_for(size_t file_bytes);
  // The forms a frozen trie is matched in; a smaller form is kept when the
  // larger one would be too big (tests compare the three).
  enum class form : uint8_t { edges, double_array, automaton };
  void freeze(form f = form::automaton);

 private:
  // The trie while patterns go in, in flat arrays: a node's children are a
  // list linked through the nodes in the order they came (put in letter
  // order when frozen), found by a hash of parent and letter, and the
  // patterns ending at a node a list of rules whose points lie together.
  // With lists of their own per node, making and freeing tens of thousands
  // of small allocations cost more than the rest of loading a file; and a
  // list searched letter by letter would make a file with a million
  // letters under one node take hours, so no step walks a list.
  struct build_node {
    char32_t letter = 0;
    uint32_t first_child = 0, next_sibling = 0;  // 0 for none: the root is no child
    uint32_t first_rule = 0;                     // 1 + its index in build_rules_; 0 for none
  };
  uint32_t child_or_new(uint32_t parent, char32_t c);
  struct build_rule {
    uint32_t next = 0;  // as first_rule
    pattern_type type = pattern_type::any;
    uint32_t point_begin = 0, point_count = 0;  // in build_points_
  };
  struct packed_node {
    uint32_t edge_begin = 0, edge_count = 0;
    uint32_t info_begin = 0, info_count = 0;
  };
  std::vector<build_node> building_;  // emptied by freeze, like the other build_ arrays
  std::vector<uint32_t> build_root_;  // the root's children by code point below 256
  // Open addressing on parent << 32 | letter; a node of 0 is a free slot
  // (the root is no child).
  std::vector<uint64_t> build_edge_keys_;
  std::vector<uint32_t> build_edge_nodes_;
  std::vector<build_rule> build_rules_;
  std::vector<hyphen_point> build_points_;
  std::vector<packed_node> nodes_;
  std::vector<std::pair<char32_t, uint32_t>> edges_;
  std::vector<packed_info> infos_;
  std::vector<hyphen_point> points_;
  // The root's children by code point below 256: every start position of
  // every word begins there, and it has the most branches.
  std::array<uint32_t, 256> root_latin1_;
  std::array<uint32_t, 256> letter_small_;
  std::vector<std::pair<char32_t, uint32_t>> letter_large_;  // sorted by code point
  size_t letter_count_ = 0;
  std::vector<cell> cells_;                                  // state 0 is the root
  std::vector<dense_point> dense_points_;
  std::vector<uint16_t> delta_;  // state * width_ + letter id -> state
  uint32_t width_ = 0;
  std::vector<ac_state> ac_states_;
  std::vector<ac_point> ac_points_;
  bool make_letters();
  // Places the states; with start_tied_only, only those on the way to a
  // node ending a pattern tied to the word's start, all the automaton form
  // walks the double array for.
  void make_dense(bool start_tied_only);
  void make_automaton();
  void add_points(uint32_t node, cell& c);
};

// Parses one line; nothing when it adds no pattern.
std::optional<hyphen_rule0> parse_pattern_line(std::string_view line);
hyphen_rules parse_patterns(std::string_view bytes, hyphen_rules::form f = hyphen_rules::form::automaton);
result<hyphen_rules> load_patterns(const log::log& g, const resource::loader::loader& l,
                                   const resource::locator::locator& loc);

}  // namespace zelvar::hyphen_parser
