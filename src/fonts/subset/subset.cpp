/*
 * Produces font bytes from a source font in two ways: make_subset cuts it down to the asked
 * glyphs, and whole_font rebuilds it from the listed tables. make_subset reads the cmap first,
 * then either returns a bare CFF table or hands the mappings to subset_truetype, which assembles a
 * new TrueType file. Inside these operations failures travel as exceptions that run turns into the
 * returned error, so the throwing helpers belong under a run call.
 */
#include "fonts/subset/subset.h"

#include "base/stage_clock.h"
#include "fonts/cff/cff.h"
#include "fonts/cff/subset.h"
#include "fonts/cff/write.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyf.h"
#include "fonts/subset/assemble.h"
#include "fonts/subset/glyf_subset.h"

namespace zelvar::glyphery::tables {

// Without the version 1 part only 6 bytes are written, version 0.5 and the glyph count; version
// 1.0 adds 13 limits in file order, 32 bytes in all.
void write_maxp(binary::write_buffer& out, const maxp_table& m) {
  if (!m.version1_sub_table) {
    out.u32(0x00005000);
    out.u16(m.num_glyphs);
    return;
  }
  const maxp_version1& v = *m.version1_sub_table;
  out.u32(0x00010000);
  out.u16(m.num_glyphs);
  for (uint16_t f : {v.max_points, v.max_contours, v.max_composite_points, v.max_composite_contours, v.max_zones,
                     v.max_twilight_points, v.max_storage, v.max_function_defs, v.max_instruction_defs,
                     v.max_stack_elements, v.max_size_of_instructions, v.max_component_elements,
                     v.max_component_depth})
    out.u16(f);
}

void write_hhea(binary::write_buffer& out, const hhea_table& h) {
  out.u16(1);
  out.u16(0);
  for (int16_t v : {h.ascender, h.descender, h.line_gap}) out.i16(v);
  out.u16(h.advance_width_max);
  for (int16_t v : {h.min_left_side_bearing, h.min_right_side_bearing, h.x_max_extent, h.caret_slope_rise,
                    h.caret_slope_run, h.caret_offset})
    out.i16(v);
  out.zeros(8);
  out.i16(0);
  out.u16(h.num_h_metrics);
}

// hmtx holds no counts of its own: a reader splits it by hhea's num_h_metrics, which must
// therefore equal the number of long metrics written here.
void write_hmtx(binary::write_buffer& out, const hmtx_table& h) {
  for (size_t i = 0; i < h.h_metrics.len(); ++i) {
    out.u16(h.h_metrics[i].advance_width);
    out.i16(h.h_metrics[i].lsb);
  }
  for (size_t i = 0; i < h.left_side_bearings.len(); ++i) out.i16(h.left_side_bearings[i]);
}

}  // namespace zelvar::glyphery::tables

namespace zelvar::glyphery::post {

// Writes the 32-byte header alone, without glyph names, so the version has to be one that carries
// none, such as 3.0.
void write_post(binary::write_buffer& out, const post_header& h) {
  out.u32(h.version);
  out.u32(static_cast<uint32_t>(h.italic_angle));
  out.i16(h.underline_position);
  out.i16(h.underline_thickness);
  for (uint32_t v : {h.is_fixed_pitch, h.min_mem_type42, h.max_mem_type42, h.min_mem_type1, h.max_mem_type1})
    out.u32(v);
}

}  // namespace zelvar::glyphery::post

