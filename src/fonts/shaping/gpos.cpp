/*
 * Positions glyphs by recording adjustments and attachments in their info records, without adding,
 * removing or reordering any. init_infos makes the records, then apply_gpos chooses lookups from
 * script, language and requested features and runs them in turn through apply_gpos_lookup.
 * Contextual lookups come back through apply_pos_context to run nested ones at single positions.
 * Attachments name their partner by index, so the list must keep its order once a lookup has run.
 * Where marks are to be placed without font anchors, mark_overprint_fallback ties each to a
 * preceding base.
 */
#include "fonts/shaping/gpos.h"

#include <algorithm>
#include <functional>

#include "unicode/unicode_category.h"

namespace zelvar::glyphery::gpos {

using context::match_flags;
using layout::table_cache;

namespace {

uint16_t id_of(const void* data, size_t i) { return (*static_cast<const std::vector<info>*>(data))[i].glyph.glyph_index; }

// The sum is made on unsigned values so that it wraps instead of overflowing: 32767 + 1 gives
// -32768.
int16_t wrap_add(int16_t a, int16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)); }

// Returns 0 for a script outside the table, which callers use as the test for an Indic script.
// Sinhala maps to itself so that it still passes that test.
tag::tag indic_v2(tag::tag s) {
  struct pair {
    tag::tag v1, v2;
  };
  static constexpr pair table[] = {
      {tag::make("beng"), tag::make("bng2")}, {tag::make("deva"), tag::make("dev2")},
      {tag::make("gujr"), tag::make("gjr2")}, {tag::make("guru"), tag::make("gur2")},
      {tag::make("knda"), tag::make("knd2")}, {tag::make("mlym"), tag::make("mlm2")},
      {tag::make("orya"), tag::make("ory2")}, {tag::make("sinh"), tag::make("sinh")},
      {tag::make("taml"), tag::make("tml2")}, {tag::make("telu"), tag::make("tel2")},
  };
  for (const auto& p : table)
    if (p.v1 == s) return p.v2;
  return 0;
}

// The kerning switch matters just for scripts that reach the last two lines; the scripts above
// have a fixed list, with or without 'kern'. The order of each list is the order in which
// plan_positions gathers the lookups.
std::vector<tag::tag> script_features(tag::tag script, bool kerning) {
  auto t = [](const char(&s)[5]) { return tag::make(s); };
  if (script == t("arab") || script == t("syrc")) return {t("curs"), t("kern"), t("mark"), t("mkmk")};
  if (indic_v2(script)) return {t("abvm"), t("blwm"), t("dist"), t("kern"), t("mark"), t("mkmk")};
  if (script == t("khmr")) return {t("abvm"), t("blwm"), t("dist"), t("mark"), t("mkmk")};
  if (script == t("lao ") || script == t("thai")) return {t("kern"), t("mark"), t("mkmk")};
  if (kerning) return {t("dist"), t("kern"), t("mark"), t("mkmk")};
  return {t("dist"), t("mark"), t("mkmk")};
}

// Runs f on each subtable until one applies, as a lookup acts at most once at a position. From f,
// false means "try the next subtable", true ends the search, and an error ends it at once.
template <class Sub, class F>
read_result<bool> first_hit(const std::vector<Sub>& subtables, F&& f) {
  for (const auto& s : subtables) {
    auto r = f(s);
    if (!r) return r.error();
    if (*r) return true;
  }
  return false;
}

// Either half of the pair may be missing. A match with neither half still returns true and so
// keeps later subtables from acting on this pair.
read_result<bool> pair_adjustment(const std::vector<layout::pair_pos>& subs, size_t i, size_t j,
                                  std::vector<info>& recs) {
  return first_hit(subs, [&](const layout::pair_pos& s) -> read_result<bool> {
    auto v = layout::pair_values(s, recs[i].glyph.glyph_index, recs[j].glyph.glyph_index);
    if (!v) return v.error();
    if (!*v) return false;
    if ((*v)->first) apply_adjust(recs[i], *(*v)->first);
    if ((*v)->second) apply_adjust(recs[j], *(*v)->second);
    return true;
  });
}

