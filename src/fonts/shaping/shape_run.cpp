#include "fonts/shaping/shape_run.h"

#include <algorithm>
#include <iterator>

#include "fonts/glyphery/tag.h"
#include "fonts/shaping/char_class.h"

namespace zelvar::shaping::gpos {

namespace E = glyphery::gpos;
using glyphery::gsub::raw_glyph;

namespace {

uint8_t variation_number(const raw_glyph& g) {
  if (!g.variation) return 0;
  switch (*g.variation) {
    case glyphery::gsub::variation_selector::vs01: return 1;
    case glyphery::gsub::variation_selector::vs02: return 2;
    case glyphery::gsub::variation_selector::vs03: return 3;
    case glyphery::gsub::variation_selector::vs15: return 15;
    case glyphery::gsub::variation_selector::vs16: return 16;
  }
  return 0;
}

struct attachment {
  enum class kind { none, mark, cursive } k = kind::none;
  size_t target = 0;
  fonts::place_adjust adjust;  // the mark's or the chained glyph's adjustment
};

fonts::point in_em(const glyphery::layout::anchor& a, double u) { return {a.x / u, a.y / u}; }

// The record's own place and its attachment.
std::pair<fonts::place_adjust, attachment> placement_adjustments(const E::placement& p, double u) {
  if (auto d = std::get_if<E::distance>(&p)) return {fonts::adjust_distance{d->dx / u, d->dy / u}, {}};
  if (auto m = std::get_if<E::mark_anchor>(&p))
    return {fonts::adjust_none{},
            {attachment::kind::mark, m->base_index, fonts::adjust_anchor{in_em(m->base_anchor, u), in_em(m->mark, u)}}};
  if (auto o = std::get_if<E::mark_overprint>(&p))
    return {fonts::adjust_none{}, {attachment::kind::mark, o->base_index, fonts::adjust_none{}}};
  if (auto c = std::get_if<E::cursive_anchor>(&p))
    return {fonts::adjust_none{},
            {attachment::kind::cursive, c->next_index, fonts::adjust_anchor{in_em(c->entry, u), in_em(c->exit, u)}}};
  return {fonts::adjust_none{}, {}};
}

fonts::mark_adjust as_mark_adjust(const fonts::place_adjust& a) {
  if (auto an = std::get_if<fonts::adjust_anchor>(&a.value())) return *an;
  return fonts::adjust_none{};
}

}  // namespace

fonts::grapheme read_glyph_infos(fonts::grapheme_source& source, const raw_glyph& g) {
  fonts::grapheme out;
  if (const auto* cached = source.lookup(g.glyph_index)) {
    out = *cached;
    if (!fonts::record_reads_as(*out.base_glyph, g.unicodes)) {
      const char32_t origin = g.origin.is_char ? g.origin.c : 0;
      // A record that gives no text yet takes this use's: the text layer
      // then reads the glyph as it, and only uses without text carry their
      // own (none).
      const fonts::grapheme* given =
          out.base_glyph->own_text ? source.give_text(g.glyph_index, g.unicodes, origin) : nullptr;
      if (given) {
        out = *given;
      } else {
        auto copy = std::make_shared<fonts::shaped_glyph>(*out.base_glyph);
        copy->unicodes = g.unicodes;
        copy->origin = origin;
        copy->own_text = true;
        out.base_glyph = std::move(copy);
      }
    }
  } else
    out = source.new_glyph_grapheme(g.glyph_index, g.origin.is_char ? g.origin.c : 0, g.unicodes, g.is_vert_alt,
                                    variation_number(g));
  if (g.small_caps || g.fake_bold || g.fake_italic) {
    auto copy = std::make_shared<fonts::shaped_glyph>(*out.base_glyph);
    copy->small_caps = g.small_caps;
    copy->fake_bold = g.fake_bold;
    copy->fake_italic = g.fake_italic;
    out.base_glyph = std::move(copy);
  }
  return out;
}

std::vector<fonts::grapheme> positions_to_graphemes(fonts::grapheme_source& source,
                                                    const std::vector<E::info>& records, double u,
                                                    std::span<const std::optional<std::u32string>> readings) {
  size_t n = records.size();
  // A record of a cluster drawn out of order reads through a copy of its
  // own; the font's record, which the text layer maps the glyph by, keeps
  // the glyph's own characters.
  auto read = [&](size_t i) {
    fonts::grapheme g = read_glyph_infos(source, records[i].glyph);
    if (i < readings.size() && readings[i]) {
      auto copy = std::make_shared<fonts::shaped_glyph>(*g.base_glyph);
      copy->reordered = true;
      copy->cluster_text = *readings[i];
      g.base_glyph = std::move(copy);
    }
    return g;
  };
  using mark_items = fonts::mark_list::items_type;
  // The marks are taken, not copied: a mark that carries marks of its own
  // (a stack of combining marks, each on the one before) would otherwise
  // copy the whole stack above it at every level, and the copies left
  // behind keep memory quadratic in the stack's height.
  auto decorated = [&](size_t i, fonts::grapheme g, const fonts::place_adjust& place, mark_items&& marks) {
    bool plain = std::holds_alternative<fonts::adjust_none>(place.value()) && records[i].kerning == 0 && marks.empty();
    if (!plain) {
      g.place = place;
      g.kerning = records[i].kerning / u;
      g.marks = fonts::mark_list(std::move(marks));
    }
    return g;
  };
  // Each record stands where it is, read in record order, as the general
  // path reads a run with nothing attached, with no per-record lists made.
  auto each_in_place = [&](auto&& own_place) {
    std::vector<fonts::grapheme> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
      out.push_back(decorated(i, read(i), own_place(i), mark_items{}));
    return out;
  };
  // No record attaches to another (most runs of most scripts): its own
  // place is all it has.
  if (std::all_of(records.begin(), records.end(), [](const E::info& r) {
        return std::holds_alternative<E::placement_none>(r.place) || std::holds_alternative<E::distance>(r.place);
      }))
    return each_in_place([&](size_t i) { return placement_adjustments(records[i].place, u).first; });

  std::vector<fonts::place_adjust> own(n);
  std::vector<attachment> att(n);
  for (size_t i = 0; i < n; ++i) std::tie(own[i], att[i]) = placement_adjustments(records[i].place, u);
  // Marks attach to earlier glyphs and cursive joins point forward; any
  // other target would drop the glyph from the run, so such a record stands
  // as a plain grapheme where it is instead.
  for (size_t i = 0; i < n; ++i) {
    auto& a = att[i];
    if ((a.k == attachment::kind::mark && a.target >= i) || (a.k == attachment::kind::cursive && (a.target <= i || a.target >= n)))
      a = attachment{};
  }
  // Nothing left attached.
  if (std::none_of(att.begin(), att.end(), [](const attachment& a) { return a.k != attachment::kind::none; }))
    return each_in_place([&](size_t i) -> const fonts::place_adjust& { return own[i]; });
  // A glyph's marks gather last first (the walk goes backwards and a mark
  // only attaches to an earlier record), so each list is complete, and
  // turned round, by the time its own record is read.
  std::vector<mark_items> marks(n);
  auto take_marks = [&](size_t i) {
    std::reverse(marks[i].begin(), marks[i].end());
    return std::move(marks[i]);
  };
  for (size_t k = n; k > 0; --k) {
    size_t i = k - 1;
    if (att[i].k != attachment::kind::mark) continue;
    fonts::grapheme g = decorated(i, read(i), fonts::adjust_none{}, take_marks(i));
    marks[att[i].target].emplace_back(std::move(g), as_mark_adjust(att[i].adjust));
  }

  // The glyphs joined onto a record, in output order (the glyph nearest
  // it last). A join only points forward, so a record's list is complete
  // when its own join is read; it goes over whole to the record joined,
  // which usually has nothing yet: a word joined glyph by glyph moves each
  // glyph once, where building each list afresh moved the chain so far at
  // every glyph, and kept the room of every list it had emptied.
  std::vector<std::vector<fonts::grapheme>> chains(n);
  for (size_t i = 0; i < n; ++i) {
    if (att[i].k != attachment::kind::cursive) continue;
    fonts::grapheme g = decorated(i, read(i), att[i].adjust, take_marks(i));
    auto& target = chains[att[i].target];
    if (target.empty()) {
      target.swap(chains[i]);
    } else {
      target.insert(target.end(), std::make_move_iterator(chains[i].begin()), std::make_move_iterator(chains[i].end()));
      std::vector<fonts::grapheme>().swap(chains[i]);  // its room too: cleared, every list's would stay
    }
    target.push_back(std::move(g));
  }

  std::vector<fonts::grapheme> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (att[i].k != attachment::kind::none) continue;
    for (auto& g : chains[i]) out.push_back(std::move(g));
    out.push_back(decorated(i, read(i), own[i], take_marks(i)));
  }
  return out;
}

