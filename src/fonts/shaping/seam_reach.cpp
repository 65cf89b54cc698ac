#include "fonts/shaping/seam_reach.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <tuple>
#include <utility>

#include "fonts/shaping/char_class.h"
#include "fonts/shaping/context.h"
#include "fonts/shaping/indic_class.h"
#include "fonts/shaping/khmer.h"
#include "fonts/shaping/shaping.h"
#include "unicode/codepoint.h"
#include "unicode/grapheme_boundary.h"
#include "unicode/script.h"
#include "unicode/unicode_category.h"
#include "unicode/unicode_props.h"

namespace zelvar::glyphery::seam_reach {

namespace {

using layout::class_def;
using layout::coverage;
using layout::glyph_set;

// The joining forms the Arabic shaper gives glyphs, one bit each; a
// feature of none of them acts on every form.
constexpr uint8_t isolated = 1, final_form = 2, medial = 4, initial = 8, every_form = 15;

uint8_t form_of_feature(tag::tag t) {
  if (t == tag::make("isol")) return isolated;
  if (t == tag::make("fina")) return final_form;
  if (t == tag::make("medi")) return medial;
  if (t == tag::make("init")) return initial;
  return every_form;
}

void add_glyph(glyph_set& s, uint16_t g) {
  const size_t w = g >> 6;
  if (s.words.size() <= w) s.words.resize(w + 1);
  s.words[w] |= uint64_t{1} << (g & 63);
}

void add_glyph(side& s, uint16_t g) {
  if (!s.all) add_glyph(s.glyphs, g);
}

void add_coverage(side& s, const coverage* c) {
  if (c && !s.all) s.glyphs.add(*c);
}

template <class F>
void for_each_covered(const coverage& c, F&& f) {
  if (c.format == 1) {
    for (size_t i = 0; i < c.glyph_array.size(); ++i) f(c.glyph_array[i], i);
    return;
  }
  for (const auto& r : c.range_records)
    for (uint32_t g = r.start_glyph; g <= r.end_glyph; ++g) f(static_cast<uint16_t>(g), r.start_coverage_index + (g - r.start_glyph));
}

// The glyphs of the classes `used` marks; every glyph when class 0, which
// holds every glyph the definition leaves out, is among them.
void add_classes(side& s, const class_def* cd, const std::vector<bool>& used) {
  if (s.all) return;
  if (!used.empty() && used[0]) {
    s.all = true;
    return;
  }
  if (!cd) return;
  auto is_used = [&](uint16_t c) { return c < used.size() && used[c]; };
  if (cd->format == 1) {
    for (size_t i = 0; i < cd->class_value_array.size(); ++i)
      if (is_used(cd->class_value_array[i])) add_glyph(s.glyphs, static_cast<uint16_t>(cd->start_glyph + i));
    return;
  }
  for (const auto& r : cd->class_range_records)
    if (is_used(r.class_value))
      for (uint32_t g = r.start_glyph; g <= r.end_glyph; ++g) add_glyph(s.glyphs, static_cast<uint16_t>(g));
}

void mark_used(std::vector<bool>& used, uint16_t c) {
  if (used.size() <= c) used.resize(size_t{c} + 1);
  used[c] = true;
}

// Every rule of a context lookup's rule sets, a set missing from the
// table aside.
template <class Sets, class F>
void each_rule(const Sets& sets, F&& f) {
  for (const auto& set : sets)
    if (set)
      for (const auto& r : *set) f(r);
}

struct gather {
  // The sides of each lookup, the one being read last; whether each is a
  // pair adjustment that skips no base; whether its lookup reads past
  // ligatures, and whether the one being read does; whether it would read
  // past them were a context lookup to apply it (mark to mark, which alone
  // attaches over marks but reads back by its flag when nested).
  std::vector<std::pair<side, side>> sides;
  std::vector<bool> pair_only, reads_past_ligatures, reads_past_ligatures_if_nested;
  bool reading_reads_past_ligatures = false;
  side* left = nullptr;
  side* right = nullptr;
  void next_lookup() {
    sides.emplace_back();
    pair_only.push_back(false);
    reads_past_ligatures.push_back(false);
    reads_past_ligatures_if_nested.push_back(false);
    reading_reads_past_ligatures = false;
    origin.push_back(-1);
    context_read = -1;
    left = &sides.back().first;
    right = &sides.back().second;
  }
  // By side, and by pair of rule_pairs: the contextual positioning lookup
  // it was read from, an index into contexts (-1 for any other); the one
  // being read; by index in GPOS's list, each such lookup's own. By pair of
  // rule_pairs: whether its lookup skips ligatures.
  std::vector<int32_t> origin, rule_origin;
  std::vector<bool> rule_reads_past_ligatures;
  int32_t context_read = -1;
  std::vector<std::shared_ptr<const layout::pos_lookup>> contexts;
  std::vector<std::pair<uint16_t, int32_t>> context_at;
  // Glyph to what a substitution may turn it into; of them, those that
  // keep it one glyph (no ligature of two or more).
  std::vector<std::pair<uint16_t, uint16_t>> becomes, plain;
  // Each substitution of GSUB with the lookup making it, whether it acts on
  // the glyph a pass of that lookup stands on (which a shaper may hold to a
  // joining form), and whether what it makes leaves the glyph's form behind
  // (a ligature, which takes its first glyph's, or copies).
  struct made {
    uint16_t from, to, lookup;
    bool at_pass, leaves_form;
  };
  std::vector<made> made_by;
  void record(uint16_t from, uint16_t to, bool at_pass, bool leaves_form) {
    becomes.emplace_back(from, to);
    made_by.push_back({from, to, lookup, at_pass, leaves_form});
  }
  void turn(uint16_t from, uint16_t to, bool leaves_form = false) {
    record(from, to, true, leaves_form);
    plain.emplace_back(from, to);
  }
  // Of the ligatures of two glyphs or more, the first glyph to the
  // ligature and the last to it; the lookup forming each (by its index in
  // GSUB's list) to its last glyph.
  std::vector<std::pair<uint16_t, uint16_t>> first_of, last_of, last_by_lookup;
  uint16_t lookup = 0;
  // Glyphs a multiple substitution splits or deletes; deleted.
  glyph_set split, deleted;
  // Whether a lookup skips ligatures; forms ligatures; attaches marks to
  // a ligature's components.
  bool skips_ligatures = false, forms_ligatures = false, reads_components = false;

  void both(uint16_t g) {
    add_glyph(*left, g);
    add_glyph(*right, g);
  }
  void both(const coverage* c) {
    add_coverage(*left, c);
    add_coverage(*right, c);
  }
  void both_all() { left->all = right->all = true; }

