/*
 * Carries a run of glyphs through shaping: callers fill glyph and feature lists, shape or
 * shape_with_switches consumes them, and accessors read the result by index. The two entry points
 * differ only in how they express the wanted features and meet in run. Layout tables come from the
 * font object's cache, so even the small-caps queries need a mutable font. Shaping errors are
 * returned as text beside the glyphs, whereas a bad index, selector or code point is a contract
 * failure.
 */
#include "fonts/fontcode/shape.h"

#include "fonts/fontcode/bridge.h"
#include "fonts/glyphery/tag.h"
#include "fonts/shaping/shape_run.h"

namespace zelvar::fontcode {

namespace gsub = glyphery::gsub;
namespace gpos = glyphery::gpos;
namespace tag = glyphery::tag;

// The alternate counts from 1 and is stored from 0: 3 becomes index 2, while 0 or a negative
// number stores no index. The feature is pushed either way; the return value tells whether an
// alternate went with it.
int feature_list_push(feature_list& list, uint32_t feature_tag, int alternate) {
  std::optional<size_t> index;
  if (alternate > 0) index = static_cast<size_t>(alternate - 1);
  list.entries.push_back({feature_tag, index});
  return alternate > 0 ? 1 : 0;
}

namespace {

std::optional<gsub::variation_selector> variation_of(int selector) {
  switch (selector) {
    case 0: return std::nullopt;
    case 1: return gsub::variation_selector::vs01;
    case 2: return gsub::variation_selector::vs02;
    case 3: return gsub::variation_selector::vs03;
    case 15: return gsub::variation_selector::vs15;
    case 16: return gsub::variation_selector::vs16;
    default: contract_failure("Invalid variation selector " + std::to_string(selector));
  }
}

// The inverse of variation_of, so a selector pushed with a glyph reads back as the same number,
// with 0 for none.
int selector_number(const std::optional<gsub::variation_selector>& v) {
  if (!v) return 0;
  switch (*v) {
    case gsub::variation_selector::vs01: return 1;
    case gsub::variation_selector::vs02: return 2;
    case gsub::variation_selector::vs03: return 3;
    case gsub::variation_selector::vs15: return 15;
    case gsub::variation_selector::vs16: return 16;
  }
  return 0;
}

void require_index(size_t i, size_t length, const char* what) {
  if (i >= length)
    contract_failure(std::string(what) + ": index " + std::to_string(i) + " out of range for length " +
                     std::to_string(length));
}

// DFLT stands for no particular language and becomes an empty optional; other tags pass through
// unchanged.
std::optional<tag::tag> language_of(uint32_t language) {
  if (language == tag::make("DFLT")) return std::nullopt;
  return language;
}

}  // namespace

// The new glyph starts with no code points. They are added afterwards with
// raw_glyphs_add_codepoint, which reaches only the last glyph, so each glyph's code points must
// follow before the next push.
void raw_glyphs_push(raw_glyph_list& list, uint16_t glyph_index, uint32_t origin, uint16_t liga_component_pos,
                     bool small_caps, bool multi_subst_dup, bool is_vert_alt, bool fake_bold, bool fake_italic,
                     int selector) {
  gsub::raw_glyph g;
  g.variation = variation_of(selector);
  // Zero means the glyph has no source character and leaves the default origin, so U+0000 cannot
  // be recorded as one.
  if (origin != 0) {
    require_scalar_value(origin);
    g.origin = gsub::glyph_origin::from_char(origin);
  }
  g.glyph_index = glyph_index;
  g.liga_component_pos = liga_component_pos;
  g.small_caps = small_caps;
  g.multi_subst_dup = multi_subst_dup;
  g.is_vert_alt = is_vert_alt;
  g.fake_bold = fake_bold;
  g.fake_italic = fake_italic;
  list.glyphs.push_back(std::move(g));
}

void raw_glyphs_add_codepoint(raw_glyph_list& list, uint32_t code_point) {
  if (list.glyphs.empty()) contract_failure("raw_glyphs_add_codepoint: empty raw glyph list");
  require_scalar_value(code_point);
  list.glyphs.back().unicodes.push_back(code_point);
}

// Entries 0 to 13 fill feature_switches by position, so reordering its fields or the bridge's
// array would silently turn on the wrong features.
gsub::feature_mask switches_mask(const shaping_switches& s) {
  // The bridge's fifteen switches are the front end's fourteen plus vertical.
  const shaping::feature_switches f{s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13]};
  return shaping::switch_mask(f, s[14]);
}

std::string shape_error_text(const gsub::shape_error& e) {
  if (const auto* s = std::get_if<gsub::shaper_error>(&e.kind)) return std::string(gsub::message(*s));
  if (const auto* r = std::get_if<glyphery::binary::read_error>(&e.kind)) return std::string(read_error_text(*r));
  return e.message();
}

namespace {

shaped_glyph_list run(font_object& font, uint32_t script, uint32_t language, bool kerning,
                      const gsub::feature_request& request, raw_glyph_list glyphs, std::optional<std::string>& error) {
  int used = 0;
  // Looked up before shaping because the shaper takes the dotted circle as a glyph id, not a code
  // point; it is 0 when the font lacks one. The selector kind reported in used is not needed.
  uint16_t dotted_circle = lookup_glyph(font, 0x25CC, 0, false, used);
  auto shaped = font.layout().shape(dotted_circle, font.num_glyphs(), script, language_of(language), kerning, request,
                                    std::move(glyphs.glyphs));
  // Clears text left from an earlier call, so a set error always belongs to this run.
  error.reset();
  if (shaped.error) error = shape_error_text(*shaped.error);
  // The infos are handed back even when an error was set, so callers must check error rather than
  // an empty list.
  return shaped_glyph_list{std::move(shaped.infos)};
}

}  // namespace