std::vector<std::optional<std::u32string>> reordered_readings(std::u32string_view text,
                                                              const std::vector<E::info>& records) {
  // A cluster is a few glyphs: a stretch longer than these is no cluster,
  // and the search for one stays linear in the run.
  constexpr size_t most_records = 32, most_chars = 64;
  std::vector<std::optional<std::u32string>> out;
  size_t p = 0;  // the characters of the text read so far
  for (size_t i = 0; i < records.size();) {
    const std::u32string& own = records[i].glyph.unicodes;
    if (text.substr(p, own.size()) == own) {
      p += own.size();
      ++i;
      continue;
    }
    // The shortest stretch of records from i holding the text's next
    // characters in some order.
    std::u32string drawn;
    size_t j = i;
    bool found = false;
    while (!found && j < records.size() && j - i < most_records) {
      drawn += records[j++].glyph.unicodes;
      if (drawn.size() > most_chars || p + drawn.size() > text.size()) break;
      const std::u32string_view wanted = text.substr(p, drawn.size());
      found = std::is_permutation(drawn.begin(), drawn.end(), wanted.begin(), wanted.end());
    }
    if (!found) return {};
    if (out.empty()) out.resize(records.size());
    out[i] = std::u32string(text.substr(p, drawn.size()));
    for (size_t k = i + 1; k < j; ++k) out[k] = std::u32string();
    p += drawn.size();
    i = j;
  }
  if (p != text.size()) return {};
  return out;
}

}  // namespace zelvar::shaping::gpos

