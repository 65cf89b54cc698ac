/*
 * Decides which glyphs a lookup passes over and whether a contextual rule fits around a position.
 * The find functions use the coverage of the glyph at m.pos to choose candidate rules, turn each
 * into match_sequence values and test them through match_chain. That walks outwards from the
 * position over unignored glyphs and compares each with match_element. A result is a read error,
 * an empty optional when nothing fits, or the rule or substitute glyph for the caller to apply.
 */
#include "fonts/shaping/context.h"

namespace zelvar::glyphery::context {

using layout::read_error;
using layout::read_result;

// Bit 0x0008 wins over a mark class in the high byte. For example 0x0304 ignores ligatures and
// keeps just the marks of class 3, while 0x0308 ignores marks altogether.
match_flags match_flags::from_lookup_flag(uint16_t flag) {
  match_flags f;
  f.ignore_bases = flag & 0x0002;
  f.ignore_ligatures = flag & 0x0004;
  if (flag & 0x0008) {
    f.marks = mark_handling::ignore_marks;
  } else if (flag >= 0x0100) {
    f.marks = mark_handling::ignore_other_mark_classes;
    f.mark_class = static_cast<uint8_t>(flag >> 8);
  }
  return f;
}

// Glyphs of GDEF class 0 or 4, and any value beyond, are kept whatever the flags say.
bool is_unignored(const match_flags& f, const layout::glyph_definitions* gdef, uint16_t glyph) {
  if (f.keeps_everything() || !gdef) return true;
  uint16_t cls = layout::gdef_glyph_class(gdef, glyph);
  switch (cls) {
    case 1: return !f.ignore_bases;
    case 2: return !f.ignore_ligatures;
    case 3:
      if (f.marks == mark_handling::ignore_marks) return false;
      if (f.marks == mark_handling::ignore_other_mark_classes) {
        // Without a mark attachment table the class is 0. from_lookup_flag sets this mode with a
        // mark_class of at least 1, so every mark is then passed over.
        uint16_t mc = gdef->mark_attach_class_def ? layout::glyph_class(*gdef->mark_attach_class_def, glyph) : 0;
        return mc == f.mark_class;
      }
      return true;
    default: return true;
  }
}

std::optional<size_t> previous_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                         const glyph_view& g, size_t pos) {
  while (pos > 0) {
    --pos;
    if (is_unignored(f, gdef, g.id(pos))) return pos;
  }
  return std::nullopt;
}

std::optional<size_t> next_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                     const glyph_view& g, size_t pos) {
  for (size_t i = pos + 1; i < g.size(); ++i)
    if (is_unignored(f, gdef, g.id(i))) return i;
  return std::nullopt;
}

// The glyph at pos is not itself tested, and the walk stops with nullopt as soon as the list runs
// out.
std::optional<size_t> skip_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                     const glyph_view& g, size_t pos, size_t count) {
  std::optional<size_t> p = pos;
  for (size_t k = 0; k < count && p; ++k) p = next_unignored(f, gdef, g, *p);
  return p;
}

std::optional<size_t> first_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                      const glyph_view& g) {
  for (size_t i = 0; i < g.size(); ++i)
    if (is_unignored(f, gdef, g.id(i))) return i;
  return std::nullopt;
}

// k must be below s.length, since the arrays are read unchecked.
bool match_element(const match_sequence& s, size_t k, uint16_t glyph) {
  switch (s.k) {
    case match_sequence::kind::empty: return false;
    case match_sequence::kind::glyphs: return s.values[k] == glyph;
    case match_sequence::kind::classes: return layout::glyph_class(*s.classes, glyph) == s.values[k];
    case match_sequence::kind::coverages: return layout::coverage_index(*s.coverages[k], glyph).has_value();
  }
  return false;
}

// Starts after pos, so the glyph at pos must already have been checked by the caller. An empty
// sequence matches with last = pos, which lets match_chain treat absent parts like any other.
match_result match_forward(const match_flags& f, const layout::glyph_definitions* gdef,
                           const match_sequence& s, const glyph_view& g, size_t pos) {
  size_t p = pos;
  for (size_t k = 0; k < s.length; ++k) {
    auto n = next_unignored(f, gdef, g, p);
    if (!n || !match_element(s, k, g.id(*n))) return {};
    p = *n;
  }
  return {true, p};
}

// Backtrack element 0 is the glyph nearest to pos and later elements lie further left. Lookahead
// starts after the last input glyph, not after pos: with two more input glyphs at pos + 1 and pos
// + 2, it begins looking at pos + 3.
bool match_chain(const match_sequence& backtrack, const match_sequence& input, const match_sequence& lookahead,
                 const match_flags& f, const layout::glyph_definitions* gdef, const glyph_view& g, size_t pos) {
  size_t p = pos;
  for (size_t k = 0; k < backtrack.length; ++k) {
    auto b = previous_unignored(f, gdef, g, p);
    if (!b || !match_element(backtrack, k, g.id(*b))) return false;
    p = *b;
  }
  auto in = match_forward(f, gdef, input, g, pos);
  if (!in.matched) return false;
  return match_forward(f, gdef, lookahead, g, in.last).matched;
}