read_result<bool> cursive_attachment(const std::vector<layout::cursive_pos>& subs, size_t i, size_t j,
                                     uint16_t flag, std::vector<info>& recs) {
  return first_hit(subs, [&](const layout::cursive_pos& s) -> read_result<bool> {
    auto a = layout::cursive_anchors(s, recs[i].glyph.glyph_index, recs[j].glyph.glyph_index);
    if (!a) return a.error();
    if (!*a) return false;
    // The link is stored on the earlier glyph i and points to the later one j, with j's anchor put
    // before i's own. Bit 1 of the lookup flag is right to left.
    recs[i].place = cursive_anchor{j, (flag & 1) != 0, (*a)->second, (*a)->first};
    return true;
  });
}

// Also serves mark-to-mark, where base is another mark. An attachment replaces the mark's earlier
// placement, so the last lookup or the last base to match decides.
read_result<bool> mark_to_base(const std::vector<layout::mark_base_pos>& subs, size_t base, size_t mark,
                               std::vector<info>& recs) {
  return first_hit(subs, [&](const layout::mark_base_pos& s) -> read_result<bool> {
    auto a = layout::mark_base_anchors(s, recs[base].glyph.glyph_index, recs[mark].glyph.glyph_index);
    if (!a) return a.error();
    if (!*a) return false;
    recs[mark].place = mark_anchor{base, (*a)->first, (*a)->second};
    // A glyph that GDEF did not class as a mark counts as one from here on, which changes how
    // attach_runs and later lookups group the glyphs.
    recs[mark].is_mark = true;
    return true;
  });
}

read_result<bool> mark_to_ligature(const std::vector<layout::mark_lig_pos>& subs, size_t lig, size_t mark,
                                   std::vector<info>& recs) {
  return first_hit(subs, [&](const layout::mark_lig_pos& s) -> read_result<bool> {
    // The component position tells which part of the ligature the mark belongs to, so that a mark
    // typed after the first letter does not land on the last.
    auto a = layout::mark_ligature_anchors(s, recs[lig].glyph.glyph_index, recs[mark].glyph.glyph_index,
                                           recs[mark].glyph.liga_component_pos);
    if (!a) return a.error();
    if (!*a) return false;
    recs[mark].place = mark_anchor{lig, (*a)->first, (*a)->second};
    recs[mark].is_mark = true;
    return true;
  });
}

// Mark-to-base and mark-to-ligature over the whole list: each run of marks
// is offered to the nearest preceding non-mark.
template <class Apply>
read_result<bool> attach_runs(std::vector<info>& recs, Apply&& apply) {
  size_t n = recs.size();
  // Besides having nothing to attach, an empty list would make n - 1 below wrap round to a huge
  // value.
  if (n < 2) return true;
  size_t i = 0;
  while (i < n - 1) {
    if (recs[i].is_mark) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool stopped = false;
    for (; j < n; ++j) {
      // apply comes before the is_mark test because a successful attachment sets is_mark. With a
      // base at 0, marks at 1 and 2 and a base at 3, it is called for (0,1), (0,2) and (0,3), and
      // then the walk goes on from 3.
      auto r = apply(i, j);
      if (!r) return r;
      if (!recs[j].is_mark) {
        stopped = true;
        break;
      }
    }
    // If the list ended without a non-mark, what follows i is marks alone, and the outer loop
    // steps over them.
    i = stopped ? j : i + 1;
  }
  return true;
}

const layout::glyph_definitions* gdef_with_classes(const layout::glyph_definitions* gdef) {
  return gdef && gdef->glyph_class_def ? gdef : nullptr;
}

// The nearest earlier non-mark (by GDEF class) for nested mark attachment.
std::optional<size_t> nested_base(const layout::glyph_definitions* gdef, const std::vector<info>& recs, size_t p) {
  // The first glyph has nothing before it. Without glyph classes marks cannot be told apart, so
  // the glyph just before is taken.
  if (p == 0) return std::nullopt;
  if (!gdef_with_classes(gdef)) return p - 1;
  for (size_t k = p; k > 0; --k)
    if (layout::gdef_glyph_class(gdef, recs[k - 1].glyph.glyph_index) != 3) return k - 1;
  return std::nullopt;
}

read_result<bool> apply_pos_context(table_cache& cache, const layout::glyph_definitions* gdef,
                                    const std::vector<layout::sequence_lookup_record>& records, size_t start,
                                    const match_flags& outer, std::vector<info>& recs);

