/*
 * Opens faces and answers questions about them, filling each face's caches as answers are first
 * needed. A face becomes usable only after opening, reading its information and passing the
 * embedding check, in that order. Glyph look-ups take a code point packed with selector flags and
 * return a glyph packed with the selector that was honoured; both packings index the same selector
 * table. CFF requests go through one loader, which has to run before the cached result is
 * dereferenced.
 */
#include "fonts/font_data.h"

#include <cstdio>

#include "fonts/font_tables.h"
#include "fonts/fontcode/bridge.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::font_data {

namespace {
// A selector's position here is its bit offset in both packings: entry i is bit 16 + i of an
// index_vs and bit 21 + i of a unicode. Reordering the entries changes both, and the loops below
// repeat the length as a literal 5.
constexpr int selectors[] = {1, 2, 3, 15, 16};
constexpr unicode code_point_mask = 0x1FFFFF;
}  // namespace

// Selector 15 is entry 3, so glyph 0x0041 with it becomes 0x80041 (bit 19 set). A selector outside
// the table, such as 0, sets no bit.
index_vs make_index_vs(uint16_t glyph, int selector) {
  index_vs v = glyph;
  for (int i = 0; i < 5; ++i)
    if (selectors[i] == selector) v |= index_vs{1} << (16 + i);
  return v;
}

uint16_t index_vs_glyph(index_vs v) { return static_cast<uint16_t>(v & 0xFFFF); }

// The lowest set bit wins if several are set; 0 means that no selector was honoured.
int index_vs_selector(index_vs v) {
  for (int i = 0; i < 5; ++i)
    if (v >> (16 + i) & 1) return selectors[i];
  return 0;
}

// VS16 is entry 4, so 0x2002764 (bit 25 over U+2764) gives 16. Without flags the result is 0.
int selector_of_flags(unicode c) {
  for (int i = 0; i < 5; ++i)
    if (c >> (21 + i) & 1) return selectors[i];
  return 0;
}

namespace {

// Every used face is embedded, so a licence that forbids it refuses the face.
result<void> check_embedding(const log::log& g, const font_info::font_info& info) {
  std::string quoted = "\"" + font_info::full_name(info) + "\"";
  bool allowed = std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        // Both conditions must hold: a face that may be embedded but not with its outlines is
        // refused too.
        if constexpr (std::is_same_v<T, truetype::embedding::permissions>) {
          return e.embed != truetype::embedding::embed_type::embed_restricted &&
                 e.outlines != truetype::embedding::embed_outlines_type::may_not_embed_outlines;
        } else {
          char hex[16];
          std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(e.value));
          log::debug(g, quoted + " has invalid embedding bits: 0x" + hex);
          // Bits that did not decode into permissions are logged, and then the value 1 alone still
          // lets the face through.
          return e.value == 1;
        }
      },
      info.embedding);
  if (!allowed) return make_error(quoted + " does not allow font embedding");
  return {};
}

}  // namespace

result<std::shared_ptr<font_data>> load_font_data(const log::log& g, std::unique_ptr<fontcode::font_source> source) {
  auto impl = font_data_impl::open_font(std::move(source));
  if (!impl) return impl.err();
  auto info = font_info::read_font_info(g, **impl);
  if (!info) return info.err();
  // The check needs the information just read and comes before the font_data is built, so a
  // refused face never reaches a caller and its font object is released on return.
  if (auto allowed = check_embedding(g, *info); !allowed) return allowed.err();
  return std::make_shared<font_data>(std::move(*info), std::move(*impl));
}

std::optional<index_vs> lookup_glyph(font_data& f, unicode c, bool presentation) {
  // The cache keeps planes 0 to 2 without selector flags; other keys miss.
  if (const index_vs* hit = f.unicache_.lookup(c)) return *hit;
  // Only scalar values reach the bridge: a lone surrogate stands for U+FFFD.
  char32_t code_point = fontcode::scalar_or_replacement(c & code_point_mask);
  int used = 0;
  // The bridge writes the selector it honoured into `used`, which may differ from the one asked
  // for. Glyph 0 is the missing-glyph slot and counts as not found.
  uint16_t glyph = fontcode::lookup_glyph(*f.impl_, code_point, selector_of_flags(c), presentation, used);
  // Not found is not kept: the next look-up asks the bridge again.
  if (glyph == 0) return std::nullopt;
  index_vs v = make_index_vs(glyph, used);
  // The key is the caller's c, not the replaced code_point, because the look-up at the top also
  // uses c.
  f.unicache_.insert(c, v);
  return v;
}