shaped_glyph_list shape(font_object& font, uint32_t script, uint32_t language, bool kerning, feature_list features,
                        raw_glyph_list glyphs, std::optional<std::string>& error) {
  return run(font, script, language, kerning, gsub::feature_request(std::move(features.entries)), std::move(glyphs),
             error);
}

shaped_glyph_list shape_with_switches(font_object& font, uint32_t script, uint32_t language, bool kerning,
                                      const shaping_switches& switches, raw_glyph_list glyphs,
                                      std::optional<std::string>& error) {
  return run(font, script, language, kerning, gsub::feature_request(switches_mask(switches)), std::move(glyphs),
             error);
}

size_t list_len(const shaped_glyph_list& list) { return list.infos.size(); }

glyph_info glyph_info_get(const shaped_glyph_list& list, size_t i) {
  require_index(i, list.infos.size(), "glyph_info_get");
  const gsub::raw_glyph& g = list.infos[i].glyph;
  // An origin that is not a character reads back as 0, matching the convention of raw_glyphs_push.
  return {g.glyph_index,   g.unicodes.size(), g.liga_component_pos, g.origin.is_char ? g.origin.c : 0,
          g.small_caps,    g.multi_subst_dup, g.is_vert_alt,        g.fake_bold,
          g.fake_italic,   selector_number(g.variation)};
}

uint32_t glyph_info_codepoint(const shaped_glyph_list& list, size_t i, size_t j) {
  require_index(i, list.infos.size(), "glyph_info_codepoint");
  const auto& unicodes = list.infos[i].glyph.unicodes;
  // Checked second, because the glyph index must be valid before its code points can be reached. A
  // glyph without code points rejects every j.
  require_index(j, unicodes.size(), "glyph_info_codepoint");
  return unicodes[j];
}

glyph_position glyph_position_get(const shaped_glyph_list& list, size_t i) {
  require_index(i, list.infos.size(), "glyph_position_get");
  const gpos::info& info = list.infos[i];
  glyph_position p;
  p.glyph_index = info.glyph.glyph_index;
  p.liga_component_pos = info.glyph.liga_component_pos;
  p.kerning = info.kerning;
  // The alternative held by place decides which fields are filled; the rest keep their defaults.
  // Kerning is set above because it applies whatever the placement.
  if (const auto* d = std::get_if<gpos::distance>(&info.place)) {
    p.kind = placement_kind::distance;
    p.dx = d->dx;
    p.dy = d->dy;
  } else if (const auto* m = std::get_if<gpos::mark_anchor>(&info.place)) {
    p.kind = placement_kind::mark_anchor;
    p.base_index = static_cast<uint32_t>(m->base_index);
    // The base glyph's point comes first, then the mark's.
    p.anchors = {m->base_anchor.x, m->base_anchor.y, m->mark.x, m->mark.y};
  } else if (const auto* o = std::get_if<gpos::mark_overprint>(&info.place)) {
    p.kind = placement_kind::mark_overprint;
    p.base_index = static_cast<uint32_t>(o->base_index);
  } else if (const auto* c = std::get_if<gpos::cursive_anchor>(&info.place)) {
    p.kind = placement_kind::cursive_anchor;
    // For cursive joins this field carries the index of the next glyph, not of a base, and the
    // anchors are entry then exit. Readers must look at kind before using either.
    p.base_index = static_cast<uint32_t>(c->next_index);
    p.anchors = {c->entry.x, c->entry.y, c->exit.x, c->exit.y};
  }
  return p;
}

// Cursive anchors do not count here; they have their own query below. An empty list gives false.
bool glyph_positions_any_mark(const shaped_glyph_list& list) {
  for (const auto& i : list.infos)
    if (std::holds_alternative<gpos::mark_anchor>(i.place) || std::holds_alternative<gpos::mark_overprint>(i.place))
      return true;
  return false;
}

bool glyph_positions_any_cursive(const shaped_glyph_list& list) {
  for (const auto& i : list.infos)
    if (std::holds_alternative<gpos::cursive_anchor>(i.place)) return true;
  return false;
}

namespace {

bool offers(font_object& font, uint32_t script, uint32_t language, gsub::feature_mask wanted) {
  auto& layout = font.layout();
  // Called for its effect: it must run before gdef_error is consulted, which reports how that read
  // went.
  layout.gdef();
  auto* cache = layout.gsub_cache();
  if (layout.gdef_error() || !cache) return false;
  auto mask = gsub::supported_feature_mask(*cache, script, language_of(language));
  // A failed mask lookup also counts as not offered, so callers get a plain no instead of an
  // error.
  return mask && mask->contains(wanted);
}

}  // namespace

bool font_has_small_caps(font_object& font, uint32_t script, uint32_t language) {
  return offers(font, script, language, gsub::bit(gsub::smcp));
}

bool font_has_all_small_caps(font_object& font, uint32_t script, uint32_t language) {
  // smcp covers lowercase letters and c2sc capitals, so both are requested together for text set
  // wholly in small capitals.
  return offers(font, script, language, gsub::bit(gsub::smcp) | gsub::bit(gsub::c2sc));
}

}  // namespace zelvar::fontcode
