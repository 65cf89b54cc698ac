#include "fonts/glyph_mapping.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

#include "base/abort.h"
#include "base/stage_clock.h"
#include "fonts/glyph_cp1252.h"
#include "fonts/glyphs.h"
#include "fonts/shaping/char_class.h"
#include "fonts/shaping/shape_run.h"
#include "fonts/text_memo.h"
#include "unicode/blocks.h"
#include "unicode/script.h"
#include "base/utf8.h"
#include "fonts/fontcode/font_object.h"
#include "fonts/fontcode/shape.h"
#include "fonts/font_data.h"
#include "fonts/shaping/seam_reach.h"
#include "fonts/shaping/shaping.h"
#include "unicode/unicode_props.h"

namespace zelvar::fonts {

namespace {

constexpr std::uint32_t code_point_bits = 0x1FFFFF;
constexpr char32_t fallback_glyph = 0x2BD1;

std::optional<glyphery::gsub::variation_selector> selector_of(int n) {
  using vs = glyphery::gsub::variation_selector;
  switch (n) {
    case 1: return vs::vs01;
    case 2: return vs::vs02;
    case 3: return vs::vs03;
    case 15: return vs::vs15;
    case 16: return vs::vs16;
    default: return std::nullopt;
  }
}

font_ref make_used(const fonts& f, font_cache_item& cell, std::shared_ptr<font_data::font_data> data) {
  font_ref ref = add_used_font(f, next_font_id(f), std::move(data));
  cell = face_used{ref};
  return ref;
}

map_ok found_glyph(const fonts& f, const css::fonts::font_props& props, const font_desc::font_desc0& desc,
                   const font_ref& ref, font_data::index_vs found, std::uint32_t c) {
  raw_glyph r;
  r.font = ref;
  char32_t plain = c & code_point_bits;
  r.glyph.unicodes = std::u32string(1, plain);
  r.glyph.glyph_index = font_data::index_vs_glyph(found);
  r.glyph.origin = glyphery::gsub::glyph_origin::from_char(plain);
  r.glyph.variation = selector_of(font_data::index_vs_selector(found));
  std::tie(r.glyph.fake_bold, r.glyph.fake_italic) = synthetic_style(f, props, desc, *ref.font);
  return map_ok{std::move(r)};
}

void warn_no_fonts_at_all(const log::log_context& ctx, const log::log& g) {
  log::log_message(g, log::level::warning, ctx,
                   "Ensure fonts are available on the system or load them via a @font-face rule.");
  log::log_message(g, log::level::warning, ctx, "For more information see:");
  log::log_message(g, log::level::warning, ctx, font_help_address);
  abort::abort("Unable to find any available fonts.");
}

}  // namespace

map_glyph_res map_code_point(const fonts& f, const css::fonts::font_props& props, const match_list& matches,
                             bool fallback, std::uint32_t c) {
  bool consulted = false;
  const char32_t plain = c & code_point_bits;
  const bool presentation = !fallback;
  for (const match_entry& entry : matches) {
    if (entry.key.unicode_range && !unicode_range::contains(plain, *entry.key.unicode_range)) continue;
    for (const font_face_match& m : entry.matches) {
      if (const auto* nested = std::get_if<match_list>(&m.m)) {
        auto r = map_code_point(f, props, *nested, entry.key.desc.fallback, c);
        if (std::holds_alternative<map_ok>(r)) return r;
        if (std::holds_alternative<map_no_glyph>(r)) {
          consulted = true;
          break;
        }
        continue;
      }
      font_cache_item& cell = *std::get<font_cache_ref>(m.m);
      if (std::holds_alternative<face_unloadable>(cell)) continue;
      if (const auto* used = std::get_if<face_used>(&cell)) {
        font_ref ref = used->ref;
        if (auto g = font_data::lookup_glyph(*ref.font->data, c, presentation))
          return found_glyph(f, props, entry.key.desc, ref, *g, c);
        consulted = true;
        break;
      }
      std::shared_ptr<font_data::font_data> data;
      if (const auto* unused = std::get_if<face_unused>(&cell)) {
        data = unused->data;
      } else {
        data = load_font_handle_logged(f, std::get<face_unloaded>(cell).handle);
        if (!data) {
          cell = face_unloadable{};
          continue;
        }
        cell = face_unused{data};
      }
      if (auto g = font_data::lookup_glyph(*data, c, presentation))
        return found_glyph(f, props, entry.key.desc, make_used(f, cell, data), *g, c);
      consulted = true;
      break;
    }
  }
  if (consulted) return map_no_glyph{};
  return map_no_font{};
}

std::optional<std::string> script_name(char32_t c) {
  using unicode::script::script;
  script s = unicode::script::char_script(c);
  switch (s) {
    case script::hang: return "Korean";
    case script::hani: return "CJK";
    case script::hira:
    case script::kana: return "Japanese";
    case script::zyyy:
    case script::zinh:
    case script::zzzz: {
      if (auto b = unicode::blocks::block_name(c)) return std::string(*b);
      return std::nullopt;
    }
    default: return unicode::script::script_name(s);
  }
}

namespace glyph_mapping {

void warn_no_font(const log::log_context& ctx, const log::log& g, char32_t c, char32_t substitute) {
  std::string text = "no font for ";
  if (auto w = script_name(c)) text += *w + " ";
  text += "character " + codepoint::to_u_plus(c) + ", fallback to " + codepoint::to_u_plus(substitute);
  if (substitute == fallback_glyph || substitute < 0x80) text += " " + utf8::char_to_string(substitute);
  log::log_message(g, log::level::warning, ctx, text);
}

namespace {

map_glyph_res map_one(const fonts& f, const css::fonts::font_props& props, const match_list& matches,
                      std::uint32_t c) {
  if ((c & code_point_bits) == codepoint::zero_width_non_joiner) {
    // A non-joiner takes the space's glyph and keeps its own character.
    auto r = map_code_point(f, props, matches, false, codepoint::space);
    if (auto* ok = std::get_if<map_ok>(&r)) {
      ok->glyph.glyph.unicodes = std::u32string(1, codepoint::zero_width_non_joiner);
      ok->glyph.glyph.origin = glyphery::gsub::glyph_origin::from_char(codepoint::zero_width_non_joiner);
      ok->glyph.glyph.fake_bold = ok->glyph.glyph.fake_italic = false;
    }
    return r;
  }
  return map_code_point(f, props, matches, false, c);
}

std::optional<raw_glyph> over_fallback_family(const fonts& f, const css::fonts::font_props& props, char32_t c) {
  css::fonts::font_props fallback = props;
  fallback.family = {"Zelvar Fallback"};
  font_req_ref req = font_request::get_font_req(f, fallback, std::nullopt);
  auto r = map_code_point(f, req->props, req->matches, false, c);
  if (auto* ok = std::get_if<map_ok>(&r)) return ok->glyph;
  return std::nullopt;
}

}  // namespace

raw_glyph map_char_raw(const log::log_context& ctx, const fonts& f, const css::fonts::font_props& props,
                       const match_list& matches, std::uint32_t c) {
  auto r = map_one(f, props, matches, c);
  if (auto* ok = std::get_if<map_ok>(&r)) return ok->glyph;
  // An emoji form no face has is tried in text form before any warning.
  if (auto text = codepoint::text_presentation(c)) {
    r = map_one(f, props, matches, *text);
    if (auto* ok = std::get_if<map_ok>(&r)) return ok->glyph;
  }
  if (std::holds_alternative<map_no_font>(r)) warn_no_fonts_at_all(ctx, f.log);

  const char32_t plain = c & code_point_bits;
  if (auto s = glyph_cp1252::substitute_char(plain)) {
    warn_no_font(ctx, f.log, plain, *s);
    auto sub = map_code_point(f, props, matches, false, *s);
    if (auto* ok = std::get_if<map_ok>(&sub)) return ok->glyph;
  } else if (plain == 0x2713) {
    if (auto g = over_fallback_family(f, props, plain)) return *g;
  }
  warn_no_font(ctx, f.log, plain, fallback_glyph);
  log::note_failure(f.log, log::fail_type::missing_glyphs_fail);
  if (auto g = over_fallback_family(f, props, fallback_glyph)) return *g;
  warn_no_fonts_at_all(ctx, f.log);
  abort::abort("Unable to find any available fonts.");
}

namespace {

// cached_raw_glyph's answer in place, not copied: the request's cache entry
// where the cache keeps the code point (its pages never move), else `spare`,
// which then holds the mapping.
const raw_glyph& cached_raw_glyph_in(const log::log_context& ctx, const fonts& f, const font_req& req,
                                     std::uint32_t c, raw_glyph& spare) {
  if (const raw_glyph* hit = req.glyph_cache.lookup(c)) return *hit;
  spare = map_char_raw(ctx, f, req.props, req.matches, c);
  req.glyph_cache.insert(c, spare);
  return spare;
}

}  // namespace

raw_glyph cached_raw_glyph(const log::log_context& ctx, const fonts& f, const font_req& req, std::uint32_t c) {
  raw_glyph spare;
  return cached_raw_glyph_in(ctx, f, req, c, spare);
}

std::vector<grapheme> map_char(const log::log_context& ctx, const fonts& f, const font_req& req, bool vertical,
                               std::uint32_t c) {
  (void)vertical;
  const char32_t plain = c & code_point_bits;
  if (plain == 0xAD) return {};
  raw_glyph r = cached_raw_glyph(ctx, f, req, plain);
  used_font_graphemes source(f.log, r.font);
  return {shaping::gpos::read_glyph_infos(source, r.glyph)};
}

void use_for_variable_text(const fonts& f, const font_req& req, bool vertical, std::uint32_t c) {
  (void)vertical;
  auto r = map_code_point(f, req.props, req.matches, false, c);
  auto* ok = std::get_if<map_ok>(&r);
  if (!ok) return;
  used_font_graphemes source(f.log, ok->glyph.font);
  (void)shaping::gpos::read_glyph_infos(source, ok->glyph.glyph);
  mark_used_for_variable_text(ok->glyph.font);
}

}  // namespace glyph_mapping

std::optional<grapheme> glyph_by_index(const fonts& f, const font_req& req, std::uint32_t index) {
  if (req.matches.empty() || req.matches.front().matches.empty()) return std::nullopt;
  const auto* cellp = std::get_if<font_cache_ref>(&req.matches.front().matches.front().m);
  if (!cellp || index > 0xFFFF) return std::nullopt;
  font_cache_item& cell = **cellp;
  std::shared_ptr<font_data::font_data> data;
  if (const auto* used = std::get_if<face_used>(&cell)) data = used->ref.font->data;
  else if (const auto* unused = std::get_if<face_unused>(&cell)) data = unused->data;
  else if (const auto* unloaded = std::get_if<face_unloaded>(&cell)) {
    data = load_font_handle_logged(f, unloaded->handle);
    if (!data) {
      cell = face_unloadable{};
      return std::nullopt;
    }
    cell = face_unused{data};
  } else {
    return std::nullopt;
  }
  // The index is tested before a face becomes a used font: an index the
  // face does not have must neither number a PDF font nor reach its cache.
  if (!font_data::glyph_index_valid(*data, static_cast<std::uint16_t>(index))) return std::nullopt;
  font_ref ref = std::holds_alternative<face_used>(cell) ? std::get<face_used>(cell).ref : make_used(f, cell, data);
  return glyph_cache_grapheme(f.log, ref, static_cast<std::uint16_t>(index));
}

}  // namespace zelvar::fonts