// A contextual lookup at every unignored position; matches may overlap.
template <class Sub, class Find>
read_result<bool> contextual(table_cache& cache, const layout::glyph_definitions* gdef,
                             const layout::glyph_set& firsts, const std::vector<Sub>& subs,
                             const match_flags& flags, std::vector<info>& recs, Find&& find) {
  // Positioning changes no glyph ids and no record count, so i and the indices in the matches stay
  // valid while nested lookups run.
  for (size_t i = 0; i < recs.size(); ++i) {
    const uint16_t g = recs[i].glyph.glyph_index;
    if (!firsts.holds(g) || !context::is_unignored(flags, gdef, g)) continue;
    for (const auto& s : subs) {
      auto r = find(s, context::match_context{gdef, flags, view(recs), i});
      if (!r) return r.error();
      if (!*r) continue;
      auto a = apply_pos_context(cache, gdef, *(*r)->lookup_records, i, flags, recs);
      if (!a) return a;
      // The first subtable with a matching rule ends the search at this position, even if its
      // nested lookups did nothing.
      break;
    }
  }
  return true;
}

read_result<bool> apply_pos_context(table_cache& cache, const layout::glyph_definitions* gdef,
                                    const std::vector<layout::sequence_lookup_record>& records, size_t start,
                                    const match_flags& outer, std::vector<info>& recs) {
  const auto& lookups = cache.layout_table.lookups;
  if (!lookups) return true;
  for (const auto& rec : records) {
    auto fetched = layout::fetch_pos_lookup(*lookups, cache, rec.lookup_list_index);
    if (!fetched) return fetched.error();
    auto hold = *fetched;
    match_flags flags = match_flags::from_lookup_flag(hold->lookup_flag);
    // Positions in the matched sequence are counted with the outer lookup's flags, as the match
    // was. With a sequence_index of 2 and one ignored mark in between, the target is start + 3.
    // The nested lookup's own flags are used below just to find a neighbour.
    auto p = context::skip_unignored(outer, gdef, view(recs), start, rec.sequence_index);
    if (!p) continue;
    size_t i = *p;
    const auto& subs = hold->subtables;
    read_result<bool> r = true;
    // The kind is the index of the variant, so the enumerators must keep the order of the
    // alternatives that the numbered std::get calls rely on.
    switch (static_cast<layout::pos_kind>(subs.index())) {
      case layout::pos_kind::single:
        r = first_hit(std::get<0>(subs), [&](const layout::single_pos& s) -> read_result<bool> {
          auto v = layout::single_value(s, recs[i].glyph.glyph_index);
          if (!v) return v.error();
          if (!*v) return false;
          apply_adjust(recs[i], **v);
          return true;
        });
        break;
      case layout::pos_kind::pair:
        if (auto j = context::next_unignored(flags, gdef, view(recs), i)) r = pair_adjustment(std::get<1>(subs), i, *j, recs);
        break;
      case layout::pos_kind::cursive:
        if (auto j = context::next_unignored(flags, gdef, view(recs), i))
          r = cursive_attachment(std::get<2>(subs), i, *j, hold->lookup_flag, recs);
        break;
      case layout::pos_kind::mark_base:
        // The base is looked for by GDEF class and not by is_mark, so marks recognised through an
        // earlier attachment do not count as marks here.
        if (auto b = nested_base(gdef, recs, i)) r = mark_to_base(std::get<3>(subs), *b, i, recs);
        break;
      case layout::pos_kind::mark_lig:
        if (auto b = nested_base(gdef, recs, i)) r = mark_to_ligature(std::get<4>(subs), *b, i, recs);
        break;
      case layout::pos_kind::mark_mark:
        if (auto b = context::previous_unignored(flags, gdef, view(recs), i))
          r = mark_to_base(std::get<5>(subs), *b, i, recs);
        break;
      case layout::pos_kind::context:
      case layout::pos_kind::chain_context:
        // Contextual positioning nested in contextual positioning is not
        // applied: no budget bounds it, and fonts do not rely on it.
        break;
    }
    if (!r) return r;
  }
  return true;
}

// Appends the lookups of the feature the language system lists with that
// tag: each once, in index order (fonts nearly always list them so).
read_result<bool> plan_feature(const table_cache& cache, const layout::lang_sys& sys, tag::tag feature,
                               std::vector<uint16_t>& lookups) {
  const auto& l = cache.layout_table;
  if (!l.features) return true;
  auto rec = layout::feature_by_tag(l, sys, feature);
  if (!rec) return rec.error();
  // A feature the language system lacks is no error; it simply adds no lookups.
  if (!*rec) return true;
  const std::vector<uint16_t>& listed = (*rec)->table.lookup_indices;
  // The search finds the first pair that does not strictly rise. A list of 3, 5, 9 has none and is
  // appended as it is; 5, 3, 5 is sorted and thinned to 3, 5.
  if (std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<uint16_t>()) == listed.end()) {
    lookups.insert(lookups.end(), listed.begin(), listed.end());
    return true;
  }
  std::vector<uint16_t> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  lookups.insert(lookups.end(), sorted.begin(), sorted.end());
  return true;
}