namespace zelvar::glyphery::subset {

using binary::read_error;
using binary::read_write_error;
using binary::read_write_result;
using binary::write_buffer;
using tables::cmap::subset::cmap_mappings;
using tables::cmap::subset::cmap_target;

namespace {

constexpr uint32_t tag_cmap = tag::make("cmap"), tag_cff = tag::make("CFF "), tag_head = tag::make("head"),
                   tag_maxp = tag::make("maxp"), tag_loca = tag::make("loca"), tag_glyf = tag::make("glyf"),
                   tag_hhea = tag::make("hhea"), tag_hmtx = tag::make("hmtx"), tag_post = tag::make("post"),
                   tag_cvt = tag::make("cvt "), tag_fpgm = tag::make("fpgm"), tag_name = tag::make("name"),
                   tag_prep = tag::make("prep");

// Read failures of the steps below travel as read_failure and are turned
// into the operation's error once, at its entry.
struct write_failure {
  binary::write_error kind;
};

binary::table_data required(const table_source& font, uint32_t tag) {
  return font.required_table_bytes(tag).take();
}

// Brings write errors onto the same path as read errors: the error leaves as a write_failure,
// which run catches.
template <class T>
T take_write(binary::write_result<T> r) {
  if (!r) throw write_failure{r.error()};
  return std::move(r).value();
}

template <class F>
auto run(F&& f) -> read_write_result<decltype(f())> {
  try {
    return f();
  } catch (const binary::read_failure& e) {
    return read_write_error(e.kind);
  } catch (const write_failure& e) {
    return read_write_error(e.kind);
  }
}

tables::head_table read_head(const binary::table_data& bytes) {
  auto c = bytes.scope().cursor();
  return tables::read_head(c).take();
}

tables::maxp_table read_maxp(const binary::table_data& bytes) {
  auto c = bytes.scope().cursor();
  return tables::read_maxp(c).take();
}

// Serialised into a fresh buffer and stored under the tag.
template <class W>
void add_serialised(font_assembler& a, uint32_t tag, W write) {
  write_buffer out;
  write(out);
  add_table(a, tag, out.view());
}

std::vector<uint8_t> subset_cff_table(const table_source& font, std::span<const uint16_t> glyph_ids, bool to_cid) {
  binary::table_data bytes = required(font, tag_cff);
  cff::cff_table table = cff::read_cff(bytes.scope()).take();
  if (table.name_index.count != 1 || table.fonts.size() != 1) binary::fail(read_error::bad_index);
  cff::cff_table sub = cff::subset::subset_cff(std::move(table), glyph_ids, to_cid).take();
  write_buffer out;
  take_write(cff::write_cff(out, sub));
  return std::move(out).take();
}

}  // namespace

read_write_result<std::vector<uint8_t>> make_subset(const table_source& font, std::span<const uint16_t> glyph_ids,
                                                    cmap_target target, bool convert_large_cff_to_cid) {
  const stage_clock::scope timed(stage_clock::stage::subsetting);
  return run([&] {
    binary::table_data cmap_bytes = required(font, tag_cmap);
    auto c = cmap_bytes.scope().cursor();
    glyphery::cmap::cmap table = glyphery::cmap::read_cmap(c).take();
    auto chosen = font::choose_cmap_subtable(table).take();
    if (!chosen) binary::fail(read_error::missing_value);
    // This runs before the CFF branch, so a font without a usable cmap fails there too, although
    // the CFF result carries no mappings.
    cmap_mappings mappings = collect_cmap_mappings(*chosen, glyph_ids, target).take();
    if (font.has_table(tag_cff)) return subset_cff_table(font, glyph_ids, convert_large_cff_to_cid);
    auto r = subset_truetype(font, glyph_ids, std::move(mappings));
    if (!r) {
      // subset_truetype has its own run and returns its error as a value; it is thrown again here
      // in its own kind, so that the outer run reports it unchanged.
      read_write_error e = r.error();
      if (const auto* re = std::get_if<read_error>(&e.e)) binary::fail(*re);
      throw write_failure{std::get<binary::write_error>(e.e)};
    }
    return std::move(r).value();
  });
}

read_write_result<std::vector<uint8_t>> subset_truetype(const table_source& font, std::span<const uint16_t> glyph_ids,
                                                        cmap_mappings mappings) {
  return run([&] {
    // The read order follows the dependencies: loca needs the head's format and the maxp glyph
    // count, glyf needs loca, and hmtx needs the metric count from hhea.
    binary::table_data head_bytes = required(font, tag_head);
    tables::head_table head = read_head(head_bytes);
    binary::table_data maxp_bytes = required(font, tag_maxp);
    tables::maxp_table maxp = read_maxp(maxp_bytes);
    binary::table_data loca_bytes = required(font, tag_loca);
    tables::loca_table loca = tables::read_loca(loca_bytes.scope(), maxp.num_glyphs, head.loca_format).take();
    // Glyphs that are not composites stay views on these bytes, which must therefore live until
    // add_glyf_table has run.
    binary::table_data glyf_bytes = required(font, tag_glyf);
    tables::glyf::glyf_table glyf = tables::glyf::read_glyf_table(glyf_bytes.scope(), loca).take();
    binary::table_data hhea_bytes = required(font, tag_hhea);
    auto hc = hhea_bytes.scope().cursor();
    tables::hhea_table hhea = tables::read_hhea(hc).take();
    binary::table_data hmtx_bytes = required(font, tag_hmtx);
    auto mc = hmtx_bytes.scope().cursor();
    tables::hmtx_table hmtx = tables::read_hmtx(mc, maxp.num_glyphs, hhea.num_h_metrics).take();
    binary::table_data post_bytes = required(font, tag_post);
    post::post_header post = post::read_header(post_bytes.scope()).take();
    // Version 3.0 carries no glyph names, which suits write_post; names from the source would be
    // in the old glyph order.
    post.version = 0x00030000;

    auto subset = tables::glyf::subset::subset_glyf(glyf, glyph_ids).take();
    // From here on the mappings hold new ids. This has to precede build_cmap, which chooses by id
    // value: source glyph 300 renumbered to 4 fits a format 0, while 300 itself would not.
    for (auto& [character, glyph] : mappings.mappings) glyph = new_glyph_id(subset.old_to_new, glyph);
    auto cmap = tables::cmap::subset::build_cmap(mappings).take();
    // Components pulled in by composites are counted too, so n can exceed the number of asked
    // glyphs. Exactly 65536 is refused although the ids would still fit, because the count itself
    // is a 16-bit field.
    size_t n = tables::glyf::subset::glyph_count(subset);
    if (n >= 65536) binary::fail(read_error::bad_value);
    maxp.num_glyphs = static_cast<uint16_t>(n);
    // Saved before hhea is overwritten: the lookup below needs the source's count, while the new
    // file gives every glyph a long metric and so counts n.
    uint16_t source_long = hhea.num_h_metrics;
    hhea.num_h_metrics = static_cast<uint16_t>(n);

    // Every advance comes from a long metric; a font without any has none
    // to give, and the caller embeds it whole.
    if (source_long == 0 || hmtx.h_metrics.len() < source_long) binary::fail(read_error::bad_index);
    std::vector<tables::long_hor_metric> metrics;
    metrics.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      uint16_t o = tables::glyf::subset::old_glyph_id(subset, i);
      if (o < source_long) {
        metrics.push_back(hmtx.h_metrics[o]);
        continue;
      }
      // Glyphs past the long metrics share the last advance and have only a bearing of their own:
      // with source_long 3, glyph 5 takes the advance of metric 2 and bearing 2.
      size_t k = o - source_long;
      if (k >= hmtx.left_side_bearings.len()) binary::fail(read_error::bad_index);
      metrics.push_back({hmtx.h_metrics[source_long - 1].advance_width, hmtx.left_side_bearings[k]});
    }
    tables::hmtx_table new_hmtx;
    new_hmtx.h_metrics = std::move(metrics);
    // Moved only now, because old_glyph_id in the loop above still needed the entries.
    tables::glyf::glyf_table new_glyf = tables::glyf::subset::into_glyf_table(std::move(subset));

    font_assembler a = new_assembler(sfnt::truetype_version);
    write_buffer cmap_out;
    take_write(tables::cmap::subset::write_owned_cmap(cmap_out, cmap));
    add_table(a, tag_cmap, cmap_out.view());
    auto copy_optional = [&](uint32_t tag) {
      auto bytes = font.table_bytes(tag).take();
      if (bytes) add_table(a, tag, bytes->bytes);
    };
    copy_optional(tag_cvt);
    copy_optional(tag_fpgm);
    add_serialised(a, tag_hhea, [&](write_buffer& o) { tables::write_hhea(o, hhea); });
    add_serialised(a, tag_hmtx, [&](write_buffer& o) { tables::write_hmtx(o, new_hmtx); });
    // Only the glyph count differs from the source; the other limits are those of the whole font
    // and still hold as upper bounds for the kept glyphs.
    add_serialised(a, tag_maxp, [&](write_buffer& o) { tables::write_maxp(o, maxp); });
    copy_optional(tag_name);
    add_serialised(a, tag_post, [&](write_buffer& o) { post::write_post(o, post); });
    copy_optional(tag_prep);
    headed_font_assembler h = take_write(add_head_table(std::move(a), head));
    take_write(add_glyf_table(h, new_glyf));
    return take_write(assemble(std::move(h)));
  });
}

