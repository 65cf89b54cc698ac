#include "fonts/glyphs.h"

#include <algorithm>

#include "fonts/font_data_impl.h"
#include "fonts/glyph_image.h"
#include "unicode/east_asian.h"
#include "unicode/grapheme_boundary.h"

namespace zelvar::fonts {

namespace {
thread_local bool* t_unkept = nullptr;
}  // namespace

unkept_glyphs::unkept_glyphs() { t_unkept = &met_new_; }

unkept_glyphs::~unkept_glyphs() { t_unkept = nullptr; }

std::shared_ptr<const shaped_glyph> make_glyph(const log::log& lg, const font_ref& font, std::uint16_t index,
                                               char32_t origin, std::u32string unicodes, bool is_vert_alt,
                                               std::uint8_t variation) {
  auto& data = *font.font->data;
  const auto& info = data.info();
  auto g = std::make_shared<shaped_glyph>();
  int advance = font_data::glyph_hori_advance(data, index);
  auto vert = font_data::glyph_vert_advance(data, index);
  int v = vert ? *vert : info.font_metrics.ascender - info.font_metrics.descender;
  // Emoji presentation and SVG fonts draw the glyph's image, whose own
  // metrics then rule; without an image the outline stays.
  if (!t_unkept && (variation == 16 || info.glyph_format == glyph_format::svg_outlines)) {
    const log::font_family context{font_info::full_name(info)};
    auto image = font_data_impl::get_glyph_image(lg, data.impl(), info, index);
    if (!image) {
      log::warning(lg, context, image.message());
    } else if (*image) {
      const glyph_image& im = **image;
      if (im.image_hori_advance) {
        advance = *im.image_hori_advance;
      } else {
        log::warning(lg, context, "bitmap font glyph has no horizontal advance");
        advance = 0;
      }
      if (im.image_vert_advance) v = *im.image_vert_advance;
      else if (im.vert_ascender != 0 || im.vert_descender != 0) v = im.vert_ascender - im.vert_descender;
      else v = im.hori_ascender - im.hori_descender;
      g->image = std::make_shared<const glyph_image>(std::move(**image));
    }
  }
  double upem = info.units_per_em;
  g->glyph.font_ref = font;
  g->glyph.index = index;
  g->advance = advance;
  g->glyph.hori_advance = advance / upem;
  g->glyph.vert_advance = v / upem;
  g->origin = origin;
  g->unicodes = std::move(unicodes);
  g->is_vert_alt = is_vert_alt;
  g->variation = variation;
  return g;
}

grapheme make_glyph_grapheme(const log::log& lg, const font_ref& font, std::uint16_t index, char32_t origin,
                             std::u32string unicodes, bool is_vert_alt, std::uint8_t variation, bool open) {
  grapheme out{make_glyph(lg, font, index, origin, std::move(unicodes), is_vert_alt, variation), adjust_none{}, 0, {}};
  if (open) {
    auto record = std::make_shared<shaped_glyph>(*out.base_glyph);
    record->own_text = true;
    out.base_glyph = std::move(record);
  }
  if (t_unkept) {
    *t_unkept = true;
    return out;
  }
  font.font->glyphs.insert(index, out);
  return out;
}

grapheme glyph_cache_grapheme(const log::log& lg, const font_ref& font, std::uint16_t index) {
  if (const grapheme* g = font.font->glyphs.lookup(index)) return *g;
  return make_glyph_grapheme(lg, font, index, 0, {}, false, 0);
}

const grapheme* give_glyph_text(const font_ref& font, std::uint16_t index, const std::u32string& unicodes,
                                char32_t origin) {
  if (t_unkept) return nullptr;
  return font.font->glyphs.give_text(index, unicodes, origin);
}

std::optional<grapheme> glyph_cache_lookup(const font_ref& font, std::uint32_t index) {
  if (const grapheme* g = font.font->glyphs.lookup(index)) return *g;
  return std::nullopt;
}

bool glyph_index_valid(const font_ref& font, std::uint32_t index) {
  return index <= 0xFFFF && font_data::glyph_index_valid(*font.font->data, static_cast<std::uint16_t>(index));
}

double glyph_font_size(const shaped_glyph& g, double size) { return g.small_caps ? 0.8 * size : size; }

bool is_upright(bool vertical, const shaped_glyph& g) {
  if (!vertical) return false;
  if (g.is_vert_alt) return true;
  return !g.unicodes.empty() && unicode::east_asian::is_vertical_upright(g.unicodes.front());
}

double glyph_unscaled_advance(bool vertical, const shaped_glyph& g) {
  return is_upright(vertical, g) ? g.glyph.vert_advance : g.glyph.hori_advance;
}

std::pair<double, double> glyph_advance(bool vertical, const grapheme& g, double size) {
  const shaped_glyph& s = *g.base_glyph;
  double em = glyph_unscaled_advance(vertical, s);
  return {em * glyph_font_size(s, size), em};
}

namespace {

// Walks the pen over graphemes, giving each one's end (with the letter
// spacing after it) to `at`. A cursive attachment starts from the previous
// grapheme's start; marks and distance adjustments never move the pen.
template <class At>
double walk_ends(bool vertical, std::span<const grapheme> gs, double size, double spacing, At&& at,
                 double from = 0, std::optional<walk_last>* last = nullptr) {
  const bool after_some = last && last->has_value();
  double start = after_some ? (*last)->start : 0, pen = from, prev_size = after_some ? (*last)->size : 0;
  for (size_t i = 0; i < gs.size(); ++i) {
    double s = glyph_font_size(*gs[i].base_glyph, size);
    if (const auto* a = std::get_if<adjust_anchor>(&gs[i].place.value())) {
      const bool first = i == 0 && !after_some;
      double before = first ? s : prev_size;
      start = (first ? 0 : start) + a->first.x * before - a->second.x * s;
    } else {
      start = pen;
    }
    // A mark the font left apart from its letter keeps the place the font
    // gives it: the spacing comes after the whole character.
    const double after = spacing != 0 && i + 1 < gs.size() && continues_cluster(gs[i], gs[i + 1]) ? 0.0 : spacing;
    pen = start + s * glyph_advance(vertical, gs[i], size).second + s * gs[i].kerning + after;
    prev_size = s;
    at(pen);
  }
  if (last && !gs.empty()) *last = walk_last{start, prev_size};
  return pen;
}

std::vector<double> grapheme_ends(bool vertical, std::span<const grapheme> gs, double size, double spacing) {
  std::vector<double> ends;
  ends.reserve(gs.size());
  walk_ends(vertical, gs, size, spacing, [&](double end) { ends.push_back(end); });
  return ends;
}

}  // namespace

// Line breaking asks for the width of every word it weighs: no array of
// ends is made for it.
double graphemes_width(bool vertical, std::span<const grapheme> gs, double size) {
  return walk_ends(vertical, gs, size, 0, [](double) {});
}

double graphemes_width_from(bool vertical, std::span<const grapheme> gs, double size, double pen,
                            std::optional<walk_last>& last) {
  return walk_ends(vertical, gs, size, 0, [](double) {}, pen, &last);
}

std::pair<std::size_t, double> graphemes_advance(bool right_to_left, bool vertical, std::span<const grapheme> gs,
                                                 double letter_spacing, double size) {
  if (gs.empty()) return {0, 0};
  double w = 0;
  if (right_to_left) {
    std::vector<grapheme> reversed(gs.rbegin(), gs.rend());
    w = graphemes_width(vertical, reversed, size);
  } else {
    w = graphemes_width(vertical, gs, size);
  }
  const std::size_t count = letter_spacings(gs, letter_spacing, right_to_left);
  return {count, w + static_cast<double>(count) * letter_spacing};
}

font_metrics::font_metrics_scaled glyph_font_metrics(const shaped_glyph& g, double size) {
  return font_data::get_metrics_scaled(*g.glyph.font_ref.font->data, static_cast<float>(size));
}

font_metrics::font_bbox_scaled glyph_font_bbox(const shaped_glyph& g, double size) {
  return font_data::get_bbox_scaled(*g.glyph.font_ref.font->data, static_cast<float>(size));
}

std::pair<double, double> extend_glyph_metrics(const shaped_glyph& g, double size, double ascent, double descent) {
  auto m = glyph_font_metrics(g, glyph_font_size(g, size));
  return {std::max<double>(ascent, m.up), std::max<double>(descent, m.down)};
}

std::pair<double, double> max_grapheme_metrics(std::span<const grapheme> gs, double size) {
  std::pair<double, double> out{0, 0};
  for (const grapheme& g : gs) out = extend_glyph_metrics(*g.base_glyph, size, out.first, out.second);
  return out;
}

namespace {

using grapheme_boundary::grapheme_class;

// The character that meets a break on the grapheme's right edge: the last
// of its marks (searched from the end, depth first), else of its glyph.
std::optional<char32_t> last_char(const grapheme& g) {
  if (g.marks.empty()) {
    if (!g.base_glyph->unicodes.empty()) return g.base_glyph->unicodes.back();
    return std::nullopt;
  }
  // The last glyph with characters in the order of walk_in_order, whose
  // reverse is the search from the end.
  std::optional<char32_t> last;
  walk_in_order(g, [&last](const grapheme& m) {
    if (!m.base_glyph->unicodes.empty()) last = m.base_glyph->unicodes.back();
    return false;
  });
  return last;
}

// The character that meets a break on the grapheme's left edge: the first
// of its glyph, else of its marks.
std::optional<char32_t> first_char(const grapheme& g) {
  std::optional<char32_t> first;
  walk_in_order(g, [&first](const grapheme& m) {
    if (m.base_glyph->unicodes.empty()) return false;
    first = m.base_glyph->unicodes.front();
    return true;
  });
  return first;
}

}  // namespace

bool continues_cluster(const grapheme& before, const grapheme& g) {
  // Painting meets graphemes without a glyph, which it passes by.
  if (!before.base_glyph || !g.base_glyph) return false;
  const auto right = first_char(g);
  // No character below the combining marks extends a cluster: most text
  // is answered without a look-up.
  if (!right || *right < 0x300) return false;
  // Regional indicators are left out: the boundary rule keeps a whole run
  // of them together, where a reader sees a flag for every two.
  const grapheme_class later = grapheme_boundary::char_grapheme_class(*right);
  if (later != grapheme_class::extend_spacingmark) return false;
  const auto left = last_char(before);
  return left && !grapheme_boundary::is_boundary(grapheme_boundary::char_grapheme_class(*left), later);
}

std::size_t letter_spacings_of_pieces(std::span<const grapheme> gs, bool reversed) {
  std::size_t count = gs.size();
  for (std::size_t i = 1; i < gs.size(); ++i)
    if (reversed ? continues_cluster(gs[i], gs[i - 1]) : continues_cluster(gs[i - 1], gs[i])) --count;
  return count;
}

namespace {

// Whether a break may fall before grapheme i (0 < i < size).
bool break_allowed(std::span<const grapheme> gs, size_t i) {
  auto left = last_char(gs[i - 1]);
  auto right = first_char(gs[i]);
  if (!left || !right) return false;
  return grapheme_boundary::is_boundary(grapheme_boundary::char_grapheme_class(*left),
                                        grapheme_boundary::char_grapheme_class(*right));
}

}  // namespace

std::optional<grapheme_split> split_graphemes_at_width(bool vertical, std::span<const grapheme> gs,
                                                       double letter_spacing, double size, double width) {
  if (gs.size() < 2) return std::nullopt;
  auto ends = grapheme_ends(vertical, gs, size, letter_spacing);
  size_t over = gs.size() - 1;  // none overflows: search before the last one
  for (size_t i = 0; i < gs.size(); ++i)
    if (ends[i] > width) {
      over = i;
      break;
    }
  std::optional<size_t> cut;
  for (size_t i = over; i >= 1 && !cut; --i)
    if (break_allowed(gs, i)) cut = i;
  for (size_t i = over + 1; i < gs.size() && !cut; ++i)
    if (break_allowed(gs, i)) cut = i;
  if (!cut) return std::nullopt;
  return grapheme_split{{gs.begin(), gs.begin() + static_cast<std::ptrdiff_t>(*cut)}, ends[*cut - 1],
                        {gs.begin() + static_cast<std::ptrdiff_t>(*cut), gs.end()}};
}

}  // namespace zelvar::fonts