// ---- Text runs ----

namespace zelvar::fonts::glyph_mapping {

namespace {

struct run_switches {
  shaping::feature_switches switches;
  std::vector<std::pair<std::uint32_t, std::optional<int>>> features;
  css::fonts::feature_list feature_key;
  css::fonts::ligatures_set ligatures;
  css::fonts::numeric_set numeric;
  bool kerning = true;
};

std::uint32_t tag_of(const std::string& text) {
  std::uint32_t t = 0;
  for (std::size_t i = 0; i < 4; ++i) t = (t << 8) | static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
  return t;
}

run_switches switches_of(const css::fonts::font_props& p) {
  run_switches r;
  if (const auto* set = std::get_if<css::fonts::ligatures_set>(&p.variant_ligatures.v)) r.ligatures = *set;
  else if (std::holds_alternative<css::fonts::ligatures_none>(p.variant_ligatures.v)) r.ligatures = {false, false, false, false};
  else r.ligatures = css::fonts::default_ligatures_set();
  if (const auto* set = std::get_if<css::fonts::numeric_set>(&p.variant_numeric.v)) r.numeric = *set;
  else r.numeric = css::fonts::default_numeric_set();
  if (const auto* ot = std::get_if<css::fonts::zelvar_opentype>(&p.variant_opentype.v)) {
    r.feature_key = ot->gsub_features;
    for (const auto& [name, value] : ot->gsub_features)
      r.features.push_back({tag_of(name), value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt});
    r.kerning = ot->kerning;
  } else {
    r.kerning = p.kerning != css::fonts::font_kerning::font_kerning_none;
  }
  auto& s = r.switches;
  s.common_ligatures = r.ligatures.common_ligatures;
  s.discretionary_ligatures = r.ligatures.discretionary_ligatures;
  s.historical_ligatures = r.ligatures.historical_ligatures;
  s.contextual_alternates = r.ligatures.contextual_ligatures;
  using namespace css::fonts;
  s.lining_figures = r.numeric.figure == numeric_figure::numeric_figure_lining_nums;
  s.oldstyle_figures = r.numeric.figure == numeric_figure::numeric_figure_oldstyle_nums;
  s.proportional_figures = r.numeric.spacing == numeric_spacing::numeric_spacing_proportional_nums;
  s.tabular_figures = r.numeric.spacing == numeric_spacing::numeric_spacing_tabular_nums;
  s.diagonal_fractions = r.numeric.fractions == numeric_fractions::numeric_fractions_diagonal;
  s.stacked_fractions = r.numeric.fractions == numeric_fractions::numeric_fractions_stacked;
  s.ordinals = r.numeric.ordinal;
  s.slashed_zero = r.numeric.slashed_zero;
  return r;
}

// The flag the character after position i gives the one at i.
std::uint32_t with_next_flag(std::u32string_view t, std::size_t i) {
  char32_t c = t[i];
  if (i + 1 < t.size()) {
    char32_t next = t[i + 1];
    auto vs = codepoint::variation_selector_of(next);
    if (vs == codepoint::variation_selector::none && codepoint::is_emoji_modifier(next))
      vs = codepoint::variation_selector::vs16;
    if (vs != codepoint::variation_selector::none) return codepoint::make_unicode_vs(c, vs);
  }
  return c;
}

codepoint::variation_selector selector_kind(glyphery::gsub::variation_selector v) {
  using vs = glyphery::gsub::variation_selector;
  using cv = codepoint::variation_selector;
  switch (v) {
    case vs::vs01: return cv::vs01;
    case vs::vs02: return cv::vs02;
    case vs::vs03: return cv::vs03;
    case vs::vs15: return cv::vs15;
    case vs::vs16: return cv::vs16;
  }
  return cv::none;
}

glyphery::gsub::raw_glyph raw_in_face(const raw_glyph& like, font_data::index_vs found, char32_t c) {
  glyphery::gsub::raw_glyph g;
  g.unicodes = std::u32string(1, c);
  g.glyph_index = font_data::index_vs_glyph(found);
  g.origin = glyphery::gsub::glyph_origin::from_char(c);
  g.fake_bold = like.glyph.fake_bold;
  g.fake_italic = like.glyph.fake_italic;
  return g;
}

// Small capitals the face lacks: lower-case letters become flagged capitals
// of the same face (and, for all-small-caps, capitals are flagged too).
std::vector<glyphery::gsub::raw_glyph> synthesise_small_caps(font_data::font_data& data,
                                                             std::vector<glyphery::gsub::raw_glyph> glyphs,
                                                             bool all) {
  std::vector<glyphery::gsub::raw_glyph> out;
  for (auto& g : glyphs) {
    if (g.unicodes.size() != 1) {
      out.push_back(std::move(g));
      continue;
    }
    char32_t c = g.unicodes[0];
    auto upper = unicode_props::to_upper(c);
    if (upper[0] != 0 && !(upper[0] == c && upper[1] == 0)) {
      for (std::uint32_t u : upper) {
        if (u == 0) break;
        auto found = font_data::lookup_glyph(data, u, false);
        if (!found) continue;
        glyphery::gsub::raw_glyph s = g;
        s.unicodes = std::u32string(1, u);
        s.glyph_index = font_data::index_vs_glyph(*found);
        s.origin = glyphery::gsub::glyph_origin::from_char(u);
        s.small_caps = true;
        out.push_back(std::move(s));
      }
      continue;
    }
    auto lower = unicode_props::to_lower(c);
    if (all && lower[0] != 0 && lower[0] != c) g.small_caps = true;
    out.push_back(std::move(g));
  }
  return out;
}

// The run's switches are read in place: only the flags, which a face's
// small capitals may change for this run alone, are copied (a copy of the
// whole set also copied its two feature lists for every face run).
std::vector<grapheme> shape_sub_run(const fonts& f, const font_req& req, bool vertical, std::uint32_t script,
                                    const run_switches& sw, const font_ref& font,
                                    std::vector<glyphery::gsub::raw_glyph> glyphs) {
  font_data::font_data& data = *font.font->data;
  fontcode::font_object& object = data.impl();
  shaping::feature_switches switches = sw.switches;
  auto caps = req.props.variant_caps;
  if (caps == css::fonts::font_variant_caps::small_caps) {
    if (fontcode::font_has_small_caps(object, script, req.lang_tag)) switches.small_caps = true;
    else glyphs = synthesise_small_caps(data, std::move(glyphs), false);
  } else if (caps == css::fonts::font_variant_caps::all_small_caps) {
    if (fontcode::font_has_all_small_caps(object, script, req.lang_tag)) switches.all_small_caps = true;
    else glyphs = synthesise_small_caps(data, std::move(glyphs), true);
  }
  // The shaper reaches its arguments through one reference, so that the
  // std::function holds it in place rather than on the heap.
  const struct {
    fontcode::font_object& object;
    std::uint32_t script;
    const font_req& req;
    const run_switches& sw;
    const shaping::feature_switches& switches;
    bool vertical;
  } a{object, script, req, sw, switches, vertical};
  shaping::run_shaper shaper = [&a](const glyphery::gsub::feature_request& request,
                                    std::vector<glyphery::gsub::raw_glyph> gs) {
    auto& [object, script, req, sw, switches, vertical] = a;
    std::optional<std::string> error;
    fontcode::raw_glyph_list list{std::move(gs)};
    fontcode::shaped_glyph_list out;
    if (const auto* entries = std::get_if<std::vector<glyphery::gsub::feature_info>>(&request)) {
      out = fontcode::shape(object, script, req.lang_tag, sw.kerning, fontcode::feature_list{*entries},
                            std::move(list), error);
    } else {
      const auto& s = switches;
      fontcode::shaping_switches on = {s.common_ligatures, s.discretionary_ligatures, s.historical_ligatures,
                                       s.contextual_alternates, s.small_caps, s.all_small_caps, s.lining_figures,
                                       s.oldstyle_figures, s.proportional_figures, s.tabular_figures,
                                       s.diagonal_fractions, s.stacked_fractions, s.ordinals, s.slashed_zero,
                                       vertical};
      out = fontcode::shape_with_switches(object, script, req.lang_tag, sw.kerning, on, std::move(list), error);
    }
    return shaping::shaped_infos{std::move(out.infos), std::move(error)};
  };
  used_font_graphemes source(f.log, font);
  return shaping::shape_run(f.log, source, data.info().units_per_em, shaper, vertical, script, sw.features,
                            switches, std::move(glyphs));
}

// Each face run goes to `emit` (an rvalue) as soon as it is shaped, so that
// a caller that keeps no list of the runs (a new text for the shaped-text
// memo, nearly always one face) makes none.
template <class Emit>
void split_run(const log::log_context& ctx, const fonts& f, const font_req& req, bool vertical,
               std::uint32_t script, const run_switches& sw, std::u32string_view t, const raw_glyph& first,
               Emit&& emit) {
  font_ref current = first.font;
  // The glyphs are read where they lie, in the look-up cache, and not
  // copied: only one the cache does not keep, or a joiner found in its
  // base's face, is made, in the spare. The previous glyph may lie there:
  // it is read only before the next is made, and a joiner's is built
  // whole before it replaces its base.
  raw_glyph spare;
  const raw_glyph* previous = &first;
  std::vector<glyphery::gsub::raw_glyph> part;
  part.reserve(t.size());
  part.push_back(first.glyph);
  for (std::size_t i = 1; i < t.size(); ++i) {
    char32_t c = t[i];
    if (codepoint::is_known_variation_selector(c)) continue;
    const raw_glyph* next = nullptr;
    if (c == codepoint::zero_width_joiner || c == codepoint::zero_width_non_joiner || codepoint::is_tag_character(c)) {
      // Joiners and tags stay in their base's face when it has them.
      std::uint32_t flagged = c;
      if (previous->glyph.variation) flagged = codepoint::make_unicode_vs(c, selector_kind(*previous->glyph.variation));
      if (auto found = font_data::lookup_glyph(*previous->font.font->data, flagged, false)) {
        spare = raw_glyph{previous->font, raw_in_face(*previous, *found, c)};
        next = &spare;
      }
    }
    if (!next) next = &cached_raw_glyph_in(ctx, f, req, with_next_flag(t, i), spare);
    if (next->font != current) {
      emit(shape_sub_run(f, req, vertical, script, sw, current, std::move(part)));
      part.clear();
      current = next->font;
    }
    part.push_back(next->glyph);
    previous = next;
  }
  emit(shape_sub_run(f, req, vertical, script, sw, current, std::move(part)));
}

// Whether a run shaped on a text cache miss is kept there. The shaped-text
// memo's texts are not: the memo keeps their graphemes, and both are
// emptied together after layout, so a second copy in the text cache was
// never read again and only held memory (1.5 MB of the book's peak). A text
// the memo leaves (emptied alone at its bounds) is shaped again on its next
// miss rather than found here.
enum class cache_runs : bool { no, yes };

// Hands each face run of the text to `take` in text order: a run the text
// cache keeps is lent (a const reference), one it does not is given (an
// rvalue), so that a caller flattening the runs copies each grapheme once.
template <class Take>
void map_run(const log::log_context& ctx, const fonts& f, const font_req& req, bool vertical, std::uint32_t script,
             const run_switches& sw, std::u32string_view t, cache_runs keep, Take&& take) {
  std::size_t start = 0;
  while (start < t.size() && t[start] == codepoint::zero_width_non_joiner) ++start;
  t = t.substr(start);
  if (t.empty()) return;
  raw_glyph spare;
  const raw_glyph& first = cached_raw_glyph_in(ctx, f, req, with_next_flag(t, 0), spare);

  std::uint64_t h = static_cast<std::uint64_t>(first.font.font->id);
  for (char32_t c : t) h = text_hash(h) ^ c;
  std::size_t slot = (text_hash(h) ^ t.size()) & (map_glyphs_cache_slots - 1);
  text_cache_store& store = text_cache(f);
  auto& slots = store.slots;
  // The slot's key is compared field by field: a hit makes no key.
  if (const auto& e = slots[slot]; e && e->key.font == first.font.font->id && e->key.request == &req &&
                                   e->key.unicodes == t && e->key.vertical == vertical && e->key.script == script &&
                                   e->key.features == sw.feature_key && e->key.ligatures == sw.ligatures &&
                                   e->key.numeric == sw.numeric && e->key.kerning == sw.kerning) {
    for (const auto& part : e->value) take(part);
    return;
  }
  const font_id font = first.font.font->id;
  // A long run does not push out another run already in its slot. Shaping
  // leaves the text cache's slots alone, so this is told before it.
  if (keep == cache_runs::yes && (!slots[slot] || t.size() <= 16)) {
    std::vector<std::vector<grapheme>> value;
    split_run(ctx, f, req, vertical, script, sw, t, first,
              [&](std::vector<grapheme>&& run) { value.push_back(std::move(run)); });
    std::size_t held = store.graphemes;
    if (slots[slot])
      for (const auto& part : slots[slot]->value) held -= part.size();
    for (const auto& part : value) held += part.size();
    if (held > text_cache_store::max_graphemes) {
      for (auto& part : value) take(std::move(part));
      return;
    }
    store.graphemes = held;
    slots[slot] = std::make_unique<map_glyphs_cache_entry>(map_glyphs_cache_entry{
        {font, &req, std::u32string(t), vertical, script, sw.feature_key, sw.ligatures, sw.numeric, sw.kerning},
        std::move(value)});
    for (const auto& part : slots[slot]->value) take(part);
    return;
  }
  split_run(ctx, f, req, vertical, script, sw, t, first, [&](std::vector<grapheme>&& run) { take(std::move(run)); });
}

// Whether shaping::preprocess_text would give the text back unchanged,
// told without a copy: the scripts of the default and Syriac shapers only
// have their runs of marks sorted, and every code point below U+0300 has
// modified combining class 0 (char_class.cpp), so a text below it holds no
// mark. map_text_runs maps such a text where it lies; every other text
// goes through preprocess_text, the general way. A text wholly below
// U+0300 is Latin or Common, never Syriac, so only the default shaper's
// texts come this way: the shaper check is a guard, kept so that a
// script whose shaper does more than sort marks is never let through.
bool left_as_it_is(std::uint32_t script, std::u32string_view text) {
  using glyphery::char_class::shaper;
  const shaper s = glyphery::char_class::shaper_class(script);
  if (s != shaper::default_shaper && s != shaper::syriac) return false;
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x300; });
}

