/*
 * Turns a lower-case encoded word into break positions with costs, by cutting it into valid parts
 * and then hyphenating the pieces. Data runs one way: candidate cuts, a graph whose edges are
 * valid parts, the boundaries read off that graph, and finally the points inside each piece. A
 * missing graph, a graph with one cut and a larger graph take separate routes, and known points,
 * when given, stand in for the table and patterns on each route. Positions count encoded letters,
 * so every step that needs real text or character starts goes through the offset map. Lists must
 * stay strictly ordered between the steps, which rely on that order instead of searching.
 */
#include "hyph/search_split.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/require_sorted.h"
#include "base/utf8.h"
#include "hyph/apply_case.h"
#include "hyph/compound_parts.h"
#include "hyph/hyphen_costs.h"
#include "hyph/hyphsearch_encode.h"
#include "unicode/unicode_props.h"

namespace zelvar::search_split {

namespace {

namespace ho = hyphen_opportunity;
namespace enc = hyphsearch_encode;
using require_sorted::fail;
using hyphsearch::hyphsearch_lang;

// Table lookups from here let every alternative apply.
constexpr long all_capitals = 7;

long length(const word_view& w) { return static_cast<long>(w.word.size()); }

// True when the position need not be moved to reach a character's first byte. In "straße", encoded
// as "strasse", position 5 maps to byte 5, inside the sharp s, and is moved back to byte 4, so no
// cut may fall there.
bool is_char_start(const word_view& w, long p) {
  auto u = static_cast<size_t>(p);
  return enc::source_start(w.map, w.utf8, u) == enc::source_offset(w.map, u);
}

bool in_range(const range& r, long p) { return r.lo <= p && p <= r.hi; }

// Without a table no part is known here, and the decision falls to the spell checker.
bool table_has(const search_context& ctx, std::string_view part) {
  return ctx.table && hyphsearch::table_lookup(*ctx.table, part, all_capitals).has_value();
}

bool spell_knows(const search_context& ctx, std::string_view utf8) {
  return ctx.spell && spellcheck::spell_word(*ctx.spell, utf8);
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The part's text with its first character capitalised.
std::string capitalised(std::string_view s) {
  if (s.empty()) return {};
  auto c0 = static_cast<unsigned char>(s[0]);
  if (c0 >= 'A' && c0 <= 'Z') return std::string(s);
  if (c0 >= 'a' && c0 <= 'z') return static_cast<char>(c0 - 0x20) + std::string(s.substr(1));
  auto d = utf8::decode_one(s);
  if (!d) return std::string(s);
  // One character may have a title form of several code points; zero entries are unused slots, and
  // a zero in the first slot leaves the text as it is.
  auto title = unicode_props::to_title(d->c);
  if (title[0] == 0) return std::string(s);
  std::string out;
  for (uint32_t c : title)
    if (c != 0) utf8::append_encoded(out, c);
  return out + std::string(s.substr(d->length));
}

// Here t is the part in encoded letters, for the table, and s the same part as the document writes
// it, for the spell checker. The table is asked before the checker. A final part must stand as a
// word by itself, while an earlier one may also be a stem or carry a linking s.
bool valid_german(const search_context& ctx, std::string_view t, std::string_view s, bool final_part) {
  size_t len = t.size();
  if (len < 3 || compound_parts::german_non_parts(t)) return false;
  if (table_has(ctx, t)) return true;
  bool el_er = len >= 5 && (ends_with(t, "el") || ends_with(t, "er"));
  bool linking_s = ends_with(t, "s");
  if (!final_part) {
    // Verb stems (lauf from laufen), -el/-er stems and the linking s.
    if (table_has(ctx, std::string(t) + "en")) return true;
    // For example "wander" is accepted because the table has "wandern".
    if (el_er && table_has(ctx, std::string(t) + "n")) return true;
    if (linking_s && table_has(ctx, t.substr(0, len - 1))) return true;
  }
  // German nouns are written with a capital, so the checker is asked for "Haus" and not "haus".
  std::string c = capitalised(s);
  if (spell_knows(ctx, c)) return true;
  if (final_part) return false;
  // A part written with SS keeps its own spelling and takes the ending in capitals: "SCHLIESS" is
  // asked as "SCHLIESSEN". Otherwise the ending is added to the lower-case letters.
  bool upper_ss = s.find("SS") != std::string_view::npos;
  std::string lower = enc::decode(t);
  if (spell_knows(ctx, upper_ss ? std::string(s) + "EN" : lower + "en")) return true;
  if (el_er && spell_knows(ctx, upper_ss ? std::string(s) + "N" : lower + "n")) return true;
  if (linking_s && !c.empty() && spell_knows(ctx, c.substr(0, c.size() - 1))) return true;
  return false;
}

// English parts before the last must be listed prefixes, so neither table nor checker is asked
// about them. The last part needs at least six letters.
bool valid_english(const search_context& ctx, std::string_view t, std::string_view s, bool final_part) {
  size_t len = t.size();
  if (len < 2) return false;
  if (!final_part) return compound_parts::english_prefixes(t) != nullptr;
  if (len < 6) return false;
  // A table hit settles the answer: when the table holds "thesis" or "theses", they are refused
  // without asking the spell checker.
  if (table_has(ctx, t)) return t != "thesis" && t != "theses";
  return spell_knows(ctx, s);
}

// A cut position with the earlier positions from which a valid part runs up to it. The word's
// start is the one node with no predecessors.
struct graph_node {
  long ix;
  std::vector<long> predecs;  // descending
};

}  // namespace

// The second character start after p, or nothing if it lies beyond the bound. In "strasse" for
// "straße", from 3 the starts are 4 and 6, so the result is 6 and not 5.
std::optional<long> two_chars_after(const word_view& w, long p, long bound) {
  int passed = 0;
  for (long i = p + 1; i <= bound && i <= length(w); ++i)
    if (is_char_start(w, i) && ++passed == 2) return i;
  return std::nullopt;
}

// Mirror of two_chars_after, with position 0 as its limit: from 6 in "strasse" for "straße" it
// passes 4 and returns 3.
std::optional<long> two_chars_before(const word_view& w, long q) {
  int passed = 0;
  for (long i = q - 1; i >= 0; --i)
    if (is_char_start(w, i) && ++passed == 2) return i;
  return std::nullopt;
}

// Both ends must be character starts with a <= b, since the offsets cut the UTF-8 text and an end
// inside a sharp s would split its bytes.
bool valid_part(const search_context& ctx, const word_view& w, long a, bool final_part, long b) {
  std::string_view t = w.word.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
  size_t sa = enc::source_offset(w.map, static_cast<size_t>(a));
  size_t sb = enc::source_offset(w.map, static_cast<size_t>(b));
  std::string_view s = w.utf8.substr(sa, sb - sa);
  return ctx.lang == hyphsearch_lang::de ? valid_german(ctx, t, s, final_part) : valid_english(ctx, t, s, final_part);
}

// Leaves at least two characters on either side of a cut. Four plain letters allow only position
// 2; with three, the first limit is 2 and the last is 1, so there is no result. With known points,
// cuts are taken from those alone, without the ones marked as no split.
std::optional<std::vector<long>> split_candidates(const word_view& w, long len,
                                                  const std::optional<ho::hyphen_opportunities>& known) {
  auto first = two_chars_after(w, 0, len);
  auto last = two_chars_before(w, len);
  if (!first || !last || *last < *first) return std::nullopt;
  std::vector<long> out;
  if (known) {
    for (const auto& k : *known) {
      long p = static_cast<long>(k.location_ix);
      if (p >= *first && p <= *last && is_char_start(w, p) && k.cost != hyphen_costs::known_no_split_cost())
        out.push_back(p);
    }
  } else {
    for (long p = *first; p <= *last; ++p)
      if (is_char_start(w, p)) out.push_back(p);
  }
  return out;
}

// Works forward, making a candidate a node only if a valid part reaches it from an existing node,
// then backward from the end. If the valid parts are 0-4, 4-7 and the final 7-11, the result is 0,
// 4 from 0, 7 from 4 and 11 from 7.
std::optional<std::vector<simple_node>> split_graph(const search_context& ctx, const word_view& w,
                                                    const std::vector<long>& candidates) {
  // Ascending order matters: a candidate looks for predecessors only among the nodes already made.
  require_sorted::require_strictly_ascending("R8209", candidates);
  if (!enc::camel_humps(w.word).empty()) fail("R6288");
  long len = length(w);
  std::vector<graph_node> nodes{{0, {}}};  // ascending
  for (long d : candidates) {
    auto limit = two_chars_before(w, d);
    if (!limit) continue;
    std::vector<long> preds;
    // Going from the newest node down gives the descending predecessor lists that reduced_graph
    // depends on.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
      if (it->ix <= *limit && valid_part(ctx, w, it->ix, false, d)) preds.push_back(it->ix);
    if (!preds.empty()) nodes.push_back({d, std::move(preds)});
  }
  std::vector<long> end_preds;
  // The start is left out because a part from 0 to the end would be the whole word without a cut.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    if (it->ix != 0 && valid_part(ctx, w, it->ix, true, len)) end_preds.push_back(it->ix);
  if (end_preds.empty()) return std::nullopt;
  // Points into the lists held by nodes, so nodes must not grow from here on.
  std::map<long, const std::vector<long>*> by_ix;
  for (const auto& n : nodes) by_ix[n.ix] = &n.predecs;
  by_ix[len] = &end_preds;
  // Walk back from the end; nodes that cannot reach it drop out.
  std::set<long> reached{len};
  std::vector<long> work{len};
  while (!work.empty()) {
    long x = work.back();
    work.pop_back();
    for (long p : *by_ix.at(x))
      if (reached.insert(p).second) work.push_back(p);
  }
  std::vector<simple_node> out;
  // The set yields ascending positions. The lists need no filtering, because the walk reached
  // every predecessor of a reached node.
  for (long x : reached) out.push_back({x, *by_ix.at(x)});
  return out;
}

// Finds the positions that every path passes, start and end included. An edge from the farthest
// predecessor m jumps over whatever lies between, so kept positions above m are dropped. With 4
// from 0, 7 from 4 or 0, and 11 from 7, the list grows to 4, 0, then becomes 7, 0 as 4 is skipped,
// and ends as 11, 7, 0.
std::vector<long> mandatory_positions(const std::vector<simple_node>& nodes) {
  std::vector<long> ixs;
  for (const auto& n : nodes) ixs.push_back(n.simple_ix);
  require_sorted::require_strictly_ascending("R5729", ixs);
  std::vector<long> r;  // descending
  for (const auto& n : nodes) {
    if (!n.simple_predecs.empty() && !r.empty()) {
      long m = *std::min_element(n.simple_predecs.begin(), n.simple_predecs.end());
      auto keep = std::find_if(r.begin(), r.end(), [&](long x) { return x <= m; });
      r.erase(r.begin(), keep);
    }
    r.insert(r.begin(), n.simple_ix);
  }
  return r;
}

// Hyphenates the letters a .. b-1 by the patterns and returns positions in the whole word. The
// range must lie within a .. b.
std::vector<long> component_pattern_points(const hyphen_parser::hyphen_rules& trie, range r, const word_view& w,
                                           long a, long b) {
  enc::check_letters("R5967", w.word);
  if (a < 0) fail("R2528");
  if (a > b) fail("R2529");
  if (r.lo < a) fail("R9881");
  if (r.hi > b) fail("R9882");
  auto cps = enc::slice_code_points(w.word, w.map, w.utf8, static_cast<size_t>(a), static_cast<size_t>(b));
  std::vector<long> out;
  long letters = a;
  size_t counted = 0;
  for (size_t k : apply_case::pattern_hyphen_points(trie, cps)) {
    // Pattern points count characters, while positions count letters, and a sharp s is two of
    // them. A point after five characters of "straße" becomes position 6. The counters only move
    // forward, so the points must come in ascending order.
    for (; counted < k; ++counted) letters += cps[counted] == 0xDF ? 2 : 1;
    if (in_range(r, letters)) out.push_back(letters);
  }
  require_sorted::require_strictly_ascending("E3547", out);
  return out;
}

// A table entry decides alone: if none of its points fall in the range the result is empty, and
// the patterns are not tried.
ho::hyphen_opportunities hyphenate_component(const search_context& ctx, const hyphen_parser::hyphen_rules& trie,
                                             range r, const word_view& w, long a, long b) {
  enc::check_letters("R8234", w.word);
  if (a >= b) fail("R4385");
  std::string_view t = w.word.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
  ho::hyphen_opportunities out;
  std::optional<hyphsearch::table_entry> entry;
  if (ctx.table) entry = hyphsearch::table_lookup(*ctx.table, enc::lower_and_count(t).word, all_capitals);
  if (entry) {
    // Entry positions count from the component's start, hence the added a. The 4.0 makes a break
    // inside a component dearer than the entry's own cost.
    for (const auto& p : entry->points)
      if (in_range(r, a + p.position)) out.push_back({a + p.position, p.cost + 4.0});
    require_sorted::require_strictly_ascending("E1165a", ho::locations(out));
    return out;
  }
  for (long p : component_pattern_points(trie, r, w, a, b)) out.push_back({p, hyphen_costs::split_pattern_hyphen()});
  require_sorted::require_strictly_ascending("E1165b", ho::locations(out));
  for (const auto& o : out)
    if (!in_range(r, o.location_ix)) fail("E9917");
  return out;
}

// Points at the default cost, or at the cost of code 10 give or take rounding, get the inner-point
// cost; others keep theirs.
ho::hyphen_opportunities recost_known_points(const ho::hyphen_opportunities& known) {
  ho::hyphen_opportunities out = known;
  double code10 = enc_hyphenations::code_to_cost(10);
  for (auto& k : out)
    if (k.cost == hyphen_costs::known_default_cost() || std::fabs(k.cost - code10) <= 1e-12)
      k.cost = hyphen_costs::known_inner_point();
  return out;
}

namespace {

// The opposite of the test in recost_known_points; the two must agree on which costs count as
// defaults.
bool own_cost(double cost) {
  return cost != hyphen_costs::known_default_cost() &&
         std::fabs(cost - enc_hyphenations::code_to_cost(10)) > 1e-12;
}

ho::hyphen_opportunities known_within(const ho::hyphen_opportunities& known, range r) {
  ho::hyphen_opportunities out;
  for (const auto& k : known)
    if (in_range(r, static_cast<long>(k.location_ix))) out.push_back(k);
  return recost_known_points(out);
}

// The component [a, b) within the range, by the known points or its own.
ho::hyphen_opportunities component_points(const search_context& ctx, const hyphen_parser::hyphen_rules& trie,
                                          range r, const std::optional<ho::hyphen_opportunities>& known,
                                          const word_view& w, long a, long b) {
  if (known) return known_within(*known, r);
  return hyphenate_component(ctx, trie, r, w, a, b);
}

void append(ho::hyphen_opportunities& out, const ho::hyphen_opportunities& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Handles a single cut h. With one letter per character, h = 5, length 12 and range 2 .. 10, the
// first part may break at 2 .. 3, the cut is 5 and the second part may break at 7 .. 10. This
// keeps two characters between the cut and its neighbours, and joining in that order keeps the
// points ascending.
ho::hyphen_opportunities two_parts(const search_context& ctx, const hyphen_parser::hyphen_rules& trie, range r,
                                   const std::optional<ho::hyphen_opportunities>& known, const word_view& w, long h) {
  long len = length(w);
  ho::hyphen_opportunities first, cut, second;
  if (h + 2 <= r.hi) {
    auto p = two_chars_after(w, h, r.hi);
    if (p && std::max(*p, r.lo) <= r.hi) second = component_points(ctx, trie, {std::max(*p, r.lo), r.hi}, known, w, h, len);
  }
  if (in_range(r, h))
    cut.push_back({h, known ? hyphen_costs::known_sole_boundary() : hyphen_costs::sole_compound_boundary()});
  if (h - 2 >= r.lo) {
    auto u = two_chars_before(w, h);
    if (u && *u >= r.lo) first = component_points(ctx, trie, {r.lo, std::min(r.hi, *u)}, known, w, 0, h);
  }
  append(first, cut);
  append(first, second);
  return first;
}

// The graph with a direct cut dropped wherever a finer cutting reaches the
// same node: the component boundaries are its mandatory positions.
std::vector<simple_node> reduced_graph(const std::vector<simple_node>& graph) {
  // For each node, the earlier positions that can be reached from it, without itself. The lookup
  // by predecessor works because the graph is ascending, so that entry has already been filled.
  std::map<long, std::set<long>> leads_to;
  std::vector<simple_node> out;
  for (const auto& n : graph) {
    std::set<long> gathered;
    std::vector<long> kept;
    for (long j : n.simple_predecs) {
      // Predecessors come nearest first, so one already gathered is reached through a finer
      // cutting. With 7 from 4 or 0 and 4 from 0, the edge from 0 to 7 is dropped, which makes 4 a
      // component boundary though not a certain one.
      if (gathered.count(j)) continue;
      kept.push_back(j);
      gathered.insert(j);
      const auto& below = leads_to.at(j);
      gathered.insert(below.begin(), below.end());
    }
    leads_to[n.simple_ix] = gathered;
    out.push_back({n.simple_ix, kept});
  }
  // Every node must be reachable from the end, as split_graph provides.
  const auto& to_end = leads_to.at(graph.back().simple_ix);
  for (size_t i = 0; i + 1 < graph.size(); ++i)
    if (!to_end.count(graph[i].simple_ix)) fail("E6131");
  return out;
}

std::vector<long> cut_to_range(std::vector<long> positions, range r) {
  std::erase_if(positions, [&](long p) { return !in_range(r, p); });
  return positions;
}

// Compares two descending lists: m holds the cuts on every path of the full graph, b the component
// boundaries of the reduced one. A boundary found in both is certain, one found in b alone is
// optional.
ho::hyphen_opportunities many_parts(const search_context& ctx, const hyphen_parser::hyphen_rules& trie, range r,
                                    const std::optional<ho::hyphen_opportunities>& known, const word_view& w,
                                    const std::vector<simple_node>& graph) {
  long len = length(w);
  std::vector<long> m = cut_to_range(mandatory_positions(graph), r);  // descending
  std::vector<long> b = mandatory_positions(reduced_graph(graph));     // descending, len .. 0
  ho::hyphen_opportunities out;
  if (known) {
    b = cut_to_range(b, r);
    size_t mi = 0, bi = 0;
    // Known points ascend, so they are read backwards to keep step with b and m.
    for (auto it = known->rbegin(); it != known->rend(); ++it) {
      long p = static_cast<long>(it->location_ix);
      if (!in_range(r, p)) continue;
      double cost = hyphen_costs::known_inner_point();
      if (bi < b.size() && b[bi] == p) {
        ++bi;
        if (mi < m.size() && m[mi] == p) {
          ++mi;
          cost = hyphen_costs::known_certain_boundary();
        } else {
          cost = hyphen_costs::known_component_boundary();
        }
      }
      // The caller's own costs stay; the default ones are re-costed by role.
      double original = it->cost;
      out.push_back({p, own_cost(original) ? original : cost});
    }
    // Anything left over is a boundary within the range that was not among the known points.
    if (mi != m.size() || bi != b.size()) fail("L3948");
    std::reverse(out.begin(), out.end());
    return out;
  }
  // n is the highest position still open to breaks and q the end of the current component. The
  // range must end before the word does, or the first check in the loop fails.
  long n = r.hi, q = len;
  size_t mi = 0;
  // Goes from the end to the start, the component being o .. q-1. With one letter per character,
  // boundaries 11, 7, 4, 0 and range 2 .. 9, the component at 7 may break at 9, then come the cuts
  // 7 and 4, and the component at 0 may break at 2.
  for (long o : b) {
    if (!(n < q)) fail("R1119");
    if (o != len && n >= o + 2) {
      auto p = two_chars_after(w, o, n);
      if (p && std::max(*p, r.lo) <= n) append(out, hyphenate_component(ctx, trie, {std::max(*p, r.lo), n}, w, o, q));
    }
    if (r.lo <= o && o <= n) {
      bool certain = mi < m.size() && m[mi] == o;
      if (certain) ++mi;
      out.push_back({o, certain ? hyphen_costs::certain_compound_boundary() : hyphen_costs::optional_compound_boundary()});
    }
    auto before = o - 2 >= r.lo ? two_chars_before(w, o) : std::nullopt;
    // -1 closes the range: no later boundary can satisfy n >= o + 2 or o <= n.
    n = before && *before >= r.lo ? std::min(n, *before) : -1;
    q = o;
  }
  if (mi != m.size()) fail("L6293");
  // Components were added from last to first, while callers expect ascending positions.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The word must be letters without humps, and known points must ascend strictly. An empty
// candidate list is treated like none, so the word is then hyphenated as one piece.
ho::hyphen_opportunities search_split(const search_context& ctx, const hyphen_parser::hyphen_rules& trie, range r,
                                      const std::optional<ho::hyphen_opportunities>& known, const word_view& w) {
  enc::check_letters("R3648", w.word);
  if (!enc::camel_humps(w.word).empty()) fail("R8269");
  if (known) require_sorted::require_strictly_ascending("R4003", ho::locations(*known));
  long len = length(w);
  std::optional<std::vector<simple_node>> graph;
  auto candidates = split_candidates(w, len, known);
  if (candidates && !candidates->empty()) graph = split_graph(ctx, w, *candidates);
  ho::hyphen_opportunities out;
  if (!graph) {
    if (known) {
      out = known_within(*known, r);
    } else {
      for (long p : component_pattern_points(trie, r, w, 0, len)) out.push_back({p, hyphen_costs::split_pattern_hyphen()});
    }
  } else if (graph->size() == 3) {
    // Three nodes are the start, one cut and the end, so the cut is at index 1.
    out = two_parts(ctx, trie, r, known, w, (*graph)[1].simple_ix);
  } else {
    out = many_parts(ctx, trie, r, known, w, *graph);
  }
  // Checks the results of all routes in one place: strictly ascending, without duplicates, and
  // within the range.
  require_sorted::require_strictly_ascending("E9742", ho::locations(out));
  for (const auto& o : out)
    if (!in_range(r, o.location_ix)) fail("E2284");
  return out;
}

}  // namespace zelvar::search_split
