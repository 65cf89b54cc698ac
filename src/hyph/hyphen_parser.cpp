#include "hyph/hyphen_parser.h"

#include <algorithm>
#include <utility>

#include "base/require_sorted.h"
#include "base/utf8.h"
#include "resource/loader.h"

namespace zelvar::hyphen_parser {

hyphen_rules::hyphen_rules() : building_(1), build_root_(256, 0), nodes_(1) {
  root_latin1_.fill(0);
  letter_small_.fill(0);
}

bool hyphen_rules::empty() const { return nodes_[0].edge_count == 0; }

void hyphen_rules::insert(const hyphen_rule0& rule) {
  if (building_.empty()) require_sorted::fail("hyphen_rules::insert: the trie is frozen");
  uint32_t at = 0;
  auto step = [&](char32_t c) {
    // Every pattern starts at the root, the node with the most children:
    // its table of children below 256, kept as they are made, spares most
    // patterns the longest list.
    if (at == 0 && c < build_root_.size() && build_root_[c] != 0) {
      at = build_root_[c];
      return;
    }
    const uint32_t next = child_or_new(at, c);
    if (at == 0 && c < build_root_.size()) build_root_[c] = next;
    at = next;
  };
  step(rule.node);
  for (char32_t c : rule.tail) step(c);
  // Points first and the rule linked last, so a failed allocation leaves no
  // rule pointing past its points.
  const auto point_begin = static_cast<uint32_t>(build_points_.size());
  build_points_.insert(build_points_.end(), rule.points.begin(), rule.points.end());
  build_rules_.push_back(
      {building_[at].first_rule, rule.type, point_begin, static_cast<uint32_t>(rule.points.size())});
  building_[at].first_rule = static_cast<uint32_t>(build_rules_.size());
}

void hyphen_rules::reserve_for(size_t file_bytes) {
  if (building_.empty() || !build_edge_nodes_.empty()) return;
  // Real files hold a node in five to eight bytes, so a table of a slot per
  // two bytes (kept at most half full, and probed less the emptier it is)
  // never grows while they go in: growing it, each time placing every edge
  // again in fresh memory, took a tenth of loading a German file. The guess
  // is held to 256 Ki slots (3 MiB); a larger file grows the table beyond.
  size_t slots = 1024;
  while (slots < file_bytes / 2 && slots < (size_t{1} << 18)) slots *= 2;
  build_edge_keys_.assign(slots, 0);
  build_edge_nodes_.assign(slots, 0);
  building_.reserve(slots / 2 + 1);  // the nodes the table holds before it grows
}

uint32_t hyphen_rules::child_or_new(uint32_t parent, char32_t c) {
  const uint64_t key = (static_cast<uint64_t>(parent) << 32) | c;
  auto slot_of = [](uint64_t k, size_t mask) { return static_cast<size_t>((k * 0x9e3779b97f4a7c15ull) >> 32) & mask; };
  if (build_edge_nodes_.empty()) {
    build_edge_keys_.assign(1024, 0);
    build_edge_nodes_.assign(1024, 0);
  }
  size_t mask = build_edge_nodes_.size() - 1;
  size_t i = slot_of(key, mask);
  for (; build_edge_nodes_[i] != 0; i = (i + 1) & mask)
    if (build_edge_keys_[i] == key) return build_edge_nodes_[i];
  const auto fresh = static_cast<uint32_t>(building_.size());
  building_.push_back({c, 0, building_[parent].first_child, 0});
  building_[parent].first_child = fresh;
  // Kept at most half full; every node but the root is one entry.
  if (2 * static_cast<size_t>(fresh) > build_edge_nodes_.size()) {
    std::vector<uint64_t> keys(2 * build_edge_keys_.size(), 0);
    std::vector<uint32_t> nodes(keys.size(), 0);
    mask = keys.size() - 1;
    for (size_t j = 0; j < build_edge_nodes_.size(); ++j) {
      if (build_edge_nodes_[j] == 0) continue;
      size_t k = slot_of(build_edge_keys_[j], mask);
      while (nodes[k] != 0) k = (k + 1) & mask;
      keys[k] = build_edge_keys_[j];
      nodes[k] = build_edge_nodes_[j];
    }
    build_edge_keys_ = std::move(keys);
    build_edge_nodes_ = std::move(nodes);
    i = slot_of(key, mask);
    while (build_edge_nodes_[i] != 0) i = (i + 1) & mask;
  }
  build_edge_keys_[i] = key;
  build_edge_nodes_[i] = fresh;
  return fresh;
}

void hyphen_rules::freeze(form f) {
  if (building_.empty()) return;
  nodes_.assign(building_.size(), {});
  edges_.reserve(building_.size() - 1);  // every node but the root is one edge
  for (size_t i = 0; i < building_.size(); ++i) {
    auto& n = nodes_[i];
    const auto& b = building_[i];
    n.edge_begin = static_cast<uint32_t>(edges_.size());
    for (uint32_t c = b.first_child; c != 0; c = building_[c].next_sibling) edges_.push_back({building_[c].letter, c});
    // Letters are distinct under a node, so the letter alone orders them.
    std::sort(edges_.begin() + n.edge_begin, edges_.end(),
              [](const auto& a, const auto& z) { return a.first < z.first; });
    n.edge_count = static_cast<uint32_t>(edges_.size()) - n.edge_begin;
    n.info_begin = static_cast<uint32_t>(infos_.size());
    // The patterns ending here merged into one per type, with the highest
    // priority per place: matching keeps only the highest anyway, and a
    // file that repeats a pattern a million times then costs no more to
    // match than one that has it once.
    if (b.first_rule == 0) continue;
    auto rule_points = [&](const build_rule& r) {
      return std::span<const hyphen_point>(build_points_.data() + r.point_begin, r.point_count);
    };
    if (const auto& only = build_rules_[b.first_rule - 1]; only.next == 0) {
      // Nearly every node ends one pattern, whose points, if at distinct
      // ascending places, are already what the merge makes of them.
      auto own = rule_points(only);
      if (!own.empty() && std::adjacent_find(own.begin(), own.end(), [](const auto& a, const auto& z) { return a.ix >= z.ix; }) ==
          own.end()) {
        infos_.push_back({only.type, static_cast<uint32_t>(points_.size()), static_cast<uint32_t>(own.size())});
        points_.insert(points_.end(), own.begin(), own.end());
        n.info_count = 1;
        continue;
      }
    }
    size_t places = 0;
    for (uint32_t r = b.first_rule; r != 0; r = build_rules_[r - 1].next)
      for (const auto& p : rule_points(build_rules_[r - 1])) places = std::max(places, static_cast<size_t>(p.ix) + 1);
    std::array<std::array<int, max_pattern_letters + 1>, 4> merged;
    for (auto& row : merged) std::fill_n(row.begin(), places, -1);
    for (uint32_t r = b.first_rule; r != 0; r = build_rules_[r - 1].next) {
      const auto& rule = build_rules_[r - 1];
      for (const auto& p : rule_points(rule)) {
        int& m = merged[static_cast<size_t>(rule.type)][static_cast<size_t>(p.ix)];
        m = std::max(m, p.prio);
      }
    }
    for (size_t t = 0; t < merged.size(); ++t) {
      auto begin = static_cast<uint32_t>(points_.size());
      for (size_t ix = 0; ix < places; ++ix)
        if (merged[t][ix] >= 0) points_.push_back({static_cast<index>(ix), merged[t][ix]});
      if (points_.size() > begin)
        infos_.push_back({static_cast<pattern_type>(t), begin, static_cast<uint32_t>(points_.size()) - begin});
    }
    n.info_count = static_cast<uint32_t>(infos_.size()) - n.info_begin;
  }
  std::copy(build_root_.begin(), build_root_.end(), root_latin1_.begin());
  // Assigned fresh vectors, not {}: that picks the initializer-list
  // assignment, which keeps the memory for the rest of the run.
  building_ = decltype(building_)();
  build_root_ = decltype(build_root_)();
  build_rules_ = decltype(build_rules_)();
  build_points_ = decltype(build_points_)();
  build_edge_keys_ = decltype(build_edge_keys_)();
  build_edge_nodes_ = decltype(build_edge_nodes_)();
  if (f == form::edges) return;
  if (!make_letters()) return;
  if (f == form::automaton) {
    // The automaton reads every pattern but those tied to the start, which
    // one walk of the double array from the first letter finds: only the
    // states on the way to them are placed (half of an English file's), and
    // placing the states was the dearest step of loading.
    make_automaton();
    if (automaton()) {
      make_dense(true);
      if (!dense()) {
        delta_ = decltype(delta_)();
        width_ = 0;
        ac_states_ = decltype(ac_states_)();
        ac_points_ = decltype(ac_points_)();
      }
      return;
    }
  }
  make_dense(false);
}

void hyphen_rules::make_automaton() {
  // States are numbered breadth first, so the rows of the shallow states,
  // which nearly every step visits, lie together at the table's start.
  std::vector<uint32_t> order{0};  // trie node of each state
  std::vector<uint32_t> rank(nodes_.size(), 0);
  for (size_t q = 0; q < order.size(); ++q) {
    const auto& n = nodes_[order[q]];
    for (uint32_t e = n.edge_begin; e < n.edge_begin + n.edge_count; ++e) {
      if (letter_id(edges_[e].first) == 0) continue;  // a NUL letter never matches
      rank[edges_[e].second] = static_cast<uint32_t>(order.size());
      order.push_back(edges_[e].second);
    }
  }
  // States are 16-bit, and the table is held to 4 Mi entries (8 MiB): real
  // files have some ten thousand states and a few dozen letters.
  size_t states = order.size();
  size_t width = 1;  // letter ids and the id 0
  for (uint32_t id : letter_small_) width = std::max<size_t>(width, size_t{id} + 1);
  for (const auto& e : letter_large_) width = std::max<size_t>(width, size_t{e.second} + 1);
  if (states > 0xFFFF || states * width > (size_t{1} << 22)) return;
  std::vector<uint16_t> delta(states * width, 0);  // letter id 0 leads back to the root
  std::vector<uint16_t> fail(states, 0);
  std::vector<uint8_t> depth(states, 0);
  // Each state's points: those of its own patterns tied to neither end, or
  // to the end only, and those of its longest proper suffix (a state
  // already done, being shallower), each as a distance back, merged with
  // the highest priority per distance and ascending. The suffix's lists lie
  // in points_out already; a state has a few points, so merging lists
  // costs less than rows of every distance.
  std::vector<ac_state> out(states);
  std::vector<ac_point> points_out;
  std::vector<ac_point> own_any, own_end;
  auto merge = [&](std::vector<ac_point>& own, size_t from, size_t count) {
    std::sort(own.begin(), own.end(), [](const ac_point& x, const ac_point& y) { return x.back < y.back; });
    const size_t start = points_out.size();
    size_t i = 0, j = 0;
    while (i < own.size() || j < count) {
      ac_point next;
      // By value: the suffix's points lie in the array being appended to.
      if (j == count || (i < own.size() && own[i].back < points_out[from + j].back)) {
        next = own[i++];
      } else if (i == own.size() || points_out[from + j].back < own[i].back) {
        next = points_out[from + j++];
      } else {
        next = {own[i].back, std::max(own[i].prio, points_out[from + j].prio)};
        ++i, ++j;
      }
      if (points_out.size() > start && points_out.back().back == next.back)
        points_out.back().prio = std::max(points_out.back().prio, next.prio);
      else
        points_out.push_back(next);
    }
    return static_cast<uint8_t>(points_out.size() - start);
  };
  for (uint32_t s = 0; s < states; ++s) {
    uint16_t* own = delta.data() + size_t{s} * width;
    own_any.clear();
    own_end.clear();
    for (const auto& info : endable(order[s])) {
      if (info.type != pattern_type::any && info.type != pattern_type::end) continue;
      auto& list = info.type == pattern_type::any ? own_any : own_end;
      for (const auto& p : points(info))
        list.push_back({static_cast<uint8_t>(depth[s] - p.ix), static_cast<uint8_t>(p.prio)});
    }
    const ac_state suffix = s == 0 ? ac_state{} : out[fail[s]];
    out[s].out = static_cast<uint32_t>(points_out.size());
    out[s].any_count = merge(own_any, suffix.out, suffix.any_count);
    out[s].end_count = merge(own_end, suffix.out + suffix.any_count, suffix.end_count);
    // A letter without a child goes where the longest proper suffix goes:
    // its row, already done, is copied whole and the children written over
    // it (the root has no suffix: its letters without a child stay 0, home).
    if (s != 0) std::copy_n(delta.data() + size_t{fail[s]} * width + 1, width - 1, own + 1);
    const auto& n = nodes_[order[s]];
    for (uint32_t e = n.edge_begin; e < n.edge_begin + n.edge_count; ++e) {
      uint32_t id = letter_id(edges_[e].first);
      if (id == 0) continue;
      uint32_t child = rank[edges_[e].second];
      fail[child] = s == 0 ? 0 : delta[size_t{fail[s]} * width + id];
      own[id] = static_cast<uint16_t>(child);
      depth[child] = static_cast<uint8_t>(depth[s] + 1);
    }
  }
  delta_ = std::move(delta);
  width_ = static_cast<uint32_t>(width);
  ac_states_ = std::move(out);
  ac_points_ = std::move(points_out);
}

void hyphen_rules::add_points(uint32_t node, cell& c) {
  // freeze left at most one pattern per type here, its points merged and
  // ascending: copy those tied to neither end first, then the others.
  c.points = static_cast<uint32_t>(dense_points_.size());
  for (bool any_pass : {true, false})
    for (const auto& info : endable(node)) {
      if ((info.type == pattern_type::any) != any_pass) continue;
      for (const auto& p : points(info)) {
        dense_points_.push_back({info.type, static_cast<uint8_t>(p.ix), static_cast<uint8_t>(p.prio)});
        ++(any_pass ? c.any_count : c.typed_count);
      }
    }
}

bool hyphen_rules::make_letters() {
  // Pattern files come from documents, so placing the states is bounded:
  // a trie of over 4 Mi nodes keeps the edge search.
  constexpr size_t max_nodes = size_t{1} << 22;
  if (nodes_.size() > max_nodes) return false;
  // Ids follow code points. Nearly every letter lies below 256 and is
  // marked in place; only the others are sorted, every edge's letter being
  // one of them.
  std::array<uint32_t, 256> small{};
  std::vector<char32_t> above;
  for (const auto& e : edges_) {
    if (e.first < small.size()) small[e.first] = 1;
    else above.push_back(e.first);
  }
  std::sort(above.begin(), above.end());
  above.erase(std::unique(above.begin(), above.end()), above.end());
  // A NUL letter never matches (the matcher stops at it), so it gets no id.
  small[0] = 0;
  uint32_t id = 0;
  for (auto& s : small)
    if (s != 0) s = ++id;
  std::vector<std::pair<char32_t, uint32_t>> large;
  large.reserve(above.size());
  for (char32_t c : above) large.push_back({c, ++id});
  letter_small_ = small;
  letter_large_ = std::move(large);
  letter_count_ = id;
  return true;
}

void hyphen_rules::make_dense(bool start_tied_only) {
  // Placing is bounded too: one that takes more than 64 Mi probes
  // (thousands of distinct letters) keeps the edge search. Real files have
  // some ten thousand nodes and place in about a million probes, leaving
  // next to no free cell.
  constexpr size_t max_probes = size_t{1} << 26;
  // The nodes to place: every one, or those ending a pattern tied to the
  // start and the nodes above them. A child is made after its parent, so
  // it has the higher number: one pass from the last node up sees every
  // child before its parent.
  std::vector<bool> wanted;
  if (start_tied_only) {
    wanted.assign(nodes_.size(), false);
    for (size_t i = nodes_.size(); i-- > 0;) {
      bool w = false;
      for (const auto& info : endable(static_cast<uint32_t>(i)))
        w = w || info.type == pattern_type::front || info.type == pattern_type::whole;
      const auto& n = nodes_[i];
      for (uint32_t e = n.edge_begin; !w && e < n.edge_begin + n.edge_count; ++e) w = wanted[edges_[e].second];
      wanted[i] = w;
    }
  }

  std::vector<cell> cells(1);
  cells[0].parent = root_parent;  // the root's cell is never free
  add_points(0, cells[0]);
  std::vector<std::pair<uint32_t, uint32_t>> queue{{0, 0}};  // (node, state)
  std::vector<std::pair<uint32_t, uint32_t>> kids;           // (letter id, child node)
  std::vector<uint32_t> free_cells;  // ascending; free cells below the end, and some taken
  size_t probes = 0, taken = 0;
  for (size_t q = 0; q < queue.size(); ++q) {
    auto [node, state] = queue[q];
    const auto& n = nodes_[node];
    kids.clear();
    for (uint32_t e = n.edge_begin; e < n.edge_begin + n.edge_count; ++e)
      if (uint32_t id = letter_id(edges_[e].first); id != 0 && (!start_tied_only || wanted[edges_[e].second]))
        kids.push_back({id, edges_[e].second});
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
      add_points(child, c);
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
  cells.resize(cells.size() + letter_count_ + 1);
  cells_ = std::move(cells);
}

namespace {

// parse_pattern_line into `r`, whose lists are reused: a file of ten
// thousand lines then allocates for none of them.
bool parse_line_into(std::string_view line, hyphen_rule0& r) {
  r.tail.clear();
  r.points.clear();
  r.type = pattern_type::any;
  size_t letters = 0;
  // Only a byte of 0x80 or above can make a line invalid, and decode_one
  // fails at just the bytes where a check of the whole line would: the line
  // is read once, with no check of its own.
  for (size_t i = 0; i < line.size();) {
    char32_t c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      ++i;
    } else {
      auto d = utf8::decode_one(line.substr(i));
      if (!d) return false;
      c = d->c;
      i += d->length;
    }
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '.') {
      if (letters == 0) r.type = pattern_type::front;
      else r.type = r.type == pattern_type::front ? pattern_type::whole : pattern_type::end;
    } else if (c >= '0' && c <= '9') {
      r.points.push_back({static_cast<index>(letters), static_cast<priority>(c - '0')});
    } else {
      if (letters == 0) r.node = c;
      else r.tail.push_back(c);
      ++letters;
    }
  }
  // No real pattern comes near the letter bound; longer ones only make
  // matching dearer.
  return letters != 0 && !r.points.empty() && letters <= max_pattern_letters;
}

}  // namespace

std::optional<hyphen_rule0> parse_pattern_line(std::string_view line) {
  hyphen_rule0 r;
  if (!parse_line_into(line, r)) return std::nullopt;
  return r;
}

hyphen_rules parse_patterns(std::string_view bytes, hyphen_rules::form f) {
  hyphen_rules trie;
  trie.reserve_for(bytes.size());
  hyphen_rule0 rule;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (parse_line_into(bytes.substr(start, end - start), rule)) trie.insert(rule);
    start = end + 1;
  }
  trie.freeze(f);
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