// map_text's runs, each handed to `take` as map_run hands them.
template <class Take>
void map_text_runs(const log::log_context& ctx, const fonts& f, const font_req& req, bool vertical,
                   std::u32string_view text, cache_runs keep, Take&& take) {
  const stage_clock::scope timed(stage_clock::stage::shaping);
  run_switches sw = switches_of(req.props);
  auto add = [&](std::uint32_t tag, std::u32string run) {
    std::u32string prepared = shaping::preprocess_text(tag, std::move(run));
    map_run(ctx, f, req, vertical, tag, sw, prepared, keep, take);
  };
  constexpr auto common = static_cast<std::uint32_t>(unicode::script::script::zyyy);
  if (auto one = shaping::run_script(text)) {
    const std::uint32_t tag = *one == common ? 0x6C61746E /* latn */ : shaping::script_tag(*one);
    if (left_as_it_is(tag, text))
      map_run(ctx, f, req, vertical, tag, sw, text, keep, take);
    else
      add(tag, std::u32string(text));
  } else {
    for (auto& [script, run] : shaping::script_runs(text)) add(shaping::script_tag(script), std::move(run));
  }
}

// Whether glyph ga of font fa and glyph gb of fb, either side of a seam,
// map joined as apart: in two fonts always (each font's glyphs are shaped
// apart from the other's), in one font as `seam_free` of its seams' reach
// (`which`, for the shaper the run goes to) says.
using reach_of = const glyphery::seam_reach::reach* (glyphery::shaping_font::layout_tables::*)();
bool glyphs_apart(const used_font* fa, std::uint32_t ga, const used_font* fb, std::uint32_t gb,
                  bool (glyphery::seam_reach::reach::*seam_free)(std::uint16_t, std::uint16_t) const,
                  reach_of which = &glyphery::shaping_font::layout_tables::seams) {
  if (!fa || !fb || !fa->data || !fb->data) return false;
  if (fa != fb) return true;
  const glyphery::seam_reach::reach* r = (::zelvar::font_data::get_font_data_impl(*fa->data).layout().*which)();
  return r && ga <= 0xFFFF && gb <= 0xFFFF &&
         (r->*seam_free)(static_cast<std::uint16_t>(ga), static_cast<std::uint16_t>(gb));
}