  // A context lookup reads together only the glyphs its rules put next to
  // each other, in reading order: the backtrack (stored closest first)
  // reversed, the first input glyph (one of the coverage), the rest of the
  // input, the lookahead. Each element of a rule stands on the left side
  // where one follows it and on the right where one precedes it; the
  // lookups a rule applies are read as lookups of their own.
  // The pairs of sides the rules of context lookups give, beside each
  // lookup's own.
  std::vector<std::pair<side, side>> rule_pairs;
  // A class rule is read pair by pair: the union of one lookup's sides
  // would pair a class that stands left of one element with the class
  // right of another, and a rule with one element of class 0 (every glyph
  // its definition leaves out) would bind every seam. Only two elements
  // next to each other in a rule are read together at a seam, so each
  // such pair of (definition, class) is a pair of sides of its own; the
  // first input element is its coverage.
  static constexpr uint32_t first_element = 3u << 16;
  using class_pair = std::pair<uint32_t, uint32_t>;
  using rule_sides = std::vector<class_pair>;
  enum class seq : uint8_t { backtrack, input, lookahead, first };
  struct element {
    seq in;
    uint16_t value;
  };
  template <class Mark>
  static void each_adjacent(const std::vector<element>& rule, Mark&& mark) {
    for (size_t k = 0; k + 1 < rule.size(); ++k) {
      mark(rule[k], true);
      mark(rule[k + 1], false);
    }
  }
  static std::vector<element> chained_rule(const std::vector<uint16_t>& back, const std::vector<uint16_t>& in,
                                           const std::vector<uint16_t>& ahead) {
    std::vector<element> r;
    r.reserve(back.size() + in.size() + ahead.size() + 1);
    for (size_t k = back.size(); k > 0; --k) r.push_back({seq::backtrack, back[k - 1]});
    r.push_back({seq::first, 0});
    for (uint16_t v : in) r.push_back({seq::input, v});
    for (uint16_t v : ahead) r.push_back({seq::lookahead, v});
    return r;
  }
  // Rules of glyphs: each element is its glyph, the first the coverage.
  void glyph_rule(const std::vector<element>& rule, const coverage* cov) {
    bool first_left = false, first_right = false;
    each_adjacent(rule, [&](const element& e, bool on_left) {
      if (e.in == seq::first) (on_left ? first_left : first_right) = true;
      else add_glyph(on_left ? *left : *right, e.value);
    });
    if (first_left) add_coverage(*left, cov);
    if (first_right) add_coverage(*right, cov);
  }
  void class_rule(const std::vector<element>& rule, rule_sides& used) {
    auto key = [](const element& e) {
      return e.in == seq::first ? first_element : (static_cast<uint32_t>(e.in) << 16 | e.value);
    };
    for (size_t k = 0; k + 1 < rule.size(); ++k) used.emplace_back(key(rule[k]), key(rule[k + 1]));
  }
  void class_sides(rule_sides& used, const coverage* cov, const std::array<const class_def*, 3>& defs) {
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    auto fill = [&](side& s, uint32_t key) {
      if (key == first_element) return add_coverage(s, cov);
      std::vector<bool> one;
      mark_used(one, static_cast<uint16_t>(key & 0xFFFF));
      add_classes(s, defs[key >> 16], one);
    };
    // Pairs with one left element share its side, their right ones joined.
    for (size_t k = 0; k < used.size();) {
      std::pair<side, side> p;
      fill(p.first, used[k].first);
      for (const uint32_t l = used[k].first; k < used.size() && used[k].first == l; ++k) fill(p.second, used[k].second);
      rule_pairs.push_back(std::move(p));
      rule_origin.push_back(context_read);
      rule_reads_past_ligatures.push_back(reading_reads_past_ligatures);
    }
  }
  // A rule of coverages is read pair by pair too: a lookup may hold many
  // such rules, one a subtable, whose union would pair the coverages of
  // any two.
  void coverage_rule(const std::vector<const coverage*>& rule) {
    for (size_t k = 0; k + 1 < rule.size(); ++k) {
      std::pair<side, side> p;
      add_coverage(p.first, rule[k]);
      add_coverage(p.second, rule[k + 1]);
      rule_pairs.push_back(std::move(p));
      rule_origin.push_back(context_read);
      rule_reads_past_ligatures.push_back(reading_reads_past_ligatures);
    }
  }

  // The lookups the context lookups of the list being read apply; by
  // lookup of the list, where its own begin.
  std::vector<uint16_t> nested;
  std::vector<size_t> nested_at;
  void note_nested(const std::vector<layout::sequence_lookup_record>& records) {
    for (const auto& r : records) nested.push_back(r.lookup_list_index);
  }

  void context(const layout::sequence_context& s) {
    note_nested(s.lookup_records);
    each_rule(s.rule_sets, [&](const auto& r) { note_nested(r.lookup_records); });
    if (s.format == 3) {
      std::vector<const coverage*> rule;
      for (const auto& c : s.coverages) rule.push_back(c.get());
      coverage_rule(rule);
      return;
    }
    const std::vector<uint16_t> none;
    if (s.format == 1) {
      each_rule(s.rule_sets,
                [&](const auto& r) { glyph_rule(chained_rule(none, r.input_sequence, none), s.cov.get()); });
      return;
    }
    rule_sides used;
    each_rule(s.rule_sets, [&](const auto& r) { class_rule(chained_rule(none, r.input_sequence, none), used); });
    class_sides(used, s.cov.get(), {nullptr, s.cls.get(), nullptr});
  }

  void chain(const layout::chained_sequence_context& s) {
    note_nested(s.lookup_records);
    each_rule(s.rule_sets, [&](const auto& r) { note_nested(r.lookup_records); });
    if (s.format == 3) {
      std::vector<const coverage*> rule;
      for (size_t k = s.backtrack_coverages.size(); k > 0; --k) rule.push_back(s.backtrack_coverages[k - 1].get());
      for (const auto* list : {&s.input_coverages, &s.lookahead_coverages})
        for (const auto& c : *list) rule.push_back(c.get());
      coverage_rule(rule);
      return;
    }
    if (s.format == 1) {
      each_rule(s.rule_sets, [&](const auto& r) {
        glyph_rule(chained_rule(r.backtrack_sequence, r.input_sequence, r.lookahead_sequence), s.cov.get());
      });
      return;
    }
    rule_sides used;
    each_rule(s.rule_sets, [&](const auto& r) {
      class_rule(chained_rule(r.backtrack_sequence, r.input_sequence, r.lookahead_sequence), used);
    });
    class_sides(used, s.cov.get(),
                {s.backtrack_class_def.get(), s.input_class_def.get(), s.lookahead_class_def.get()});
  }