namespace {
using opt_rule = std::optional<matched_rule>;

bool try_rule(const matched_rule& r, const match_context& m) {
  return match_chain(r.backtrack, r.input, r.lookahead, m.flags, m.gdef, m.glyphs, m.pos);
}
}  // namespace

// The first input glyph is settled by coverage here, so the sequences hold just the glyphs after
// it. In format 3 that is why coverages[0] is tested apart and the rest begin at data() + 1; the
// list must not be empty.
read_result<opt_rule> find_context_rule(const layout::sequence_context& s, const match_context& m) {
  uint16_t g = m.glyphs.id(m.pos);
  if (s.format == 3) {
    if (!layout::coverage_index(*s.coverages[0], g)) return opt_rule();
    matched_rule r{{}, match_sequence::of_coverages(s.coverages.data() + 1, s.coverages.size() - 1), {},
                   &s.lookup_records};
    return try_rule(r, m) ? opt_rule(r) : opt_rule();
  }
  auto ci = layout::coverage_index(*s.cov, g);
  if (!ci) return opt_rule();
  // Format 1 has a rule set for each covered glyph, the other format one for each glyph class.
  size_t set = s.format == 1 ? *ci : layout::glyph_class(*s.cls, g);
  if (set >= s.rule_sets.size()) return read_error::bad_index;
  if (!s.rule_sets[set]) return opt_rule();
  // Rules are tried in the font's order and the first that fits wins, so a longer rule must be
  // listed before a shorter one it extends.
  for (const auto& rule : *s.rule_sets[set]) {
    matched_rule r{{},
                   s.format == 1 ? match_sequence::of_glyphs(rule.input_sequence)
                                 : match_sequence::of_classes(*s.cls, rule.input_sequence),
                   {},
                   &rule.lookup_records};
    if (try_rule(r, m)) return opt_rule(r);
  }
  return opt_rule();
}

// Works like find_context_rule, but with three sequences. In the class format each has its own
// class definition, so the same glyph may count as one class in backtrack and another in
// lookahead.
read_result<opt_rule> find_chain_context_rule(const layout::chained_sequence_context& s, const match_context& m) {
  uint16_t g = m.glyphs.id(m.pos);
  if (s.format == 3) {
    if (!layout::coverage_index(*s.input_coverages[0], g)) return opt_rule();
    matched_rule r{
        match_sequence::of_coverages(s.backtrack_coverages.data(), s.backtrack_coverages.size()),
        match_sequence::of_coverages(s.input_coverages.data() + 1, s.input_coverages.size() - 1),
        match_sequence::of_coverages(s.lookahead_coverages.data(), s.lookahead_coverages.size()),
        &s.lookup_records};
    return try_rule(r, m) ? opt_rule(r) : opt_rule();
  }
  auto ci = layout::coverage_index(*s.cov, g);
  if (!ci) return opt_rule();
  size_t set = s.format == 1 ? *ci : layout::glyph_class(*s.input_class_def, g);
  if (set >= s.rule_sets.size()) return read_error::bad_index;
  if (!s.rule_sets[set]) return opt_rule();
  for (const auto& rule : *s.rule_sets[set]) {
    matched_rule r;
    if (s.format == 1) {
      r = {match_sequence::of_glyphs(rule.backtrack_sequence), match_sequence::of_glyphs(rule.input_sequence),
           match_sequence::of_glyphs(rule.lookahead_sequence), &rule.lookup_records};
    } else {
      r = {match_sequence::of_classes(*s.backtrack_class_def, rule.backtrack_sequence),
           match_sequence::of_classes(*s.input_class_def, rule.input_sequence),
           match_sequence::of_classes(*s.lookahead_class_def, rule.lookahead_sequence), &rule.lookup_records};
    }
    if (try_rule(r, m)) return opt_rule(r);
  }
  return opt_rule();
}

read_result<std::optional<uint16_t>> find_reverse_chain_substitute(const layout::reverse_chain_single_subst& s,
                                                                   const match_context& m) {
  auto ci = layout::coverage_index(*s.cov, m.glyphs.id(m.pos));
  if (!ci) return std::optional<uint16_t>();
  // The input sequence is left empty because a single glyph is replaced, so lookahead begins right
  // after m.pos.
  matched_rule r{match_sequence::of_coverages(s.backtrack_coverages.data(), s.backtrack_coverages.size()), {},
                 match_sequence::of_coverages(s.lookahead_coverages.data(), s.lookahead_coverages.size()),
                 nullptr};
  if (!try_rule(r, m)) return std::optional<uint16_t>();
  // Checked after the context has matched, so a bad index is reported just where a substitution
  // would take place.
  if (*ci >= s.substitute_glyphs.size()) return read_error::bad_index;
  return std::optional<uint16_t>(s.substitute_glyphs[*ci]);
}

}  // namespace zelvar::glyphery::context
