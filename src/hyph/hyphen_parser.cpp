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

void hyphen_rules::freeze() {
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
  make_dense();
}

void hyphen_rules::make_dense() {
  // Matching walks the trie from every letter of every word; a table row
  // per node answers each step with one load where a binary search over
  // the node's edges took several dependent ones. Pattern files come from
  // documents, so a trie whose table would pass 4 Mi entries (16 MiB)
  // keeps the edge search; real files need under a tenth of that.
  constexpr size_t max_entries = size_t{1} << 22;
  std::vector<char32_t> letters;
  for (const auto& e : edges_) letters.push_back(e.first);
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  // A NUL letter never matches (the matcher stops at it), so it gets no id.
  if (!letters.empty() && letters.front() == 0) letters.erase(letters.begin());
  size_t width = letters.size() + 1;
  if (nodes_.size() * width > max_entries || nodes_.size() >= dense_has_patterns) return;
  alphabet_ = static_cast<uint32_t>(width);
  for (size_t i = 0; i < letters.size(); ++i) {
    auto id = static_cast<uint32_t>(i + 1);
    if (letters[i] < letter_small_.size()) letter_small_[letters[i]] = id;
    else letter_large_.push_back({letters[i], id});
  }
  dense_.assign(nodes_.size() * width, 0);
  for (size_t n = 0; n < nodes_.size(); ++n) {
    const auto& node = nodes_[n];
    if (node.info_count > 0) {
      dense_[n * width] = static_cast<uint32_t>(dense_points_.size());
      std::array<int, max_pattern_letters + 1> any;
      any.fill(-1);
      for (const auto& info : endable(static_cast<uint32_t>(n))) {
        for (const auto& p : points(info)) {
          auto ix = static_cast<size_t>(p.ix);
          if (info.type == pattern_type::any) any[ix] = std::max(any[ix], p.prio);
          else dense_points_.push_back({info.type, static_cast<uint8_t>(ix), static_cast<uint8_t>(p.prio), false});
        }
      }
      for (size_t ix = 0; ix < any.size(); ++ix)
        if (any[ix] >= 0)
          dense_points_.push_back({pattern_type::any, static_cast<uint8_t>(ix), static_cast<uint8_t>(any[ix]), false});
      if (dense_points_.size() == dense_[n * width]) dense_points_.push_back({pattern_type::any, 0, 0, false});
      dense_points_.back().last = true;
    }
    for (uint32_t e = node.edge_begin; e < node.edge_begin + node.edge_count; ++e) {
      auto [c, child] = edges_[e];
      uint32_t id = letter_id(c);
      if (id == 0) continue;
      dense_[n * width + id] = child | (nodes_[child].info_count > 0 ? dense_has_patterns : 0);
    }
  }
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

hyphen_rules parse_patterns(std::string_view bytes) {
  hyphen_rules trie;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (auto rule = parse_pattern_line(bytes.substr(start, end - start))) trie.insert(*rule);
    start = end + 1;
  }
  trie.freeze();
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