uint16_t glyph_hori_advance(const font_data& f, uint16_t glyph) { return fontcode::glyph_hori_advance(f.impl(), glyph); }

std::optional<int> glyph_vert_advance(const font_data& f, uint16_t glyph) {
  // A negative answer means there is no vertical advance; zero is passed on as a real one.
  int32_t a = fontcode::glyph_vert_advance(f.impl(), glyph);
  if (a < 0) return std::nullopt;
  return a;
}

bool glyph_index_valid(const font_data& f, uint16_t glyph) { return fontcode::glyph_index_valid(f.impl(), glyph); }

// Afterwards the outer optional of cff_ is set whatever happened, which is why callers may write
// *f.cff_ without testing it.
void font_data::load_cff(const log::log& g) {
  if (cff_) return;
  auto table = font_tables::get_table(*impl_, glyphery::tag::make("CFF "));
  if (!table) {
    // This sets the outer optional to an empty inner one, meaning "tried, nothing there".
    // Assigning std::nullopt would clear the outer one and make every call search again.
    cff_ = std::optional<cff_cache>();
    return;
  }
  auto facts = cff::read_cff_font(table->span());
  if (!facts) {
    log::warning(g, log::font_family{font_info::full_name(info_)}, "could not parse CFF table for font");
    cff_ = std::optional<cff_cache>();
    return;
  }
  cff_ = std::optional<cff_cache>(cff_cache{*table, std::move(*facts)});
}

std::optional<bytes::bytes> font_bytes_for_format(const log::log& g, font_data& f, font_info::glyph_format format) {
  // The caller's format decides here, not the one in info_. A CFF request without a usable table
  // yields nothing; it does not fall back to the whole file.
  if (format == font_info::glyph_format::cff_outlines) {
    f.load_cff(g);
    if (!*f.cff_) return std::nullopt;
    return (*f.cff_)->cff_table;
  }
  if (f.font_bytes_) return f.font_bytes_;
  f.font_bytes_ = font_tables::get_font_file(*f.impl_);
  return f.font_bytes_;
}

std::optional<cff::cff_font> get_cff_font(const log::log& g, font_data& f) {
  if (f.info_.glyph_format != font_info::glyph_format::cff_outlines) return std::nullopt;
  f.load_cff(g);
  if (!*f.cff_) return std::nullopt;
  return (*f.cff_)->cff_font;
}

std::optional<cff::cff_font> loaded_cff_font(const font_data& f) {
  // The outer test must come first, since dereferencing an unset cff_ is undefined.
  if (!f.cff_ || !*f.cff_) return std::nullopt;
  return (*f.cff_)->cff_font;
}

font_metrics::font_metrics_scaled compute_metrics_scaled(const font_data& f, float size) {
  const auto& i = f.info();
  auto u = static_cast<float>(i.units_per_em);
  // With 1000 units per em and size 12, an ascender of 800 scales to 9.6. The divisor is not zero
  // because read_font_info refuses units_per_em below 1.
  auto scale = [&](int v) { return static_cast<float>(v) * size / u; };
  // The descender is stored as zero or negative and negated here, so -200 in the same face is
  // passed on as a depth of 2.4.
  return font_metrics::metrics(scale(i.font_metrics.ascender), scale(-i.font_metrics.descender),
                               scale(i.font_metrics.line_gap), scale(i.underline_thickness),
                               scale(i.underline_position));
}

font_metrics::font_metrics_scaled get_metrics_scaled(font_data& f, float size) {
  if (auto it = f.size_cache_.find(size); it != f.size_cache_.end()) return it->second;
  auto m = compute_metrics_scaled(f, size);
  f.size_cache_.emplace(size, m);
  return m;
}

font_metrics::font_bbox_scaled get_bbox_scaled(const font_data& f, float size) {
  const auto& i = f.info();
  auto u = static_cast<float>(i.units_per_em);
  // Signs are kept, unlike the descender above: a y_min below the baseline stays negative.
  auto scale = [&](int v) { return static_cast<float>(v) * size / u; };
  return {scale(i.font_bbox.x_min), scale(i.font_bbox.y_min), scale(i.font_bbox.x_max), scale(i.font_bbox.y_max)};
}

size_t unicache_size(const font_data& f) { return f.unicache_.size(); }
size_t unicache_bytes(const font_data& f) { return f.unicache_.bytes(); }

}  // namespace zelvar::font_data