namespace zelvar::shaping {

using namespace glyphery::gsub;

bool is_complex_script(uint32_t t) {
  static constexpr uint32_t complex[] = {
      glyphery::tag::make("arab"), glyphery::tag::make("beng"), glyphery::tag::make("deva"),
      glyphery::tag::make("gujr"), glyphery::tag::make("guru"), glyphery::tag::make("khmr"),
      glyphery::tag::make("knda"), glyphery::tag::make("lao "), glyphery::tag::make("mlym"),
      glyphery::tag::make("orya"), glyphery::tag::make("sinh"), glyphery::tag::make("syrc"),
      glyphery::tag::make("taml"), glyphery::tag::make("telu"), glyphery::tag::make("thai")};
  for (uint32_t c : complex)
    if (c == t) return true;
  return false;
}

feature_mask switch_mask(const feature_switches& s, bool vertical) {
  feature_mask m = bit(ccmp) | bit(locl) | bit(rlig);
  auto on = [&](bool b, feature_mask f) {
    if (b) m = m | f;
  };
  on(s.common_ligatures, bit(clig) | bit(liga));
  on(s.discretionary_ligatures, bit(dlig));
  on(s.historical_ligatures, bit(hlig));
  on(s.contextual_alternates, bit(calt));
  on(s.small_caps, bit(smcp));
  on(s.all_small_caps, bit(smcp) | bit(c2sc));
  on(s.lining_figures, bit(lnum));
  on(s.oldstyle_figures, bit(onum));
  on(s.proportional_figures, bit(pnum));
  on(s.tabular_figures, bit(tnum));
  on(s.diagonal_fractions, bit(frac));
  on(s.stacked_fractions, bit(afrc));
  on(s.ordinals, bit(ordn));
  on(s.slashed_zero, bit(zero));
  on(vertical, bit(vrt2_or_vert));
  return m;
}

std::vector<feature_info> explicit_features(const std::vector<std::pair<uint32_t, std::optional<int>>>& list) {
  std::vector<feature_info> out;
  for (const auto& [t, v] : list) {
    int value = v.value_or(0);
    out.push_back({t, value > 0 ? std::optional<size_t>(static_cast<size_t>(value - 1)) : std::nullopt});
  }
  return out;
}

fonts::grapheme font_graphemes::new_glyph_grapheme(uint16_t glyph, char32_t origin, std::u32string unicodes,
                                                   bool is_vert_alt, uint8_t variation) {
  auto g = std::make_shared<fonts::shaped_glyph>();
  double u = font_->units_per_em();
  g->glyph.index = glyph;
  g->advance = font_->advance(glyph);
  g->glyph.hori_advance = geom::real(g->advance / u);
  g->origin = origin;
  g->own_text = origin == 0 && unicodes.empty();
  g->unicodes = std::move(unicodes);
  g->is_vert_alt = is_vert_alt;
  g->variation = variation;
  fonts::grapheme out{std::move(g), fonts::adjust_none{}, 0, {}};
  cache_.insert(glyph, out);
  return out;
}

std::vector<fonts::grapheme> shape_run(const log::log& lg, fonts::grapheme_source& source, double units_per_em,
                                       const run_shaper& shape, bool vertical, uint32_t script,
                                       const std::vector<std::pair<uint32_t, std::optional<int>>>& explicit_list,
                                       const feature_switches& switches, std::vector<raw_glyph> glyphs) {
  // An explicit list replaces the switches, except for the complex scripts,
  // whose shapers choose their features from the switches' mask.
  feature_request request = is_complex_script(script) || explicit_list.empty()
                                ? feature_request(switch_mask(switches, vertical))
                                : feature_request(explicit_features(explicit_list));
  // Only the scripts whose shapers move glyphs within a cluster can draw
  // one out of text order; every other run is left as shaped.
  const auto kind = glyphery::char_class::shaper_class(script);
  const bool may_reorder =
      kind == glyphery::char_class::shaper::indic || kind == glyphery::char_class::shaper::khmer;
  std::u32string text;
  if (may_reorder)
    for (const raw_glyph& g : glyphs) text += g.unicodes;
  auto shaped = shape(request, std::move(glyphs));
  if (shaped.error) log::warning(lg, log::font_family{source.display_name()}, *shaped.error);
  if (!may_reorder) return gpos::positions_to_graphemes(source, shaped.infos, units_per_em);
  const auto readings = gpos::reordered_readings(text, shaped.infos);
  return gpos::positions_to_graphemes(source, shaped.infos, units_per_em, readings);
}

std::vector<fonts::grapheme> shape_run(const log::log& lg, font_graphemes& font, bool vertical, uint32_t script,
                                       std::optional<uint32_t> language,
                                       const std::vector<std::pair<uint32_t, std::optional<int>>>& explicit_list,
                                       const feature_switches& switches, bool kerning, std::vector<raw_glyph> glyphs) {
  run_shaper shaper = [&](const feature_request& request, std::vector<raw_glyph> gs) {
    auto shaped = font.font().shape(script, language, kerning, request, std::move(gs));
    shaped_infos out{std::move(shaped.infos), std::nullopt};
    if (shaped.error) out.error = shaped.error->message();
    return out;
  };
  return shape_run(lg, font, font.font().units_per_em(), shaper, vertical, script, explicit_list, switches,
                   std::move(glyphs));
}

}  // namespace zelvar::shaping