read_write_result<std::vector<uint8_t>> whole_font(const table_source& font, std::span<const uint32_t> tags) {
  return run([&] {
    binary::table_data head_bytes = required(font, tag_head);
    tables::head_table head = read_head(head_bytes);
    binary::table_data maxp_bytes = required(font, tag_maxp);
    tables::maxp_table maxp = read_maxp(maxp_bytes);
    bool cff = false, glyf = false;
    // The assembler needs the file version when it is made, so the tags are searched for CFF
    // before any table is added.
    for (uint32_t t : tags) cff = cff || t == tag_cff;
    font_assembler a = new_assembler(cff ? sfnt::cff_version : sfnt::truetype_version);
    for (uint32_t t : tags) {
      if (t == tag_glyf) {
        glyf = true;
        continue;
      }
      // These are not copied raw: head and maxp are written anew below even when they are not
      // listed, and loca is made together with glyf, so listing loca alone adds none.
      if (t == tag_head || t == tag_loca || t == tag_maxp) continue;
      binary::table_data bytes = required(font, t);
      add_table(a, t, bytes.bytes);
    }
    add_serialised(a, tag_maxp, [&](write_buffer& o) { tables::write_maxp(o, maxp); });
    headed_font_assembler h = take_write(add_head_table(std::move(a), head));
    if (glyf) {
      binary::table_data loca_bytes = required(font, tag_loca);
      tables::loca_table loca = tables::read_loca(loca_bytes.scope(), maxp.num_glyphs, head.loca_format).take();
      binary::table_data glyf_bytes = required(font, tag_glyf);
      auto table = tables::glyf::read_glyf_table(glyf_bytes.scope(), loca).take();
      take_write(add_glyf_table(h, table));
    }
    return take_write(assemble(std::move(h)));
  });
}

}  // namespace zelvar::glyphery::subset