using seam_test = bool (glyphery::seam_reach::reach::*)(std::uint16_t, std::uint16_t) const;

bool seam_passes(const font_req& req, const grapheme& a, char32_t ca, const grapheme& b, char32_t cb,
                 seam_test test, bool two_fonts) {
  // The glyphs either side of the seam are a's last and b's base: marks
  // after b's base lie past the seam, read with it by no lookup that does
  // not read the base too (the seams' reach counts a lookup that skips
  // bases as reading every glyph). A mark ending a is a glyph lookups skip,
  // which would let them read past it.
  if (!a.base_glyph || !b.base_glyph || !a.marks.empty()) return false;
  if (!glyphery::seam_reach::stands_alone(ca) || !glyphery::seam_reach::stands_alone(cb)) return false;
  const glyph& ga = a.base_glyph->glyph;
  const glyph& gb = b.base_glyph->glyph;
  const used_font* font = ga.font_ref.font.get();
  if (font != gb.font_ref.font.get())
    return two_fonts && glyphs_apart(font, ga.index, gb.font_ref.font.get(), gb.index, test);
  if (!glyphs_apart(font, ga.index, font, gb.index, test)) return false;
  // The shaped glyphs are what the last lookup left; the earlier ones read
  // the glyphs the characters were mapped to, which the seams' reach counts
  // with every glyph they can become. A selector after a character picks
  // its face, never another glyph of the face: the request's mapping of
  // the character alone is the glyph where the face is the same.
  const raw_glyph* ra = req.glyph_cache.lookup(ca);
  const raw_glyph* rb = req.glyph_cache.lookup(cb);
  if (!ra || !rb || ra->font.font.get() != font || rb->font.font.get() != font) return false;
  const std::uint32_t ma = ra->glyph.glyph_index, mb = rb->glyph.glyph_index;
  if (ma == ga.index && mb == gb.index) return true;
  // A lookup that skips a ligature reads it with the glyph beyond as that
  // glyph stood then, which only its mapped glyph counts (with every form
  // it takes); the shaped one may be what a later lookup made of it.
  return glyphs_apart(font, ma, font, mb, test) && (ma == ga.index || glyphs_apart(font, ma, font, gb.index, test)) &&
         (mb == gb.index || glyphs_apart(font, ga.index, font, mb, test));
}

}  // namespace