  void subst(const layout::subst_subtables& subs) {
    switch (static_cast<layout::subst_kind>(subs.index())) {
      case layout::subst_kind::single:
        for (const auto& s : std::get<0>(subs))
          if (s.cov)
            for_each_covered(*s.cov, [&](uint16_t g, size_t i) {
              if (s.format == 1) turn(g, static_cast<uint16_t>(g + s.delta_glyph_id));
              else if (i < s.substitute_glyph_ids.size()) turn(g, s.substitute_glyph_ids[i]);
            });
        break;
      case layout::subst_kind::multiple:
        for (const auto& s : std::get<1>(subs))
          if (s.cov)
            for_each_covered(*s.cov, [&](uint16_t g, size_t i) {
              if (i >= s.sequences.size()) return;
              // A glyph deleted brings the glyph before it to the seam.
              if (s.sequences[i].empty()) {
                both(g);
                add_glyph(deleted, g);
              }
              if (s.sequences[i].size() != 1) add_glyph(split, g);
              for (uint16_t h : s.sequences[i]) turn(g, h, s.sequences[i].size() != 1);
            });
        break;
      case layout::subst_kind::alternate:
        for (const auto& s : std::get<2>(subs))
          if (s.cov)
            for_each_covered(*s.cov, [&](uint16_t g, size_t i) {
              if (i < s.alternate_sets.size())
                for (uint16_t h : s.alternate_sets[i]) turn(g, h);
            });
        break;
      case layout::subst_kind::ligature:
        for (const auto& s : std::get<3>(subs))
          if (s.cov)
            for_each_covered(*s.cov, [&](uint16_t g, size_t i) {
              if (i >= s.ligature_sets.size()) return;
              for (const auto& l : s.ligature_sets[i]) {
                forms_ligatures = true;
                if (l.component_glyphs.empty()) {
                  turn(g, l.ligature_glyph);
                  continue;
                }
                // Each glyph but the last is read with the one after it.
                add_glyph(*left, g);
                first_of.emplace_back(g, l.ligature_glyph);
                last_of.emplace_back(l.component_glyphs.back(), l.ligature_glyph);
                last_by_lookup.emplace_back(lookup, l.component_glyphs.back());
                record(g, l.ligature_glyph, true, true);
                for (size_t k = 0; k < l.component_glyphs.size(); ++k) {
                  const uint16_t c = l.component_glyphs[k];
                  if (k + 1 < l.component_glyphs.size()) add_glyph(*left, c);
                  add_glyph(*right, c);
                  record(c, l.ligature_glyph, false, true);
                }
              }
            });
        break;
      case layout::subst_kind::context:
        for (const auto& s : std::get<4>(subs)) context(s);
        break;
      case layout::subst_kind::chain_context:
        for (const auto& s : std::get<5>(subs)) chain(s);
        break;
      case layout::subst_kind::reverse_chain:
        for (const auto& s : std::get<6>(subs)) {
          both(s.cov.get());
          for (const auto& c : s.backtrack_coverages) both(c.get());
          for (const auto& c : s.lookahead_coverages) both(c.get());
          if (s.cov)
            for_each_covered(*s.cov, [&](uint16_t g, size_t i) {
              if (i < s.substitute_glyphs.size()) turn(g, s.substitute_glyphs[i]);
            });
        }
        break;
    }
  }

  void pos(const layout::pos_subtables& subs) {
    switch (static_cast<layout::pos_kind>(subs.index())) {
      case layout::pos_kind::single:
        break;
      case layout::pos_kind::pair:
        for (const auto& s : std::get<1>(subs)) {
          add_coverage(*left, s.cov.get());
          if (s.format == 2) {
            // Class 0 of the second glyph is every glyph its classes leave out.
            right->all = true;
            continue;
          }
          for (const auto& set : s.pair_sets)
            for (const auto& r : set) add_glyph(*right, r.second_glyph);
        }
        break;
      case layout::pos_kind::cursive:
        for (const auto& s : std::get<2>(subs)) both(s.cov.get());
        break;
      case layout::pos_kind::mark_base:
      case layout::pos_kind::mark_mark:
        // Both are read as a mark after its base, the earlier mark being
        // the base of mark to mark.
        for (const auto& s : subs.index() == 3 ? std::get<3>(subs) : std::get<5>(subs)) {
          add_coverage(*left, s.base_coverage.get());
          add_coverage(*right, s.mark_coverage.get());
        }
        break;
      case layout::pos_kind::mark_lig:
        reads_components = true;
        for (const auto& s : std::get<4>(subs)) {
          add_coverage(*left, s.ligature_coverage.get());
          add_coverage(*right, s.mark_coverage.get());
        }
        break;
      case layout::pos_kind::context:
        for (const auto& s : std::get<6>(subs)) context(s);
        break;
      case layout::pos_kind::chain_context:
        for (const auto& s : std::get<7>(subs)) chain(s);
        break;
    }
  }

