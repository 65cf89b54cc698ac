/*
 * Opens a font file into the tables shaping needs, then runs raw glyphs through substitution and
 * positioning. font::open reads the basic tables at once and hands the table provider to a
 * layout_tables, which reads GDEF, GSUB and GPOS only when they are first asked for. Its getters
 * set a flag before trying, so a failed or absent table is tried once and the outcome holds for
 * later runs. The seam getters build on those three, and shape() calls all three before it touches
 * a glyph.
 */
#include "fonts/shaping/shaping_font.h"

#include <algorithm>

#include "fonts/glyphery/font.h"
#include "fonts/shaping/arabic.h"

namespace zelvar::glyphery::shaping_font {

namespace {
std::string read_text(binary::read_error e) { return std::string(binary::display(e)); }
}  // namespace

// Failing to get head or maxp fails the whole open. Trouble with hhea, hmtx or cmap only leaves
// the matching member empty, so advances come out as 0 or characters as having no glyph.
result<std::shared_ptr<font>> font::open(std::shared_ptr<const std::vector<uint8_t>> bytes, size_t index) {
  auto f = std::make_shared<font>();
  f->bytes_ = bytes;
  auto data = glyphery::font::read_font_data(binary::read_scope(*bytes));
  if (!data) return make_error("font file: " + read_text(data.error()));
  auto provider = glyphery::font::table_provider(*data, index);
  if (!provider) return make_error("font file: " + provider.error().display());
  f->tables_ = *provider;
  // Keeps three outcomes apart: a read error, an empty optional for an absent table, and the data.
  // Data that is found also goes into kept_, because the hmtx and cmap views stored in the font
  // borrow from it.
  auto table = [&](const char(&t)[5]) -> binary::read_result<std::optional<binary::table_data>> {
    auto r = f->tables_->table_bytes(tag::make(t));
    if (r && *r) f->kept_.push_back(**r);
    return r;
  };
  // For required tables, absence is an error just like a failed read. Optional tables call table()
  // directly and are skipped in both cases.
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

  // Must come before hmtx, whose reader is given the glyph count found here.
  auto maxp = need("maxp");
  if (!maxp) return maxp.err();
  binary::read_cursor mc = maxp->scope().cursor();
  auto m = tables::read_maxp(mc);
  if (!m) return make_error("font table maxp: " + read_text(m.error()));
  f->num_glyphs_ = m->num_glyphs;

  // hmtx is tried only after hhea has been read, since its layout depends on the metric count
  // stored there.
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
  // Needs cmap_ to be set already. glyph_for never returns 0, so 0 here can only mean that the
  // font has no dotted circle.
  f->dotted_circle_ = f->glyph_for(U'\u25CC').value_or(0);
  f->layout_ = std::make_unique<layout_tables>(f->tables_);
  return f;
}

// No cmap, a failed lookup, an unmapped character and a mapping to glyph 0 all give none, so
// callers have a single missing case to handle.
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
// The cache of a layout table, or none; a read failure is kept in `error`.
std::shared_ptr<layout::table_cache> build_cache(const table_source& tables, const char (&t)[5],
                                                 std::optional<binary::table_data>& keep,
                                                 std::optional<binary::read_error>& error) {
  auto bytes = tables.table_bytes(tag::make(t));
  if (!bytes) {
    error = bytes.error();
    return nullptr;
  }
  // An absent table is not a failure: the result is null but `error` stays empty, which is how
  // callers tell it from an unreadable one.
  if (!*bytes) return nullptr;
  // Stored in the caller's member before parsing, so the scope is taken from data that stays for
  // as long as the layout_tables does.
  keep = **bytes;
  auto lists = layout::read_layout_table(keep->scope());
  if (!lists) {
    error = lists.error();
    return nullptr;
  }
  return layout::new_table_cache(std::move(*lists), keep->owner);
}
}  // namespace

layout_tables::layout_tables(std::shared_ptr<const table_source> tables) : tables_(std::move(tables)) {}

// The pointer leads into gdef_ and is valid while this object lives. Null means absent or
// unreadable; gdef_error_ is set only for the latter.
const layout::glyph_definitions* layout_tables::gdef() {
  if (!gdef_tried_) {
    gdef_tried_ = true;
    auto bytes = tables_->table_bytes(tag::make("GDEF"));
    if (!bytes) {
      gdef_error_ = bytes.error();
    } else if (*bytes) {
      gdef_bytes_ = **bytes;
      // Without a readable GDEF shaping skips no glyphs by class, as for a
      // font without the table; the failure is still the run's error.
      if (auto g = layout::read_gdef_table(gdef_bytes_->scope())) gdef_ = *g;
      else gdef_error_ = g.error();
    }
  }
  return gdef_ ? &*gdef_ : nullptr;
}

layout::table_cache* layout_tables::gsub_cache() {
  if (!gsub_tried_) {
    gsub_tried_ = true;
    gsub_ = build_cache(*tables_, "GSUB", gsub_bytes_, gsub_error_);
  }
  return gsub_.get();
}