bool free_seam(const font_req& req, const grapheme& a, char32_t ca, const grapheme& b, char32_t cb) {
  return seam_passes(req, a, ca, b, cb, &glyphery::seam_reach::reach::free, true);
}

bool pair_seam(const font_req& req, const grapheme& a, char32_t ca, const grapheme& b, char32_t cb) {
  return seam_passes(req, a, ca, b, cb, &glyphery::seam_reach::reach::reads_as_pair, false);
}

bool joining_seam_free(const font_req& req, char32_t a, char32_t b, char32_t after_b) {
  if (!glyphery::seam_reach::cuts_joining(a, b)) return false;
  // A selector after `b` would flag its glyph.
  if (codepoint::is_known_variation_selector(after_b) || codepoint::is_emoji_modifier(after_b)) return false;
  // The glyphs the mapping took for them, as their pieces were mapped.
  const raw_glyph* ra = req.glyph_cache.lookup(a);
  const raw_glyph* rb = req.glyph_cache.lookup(b);
  if (!ra || !rb) return false;
  // The run goes to the Arabic shaper, which substitutes by its own
  // features alone.
  return glyphs_apart(ra->font.font.get(), ra->glyph.glyph_index, rb->font.font.get(), rb->glyph.glyph_index,
                      &glyphery::seam_reach::reach::free_of_joining,
                      &glyphery::shaping_font::layout_tables::arabic_seams);
}