  // A glyph stands on a side when anything it can become does.
  void close(side& s) {
    if (s.all) return;
    close(s.glyphs);
  }
  // Each glyph the set holds, then each it takes in, is followed back to
  // what can become it: a font with many sides and many substitutions
  // would pay their product for every pass over the whole list.
  std::vector<std::pair<uint16_t, uint16_t>> became;  // `becomes` turned, sorted
  void close(glyph_set& s) {
    if (became.size() != becomes.size()) {
      became.clear();
      for (const auto& [from, to] : becomes) became.emplace_back(to, from);
      std::sort(became.begin(), became.end());
    }
    std::vector<uint16_t> todo;
    for (size_t w = 0; w < s.words.size(); ++w)
      for (uint64_t bits = s.words[w]; bits; bits &= bits - 1)
        todo.push_back(static_cast<uint16_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
    while (!todo.empty()) {
      const uint16_t g = todo.back();
      todo.pop_back();
      for (auto it = std::lower_bound(became.begin(), became.end(), std::pair<uint16_t, uint16_t>{g, 0});
           it != became.end() && it->first == g; ++it)
        if (!s.holds(it->second)) {
          add_glyph(s, it->second);
          todo.push_back(it->second);
        }
    }
  }
};

// Of a list's lookups, those `only` marks (every one where it is null); a
// lookup left out reads nothing, but keeps its place in the list.
template <class Fetch>
layout::read_result<bool> gather_list(layout::table_cache* cache, gather& g, Fetch&& fetch,
                                      const std::vector<bool>* only = nullptr) {
  if (!cache || !cache->layout_table.lookups) return true;
  const layout::lookup_list& list = *cache->layout_table.lookups;
  for (size_t i = 0; i < list.lookup_offsets.size(); ++i) {
    g.next_lookup();
    g.lookup = static_cast<uint16_t>(i);
    g.nested_at.push_back(g.nested.size());
    if (only && !(i < only->size() && (*only)[i])) continue;
    auto l = fetch(list, *cache, i);
    if (!l) return l.error();
    const context::match_flags flags = context::match_flags::from_lookup_flag((*l)->lookup_flag);
    // A mark attaches to the nearest base before it, whatever the lookup's
    // flag says: skipping bases widens no other attachment's reach.
    bool attaches = false, attaches_to_marks = false;
    if constexpr (std::is_same_v<std::decay_t<decltype((*l)->subtables)>, layout::pos_subtables>) {
      const auto kind = static_cast<layout::pos_kind>((*l)->subtables.index());
      attaches = kind == layout::pos_kind::mark_base || kind == layout::pos_kind::mark_lig;
      attaches_to_marks = kind == layout::pos_kind::mark_mark;
    }
    if (flags.ignore_bases && !attaches) g.both_all();
    if (flags.ignore_ligatures) {
      g.skips_ligatures = true;
      // Marks attach over marks alone, past no ligature, but for mark to
      // mark applied by a context lookup, which reads back by the flag.
      g.reads_past_ligatures.back() = !attaches && !attaches_to_marks;
      g.reads_past_ligatures_if_nested.back() = attaches_to_marks;
      g.reading_reads_past_ligatures = true;
    }
    if constexpr (std::is_same_v<std::decay_t<decltype((*l)->subtables)>, layout::subst_subtables>) {
      g.subst((*l)->subtables);
    } else {
      const auto kind = static_cast<layout::pos_kind>((*l)->subtables.index());
      if (kind == layout::pos_kind::context || kind == layout::pos_kind::chain_context) {
        g.context_read = static_cast<int32_t>(g.contexts.size());
        g.origin.back() = g.context_read;
        g.contexts.push_back(*l);
        g.context_at.emplace_back(static_cast<uint16_t>(i), g.context_read);
      }
      g.pos((*l)->subtables);
      g.pair_only.back() =
          !flags.ignore_bases && static_cast<layout::pos_kind>((*l)->subtables.index()) == layout::pos_kind::pair;
    }
  }
  return true;
}

// The GSUB lookups of the features with those tags, in every script and
// language, and every lookup a context lookup among them applies, however
// deeply: all a shaper applying those features alone may run, by index.
layout::read_result<std::vector<bool>> lookups_of_features(layout::table_cache& gsub,
                                                           const std::vector<tag::tag>& features) {
  std::vector<bool> out;
  const auto& l = gsub.layout_table;
  if (!l.features || !l.lookups) return out;
  const size_t count = l.lookups->lookup_offsets.size();
  out.assign(count, false);
  std::vector<uint16_t> todo;
  for (const auto& f : l.features->records)
    if (std::find(features.begin(), features.end(), f.feature_tag) != features.end())
      todo.insert(todo.end(), f.table.lookup_indices.begin(), f.table.lookup_indices.end());
  auto note = [&](const std::vector<layout::sequence_lookup_record>& records) {
    for (const auto& r : records) todo.push_back(r.lookup_list_index);
  };
  while (!todo.empty()) {
    const uint16_t i = todo.back();
    todo.pop_back();
    if (i >= count || out[i]) continue;
    out[i] = true;
    auto fetched = layout::fetch_subst_lookup(*l.lookups, gsub, i);
    if (!fetched) return fetched.error();
    const layout::subst_subtables& subs = (*fetched)->subtables;
    auto rules = [&](const auto& subtables) {
      for (const auto& c : subtables) {
        note(c.lookup_records);
        each_rule(c.rule_sets, [&](const auto& r) { note(r.lookup_records); });
      }
    };
    if (subs.index() == static_cast<size_t>(layout::subst_kind::context)) rules(std::get<4>(subs));
    else if (subs.index() == static_cast<size_t>(layout::subst_kind::chain_context)) rules(std::get<5>(subs));
  }
  return out;
}

// The glyphs that end a ligature a lookup run before the joining forms are
// given may form: one of a 'ccmp' feature, in any script or language, or
// one such a lookup applies, however deeply. Each glyph takes its joining
// type from its character before those lookups, and a ligature keeps its
// first glyph's, which the forms are then given by.
glyph_set ends_of_early_ligatures(const layout::table_cache* gsub, const gather& g) {
  glyph_set out;
  if (!gsub || !gsub->layout_table.features) return out;
  const size_t count = g.nested_at.size();
  std::vector<bool> early(count, false);
  std::vector<uint16_t> todo;
  auto reach_lookup = [&](uint16_t i) {
    if (i < count && !early[i]) {
      early[i] = true;
      todo.push_back(i);
    }
  };
  for (const auto& f : gsub->layout_table.features->records)
    if (f.feature_tag == tag::make("ccmp"))
      for (uint16_t i : f.table.lookup_indices) reach_lookup(i);
  while (!todo.empty()) {
    const size_t i = todo.back();
    todo.pop_back();
    const size_t end = i + 1 < count ? g.nested_at[i + 1] : g.nested.size();
    for (size_t k = g.nested_at[i]; k < end; ++k) reach_lookup(g.nested[k]);
  }
  for (const auto& [lookup, last] : g.last_by_lookup)
    if (early[lookup]) add_glyph(out, last);
  return out;
}

// By GSUB lookup, the joining forms a glyph must bear for the lookup to act
// on it where a pass of it stands: the forms of the features listing it, in
// any script and language; every form for a lookup any other of those
// features lists, or a context lookup applies (it acts wherever the rule
// puts it, whatever the form there).
std::vector<uint8_t> forms_of_lookups(const layout::table_cache& gsub, const std::vector<tag::tag>& features,
                                      const std::vector<uint16_t>& nested) {
  const auto& l = gsub.layout_table;
  std::vector<uint8_t> out(l.lookups ? l.lookups->lookup_offsets.size() : 0, 0);
  auto give = [&](uint16_t i, uint8_t f) {
    if (i < out.size()) out[i] |= f;
  };
  if (l.features)
    for (const auto& r : l.features->records)
      if (std::find(features.begin(), features.end(), r.feature_tag) != features.end())
        for (uint16_t i : r.table.lookup_indices) give(i, form_of_feature(r.feature_tag));
  for (uint16_t i : nested) give(i, every_form);
  return out;
}

}  // namespace

layout::read_result<reach> reach::of(layout::table_cache* gsub, layout::table_cache* gpos,
                                     const layout::glyph_definitions* gdef,
                                     const std::vector<tag::tag>* gsub_features) {
  std::optional<std::vector<bool>> applied;
  if (gsub && gsub_features) {
    auto r = lookups_of_features(*gsub, *gsub_features);
    if (!r) return r.error();
    applied = std::move(*r);
  }
  gather g;
  if (auto r = gather_list(gsub, g, layout::fetch_subst_lookup, applied ? &*applied : nullptr); !r)
    return r.error();
  glyph_set early_last = ends_of_early_ligatures(gsub, g);
  std::vector<uint8_t> forms;
  if (applied) forms = forms_of_lookups(*gsub, *gsub_features, g.nested);
  const size_t gpos_first = g.sides.size();
  g.nested_at.clear();
  g.nested.clear();
  if (auto r = gather_list(gpos, g, layout::fetch_pos_lookup); !r) return r.error();
  // A pair adjustment a context lookup applies hangs on that context too.
  for (uint16_t i : g.nested)
    if (gpos_first + i < g.pair_only.size()) {
      g.pair_only[gpos_first + i] = false;
      if (g.reads_past_ligatures_if_nested[gpos_first + i]) g.reads_past_ligatures[gpos_first + i] = true;
    }
  // A contextual lookup another applies matches where that one picks, not
  // at every glyph: not told for the text at hand.
  for (uint16_t i : g.nested)
    for (const auto& [at, c] : g.context_at)
      if (at == i) g.contexts[static_cast<size_t>(c)] = nullptr;
  // A ligature gives the glyphs after it the number of its components,
  // which tells a mark attached to a ligature its component; with glyph
  // classes the giving stops at the next base or ligature, without them it
  // runs to the end of the run, past any seam, and a ligature formed before
  // the seam would change where a mark after it attaches.
  if (g.forms_ligatures && g.reads_components && !(gdef && gdef->glyph_class_def)) {
    g.next_lookup();
    g.both_all();
  }
  for (std::size_t k = 0; k < g.rule_pairs.size(); ++k) {
    g.sides.push_back(std::move(g.rule_pairs[k]));
    g.pair_only.push_back(false);
    g.reads_past_ligatures.push_back(g.rule_reads_past_ligatures[k]);
    g.reads_past_ligatures_if_nested.push_back(false);
    g.origin.push_back(g.rule_origin[k]);
  }
  reach out;
  for (std::size_t k = 0; k < g.sides.size(); ++k) {
    auto& [left, right] = g.sides[k];
    // A lookup that reads no two glyphs together binds no seam.
    if (!left.all && !right.all && (left.glyphs.words.empty() || right.glyphs.words.empty())) continue;
    if (applied) out.open_sides_.emplace_back(left, right);
    g.close(left);
    g.close(right);
    out.sides_.emplace_back(std::move(left), std::move(right));
    out.pair_only_.push_back(g.pair_only[k]);
    out.skips_ligature_.push_back(g.reads_past_ligatures[k]);
    out.context_of_.push_back(g.origin[k]);
  }
  out.contexts_ = std::move(g.contexts);
  out.gdef_ = gdef;
  g.close(g.deleted);
  out.may_vanish_ = std::move(g.deleted);
  out.split_ = std::move(g.split);
  out.early_last_ = std::move(early_last);
  out.skips_ligatures_ = g.skips_ligatures;
  auto sorted = [](std::vector<std::pair<uint16_t, uint16_t>> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  out.first_of_ = sorted(std::move(g.first_of));
  out.last_of_ = sorted(std::move(g.last_of));
  out.becomes_ = sorted(std::move(g.plain));
  if (applied) {
    out.by_forms_ = true;
    for (const auto& m : g.made_by) {
      const uint8_t f = m.at_pass && m.lookup < forms.size() ? forms[m.lookup] : every_form;
      out.made_.push_back({m.from, m.to, f, m.leaves_form});
    }
    std::sort(out.made_.begin(), out.made_.end(), [](const made& a, const made& b) {
      return std::tie(a.from, a.to, a.forms, a.leaves_form) < std::tie(b.from, b.to, b.forms, b.leaves_form);
    });
    out.made_.erase(std::unique(out.made_.begin(), out.made_.end(),
                                [](const made& a, const made& b) {
                                  return a.from == b.from && a.to == b.to && a.forms == b.forms &&
                                         a.leaves_form == b.leaves_form;
                                }),
                    out.made_.end());
  }
  return out;
}

bool reach::free(uint16_t before, uint16_t after) const {
  for (uint16_t g : {before, after}) {
    const uint16_t c = layout::gdef_glyph_class(gdef_, g);
    if (c == 3 || c == 4) return false;
  }
  // A lookup that skips no ligatures reads a ligature as the glyph it is,
  // which its sides count; one that skips them reads past a ligature
  // before the seam the glyphs before it with `after`, and past one after
  // it `before` with the glyphs after it. So a run of "fi" ligatures is cut
  // after each where no lookup but mark attachment skips ligatures.
  const bool ligature_before = layout::gdef_glyph_class(gdef_, before) == 2;
  const bool ligature_after = layout::gdef_glyph_class(gdef_, after) == 2;
  for (std::size_t k = 0; k < sides_.size(); ++k) {
    const auto& [left, right] = sides_[k];
    if (left.holds(before) && right.holds(after)) return false;
    if (skips_ligature_[k] && ((ligature_before && (ligature_after || right.holds(after))) ||
                               (ligature_after && left.holds(before))))
      return false;
  }
  return true;
}

bool reach::reads_as_pair(uint16_t before, uint16_t after) const {
  for (uint16_t g : {before, after}) {
    const uint16_t c = layout::gdef_glyph_class(gdef_, g);
    if (c == 2 || c == 3 || c == 4) return false;
  }
  for (std::size_t k = 0; k < sides_.size(); ++k)
    if (!pair_only_[k] && sides_[k].first.holds(before) && sides_[k].second.holds(after)) return false;
  return true;
}

namespace {

// The glyphs of one side of a seam a lookup does not skip, each once, and
// how many it holds in all; where the side's order is known, also all of
// them in reading order outward from the seam (the last before it first),
// each with the glyphs its place may hold (a stretch of that list).
struct unskipped {
  std::vector<uint16_t> glyphs;
  std::vector<uint16_t> from_seam;
  std::vector<std::pair<uint32_t, uint32_t>> place;
  size_t count = 0;
  bool in_order = false;
  unskipped(const context::match_flags& f, const layout::glyph_definitions* gdef, std::span<const uint16_t> side,
            std::span<const uint32_t> places, bool before_seam)
      : in_order(places.size() == side.size() && !side.empty()) {
    std::vector<uint32_t> at;
    for (size_t i = 0; i < side.size(); ++i)
      if (context::is_unignored(f, gdef, side[i])) {
        ++count;
        glyphs.push_back(side[i]);
        if (in_order) at.push_back(places[i]);
      }
    if (in_order) {
      from_seam = glyphs;
      if (before_seam) {
        std::reverse(from_seam.begin(), from_seam.end());
        std::reverse(at.begin(), at.end());
      }
      place.resize(at.size());
      for (size_t i = 0; i < at.size();) {
        size_t j = i + 1;
        while (j < at.size() && at[j] == at[i]) ++j;
        for (size_t k = i; k < j; ++k) place[k] = {static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
        i = j;
      }
    }
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  }
};

// Whether a rule of `m` elements in reading order, `match(e, g)` telling
// whether element e matches glyph g, can match a window across the seam:
// some k of its elements before the seam, the rest after. The elements
// nearest the seam match the glyphs nearest it the lookup does not skip:
// the t-th from the seam one the t-th place from it may hold, where the
// side's order is known, else some glyph of that side; as many as the side
// holds, those past it lying in text not known, which may match anything.
template <class Match>
bool window_may_match(size_t m, Match&& match, const unskipped& left, const unskipped& right) {
  auto some = [&](const unskipped& side, size_t e, size_t t) {
    if (side.in_order) {
      for (uint32_t i = side.place[t].first; i < side.place[t].second; ++i)
        if (match(e, side.from_seam[i])) return true;
      return false;
    }
    return std::any_of(side.glyphs.begin(), side.glyphs.end(), [&](uint16_t g) { return match(e, g); });
  };
  for (size_t k = 1; k < m; ++k) {
    bool may = true;
    for (size_t t = 0; may && t < std::min(k, left.count); ++t) may = some(left, k - 1 - t, t);
    for (size_t t = 0; may && t < std::min(m - k, right.count); ++t) may = some(right, k + t, t);
    if (may) return true;
  }
  return false;
}

// A rule's elements in reading order, as the shaper matches them: the
// backtrack (stored closest first) reversed, the first input glyph (by
// `first`), the rest of the input, the lookahead. A rule that applies a
// lookup past its input may act past the window it matched, across the
// seam from it.
template <class First>
bool rule_may_match(const context::match_sequence& back, First&& first, const context::match_sequence& in,
                    const context::match_sequence& ahead, const std::vector<layout::sequence_lookup_record>& records,
                    const unskipped& left, const unskipped& right) {
  for (const auto& r : records)
    if (r.sequence_index > in.length) return true;
  const size_t b = back.length;
  auto match = [&](size_t e, uint16_t g) {
    if (e < b) return context::match_element(back, b - 1 - e, g);
    if (e == b) return first(g);
    if (e - b - 1 < in.length) return context::match_element(in, e - b - 1, g);
    return context::match_element(ahead, e - b - 1 - in.length, g);
  };
  return window_may_match(b + 1 + in.length + ahead.length, match, left, right);
}

// Whether a glyph of the coverage picks a rule set past the sets, where the
// shaper fails on it: the run then shapes otherwise than a side without it.
template <class Sets>
bool picks_past_the_sets(const Sets& sets, const layout::coverage& cov, const layout::class_def* cls, uint16_t g) {
  const auto ci = layout::coverage_index(cov, g);
  return ci && (cls ? layout::glyph_class(*cls, g) : *ci) >= sets.size();
}

// The pairs of a list sorted by their first glyph that begin with g.
std::pair<std::vector<std::pair<uint16_t, uint16_t>>::const_iterator,
          std::vector<std::pair<uint16_t, uint16_t>>::const_iterator>
from_glyph(const std::vector<std::pair<uint16_t, uint16_t>>& list, uint16_t g) {
  auto lo = std::lower_bound(list.begin(), list.end(), std::pair<uint16_t, uint16_t>{g, 0});
  auto hi = lo;
  while (hi != list.end() && hi->first == g) ++hi;
  return {lo, hi};
}

bool holds(const std::vector<uint16_t>& v, uint16_t g) { return std::find(v.begin(), v.end(), g) != v.end(); }

// A letter, number or punctuation mark that is no mark, selector or
// modifier staying with the character before it.
bool plain_character(char32_t c) {
  using unicode_category::general_category;
  const auto g = static_cast<general_category>(unicode_props::general_category(c));
  const bool letter = g >= general_category::category_lu && g <= general_category::category_lo;
  const bool number = g >= general_category::category_nd && g <= general_category::category_no;
  const bool punctuation = g >= general_category::category_pc && g <= general_category::category_po;
  if (!letter && !number && !punctuation) return false;
  if (codepoint::is_known_variation_selector(c) || codepoint::is_emoji_modifier(c)) return false;
  return char_class::modified_combining_class(c) == 0;
}

}  // namespace

bool reach::may_read_across(const layout::pos_lookup& l, std::span<const uint16_t> left,
                            std::span<const uint16_t> right, read_order in_order) const {
  const context::match_flags flags = context::match_flags::from_lookup_flag(l.lookup_flag);
  const unskipped before(flags, gdef_, left, in_order.left, true), after(flags, gdef_, right, in_order.right, false);
  using context::match_sequence;
  const match_sequence none;
  // Formats 1 and 2: each rule set with the glyphs that pick it first.
  auto by_sets = [&](const auto& s, const layout::class_def* cls, auto&& each_rule_of) {
    if (!s.cov) return false;
    for (const unskipped* side : {&before, &after})
      for (uint16_t g : side->glyphs)
        if (picks_past_the_sets(s.rule_sets, *s.cov, cls, g)) return true;
    for (size_t set = 0; set < s.rule_sets.size(); ++set) {
      if (!s.rule_sets[set]) continue;
      auto first = [&](uint16_t g) {
        const auto ci = layout::coverage_index(*s.cov, g);
        return ci && (cls ? layout::glyph_class(*cls, g) : *ci) == set;
      };
      for (const auto& r : *s.rule_sets[set])
        if (each_rule_of(r, first)) return true;
    }
    return false;
  };
  auto covered_first = [](const layout::coverage_ref& c) {
    return [&c](uint16_t g) { return c && layout::coverage_index(*c, g).has_value(); };
  };
  switch (static_cast<layout::pos_kind>(l.subtables.index())) {
    case layout::pos_kind::context:
      for (const auto& s : std::get<6>(l.subtables)) {
        if (s.format == 3) {
          if (s.coverages.empty()) return true;
          const match_sequence in = match_sequence::of_coverages(s.coverages.data() + 1, s.coverages.size() - 1);
          if (rule_may_match(none, covered_first(s.coverages[0]), in, none, s.lookup_records, before, after))
            return true;
          continue;
        }
        const layout::class_def* cls = s.format == 2 ? s.cls.get() : nullptr;
        if (s.format == 2 && !cls) return true;
        if (by_sets(s, cls, [&](const layout::sequence_rule& r, auto&& first) {
              const match_sequence in = cls ? match_sequence::of_classes(*cls, r.input_sequence)
                                            : match_sequence::of_glyphs(r.input_sequence);
              return rule_may_match(none, first, in, none, r.lookup_records, before, after);
            }))
          return true;
      }
      return false;
    case layout::pos_kind::chain_context:
      for (const auto& s : std::get<7>(l.subtables)) {
        if (s.format == 3) {
          if (s.input_coverages.empty()) return true;
          const match_sequence back = match_sequence::of_coverages(s.backtrack_coverages.data(), s.backtrack_coverages.size());
          const match_sequence in =
              match_sequence::of_coverages(s.input_coverages.data() + 1, s.input_coverages.size() - 1);
          const match_sequence ahead =
              match_sequence::of_coverages(s.lookahead_coverages.data(), s.lookahead_coverages.size());
          if (rule_may_match(back, covered_first(s.input_coverages[0]), in, ahead, s.lookup_records, before, after))
            return true;
          continue;
        }
        const bool classes = s.format == 2;
        if (classes && (!s.backtrack_class_def || !s.input_class_def || !s.lookahead_class_def)) return true;
        if (by_sets(s, classes ? s.input_class_def.get() : nullptr,
                    [&](const layout::chained_sequence_rule& r, auto&& first) {
                      if (!classes)
                        return rule_may_match(match_sequence::of_glyphs(r.backtrack_sequence), first,
                                              match_sequence::of_glyphs(r.input_sequence),
                                              match_sequence::of_glyphs(r.lookahead_sequence), r.lookup_records,
                                              before, after);
                      return rule_may_match(match_sequence::of_classes(*s.backtrack_class_def, r.backtrack_sequence),
                                            first, match_sequence::of_classes(*s.input_class_def, r.input_sequence),
                                            match_sequence::of_classes(*s.lookahead_class_def, r.lookahead_sequence),
                                            r.lookup_records, before, after);
                    }))
          return true;
      }
      return false;
    default:
      return true;
  }
}

bool reach::free_for(uint16_t before, uint16_t after, std::span<const uint16_t> left, std::span<const uint16_t> right,
                     read_order in_order) const {
  for (uint16_t g : {before, after}) {
    const uint16_t c = layout::gdef_glyph_class(gdef_, g);
    if (c == 2 || c == 3 || c == 4) return false;
  }
  // Each lookup told once: unknown, may read across, may not.
  std::vector<int8_t> told(contexts_.size(), -1);
  for (std::size_t k = 0; k < sides_.size(); ++k) {
    if (!sides_[k].first.holds(before) || !sides_[k].second.holds(after)) continue;
    const int32_t c = context_of_[k];
    if (c < 0 || !contexts_[static_cast<size_t>(c)]) return false;
    int8_t& t = told[static_cast<size_t>(c)];
    if (t < 0) t = may_read_across(*contexts_[static_cast<size_t>(c)], left, right, in_order) ? 1 : 0;
    if (t) return false;
  }
  return true;
}

bool reach::stays_whole(uint16_t mapped, bool before_seam) const {
  if (may_vanish_.holds(mapped)) return false;
  // Every glyph the mapped one can become, it among them (a few forms of a
  // letter; a glyph with more is not judged): each a base glyph by GDEF,
  // the class no lookup skips and at which a ligature's marking of the
  // glyphs after it stops, that no substitution splits. Nothing after the
  // glyph before the seam, or before the glyph after it, lies in its part
  // for a ligature to take in, so only a ligature it ends, or begins, can
  // take it, and the glyphs that ligature takes in lie on the glyph's own
  // side of the seam: it forms alike in the part and in the run. It may,
  // where no lookup skips ligatures (which would read across the seam past
  // it), as a ligature glyph stops the marking too; but not one formed
  // before the joining forms are given that the glyph before the seam
  // ends: it would carry its first letter's joining type to the seam, and
  // the letter after it, in the run, may join to it.
  constexpr size_t most = 256;
  const bool ligatures = !skips_ligatures_;
  std::vector<uint16_t> way{mapped};
  auto add = [&](uint16_t g) {
    if (holds(way, g)) return true;
    if (way.size() == most) return false;
    way.push_back(g);
    return true;
  };
  for (size_t i = 0; i < way.size(); ++i) {
    const uint16_t g = way[i];
    const uint16_t c = layout::gdef_glyph_class(gdef_, g);
    if (!(c == 1 || (ligatures && c == 2)) || split_.holds(g)) return false;
    if (before_seam && early_last_.holds(g)) return false;
    auto [llo, lhi] = from_glyph(before_seam ? last_of_ : first_of_, g);
    if (llo != lhi && !ligatures) return false;
    for (auto e = llo; e != lhi; ++e)
      if (!add(e->second)) return false;
    auto [lo, hi] = from_glyph(becomes_, g);
    for (auto e = lo; e != hi; ++e)
      if (!add(e->second)) return false;
  }
  return true;
}

bool reach::becomes_in_forms(uint16_t mapped, uint8_t forms, std::vector<uint16_t>& out) const {
  // A glyph is followed bearing its form until a substitution makes what
  // bears another (a ligature of a letter before it, copies), and from
  // there through every substitution.
  constexpr size_t most = 256;
  std::vector<std::pair<uint16_t, bool>> way{{mapped, true}};
  for (size_t i = 0; i < way.size(); ++i) {
    const auto [g, held] = way[i];
    auto lo = std::lower_bound(made_.begin(), made_.end(), g, [](const made& m, uint16_t v) { return m.from < v; });
    for (auto e = lo; e != made_.end() && e->from == g; ++e) {
      if (held && !(e->forms & forms)) continue;
      const std::pair<uint16_t, bool> next{e->to, held && !e->leaves_form};
      if (std::find(way.begin(), way.end(), next) != way.end()) continue;
      if (way.size() == most) return false;
      way.push_back(next);
    }
  }
  out.clear();
  for (const auto& [g, held] : way) out.push_back(g);
  return true;
}

bool reach::free_of_joining(uint16_t before, uint16_t after) const {
  // The sides hold every glyph that can become one a lookup reads, GPOS's
  // too, so the glyphs as mapped answer for every form they take.
  if (free(before, after)) return stays_whole(before, true) && stays_whole(after, false);
  if (!by_forms_) return false;
  // Line breaking asks again at every break it weighs, of the few pairs of
  // letters a text's pieces meet at.
  const uint32_t key = uint32_t{before} << 16 | after;
  if (auto it = judged_.find(key); it != judged_.end()) return it->second;
  return judged_[key] = free_in_forms(before, after);
}

bool reach::free_in_forms(uint16_t before, uint16_t after) const {
  if (!stays_whole(before, true) || !stays_whole(after, false)) return false;
  // Of the forms they can take at the seam alone: a substitution of the
  // final, medial or initial forms acts only on a glyph the shaper gave
  // that form, and the glyph before the seam is isolated or final, the one
  // after it isolated or initial, joined or apart.
  std::vector<uint16_t> b, a;
  if (!becomes_in_forms(before, isolated | final_form, b) || !becomes_in_forms(after, isolated | initial, a))
    return false;
  auto meets = [](const side& s, const std::vector<uint16_t>& glyphs) {
    return s.all || std::any_of(glyphs.begin(), glyphs.end(), [&](uint16_t g) { return s.glyphs.holds(g); });
  };
  for (const auto& [left, right] : open_sides_)
    if (meets(left, b) && meets(right, a)) return false;
  return true;
}

namespace {

bool stands_alone_by_properties(char32_t c) {
  if (!plain_character(c)) return false;
  // A letter that continues the cluster before it (a halfwidth sound mark)
  // shares that cluster's letter spacing, which its part cannot see.
  if (grapheme_boundary::char_grapheme_class(c) == grapheme_boundary::grapheme_class::extend_spacingmark) return false;
  // Joining type none (5), or none listed.
  if (const uint32_t j = unicode_props::joining_type(c); j != 0 && j != 5) return false;
  const uint32_t tag = shaping::script_tag(shaping::char_script(c));
  // Hangul jamo compose into syllables before shaping.
  if (tag == 0x68616E67 /* hang */) return false;
  return char_class::shaper_class(tag) == char_class::shaper::default_shaper;
}

}  // namespace

bool stands_alone(char32_t c) {
  // Line breaking asks this at every seam it weighs, mostly of ASCII, whose
  // answers are worked out once.
  constexpr char32_t ascii_end = 0x80;
  if (c >= ascii_end) return stands_alone_by_properties(c);
  static const std::array<bool, ascii_end> ascii = [] {
    std::array<bool, ascii_end> a{};
    for (char32_t k = 0; k < ascii_end; ++k) a[k] = stands_alone_by_properties(k);
    return a;
  }();
  return ascii[c];
}

// What the Arabic shaper does with a run, and why none of it reads across
// such a seam (arabic.cpp, shaping_font.cpp, glyph_mapping.cpp):
// - Its marks are put in order run by run, and a run of marks ends at a
//   character that is none: the seam lies between two such.
// - The characters map to glyphs one by one, and a face run ends where the
//   face changes; `after` is no joiner, which would take the face of the
//   character before it, and no selector, which would flag it.
// - 'ccmp' and every later feature are lookups of the font, for
//   reach::free_of_joining.
// - The joining forms: a character takes a final or medial form only from
//   a character before it that joins forward, and an initial or medial
//   form only from one after it that joins backward, the characters the
//   analysis passes over (transparent marks and the copies a multiple
//   substitution makes) aside. `before` joins nothing forward, so nothing
//   after the seam takes a form from it; `after` is no character passed
//   over, so nothing before the seam can reach past it, and `before`'s own
//   form, told by what lies before it and by its not joining forward, is
//   the same either way. The glyph at the seam carries `before`'s joining
//   type only while it stays `before`'s alone, which free_of_joining sees
//   to. The Syriac rule for a final Alaph reads the whole run: Syriac is
//   left out.
// - The joiner glyphs the shaper removes after the forms, and the glyphs a
//   missing glyph is reset in, are taken one by one.
// - GPOS, or the overprint of marks on their base without it, places a
//   mark on the glyph before it; `after` is no mark.
bool cuts_joining(char32_t before, char32_t after) {
  constexpr auto arabic = static_cast<uint32_t>(unicode::script::script::arab);
  constexpr auto common = static_cast<uint32_t>(unicode::script::script::zyyy);
  bool any_arabic = false;
  for (char32_t c : {before, after}) {
    if (!plain_character(c)) return false;
    const uint32_t script = shaping::char_script(c);
    if (script == arabic) any_arabic = true;
    else if (script != common) return false;
  }
  if (!any_arabic) return false;
  // Right-joining (1) or non-joining (5) before; not transparent (6) after.
  if (const uint32_t j = unicode_props::joining_type(before); j != 1 && j != 5) return false;
  return unicode_props::joining_type(after) != 6;
}

namespace {

bool cuts_khmer_syllables(char32_t before, char32_t after) {
  using C = khmer::khmer_char_class;
  const auto b = khmer::khmer_char_class_of(before).cls;
  const auto a = khmer::khmer_char_class_of(after).cls;
  if (!a || (*a != C::consonant && *a != C::vowel_independent)) return false;
  if (!b) return false;
  switch (*b) {
    case C::consonant: case C::vowel_independent: case C::vowel_dependent: case C::nukta: case C::visarga:
      return true;
    default:
      return false;
  }
}

}  // namespace

// What the Indic shaper does with a run of one of these scripts, and why
// none of it reads across such a seam (indic_preprocess.cpp,
// indic_class.cpp, indic.cpp):
// - Preprocessing reads a character with the one after it only where that
//   one is a vowel sign, and an independent vowel with the two before it
//   only where those are Ra and a virama; its runs of marks end at
//   `after`, which is no mark. But for Kannada, where a Ra, virama and
//   joiner beginning the text are put in another order: a Kannada Ra after
//   the seam would begin its part so, and the run not.
// - The syllable grammar takes a consonant or independent vowel into a
//   syllable begun before it only right after a virama, a joiner, a nukta
//   after a joiner, or a repha or stacker letter: a syllable begun before
//   the seam tries nothing past `after` and fails on it as on the end of
//   the text, so the part before is cut as the run is, and `after` begins
//   a syllable in both. The grammar and the classes it reads are the same
//   for every script here.
// - Each syllable's glyphs are reordered and substituted apart from the
//   rest of the run, by the same rules, but that the first syllable of a
//   part is always word-initial: only the font's 'init' forms hang on that.
//   What differs by script (where reph, matras and pre-base consonants go,
//   Malayalam's and Tamil's pre-base matras, Telugu's and Malayalam's
//   pre-base Ra) moves glyphs inside one syllable.
//   Sinhala's base search (a consonant after a joiner is below the base)
//   and its reph (Ra, virama and joiner beginning the syllable) read the
//   syllable's own glyphs alone, as every other step does.
// - A tone mark comes last in every syllable the grammar takes it into,
//   which takes nothing after it but more tone marks: a syllable ends
//   after one whatever follows. Of no script of its own, it is shaped
//   with a run either side: where the run holding it is of the script
//   after it, the seam lies inside the run, else between two runs shaped
//   apart.
// - A Malayalam chillu is a consonant to the grammar, which tells the two
//   apart nowhere, and to the base search; preprocessing reads it with
//   nothing: a seam before or after one is as one beside a consonant.
// - GPOS reads the whole run, after substitution, for reach to judge.
//
// And what the Khmer shaper does (khmer.cpp), and why none of it reads
// across such a seam:
// - Preprocessing puts the pre-base part of a two-part vowel sign before
//   that sign, each sign read alone; its runs of marks end at `after`.
// - A syllable begins at a consonant or independent vowel and takes in
//   another only right after a coeng: `before` is none, so the syllable
//   it ends fails on `after` as on the end of the text, and `after`
//   begins a syllable in both.
// - Each syllable's Ro and pre-base vowel move inside it, and both lists
//   of lookups, the presentation features too, apply to the syllable's
//   glyphs alone; no feature hangs on a syllable being word-initial.
// - GPOS reads the whole run, for reach to judge.
// Myanmar goes to no shaper of its own: its features read the whole run.
bool cuts_syllables(char32_t before, char32_t after) {
  using unicode::script::script;
  using C = indic::indic_char_class;
  uint32_t s = shaping::char_script(before);
  // A tone mark of no script of its own is judged by the letter after it:
  // where the run holding the mark is of that script, the seam lies inside
  // it; where it is not, the seam lies between two runs shaped apart.
  if ((s == static_cast<uint32_t>(script::zinh) || s == static_cast<uint32_t>(script::zyyy)) &&
      indic::indic_char_class_of(before).cls == C::cantillation)
    s = shaping::char_script(after);
  bool chillus = false;
  switch (static_cast<script>(s)) {
    case script::deva: case script::beng: case script::guru: case script::gujr: case script::orya:
    case script::taml: case script::telu: case script::sinh:
      break;
    case script::mlym:
      chillus = true;
      break;
    case script::knda:
      if (after == 0x0CB0) return false;
      break;
    case script::khmr:
      return shaping::char_script(after) == s && cuts_khmer_syllables(before, after);
    default:
      return false;
  }
  if (shaping::char_script(after) != s) return false;
  const auto b = indic::indic_char_class_of(before).cls;
  const auto a = indic::indic_char_class_of(after).cls;
  auto consonant = [&](C c) { return c == C::consonant || (chillus && c == C::consonant_dead); };
  if (!a || (!consonant(*a) && *a != C::vowel_independent)) return false;
  if (!b) return false;
  if (consonant(*b)) return true;
  switch (*b) {
    case C::vowel_independent: case C::vowel_dependent: case C::bindu: case C::visarga: case C::cantillation:
      return true;
    default:
      return false;
  }
}

bool takes_no_initial_form(std::u32string_view text) {
  using P = indic::mark_placement;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (k && cuts_syllables(text[k - 1], text[k])) return true;
    const indic::char_info info = indic::indic_char_class_of(text[k]);
    if (info.cls != indic::indic_char_class::vowel_dependent || !info.placement) continue;
    switch (*info.placement) {
      case P::left: case P::left_and_right: case P::top_and_left: case P::top_left_and_right:
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace zelvar::glyphery::seam_reach