// The lookups of the script's features, then of the requested ones, in
// that order; a read error ends the choice where it is met.
layout::position_plan plan_positions(const table_cache& cache, bool kerning, const gsub::feature_request& features,
                                     tag::tag script, std::optional<tag::tag> lang) {
  layout::position_plan plan;
  const auto& l = cache.layout_table;
  if (!l.scripts) return plan;
  const layout::script_record* s = nullptr;
  // The newer Indic script tag is preferred, then the plain tag or the default script. For "deva"
  // that means "dev2" is tried first. A font with no fitting script or language system gives an
  // empty plan without an error.
  if (tag::tag v2 = indic_v2(script)) s = layout::script_by_tag(*l.scripts, v2);
  if (!s) s = layout::script_or_dflt(*l.scripts, script);
  if (!s) return plan;
  const auto* sys = layout::lang_sys_or_default(s->table, lang);
  if (!sys) return plan;
  auto add = [&](tag::tag f) {
    auto r = plan_feature(cache, *sys, f, plan.lookups);
    // The lookups gathered before the error stay in the plan, and apply_gpos applies them before
    // it reports the error.
    if (!r) plan.error = r.error();
    return r.ok();
  };
  for (tag::tag f : script_features(script, kerning))
    if (!add(f)) return plan;
  if (const auto* mask = std::get_if<gsub::feature_mask>(&features)) {
    for (size_t b = 0; b < gsub::feature_bit_count; ++b)
      if ((mask->bits >> b & 1) && !add(gsub::mask_bit_feature_info(*mask, b)->feature_tag)) return plan;
  } else {
    for (const auto& f : std::get<1>(features))
      if (!add(f.feature_tag)) return plan;
  }
  return plan;
}

}  // namespace

context::glyph_view view(const std::vector<info>& records) { return {&records, records.size(), id_of}; }

std::vector<info> init_infos(const layout::glyph_definitions* gdef, std::vector<gsub::raw_glyph> glyphs) {
  std::vector<info> out;
  out.reserve(glyphs.size());
  // Made in place: a record built aside and moved in moved each glyph twice.
  for (auto& g : glyphs) {
    // This first guess comes from GDEF alone. Mark lookups and mark_overprint_fallback may later
    // set is_mark, and nothing here clears it again.
    bool mark = layout::gdef_glyph_class(gdef, g.glyph_index) == 3;
    out.emplace_back(std::move(g), placement_none{}, int16_t{0}, mark);
  }
  return out;
}

// An adjustment with a vertical advance is dropped whole, its other values included. Placement
// adds up over several lookups: a dx of 5 followed by -2 gives 3. For an attached mark the base
// anchor moves instead, so the attachment survives: an anchor x of 100 with -20 becomes 80. Any
// other placement is replaced by a plain distance.
void apply_adjust(info& r, const adjust& a) {
  if (a.y_advance != 0) return;
  if (a.x_placement != 0 || a.y_placement != 0) {
    if (auto d = std::get_if<distance>(&r.place)) {
      d->dx += a.x_placement;
      d->dy += a.y_placement;
    } else if (auto m = std::get_if<mark_anchor>(&r.place)) {
      m->base_anchor.x = wrap_add(m->base_anchor.x, a.x_placement);
      m->base_anchor.y = wrap_add(m->base_anchor.y, a.y_placement);
    } else {
      r.place = distance{a.x_placement, a.y_placement};
    }
  }
  if (a.x_advance != 0) r.kerning = wrap_add(r.kerning, a.x_advance);
}