namespace {

// The reach that tells a seam between syllables, from grapheme `a`, a
// single glyph, to `b`'s base glyph, both of one font; null where it cannot
// be told.
const glyphery::seam_reach::reach* syllable_reach(const grapheme& a, char32_t ca, const grapheme& b, char32_t cb,
                                                  bool no_initial_form) {
  if (!glyphery::seam_reach::cuts_syllables(ca, cb)) return nullptr;
  if (!a.base_glyph || !b.base_glyph || !a.marks.empty()) return nullptr;
  const glyph& ga = a.base_glyph->glyph;
  const glyph& gb = b.base_glyph->glyph;
  const used_font* font = ga.font_ref.font.get();
  if (!font || font != gb.font_ref.font.get() || !font->data || ga.index > 0xFFFF || gb.index > 0xFFFF)
    return nullptr;
  return ::zelvar::font_data::get_font_data_impl(*font->data).layout().syllable_seams(no_initial_form);
}

bool syllable_seam_passes(const grapheme& a, char32_t ca, const grapheme& b, char32_t cb, bool no_initial_form,
                          seam_test test) {
  const glyphery::seam_reach::reach* r = syllable_reach(a, ca, b, cb, no_initial_form);
  return r && (r->*test)(static_cast<std::uint16_t>(a.base_glyph->glyph.index),
                         static_cast<std::uint16_t>(b.base_glyph->glyph.index));
}

// The places of the glyphs of the graphemes of a text shaped in `font`,
// walked one after the other (walk_in_order), in the order positioning
// read them (see seam_reach::reach::read_order); false where that order is
// not known. Each positioned record that stands on its own is a grapheme,
// in record order; a mark attached to an earlier record rides in that
// record's list, in record order, and carries those attached to it in
// turn; a glyph joined cursively stands just before the record it joins,
// where the records between them would stand after it. A mark attaches
// over marks alone where the font says so (attaches_over_marks), so no
// attachment reaches back past a record that is no mark. So a grapheme
// whose glyph is no mark, with the graphemes after it that are marks
// standing alone, holds every record from its own up to the next such
// grapheme's, and nothing else: their glyphs hold those places in some
// order. Each grapheme's records follow its own, so where no grapheme of
// the stretch but its last carries marks, and no mark of that one but a
// list's last carries marks, each glyph the walk meets lies after those
// it met before it: each holds a place of its own. Where a grapheme is
// joined cursively (placed by two points) the order is not known.
bool reading_places(std::span<const grapheme> gs, const glyphery::seam_reach::reach& r,
                    const glyphery::layout::glyph_definitions* gdef, std::vector<std::uint32_t>& out) {
  if (!r.attaches_over_marks()) return false;
  auto stands_as_mark = [&](const grapheme& g) {
    return glyphery::layout::gdef_glyph_class(gdef, static_cast<std::uint16_t>(g.base_glyph->glyph.index)) == 3;
  };
  for (const grapheme& g : gs)
    if (!g.base_glyph || g.base_glyph->glyph.index > 0xFFFF ||
        std::holds_alternative<adjust_anchor>(g.place.value()))
      return false;
  auto only_last_carries = [](const grapheme& g) {
    return !walk_in_order(g, [](const grapheme& m) {
      const auto& items = m.marks.items();
      for (std::size_t i = 0; i + 1 < items.size(); ++i)
        if (!items[i].first.marks.empty()) return true;
      return false;
    });
  };
  std::uint32_t place = 0;
  for (std::size_t k = 0; k < gs.size();) {
    std::size_t j = k + 1;
    while (j < gs.size() && stands_as_mark(gs[j])) ++j;
    bool own_places = only_last_carries(gs[j - 1]);
    for (std::size_t q = k; own_places && q + 1 < j; ++q) own_places = gs[q].marks.empty();
    for (std::size_t q = k; q < j; ++q)
      walk_in_order(gs[q], [&](const grapheme&) {
        out.push_back(own_places ? place++ : place);
        return false;
      });
    if (!own_places) ++place;
    k = j;
  }
  return true;
}

// The glyph ids of graphemes, their marks among them, in the order
// walk_in_order meets them; false where one is not of `font`.
bool glyph_ids_of(std::span<const grapheme> gs, const used_font* font, std::vector<std::uint16_t>& out) {
  bool same = true;
  for (const grapheme& g : gs)
    walk_in_order(g, [&](const grapheme& m) {
      if (!m.base_glyph || m.base_glyph->glyph.font_ref.font.get() != font || m.base_glyph->glyph.index > 0xFFFF)
        same = false;
      else
        out.push_back(static_cast<std::uint16_t>(m.base_glyph->glyph.index));
      return !same;
    });
  return same;
}

}  // namespace