const seam_reach::reach* layout_tables::seams() {
  if (!seams_tried_) {
    seams_tried_ = true;
    // All three getters have to run before the error check below, as they are what fills the error
    // members. An absent table does not stop the search; its null pointer is passed on.
    const layout::glyph_definitions* definitions = gdef();
    layout::table_cache* gsub = gsub_cache();
    layout::table_cache* gpos = gpos_cache();
    if (!gdef_error_ && !gsub_error_ && !gpos_error_)
      if (auto r = seam_reach::reach::of(gsub, gpos, definitions)) seams_ = std::move(*r);
  }
  return seams_ ? &*seams_ : nullptr;
}

const seam_reach::reach* layout_tables::arabic_seams() {
  if (!arabic_seams_tried_) {
    arabic_seams_tried_ = true;
    // Calling seams() first reuses its check for unreadable tables. The getters after it then just
    // return what is already cached.
    if (seams())
      if (auto r = seam_reach::reach::of(gsub_cache(), gpos_cache(), gdef(), &arabic::arabic_features()))
        arabic_seams_ = std::move(*r);
  }
  return arabic_seams_ ? &*arabic_seams_ : nullptr;
}

const seam_reach::reach* layout_tables::syllable_seams(bool no_initial_form) {
  if (!syllable_seams_tried_) {
    syllable_seams_tried_ = true;
    const layout::glyph_definitions* definitions = gdef();
    layout::table_cache* gsub = gsub_cache();
    layout::table_cache* gpos = gpos_cache();
    // Looks through the font's whole feature list, so an 'init' record for any script or language
    // counts, not just one for the script being shaped.
    auto has_init = [&] {
      if (!gsub || !gsub->layout_table.features) return false;
      const auto& records = gsub->layout_table.features->records;
      return std::any_of(records.begin(), records.end(),
                         [](const layout::feature_record& r) { return r.feature_tag == tag::make("init"); });
    };
    initial_forms_ = has_init();
    // The null in place of GSUB limits the result to what positioning reads.
    if (seams() && gpos && definitions && definitions->glyph_class_def)
      if (auto r = seam_reach::reach::of(nullptr, gpos, definitions)) syllable_seams_ = std::move(*r);
  }
  // The argument is applied on each call and is not part of the cached result. In a font with
  // 'init', a call with false gives null and a later call with true can still give the seams.
  return syllable_seams_ && (no_initial_form || !initial_forms_) ? &*syllable_seams_ : nullptr;
}

layout::table_cache* layout_tables::gpos_cache() {
  if (!gpos_tried_) {
    gpos_tried_ = true;
    gpos_ = build_cache(*tables_, "GPOS", gpos_bytes_, gpos_error_);
  }
  return gpos_.get();
}

shaped_run layout_tables::shape(uint16_t dotted_circle, uint16_t num_glyphs, tag::tag script,
                                std::optional<tag::tag> lang, bool kerning, const gsub::feature_request& features,
                                std::vector<gsub::raw_glyph> glyphs) {
  shaped_run out;
  const layout::glyph_definitions* definitions = gdef();
  layout::table_cache* gsub = gsub_cache();
  layout::table_cache* gpos = gpos_cache();
  // One error is reported, in the order GDEF, GSUB, GPOS: if both GSUB and GPOS are unreadable,
  // the run carries the GSUB error.
  std::optional<binary::read_error> table_error = gdef_error_ ? gdef_error_ : gsub_error_ ? gsub_error_ : gpos_error_;
  if (table_error) out.error = gsub::shape_error{*table_error};
  if (gsub) {
    auto e = gsub::shape_gsub(dotted_circle, *gsub, definitions, script, lang, features, num_glyphs, glyphs);
    if (e) {
      // An earlier table error is kept in preference to this one. The glyphs are still turned into
      // infos, and positioning is skipped.
      if (!out.error) out.error = e;
      out.infos = gpos::init_infos(definitions, std::move(glyphs));
      return out;
    }
  } else {
    gsub::reset_missing_glyphs(glyphs, num_glyphs);
  }
  out.infos = gpos::init_infos(definitions, std::move(glyphs));
  if (gpos) {
    auto r = gpos::apply_gpos(*gpos, definitions, kerning, features, script, lang, out.infos);
    if (!r && !out.error) out.error = gsub::shape_error{r.error()};
  } else if (!has_gpos()) {
    // Reached only when the font has no GPOS at all. One that exists but could not be read also
    // leaves gpos null, yet gets no overprinting, just the error set above.
    gpos::mark_overprint_fallback(out.infos);
  }
  return out;
}

// layout_ is set at the end of font::open, so the font must have come from there.
shaped_run font::shape(tag::tag script, std::optional<tag::tag> lang, bool kerning,
                       const gsub::feature_request& features, std::vector<gsub::raw_glyph> glyphs) {
  return layout_->shape(dotted_circle_, num_glyphs_, script, lang, kerning, features, std::move(glyphs));
}

}  // namespace zelvar::glyphery::shaping_font