read_result<bool> apply_gpos_lookup(table_cache& cache, const layout::glyph_definitions* gdef, size_t lookup_index,
                                    std::vector<info>& recs) {
  const auto& lookups = cache.layout_table.lookups;
  if (!lookups) return true;
  auto fetched = layout::fetch_pos_lookup(*lookups, cache, lookup_index);
  if (!fetched) return fetched.error();
  auto hold = *fetched;
  const layout::glyph_set& firsts = hold->firsts;
  // Without a glyph the lookup may act at, every kind below does nothing.
  auto held = [&](size_t i) { return firsts.holds(recs[i].glyph.glyph_index); };
  size_t n = recs.size();
  {
    // One glyph in firsts is enough to go on; the loops below test each position again where it
    // matters.
    size_t i = 0;
    while (i < n && !held(i)) ++i;
    if (i == n) return true;
  }
  match_flags flags = match_flags::from_lookup_flag(hold->lookup_flag);
  const auto& subs = hold->subtables;
  switch (static_cast<layout::pos_kind>(subs.index())) {
    case layout::pos_kind::single:
      for (size_t i = 0; i < n; ++i) {
        if (!held(i) || !context::is_unignored(flags, gdef, recs[i].glyph.glyph_index)) continue;
        auto r = first_hit(std::get<0>(subs), [&](const layout::single_pos& s) -> read_result<bool> {
          auto v = layout::single_value(s, recs[i].glyph.glyph_index);
          if (!v) return v.error();
          if (!*v) return false;
          apply_adjust(recs[i], **v);
          return true;
        });
        if (!r) return r;
      }
      return true;
    case layout::pos_kind::pair: {
      auto i = context::first_unignored(flags, gdef, view(recs));
      // The second glyph of a pair becomes the first of the next one, whether or not the pair was
      // adjusted. For glyphs A, B, C the pairs are (A,B) and (B,C), and ignored glyphs between
      // them are stepped over.
      while (i) {
        auto j = context::next_unignored(flags, gdef, view(recs), *i);
        if (!j) break;
        if (held(*i)) {
          auto r = pair_adjustment(std::get<1>(subs), *i, *j, recs);
          if (!r) return r;
        }
        i = j;
      }
      return true;
    }
    case layout::pos_kind::cursive: {
      // Cursive joining links neighbouring non-marks by GDEF class, so a mark between two letters
      // does not break the chain. The lookup's ignore flags take no part in this walk.
      auto non_mark = [&](size_t from) -> std::optional<size_t> {
        for (size_t k = from; k < n; ++k)
          if (layout::gdef_glyph_class(gdef, recs[k].glyph.glyph_index) != 3) return k;
        return std::nullopt;
      };
      auto i = non_mark(0);
      while (i) {
        auto j = non_mark(*i + 1);
        if (!j) break;
        auto r = cursive_attachment(std::get<2>(subs), *i, *j, hold->lookup_flag, recs);
        if (!r) return r;
        i = j;
      }
      return true;
    }
    case layout::pos_kind::mark_base:
      return attach_runs(recs, [&](size_t i, size_t j) {
        // The mark, glyph j, is the one tested against firsts, not the base. Returning false for a
        // glyph that is not held lets attach_runs carry on to the next one.
        return held(j) ? mark_to_base(std::get<3>(subs), i, j, recs) : read_result<bool>(false);
      });
    case layout::pos_kind::mark_lig:
      return attach_runs(recs, [&](size_t i, size_t j) {
        return held(j) ? mark_to_ligature(std::get<4>(subs), i, j, recs) : read_result<bool>(false);
      });
    case layout::pos_kind::mark_mark:
      if (n < 2) return true;
      // Earlier marks are offered first and a later match overwrites, so of several marks that
      // fit, the nearest one before j ends up carrying it.
      for (size_t i = 0; i + 1 < n; ++i) {
        if (!recs[i].is_mark) continue;
        // A mark is offered to a bounded number of following marks: with a
        // long run of marks, offering each to all later ones is quadratic,
        // and no script stacks more marks than this on one another.
        size_t end = std::min(n, i + 1 + mark_to_mark_reach);
        for (size_t j = i + 1; j < end; ++j) {
          if (held(j)) {
            auto r = mark_to_base(std::get<5>(subs), i, j, recs);
            if (!r) return r;
          }
          // Tested after the attempt, since attaching j may just have made it a mark. A non-mark
          // ends the stack.
          if (!recs[j].is_mark) break;
        }
      }
      return true;
    case layout::pos_kind::context:
      return contextual(cache, gdef, firsts, std::get<6>(subs), flags, recs,
                        [](const layout::sequence_context& s, const context::match_context& m) {
                          return context::find_context_rule(s, m);
                        });
    case layout::pos_kind::chain_context:
      return contextual(cache, gdef, firsts, std::get<7>(subs), flags, recs,
                        [](const layout::chained_sequence_context& s, const context::match_context& m) {
                          return context::find_chain_context_rule(s, m);
                        });
  }
  return true;
}