bool syllable_seam_free(const grapheme& a, char32_t ca, const grapheme& b, char32_t cb, bool no_initial_form) {
  return syllable_seam_passes(a, ca, b, cb, no_initial_form, &glyphery::seam_reach::reach::free);
}

bool syllable_seam_free_for(std::span<const grapheme> before, char32_t ca, std::span<const grapheme> after, char32_t cb,
                            bool no_initial_form) {
  if (before.empty() || after.empty()) return false;
  const grapheme& a = before.back();
  const grapheme& b = after.front();
  const glyphery::seam_reach::reach* r = syllable_reach(a, ca, b, cb, no_initial_form);
  if (!r) return false;
  const used_font* font = a.base_glyph->glyph.font_ref.font.get();
  thread_local std::vector<std::uint16_t> left, right;
  left.clear();
  right.clear();
  if (!glyph_ids_of(before, font, left) || !glyph_ids_of(after, font, right)) return false;
  const auto* gdef = ::zelvar::font_data::get_font_data_impl(*font->data).layout().gdef();
  thread_local std::vector<std::uint32_t> left_places, right_places;
  left_places.clear();
  right_places.clear();
  if (!reading_places(before, *r, gdef, left_places)) left_places.clear();
  if (!reading_places(after, *r, gdef, right_places)) right_places.clear();
  return r->free_for(static_cast<std::uint16_t>(a.base_glyph->glyph.index),
                     static_cast<std::uint16_t>(b.base_glyph->glyph.index), left, right,
                     {left_places, right_places});
}

bool syllable_pair_seam(const grapheme& a, char32_t ca, const grapheme& b, char32_t cb, bool no_initial_form) {
  return syllable_seam_passes(a, ca, b, cb, no_initial_form, &glyphery::seam_reach::reach::reads_as_pair);
}

bool syllable_seam_possible(const font_req& req, char32_t a, char32_t b, bool no_initial_form) {
  if (!glyphery::seam_reach::cuts_syllables(a, b)) return false;
  const raw_glyph* ra = req.glyph_cache.lookup(a);
  const raw_glyph* rb = req.glyph_cache.lookup(b);
  if (!ra || !rb) return false;
  const used_font* font = ra->font.font.get();
  return font && font == rb->font.font.get() && font->data &&
         ::zelvar::font_data::get_font_data_impl(*font->data).layout().syllable_seams(no_initial_form);
}

std::uint64_t text_hash(std::uint64_t h) {
  std::uint64_t x = ~h + (h << 21);
  x ^= x >> 24;
  x *= 265;
  x ^= x >> 14;
  x *= 21;
  x ^= x >> 28;
  x += x << 31;
  return x;
}

std::vector<std::vector<grapheme>> map_text(const log::log_context& ctx, const fonts& f, const font_req& req,
                                            bool vertical, std::u32string_view text) {
  std::vector<std::vector<grapheme>> out;
  map_text_runs(ctx, f, req, vertical, text, cache_runs::yes,
                [&](auto&& run) { out.emplace_back(std::forward<decltype(run)>(run)); });
  return out;
}

