#include "fonts/shaping/shaping_font.h"

#include "fonts/glyphery/font.h"

namespace zelvar::glyphery::shaping_font {

namespace {
std::string read_text(binary::read_error e) { return std::string(binary::display(e)); }
}  // namespace

result<std::shared_ptr<font>> font::open(std::shared_ptr<const std::vector<uint8_t>> bytes, size_t index) {
  auto f = std::make_shared<font>();
  f->bytes_ = bytes;
  auto data = glyphery::font::read_font_data(binary::read_scope(*bytes));
  if (!data) return make_error("font file: " + read_text(data.error()));
  auto provider = glyphery::font::table_provider(*data, index);
  if (!provider) return make_error("font file: " + provider.error().display());
  f->tables_ = *provider;
  auto table = [&](const char(&t)[5]) -> binary::read_result<std::optional<binary::table_data>> {
    auto r = f->tables_->table_bytes(tag::make(t));
    if (r && *r) f->kept_.push_back(**r);
    return r;
  };
  auto need = [&](const char(&t)[5]) -> result<binary::table_data> {
    auto r = table(t);
    if (!r) return make_error(std::string("font table ") + t + ": " + read_text(r.error()));
    if (!*r) return make_error(std::string("font table ") + t + " is missing");
    return **r;
  };

  auto head = need("head");
  if (!head) return head.err();
  binary::read_cursor hc = head->scope().cursor();
  // read_head refuses 0 units per em: every metric is divided by it.
  auto h = tables::read_head(hc);
  if (!h) return make_error("font table head: " + read_text(h.error()));
  f->units_per_em_ = h->units_per_em;

  auto maxp = need("maxp");
  if (!maxp) return maxp.err();
  binary::read_cursor mc = maxp->scope().cursor();
  auto m = tables::read_maxp(mc);
  if (!m) return make_error("font table maxp: " + read_text(m.error()));
  f->num_glyphs_ = m->num_glyphs;

  if (auto hhea = table("hhea"); hhea && *hhea) {
    binary::read_cursor c = (*hhea)->scope().cursor();
    if (auto hh = tables::read_hhea(c)) {
      f->num_h_metrics_ = hh->num_h_metrics;
      if (auto hmtx = table("hmtx"); hmtx && *hmtx) {
        binary::read_cursor hm = (*hmtx)->scope().cursor();
        if (auto t = tables::read_hmtx(hm, f->num_glyphs_, f->num_h_metrics_)) f->hmtx_ = *t;
      }
    }
  }

  if (auto cm = table("cmap"); cm && *cm) {
    binary::read_cursor c = (*cm)->scope().cursor();
    if (auto t = cmap::read_cmap(c)) {
      if (auto chosen = glyphery::font::choose_cmap_subtable(*t); chosen && *chosen) f->cmap_ = (*chosen)->subtable;
    }
  }
  f->dotted_circle_ = f->glyph_for(U'\u25CC').value_or(0);

  if (auto gdef = table("GDEF"); gdef && *gdef) {
    // A GDEF table that cannot be read counts as absent: shaping then skips
    // no glyphs by class, which is what a font without GDEF gets.
    if (auto g = layout::read_gdef_table((*gdef)->scope())) f->gdef_ = *g;
  }
  f->has_gpos_ = f->tables_->has_table(tag::make("GPOS"));
  return f;
}

std::optional<uint16_t> font::glyph_for(char32_t c) const {
  if (!cmap_) return std::nullopt;
  auto r = cmap_->lookup(c);
  if (!r || !*r || **r == 0) return std::nullopt;
  return **r;
}

uint16_t font::advance(uint16_t glyph) const {
  if (!hmtx_) return 0;
  auto r = hmtx_->horizontal_advance(glyph, num_h_metrics_);
  return r ? *r : 0;
}

namespace {
std::shared_ptr<layout::table_cache> build_cache(const table_source& tables, const char (&t)[5],
                                                 std::optional<binary::table_data>& keep) {
  auto bytes = tables.table_bytes(tag::make(t));
  if (!bytes || !*bytes) return nullptr;
  keep = **bytes;
  auto lists = layout::read_layout_table(keep->scope());
  if (!lists) return nullptr;
  return layout::new_table_cache(std::move(*lists), keep->owner);
}
}  // namespace

layout::table_cache* font::gsub_cache() {
  if (!gsub_tried_) {
    gsub_tried_ = true;
    gsub_ = build_cache(*tables_, "GSUB", gsub_bytes_);
  }
  return gsub_.get();
}

layout::table_cache* font::gpos_cache() {
  if (!gpos_tried_) {
    gpos_tried_ = true;
    gpos_ = build_cache(*tables_, "GPOS", gpos_bytes_);
  }
  return gpos_.get();
}

font::shaped_run font::shape(tag::tag script, std::optional<tag::tag> lang, bool kerning,
                             const gsub::feature_request& features, std::vector<gsub::raw_glyph> glyphs) {
  shaped_run out;
  if (auto* cache = gsub_cache()) {
    out.error = gsub::shape_gsub(dotted_circle_, *cache, gdef(), script, lang, features, num_glyphs_, glyphs);
  } else {
    gsub::reset_missing_glyphs(glyphs, num_glyphs_);
  }
  out.infos = gpos::init_infos(gdef(), std::move(glyphs));
  if (out.error) return out;
  if (auto* cache = gpos_cache()) {
    auto r = gpos::apply_gpos(*cache, gdef(), kerning, features, script, lang, out.infos);
    if (!r) out.error = gsub::shape_error{r.error()};
  } else if (!has_gpos_) {
    gpos::mark_overprint_fallback(out.infos);
  }
  return out;
}

}  // namespace zelvar::glyphery::shaping_font