namespace {

// Whether no lookup of the plan may act at any record (see
// layout::list_firsts), so that applying the plan would leave them as they are.
bool passes_untouched(table_cache& cache, layout::position_plan& plan, const std::vector<info>& recs) {
  using state = layout::list_firsts::state;
  layout::list_firsts& firsts = plan.firsts;
  if (firsts.s == state::unknown) {
    // Set before the lookups are read, so a font without a lookup list ends as known with an empty
    // set, and every run then passes untouched.
    firsts.s = state::known;
    if (const auto& lookups = cache.layout_table.lookups) {
      for (uint16_t li : plan.lookups) {
        auto fetched = layout::fetch_pos_lookup(*lookups, cache, li);
        if (!fetched) {
          // With a lookup that cannot be read the set is incomplete, so the shortcut is given up
          // for this plan. The lookups then run in order and the error comes up in its proper
          // place.
          firsts = {state::unusable, {}};
          break;
        }
        // The union over all lookups is kept in the plan, so later runs pay one membership test
        // for each glyph instead of one walk for each lookup.
        firsts.glyphs.add((*fetched)->firsts);
      }
    }
  }
  if (firsts.s != state::known) return false;
  for (const info& r : recs)
    if (firsts.glyphs.holds(r.glyph.glyph_index)) return false;
  return true;
}

}  // namespace

read_result<bool> apply_gpos(table_cache& cache, const layout::glyph_definitions* gdef, bool kerning,
                             const gsub::feature_request& features, tag::tag script, std::optional<tag::tag> lang,
                             std::vector<info>& recs) {
  // A mask's plan is kept: a run of text asks the same of every word.
  layout::position_plan asked;
  const layout::position_plan* plan = &asked;
  if (const auto* mask = std::get_if<gsub::feature_mask>(&features)) {
    // has_value is part of the key because value_or(0) alone would make a missing language equal
    // to a tag of 0.
    const layout::position_plan_key key{script, lang.value_or(0), lang.has_value(), kerning, mask->bits};
    auto it = cache.position_plans.find(key);
    if (it == cache.position_plans.end())
      it = cache.position_plans.emplace(key, plan_positions(cache, kerning, features, script, lang)).first;
    plan = &it->second;
    // Skipping the lookups must not hide a plan error, so the result is the same as if they had
    // run and changed nothing.
    if (passes_untouched(cache, it->second, recs)) return plan->error ? read_result<bool>(*plan->error) : true;
  } else {
    asked = plan_positions(cache, kerning, features, script, lang);
  }
  for (uint16_t li : plan->lookups) {
    auto r = apply_gpos_lookup(cache, gdef, li, recs);
    // A failing lookup stops the run, and what earlier lookups wrote stays in recs; unlike the
    // Arabic substitution stage, this works on the caller's records directly.
    if (!r) return r;
  }
  if (plan->error) return *plan->error;
  return true;
}

void mark_overprint_fallback(std::vector<info>& recs) {
  // Must run from left to right: an inserted piece copies is_mark from the record before it, which
  // has to be settled already. That way several pieces in a row all follow the glyph they came
  // from.
  for (size_t i = 0; i < recs.size(); ++i) {
    auto& r = recs[i];
    if (r.is_mark) continue;
    // A piece a multiple substitution inserted carries no characters: it is
    // a mark exactly when the glyph it was split from (just before it) is.
    if (r.glyph.unicodes.empty()) {
      r.is_mark = r.glyph.multi_subst_dup && i > 0 && recs[i - 1].is_mark;
      continue;
    }
    // The empty case is handled above because all_of is true for an empty range and would turn
    // every inserted piece into a mark.
    bool all_mn = std::all_of(r.glyph.unicodes.begin(), r.glyph.unicodes.end(), [](char32_t c) {
      return unicode_category::char_category(c) == unicode_category::general_category::category_mn;
    });
    if (all_mn) r.is_mark = true;
  }
  // With a letter at 0, marks at 1 and 2 and a letter at 3, both marks get base 0. Record 0 is
  // never overprinted, so if the list opens with a mark, that mark serves as base for those right
  // after it.
  size_t base = 0;
  for (size_t i = 1; i < recs.size(); ++i) {
    // This replaces any placement the mark had, including a font attachment.
    if (recs[i].is_mark) recs[i].place = mark_overprint{base};
    else base = i;
  }
}

}  // namespace zelvar::glyphery::gpos