namespace {

// Whether the request's look-up cache answers every character of the text
// (see the shaped-text memo), for a text with a code point at first_high or
// above: the flags, the modifiers and the cache's limit all lie there, so
// most text never comes here.
bool memo_may_keep_high(std::u32string_view text) {
  static_assert(unicache::unicache<raw_glyph>::limit > shaped_text_memo::first_high);
  for (char32_t c : text) {
    if (c < shaped_text_memo::first_high) continue;
    if (c >= unicache::unicache<raw_glyph>::limit || codepoint::is_known_variation_selector(c) ||
        codepoint::is_emoji_modifier(c))
      return false;
  }
  return true;
}

std::vector<grapheme> joined_graphemes(const log::log_context& ctx, const fonts& f, const font_req& req,
                                       bool vertical, std::u32string_view text, cache_runs keep) {
  // map_text's runs end to end, each grapheme copied once from a run the
  // text cache lends, or moved from one it gives, rather than into a list
  // of runs first.
  std::vector<grapheme> all;
  map_text_runs(ctx, f, req, vertical, text, keep, [&](auto&& run) {
    if (all.empty())
      all = std::forward<decltype(run)>(run);
    else if constexpr (std::is_rvalue_reference_v<decltype(run)>)
      all.insert(all.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    else
      all.insert(all.end(), run.begin(), run.end());
  });
  return all;
}

std::shared_ptr<const std::vector<grapheme>> joined_runs(const log::log_context& ctx, const fonts& f,
                                                         const font_req& req, bool vertical,
                                                         std::u32string_view text) {
  return std::make_shared<const std::vector<grapheme>>(joined_graphemes(ctx, f, req, vertical, text, cache_runs::yes));
}

// A text the memo lacks, mapped and kept. Out of line, so that the hit
// path it leaves behind stays small enough to sit in its callers.
[[gnu::noinline]] const shaped_text_memo::entry_ref* keep_new_text(const log::log_context& ctx, const fonts& f,
                                                                   const font_req_ref& req, bool vertical,
                                                                   std::u32string_view text, std::uint64_t hash) {
  std::vector<grapheme> gs = joined_graphemes(ctx, f, *req, vertical, text, cache_runs::no);
  // A run given rather than copied may carry spare room from shaping (marks
  // attached to their bases leave fewer graphemes than glyphs).
  if (gs.capacity() > gs.size()) gs.shrink_to_fit();
  return &text_memo(f).add(req, vertical, text, hash, std::move(gs));
}

// The memo's entry of the text, mapped on a miss; none when the memo may
// not keep it. The one pass over the text hashes it and tells whether it
// needs a closer look. map_text_measured (glyph_mapping.h) repeats the hit
// in its callers and shaped_keeps (pack/knuth/measure.cpp) asks it for the
// joined-word widths: a change to the probe goes in all three.
[[gnu::always_inline]] inline const shaped_text_memo::entry_ref* kept_text(const log::log_context& ctx,
                                                                           const fonts& f, const font_req_ref& req,
                                                                           bool vertical, std::u32string_view text) {
  if (text.size() > shaped_text_memo::max_text) return nullptr;
  const auto key = shaped_text_memo::key_of(req.get(), vertical, text);
  if (key.high && !memo_may_keep_high(text)) return nullptr;
  if (auto* e = text_memo(f).find(req.get(), vertical, text, key.hash)) return e;
  return keep_new_text(ctx, f, req, vertical, text, key.hash);
}

}  // namespace

std::shared_ptr<const std::vector<grapheme>> map_text_shared(const log::log_context& ctx, const fonts& f,
                                                             const font_req_ref& req, bool vertical,
                                                             std::u32string_view text) {
  const stage_clock::scope timed(stage_clock::stage::shaping);
  if (!req) abort::abort("map_text_shared: no font request");
  if (const auto* e = kept_text(ctx, f, req, vertical, text)) return shaped_text_memo::graphemes_of(*e);
  return joined_runs(ctx, f, *req, vertical, text);
}

std::optional<std::vector<grapheme>> map_text_unkept(const log::log_context& ctx, const fonts& f,
                                                     const font_req& req, bool vertical, std::u32string_view text) {
  // A character not mapped yet would be looked up in the faces, and may
  // make one of them a font of the document.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!req.glyph_cache.lookup(with_next_flag(text, i))) return std::nullopt;
  const unkept_glyphs scope;
  std::vector<grapheme> gs = joined_graphemes(ctx, f, req, vertical, text, cache_runs::no);
  if (scope.met_new()) return std::nullopt;
  return gs;
}

measured_text map_text_measured_in_full(const log::log_context& ctx, const fonts& f, const font_req_ref& req,
                                        bool vertical, std::u32string_view text, double size) {
  const stage_clock::scope timed(stage_clock::stage::shaping);
  if (!req) abort::abort("map_text_measured: no font request");
  const shaped_text_memo::entry_ref* kept = kept_text(ctx, f, req, vertical, text);
  if (!kept) {
    auto gs = joined_runs(ctx, f, *req, vertical, text);
    const double width = graphemes_width(vertical, *gs, size);
    return {std::move(gs), width};
  }
  shaped_text_memo::entry& e = **kept;
  // Compared bit for bit: -0 and 0 may measure apart. map_text_measured
  // (glyph_mapping.h) makes the same comparison for its hit in the caller.
  if (std::bit_cast<std::uint64_t>(e.width_size) != std::bit_cast<std::uint64_t>(size)) {
    e.width = graphemes_width(vertical, e.graphemes, size);
    e.width_size = size;
  }
  return {shaped_text_memo::graphemes_of(*kept), e.width};
}

}  // namespace zelvar::fonts::glyph_mapping
