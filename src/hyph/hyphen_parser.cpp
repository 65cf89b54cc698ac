#include "hyph/hyphen_parser.h"

#include <algorithm>

#include "base/require_sorted.h"
#include "base/utf8.h"
#include "resource/loader.h"

namespace zelvar::hyphen_parser {

hyphen_rules::hyphen_rules() : building_(1), nodes_(1) {
  root_latin1_.fill(0);
  letter_small_.fill(0);
}

bool hyphen_rules::empty() const { return nodes_[0].edge_count == 0; }

void hyphen_rules::insert(const hyphen_rule0& rule) {
  if (building_.empty()) require_sorted::fail("hyphen_rules::insert: the trie is frozen");
  uint32_t at = 0;
  auto step = [&](char32_t c) {
    auto& b = building_[at].branches;
    auto it = std::lower_bound(b.begin(), b.end(), c, [](const auto& e, char32_t x) { return e.first < x; });
    if (it != b.end() && it->first == c) {
      at = it->second;
      return;
    }
    auto fresh = static_cast<uint32_t>(building_.size());
    b.insert(it, {c, fresh});
    building_.emplace_back();  // invalidates `b`, which is not used after this
    at = fresh;
  };
  step(rule.node);
  for (char32_t c : rule.tail) step(c);
  building_[at].endable.push_back({rule.type, rule.points});
}

void hyphen_rules::freeze(bool dense_form) {
  if (building_.empty()) return;
  nodes_.assign(building_.size(), {});
  for (size_t i = 0; i < building_.size(); ++i) {
    auto& n = nodes_[i];
    const auto& b = building_[i];
    n.edge_begin = static_cast<uint32_t>(edges_.size());
    n.edge_count = static_cast<uint32_t>(b.branches.size());
    edges_.insert(edges_.end(), b.branches.begin(), b.branches.end());
    n.info_begin = static_cast<uint32_t>(infos_.size());
    n.info_count = static_cast<uint32_t>(b.endable.size());
    for (const auto& info : b.endable) {
      infos_.push_back({info.type, static_cast<uint32_t>(points_.size()), static_cast<uint32_t>(info.points.size())});
      points_.insert(points_.end(), info.points.begin(), info.points.end());
    }
  }
  for (const auto& [c, child] : building_[0].branches)
    if (c < root_latin1_.size()) root_latin1_[c] = child;
  building_.clear();
  building_.shrink_to_fit();
  if (dense_form) make_dense();
}

uint32_t hyphen_rules::add_points(uint32_t node) {
  if (nodes_[node].info_count == 0) return no_points;
  auto begin = static_cast<uint32_t>(dense_points_.size());
  std::array<int, max_pattern_letters + 1> any;
  any.fill(-1);
  for (const auto& info : endable(node)) {
    for (const auto& p : points(info)) {
      auto ix = static_cast<size_t>(p.ix);
      if (info.type == pattern_type::any) any[ix] = std::max(any[ix], p.prio);
      else dense_points_.push_back({info.type, static_cast<uint8_t>(ix), static_cast<uint8_t>(p.prio), false});
    }
  }
  for (size_t ix = 0; ix < any.size(); ++ix)
    if (any[ix] >= 0) dense_points_.push_back({pattern_type::any, static_cast<uint8_t>(ix), static_cast<uint8_t>(any[ix]), false});
  if (dense_points_.size() == begin) dense_points_.push_back({pattern_type::any, 0, 0, false});
  dense_points_.back().last = true;
  return begin;
}

void hyphen_rules::make_dense() {
  // Pattern files come from documents, so placing the states is bounded:
  // a trie of over 4 Mi nodes, or one whose placement takes more than
  // 64 Mi probes (thousands of distinct letters), keeps the edge search.
  // Real files have some ten thousand nodes and place in about a million
  // probes, leaving next to no free cell.
  constexpr size_t max_nodes = size_t{1} << 22, max_probes = size_t{1} << 26;
  if (nodes_.size() > max_nodes) return;
  std::vector<char32_t> letters;
  for (const auto& e : edges_) letters.push_back(e.first);
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  // A NUL letter never matches (the matcher stops at it), so it gets no id.
  if (!letters.empty() && letters.front() == 0) letters.erase(letters.begin());
  std::array<uint32_t, 256> small{};
  std::vector<std::pair<char32_t, uint32_t>> large;
  for (size_t i = 0; i < letters.size(); ++i) {
    auto id = static_cast<uint32_t>(i + 1);
    if (letters[i] < small.size()) small[letters[i]] = id;
    else large.push_back({letters[i], id});
  }
  letter_small_ = small;
  letter_large_ = std::move(large);

  std::vector<cell> cells(1);
  cells[0].parent = no_points;  // the root's cell is never free
  cells[0].points = add_points(0);
  std::vector<std::pair<uint32_t, uint32_t>> queue{{0, 0}};  // (node, state)
  std::vector<std::pair<uint32_t, uint32_t>> kids;           // (letter id, child node)
  std::vector<uint32_t> free_cells;  // ascending; free cells below the end, and some taken
  size_t probes = 0, taken = 0;
  for (size_t q = 0; q < queue.size(); ++q) {
    auto [node, state] = queue[q];
    const auto& n = nodes_[node];
    kids.clear();
    for (uint32_t e = n.edge_begin; e < n.edge_begin + n.edge_count; ++e)
      if (uint32_t id = letter_id(edges_[e].first)) kids.push_back({id, edges_[e].second});
    if (kids.empty()) continue;
    // Try the free cells below the end in order, as the cell of the
    // smallest id (edges are sorted by code point and ids follow code
    // points); past the end every cell is free.
    size_t id0 = kids.front().first;
    size_t base = std::max(cells.size(), id0 + 1) - id0;
    for (uint32_t pos : free_cells) {
      probes += kids.size();
      if (probes > max_probes) {
        letter_small_.fill(0);
        letter_large_.clear();
        dense_points_.clear();
        return;
      }
      if (pos <= id0 || cells[pos].parent != 0) continue;
      bool fits = true;
      for (const auto& k : kids) {
        size_t t = pos - id0 + k.first;
        if (t < cells.size() && cells[t].parent != 0) {
          fits = false;
          break;
        }
      }
      if (fits) {
        base = pos - id0;
        break;
      }
    }
    if (base + kids.back().first >= cells.size()) {
      size_t old_size = cells.size();
      cells.resize(base + kids.back().first + 1);
      for (size_t t = old_size; t < cells.size(); ++t) free_cells.push_back(static_cast<uint32_t>(t));
    }
    cells[state].base = static_cast<uint32_t>(base);
    for (const auto& [id, child] : kids) {
      auto& c = cells[base + id];
      c.parent = state + 1;
      c.points = add_points(child);
      queue.push_back({child, static_cast<uint32_t>(base + id)});
    }
    // Taken cells leave the list in batches, which keeps its upkeep linear.
    taken += kids.size();
    if (2 * taken > free_cells.size()) {
      std::erase_if(free_cells, [&](uint32_t t) { return cells[t].parent != 0; });
      taken = 0;
    }
  }
  // Every base lies below the end, so this padding keeps base + id inside
  // the array for every state and letter: a step needs no bound check.
  cells.resize(cells.size() + letters.size() + 1);
  cells_ = std::move(cells);
}

std::optional<hyphen_rule0> parse_pattern_line(std::string_view line) {
  if (!utf8::is_valid(line)) return std::nullopt;
  std::vector<char32_t> letters;
  hyphen_points points;
  pattern_type type = pattern_type::any;
  for (char32_t c : utf8::string_to_list(line)) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '.') {
      if (letters.empty()) type = pattern_type::front;
      else type = type == pattern_type::front ? pattern_type::whole : pattern_type::end;
    } else if (c >= '0' && c <= '9') {
      points.push_back({static_cast<index>(letters.size()), static_cast<priority>(c - '0')});
    } else {
      letters.push_back(c);
    }
  }
  // No real pattern comes near the letter bound; longer ones only make
  // matching dearer.
  if (letters.empty() || points.empty() || letters.size() > max_pattern_letters) return std::nullopt;
  hyphen_rule0 r;
  r.node = letters.front();
  r.tail.assign(letters.begin() + 1, letters.end());
  r.type = type;
  r.points = std::move(points);
  return r;
}

hyphen_rules parse_patterns(std::string_view bytes, bool dense_form) {
  hyphen_rules trie;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (auto rule = parse_pattern_line(bytes.substr(start, end - start))) trie.insert(*rule);
    start = end + 1;
  }
  trie.freeze(dense_form);
  return trie;
}

result<hyphen_rules> load_patterns(const log::log& g, const resource::loader::loader& l,
                                   const resource::locator::locator& loc) {
  auto loaded = resource::loader::load_bytes(g, l, resource::loader::resource_description::hyphenation_patterns, loc);
  if (auto* e = std::get_if<resource::loader::load_error>(&loaded)) return make_error(e->message);
  const auto& b = std::get<bytes::bytes>(loaded);
  if (static_cast<size_t>(b.length()) > max_file_bytes)
    return make_error("hyphenation pattern file is larger than 16 MiB");
  return parse_patterns(b.view());
}

}  // namespace zelvar::hyphen_parser
