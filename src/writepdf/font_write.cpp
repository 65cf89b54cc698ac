// Font dictionaries, descriptors and programs of the PDF fonts: simple
// fonts (MacRoman and custom encodings) and Type 0 fonts with one CID font.
#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "base/abort.h"
#include "fonts/pdf_widths.h"
#include "writepdf/font.h"
#include "writepdf/resources.h"

namespace zelvar::writepdf::font {

namespace {

using pdf::name;
using pdf::name_obj;

// Bit values of the descriptor's /Flags. Symbolic and nonsymbolic exclude each other, so callers
// pass just one of them as `kind`; italic and monospace are added from the font's facts.
constexpr int flag_monospace = 1, flag_symbolic = 4, flag_nonsymbolic = 32, flag_italic = 64;

int descriptor_flags(const font_info::font_info& info, int kind) {
  return kind + (info.is_italic ? flag_italic : 0) + (info.is_monospace ? flag_monospace : 0);
}

// Searches the subsetter's record, not the font's cell that tounicode_glyphs reads. The reference
// returned points into that record and is good only as long as it is.
const fonts::subfont& subfont_of(const font_to_write& font, fonts::font_id id) {
  for (const fonts::subfont& s : font.record->subfonts)
    if (s.id == id) return s;
  abort::abort("write_fonts: " + std::to_string(id) + " is not a subfont of the font");
}

// With a subset tag the name takes the form TAG+Name; a subfont without a tag keeps the plain
// name.
std::string base_font(const font_to_write& font, fonts::font_id id) {
  auto tag = fonts::pdf_widths::subset_tag(*font.record, id);
  return tag ? *tag + "+" + font.info->basefont : font.info->basefont;
}

// Scales each width on its own with the same truncation as the descriptor's metrics, keeping the
// order, so entry i still belongs to code /FirstChar + i.
pdf::array scaled_widths(const std::vector<int>& widths, int upem) {
  pdf::array a;
  a.reserve(widths.size());
  for (int v : widths) a.push_back(pdf::int_obj(scale_to_glyph_space(v, upem)));
  return a;
}

// The descriptor's keys up to /FontBBox; the caller appends the program and
// CIDSet references.
pdf::dict descriptor(const font_info::font_info& info, int flags) {
  // Every length goes through `s`, while the italic angle is written unscaled because it is not a
  // length. The dictionary is returned by value, so each caller can append its own keys before
  // writing it.
  const int upem = info.units_per_em;
  auto s = [&](int v) { return pdf::int_obj(scale_to_glyph_space(v, upem)); };
  const auto& b = info.font_bbox;
  return pdf::dict{{name{"Type"}, name_obj("FontDescriptor")},
                   {name{"FontName"}, name_obj(info.basefont)},
                   {name{"Ascent"}, s(info.font_metrics.ascender)},
                   {name{"Descent"}, s(info.font_metrics.descender)},
                   {name{"ItalicAngle"}, pdf::int_obj(info.italic_angle)},
                   {name{"StemV"}, s(info.stem_v)},
                   {name{"CapHeight"}, s(info.cap_height)},
                   {name{"Flags"}, pdf::int_obj(flags)},
                   {name{"FontBBox"}, pdf::array{s(b.x_min), s(b.y_min), s(b.x_max), s(b.y_max)}}};
}

// TrueType programs go under /FontFile2, CFF programs under /FontFile3. The key must agree with
// what write_program puts in the stream, so both are chosen from the same `outlines`.
const char* font_file_key(write_glyph_format outlines) {
  return outlines == write_glyph_format::write_ttf_outlines ? "FontFile2" : "FontFile3";
}

// The program stream: always compressed, /Length1 the plain byte count and,
// for CFF, the subtype naming the program's kind.
void write_program(const log::log& g, pdf::ref r, const font_to_write& font, fonts::font_id id,
                   write_glyph_format outlines, const char* cff_subtype, pdf::pdf_writer& w) {
  // A subfont without bytes stops the run: the descriptor naming this stream has already been
  // written, so returning quietly would leave its reference without an object.
  auto bytes = fonts::get_subfont_bytes(g, font.ref, id);
  if (!bytes) abort::abort("could not get font bytes");
  pdf::dict params{{name{"Length1"}, pdf::int_obj(bytes->length())}};
  // Only CFF programs get a /Subtype. For TrueType outlines `cff_subtype` is ignored, whatever the
  // caller passes.
  if (outlines == write_glyph_format::write_cff_outlines) params.push_back({name{"Subtype"}, name_obj(cff_subtype)});
  pdf::write_stream_object(w, r, pdf::stream_filter::deflate, std::move(params), bytes->view());
}

// For the small streams (CMaps, CIDSets, char procs), which follow the caller's `compress`, unlike
// font programs.
void write_plain_stream(pdf::ref r, bool compress, pdf::dict params, std::string_view data, pdf::pdf_writer& w) {
  pdf::write_stream_object(w, r, compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is,
                           std::move(params), data);
}

pdf::object cid_system_info(const std::string& registry, const std::string& ordering, int supplement) {
  return pdf::dict{{name{"Registry"}, pdf::string_obj(registry)},
                   {name{"Ordering"}, pdf::string_obj(ordering)},
                   {name{"Supplement"}, pdf::int_obj(supplement)}};
}

// (CID, scaled width) per glyph in glyph order.
std::vector<std::pair<std::int64_t, std::int64_t>> cid_widths(const font_to_write& font, fonts::font_id id) {
  // The CIDs keep the order the subfont gives them, which w_array relies on to find runs.
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (auto [cid, advance] : fonts::pdf_widths::get_font_widths_identity(*font.record, id))
    out.push_back({cid, scale_to_glyph_space(advance, font.info->units_per_em)});
  return out;
}

// The widths of the codes the encoding names: 32 to 255 over MacRoman,
// else 1 to the number of codes, so /Widths always spans /FirstChar to
// /LastChar even when a glyph lacks its name.
std::vector<int> custom_widths(const font_to_write& font, fonts::font_id id, bool macroman, std::size_t codes) {
  if (macroman) return fonts::pdf_widths::get_font_widths_macroman_custom(*font.record, id);
  std::vector<int> widths = fonts::pdf_widths::get_font_widths_custom(*font.record, id);
  // Missing widths are filled with 0 and surplus ones cut: 3 widths for 5 codes become 5 entries,
  // the last two 0. The /Widths array thus has the length that /LastChar, set to the number of
  // codes, announces.
  widths.resize(codes, 0);
  return widths;
}

// `encoding` is either a predefined CMap's name or a reference to an embedded CMap stream; the two
// identity writers differ here.
pdf::dict type0_font(const std::string& base, pdf::ref cid_font, pdf::object encoding, pdf::ref tounicode) {
  return pdf::dict{{name{"Type"}, name_obj("Font")},
                   {name{"Subtype"}, name_obj("Type0")},
                   {name{"BaseFont"}, name_obj(base)},
                   {name{"DescendantFonts"}, pdf::array{cid_font}},
                   {name{"Encoding"}, std::move(encoding)},
                   {name{"ToUnicode"}, tounicode}};
}

std::string display_name(const font_to_write& font) { return font_info::full_name(*font.info); }

}  // namespace

std::int64_t scale_to_glyph_space(std::int64_t value, int units_per_em) {
  if (units_per_em == 0) abort::abort("int.'//': division by zero");
  // Multiplied before dividing, in 64 bits, so that precision is not lost early. With 2048 units
  // per em, 1229 gives 600 and -431 gives -210.
  return value * 1000 / units_per_em;
}

std::pair<pdf::array, int> differences_array(const std::vector<std::pair<int, std::string>>& codes) {
  pdf::array a;
  int last = 0;
  // Needed because `last` starts at 0: a list starting at code 1 would otherwise look like a
  // continuation and lose its leading number.
  bool first = true;
  for (const auto& [code, glyph] : codes) {
    // A code is written only where the sequence breaks. (1, a), (2, b), (5, c) become [1 /a /b 5
    // /c] with last code 5; an empty list gives an empty array and 0.
    if (first || code != last + 1) a.push_back(pdf::int_obj(code));
    a.push_back(name_obj(glyph));
    last = code;
    first = false;
  }
  return {std::move(a), last};
}

// First joins equal widths of consecutive CIDs into runs, then prints long runs as `first last
// width` and gathers short ones in lists. CIDs 1 to 9 with widths 500 500 600 1000 1000 700 700
// 700 700 give [1 [500 500 600] 6 9 700].
pdf::array w_array(const std::vector<std::pair<std::int64_t, std::int64_t>>& widths) {
  std::vector<width_run> runs;
  for (auto [cid, width] : widths) {
    // Only a CID one above the last can extend a run, so pairs out of order are still written
    // correctly, just less compactly.
    if (!runs.empty() && runs.back().last_cid + 1 == cid && runs.back().glyph_width == width)
      runs.back().last_cid = cid;
    else
      runs.push_back({cid, cid, width});
  }
  // Relies on the CID font dictionaries here having no /DW, whose default is 1000. Adding a /DW
  // with another value would give these glyphs the wrong width.
  std::erase_if(runs, [](const width_run& r) { return r.glyph_width == 1000; });
  pdf::array out;
  pdf::array* open = nullptr;  // the short runs' list still taking followers
  std::int64_t open_last = 0;
  for (const width_run& r : runs) {
    const std::int64_t length = r.last_cid - r.first_cid + 1;
    // Four or more equal widths take three numbers as a range; up to three are cheaper as list
    // entries.
    if (length > 3) {
      out.push_back(pdf::int_obj(r.first_cid));
      out.push_back(pdf::int_obj(r.last_cid));
      out.push_back(pdf::int_obj(r.glyph_width));
      // The range now stands last in `out`, so a following short run must start a list of its own.
      open = nullptr;
      continue;
    }
    // A gap left by the dropped runs of width 1000 also fails this test, so the list does not
    // silently shift later widths onto the wrong CIDs.
    if (!open || r.first_cid != open_last + 1) {
      out.push_back(pdf::int_obj(r.first_cid));
      out.push_back(pdf::array{});
      // Points inside the last element of `out`, and a later push_back to `out` may move it. Each
      // branch that pushes therefore resets or replaces `open` before it is used again.
      open = &std::get<pdf::array>(out.back().v);
    }
    for (std::int64_t i = 0; i < length; ++i) open->push_back(pdf::int_obj(r.glyph_width));
    open_last = r.last_cid;
  }
  return out;
}

std::string cidset_bytes(std::size_t n) {
  std::string out(n / 8, '\xFF');
  // The highest bit stands for the lowest CID, so the leftover flags fill the last byte from the
  // top. For n = 10 the bytes are FF C0: n % 8 is 2 and 256 - 64 is C0. A multiple of 8 needs no
  // extra byte, and 0 gives an empty string.
  if (n % 8 != 0) out.push_back(static_cast<char>(256 - (1 << (8 - n % 8))));
  return out;
}

std::string identity_cmap_text(const std::string& cmap_name, std::size_t last_code) {
  static const char* digits = "0123456789abcdef";
  std::string m;
  // Hex digits are put in front, lowest first, until the value is used up and there are at least
  // two: 0 gives 00, 5 gives 05, 255 gives ff. A larger value would give a third digit and no
  // longer match the one-byte <00>, so the caller checks the count beforehand.
  for (std::size_t v = last_code; v != 0 || m.size() < 2; v /= 16) m.insert(m.begin(), digits[v % 16]);
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Adobe)\n"
         "/Ordering (Identity)\n/Supplement 0\n>> def\n/CMapName /" +
         cmap_name + " def\n/CMapType 1 def\n/WMode 0 def\n1 begincodespacerange\n<00> <" + m +
         ">\nendcodespacerange\n1 begincidrange\n<00> <" + m +
         "> 0\nendcidrange\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

void write_font_macroman(const log::log& g, pdf::ref r, fonts::font_id id, bool embed, const font_to_write& font,
                         write_glyph_format outlines, pdf::pdf_writer& w) {
  const font_info::font_info& info = *font.info;
  // Reserved first because the font dictionary, written next, already points to the descriptor.
  pdf::ref desc = pdf::new_ref(w);
  pdf::write_object(
      w, r,
      pdf::dict{{name{"Type"}, name_obj("Font")},
                {name{"Subtype"}, name_obj(outlines == write_glyph_format::write_ttf_outlines ? "TrueType" : "Type1")},
                {name{"BaseFont"}, name_obj(base_font(font, id))},
                {name{"Encoding"}, name_obj("MacRomanEncoding")},
                {name{"FirstChar"}, pdf::int_obj(32)},
                {name{"LastChar"}, pdf::int_obj(255)},
                {name{"Widths"},
                 scaled_widths(fonts::pdf_widths::get_font_widths_macroman(*font.record, id), info.units_per_em)},
                {name{"FontDescriptor"}, desc}});
  // MacRoman text uses the standard Latin characters, hence the nonsymbolic flag; the other
  // writers here set the symbolic one.
  pdf::dict d = descriptor(info, descriptor_flags(info, flag_nonsymbolic));
  std::optional<pdf::ref> program;
  // Without embedding, the descriptor has no program key and no number is reserved, so no
  // reference is left pointing at nothing.
  if (embed) {
    program = pdf::new_ref(w);
    d.push_back({name{font_file_key(outlines)}, *program});
  }
  pdf::write_object(w, desc, d);
  if (program) write_program(g, *program, font, id, outlines, "Type1C", w);
}

void write_font_custom(const log::log& g, pdf::ref r, fonts::font_id id, bool embed, bool compress,
                       const font_to_write& font, fonts::original_encoding original,
                       const std::vector<std::pair<int, std::string>>& codes, write_glyph_format outlines,
                       pdf::pdf_writer& w) {
  // The rest of the method takes CFF for granted: the font is a Type1 dictionary and the program
  // goes under /FontFile3.
  if (outlines == write_glyph_format::write_ttf_outlines) abort::abort("write_font_custom: ttf_outlines");
  const font_info::font_info& info = *font.info;
  pdf::ref desc = pdf::new_ref(w), tounicode = pdf::new_ref(w);
  const bool macroman = original == fonts::original_encoding::macroman_original_encoding;
  pdf::dict encoding{{name{"Type"}, name_obj("Encoding")}};
  // With a base encoding, /Differences need only name the codes that depart from MacRoman, and the
  // widths cover 32 to 255. Without one, the codes are expected to run from 1 to their number, as
  // /FirstChar and /LastChar state.
  if (macroman) encoding.push_back({name{"BaseEncoding"}, name_obj("MacRomanEncoding")});
  encoding.push_back({name{"Differences"}, differences_array(codes).first});
  // Must use the same `macroman` as /FirstChar and /LastChar below, or the widths would be shifted
  // against the codes.
  const std::vector<int> widths = custom_widths(font, id, macroman, codes.size());
  pdf::write_object(w, r,
                    pdf::dict{{name{"Type"}, name_obj("Font")},
                              {name{"Subtype"}, name_obj("Type1")},
                              {name{"BaseFont"}, name_obj(base_font(font, id))},
                              {name{"Encoding"}, std::move(encoding)},
                              {name{"FirstChar"}, pdf::int_obj(macroman ? 32 : 1)},
                              {name{"LastChar"}, pdf::int_obj(macroman ? 255 : static_cast<std::int64_t>(codes.size()))},
                              {name{"Widths"}, scaled_widths(widths, info.units_per_em)},
                              {name{"FontDescriptor"}, desc},
                              {name{"ToUnicode"}, tounicode}});
  pdf::dict d = descriptor(info, descriptor_flags(info, flag_symbolic));
  std::optional<pdf::ref> program;
  if (embed) {
    program = pdf::new_ref(w);
    d.push_back({name{"FontFile3"}, *program});
  }
  pdf::write_object(w, desc, d);
  write_tounicode(tounicode_type::tounicode_byte, tounicode_glyphs(font.ref, id), tounicode, compress, w);
  if (program) write_program(g, *program, font, id, outlines, "Type1C", w);
}

// Takes no `embed`: text is shown by glyph number or CID, which means nothing without the program,
// so the font is embedded in any case and write_fonts warns when that goes against the option.
void write_font_identity(const log::log& g, pdf::ref r, fonts::font_id id, bool compress, const font_to_write& font,
                         write_glyph_format outlines, pdf::pdf_writer& w) {
  const font_info::font_info& info = *font.info;
  const bool ttf = outlines == write_glyph_format::write_ttf_outlines;
  // The font, the CID font and the descriptor refer onward to objects written after them, so these
  // references must exist before the first dictionary is written.
  pdf::ref cid_font = pdf::new_ref(w), desc = pdf::new_ref(w), tounicode = pdf::new_ref(w), program = pdf::new_ref(w);
  const std::string base = base_font(font, id);
  pdf::write_object(w, r, type0_font(base, cid_font, name_obj("Identity-H"), tounicode));
  // A CID-keyed CFF program keeps its own character collection; every
  // other program is addressed by glyph number.
  std::optional<cff::cff_cid_info> collection;
  if (!ttf && font.record->cff_facts) collection = font.record->cff_facts->cff_cid_info;
  pdf::dict cid{{name{"Type"}, name_obj("Font")},
                {name{"Subtype"}, name_obj(ttf ? "CIDFontType2" : "CIDFontType0")},
                {name{"BaseFont"}, name_obj(base)},
                {name{"CIDSystemInfo"}, collection ? cid_system_info(collection->cid_registry, collection->cid_ordering,
                                                                     collection->cid_supplement)
                                                   : cid_system_info("Adobe", "Identity", 0)},
                {name{"W"}, w_array(cid_widths(font, id))},
                {name{"FontDescriptor"}, desc}};
  // The CID is the glyph's number in the embedded TrueType subset, so no mapping stream is needed.
  // CFF programs find glyphs by themselves and do not take this key.
  if (ttf) cid.push_back({name{"CIDToGIDMap"}, name_obj("Identity")});
  pdf::write_object(w, cid_font, cid);
  auto glyph_count = fonts::pdf_widths::subset_glyph_count(*font.record, id);
  // A CID-keyed CFF subset keeps the program's own CIDs, so the set flags
  // those rather than 0 to n - 1.
  std::optional<std::string> cidset;
  // Without a known glyph count there is no /CIDSet at all, since a set that disagrees with the
  // program would be worse than none.
  if (glyph_count) {
    if (collection) {
      // Starting from 0 leaves at least one byte even if no glyph has a CID, which the write to
      // bits[0] below depends on.
      std::int64_t top = 0;
      for (const fonts::used_glyph& u : subfont_of(font, id).glyphs)
        if (const auto* c = std::get_if<fonts::cff_cid>(&u.pdf_index)) top = std::max<std::int64_t>(top, c->cid);
      // One bit per CID, highest bit first. CIDs 1 and 10 need 10 / 8 + 1 = 2 bytes: 1 sets 40 in
      // the first, 10 sets 20 in the second, and CID 0 adds 80, giving C0 20.
      std::string bits(static_cast<std::size_t>(top / 8 + 1), '\0');
      for (const fonts::used_glyph& u : subfont_of(font, id).glyphs)
        if (const auto* c = std::get_if<fonts::cff_cid>(&u.pdf_index); c && c->cid >= 0)
          bits[static_cast<std::size_t>(c->cid / 8)] |= static_cast<char>(0x80 >> (c->cid % 8));
      bits[0] |= static_cast<char>(0x80);  // CID 0, the missing glyph, is always in the program
      cidset = std::move(bits);
    } else {
      cidset = cidset_bytes(*glyph_count);
    }
  }
  std::optional<pdf::ref> cidset_ref;
  pdf::dict d = descriptor(info, descriptor_flags(info, flag_symbolic));
  d.push_back({name{font_file_key(outlines)}, program});
  // The reference is reserved exactly when there are bytes for it, which is what lets the stream
  // be written later without testing cidset_ref again.
  if (cidset) {
    cidset_ref = pdf::new_ref(w);
    d.push_back({name{"CIDSet"}, *cidset_ref});
  }
  pdf::write_object(w, desc, d);
  write_tounicode(tounicode_type::tounicode_ucs2, tounicode_glyphs(font.ref, id), tounicode, compress, w);
  if (cidset) write_plain_stream(*cidset_ref, compress, {}, *cidset, w);
  write_program(g, program, font, id, outlines, "CIDFontType0C", w);
}

void write_font_simple_identity(const log::log& g, pdf::ref r, fonts::font_id id, bool compress,
                                const font_to_write& font, write_glyph_format outlines, pdf::pdf_writer& w) {
  // The mirror of write_font_custom's check: what follows writes a CIDFontType2 and /FontFile2,
  // which fit TrueType outlines only.
  if (outlines != write_glyph_format::write_ttf_outlines) abort::abort("write_font_simple_identity: cff_outlines");
  const font_info::font_info& info = *font.info;
  pdf::ref cid_font = pdf::new_ref(w), desc = pdf::new_ref(w), cmap = pdf::new_ref(w), tounicode = pdf::new_ref(w),
           program = pdf::new_ref(w);
  const std::string base = base_font(font, id);
  // Identity-H reads two bytes per code, so one-byte text needs a CMap of its own; the encoding is
  // therefore a reference to the stream written further down.
  pdf::write_object(w, r, type0_font(base, cid_font, cmap, tounicode));
  pdf::write_object(w, cid_font,
                    pdf::dict{{name{"Type"}, name_obj("Font")},
                              {name{"Subtype"}, name_obj("CIDFontType2")},
                              {name{"BaseFont"}, name_obj(base)},
                              {name{"CIDSystemInfo"}, cid_system_info("Adobe", "Identity", 0)},
                              {name{"W"}, w_array(cid_widths(font, id))},
                              {name{"FontDescriptor"}, desc},
                              {name{"CIDToGIDMap"}, name_obj("Identity")}});
  auto glyph_count = fonts::pdf_widths::subset_glyph_count(*font.record, id);
  // Upper end of the code range in the CMap, which maps each code to the equal CID. If the
  // subset's glyph count is unknown, the length of the subfont's glyph list stands in.
  const std::size_t last_code = glyph_count ? *glyph_count : subfont_of(font, id).glyphs.size();
  // One byte per code: a count past 255 would make a CMap no reader takes.
  if (last_code > fonts::simple_identity_encoding::max_glyphs)
    abort::abort("write_font_simple_identity: more than 255 glyphs in a one-byte font");
  std::optional<pdf::ref> cidset_ref;
  pdf::dict d = descriptor(info, descriptor_flags(info, flag_symbolic));
  d.push_back({name{"FontFile2"}, program});
  if (glyph_count) {
    cidset_ref = pdf::new_ref(w);
    d.push_back({name{"CIDSet"}, *cidset_ref});
  }
  pdf::write_object(w, desc, d);
  write_tounicode(tounicode_type::tounicode_byte, tounicode_glyphs(font.ref, id), tounicode, compress, w);
  // Used both in the stream's dictionary and inside the CMap text; the two names have to agree, so
  // both come from this one string.
  const std::string cmap_name = "Zelvar-" + info.basefont + "-H";
  write_plain_stream(cmap, compress,
                     pdf::dict{{name{"Type"}, name_obj("CMap")},
                               {name{"CMapName"}, name_obj(cmap_name)},
                               {name{"CIDSystemInfo"}, cid_system_info("Adobe", "Identity", 0)},
                               {name{"WMode"}, pdf::int_obj(0)}},
                     identity_cmap_text(cmap_name, last_code), w);
  if (cidset_ref) write_plain_stream(*cidset_ref, compress, {}, cidset_bytes(*glyph_count), w);
  // The subtype has no effect here, since write_program adds it for CFF outlines only.
  write_program(g, program, font, id, outlines, "CIDFontType0C", w);
}

void write_fonts(const log::log& g, bool embed_fonts, bool compress, const std::vector<font_to_write>& fonts,
                 const type3_services* type3, pdf::pdf_writer& w) {
  for (const font_to_write& font : fonts) {
    for (const fonts::subfont& s : font.record->subfonts) {
      // Looks a name up without reserving it, so a font is written only if content has used it.
      // This must run after all content that can show text, or fonts named later would have a
      // reference and no object.
      auto r = pdf::search_named_ref(w, "F" + std::to_string(s.id));
      if (!r) continue;  // no content shows the subfont
      if (!s.encoding) abort::abort("get_used_font_encoding: unknown font encoding");
      // Both image formats take the Type 3 path and leave the loop body early, so the code below
      // deals with TrueType and CFF outlines only.
      const bool image = s.format == fonts::glyph_format::svg_outlines ||
                         s.format == fonts::glyph_format::bitmap_images;
      const auto* custom = std::get_if<fonts::custom_encoding>(&*s.encoding);
      if (image) {
        if (!custom) abort::abort("bitmap/svg font without custom encoding");
        // Tested here rather than on entry, so documents without image glyphs can pass null.
        if (!type3) abort::abort("write_fonts: a Type 3 font without the image services");
        write_font_type3(g, *r, s.id, compress, font, *custom, *type3, w);
        continue;
      }
      const write_glyph_format outlines = s.format == fonts::glyph_format::ttf_outlines
                                              ? write_glyph_format::write_ttf_outlines
                                              : write_glyph_format::write_cff_outlines;
      const bool identity = std::holds_alternative<fonts::identity_encoding>(*s.encoding) ||
                            std::holds_alternative<fonts::simple_identity_encoding>(*s.encoding);
      // Warns rather than fails, because the identity writers embed the program regardless of the
      // option. MacRoman and custom fonts honour it and need no warning.
      if (identity && !embed_fonts)
        log::warning(g, log::internal{}, "embedding font \"" + display_name(font) + "\"");
      // The final else takes simple identity. An encoding added to the variant would also fall
      // there unless it gets a branch of its own.
      if (std::holds_alternative<fonts::macroman_encoding>(*s.encoding))
        write_font_macroman(g, *r, s.id, embed_fonts, font, outlines, w);
      else if (custom)
        write_font_custom(g, *r, s.id, embed_fonts, compress, font, custom->original, custom->codes, outlines, w);
      else if (std::holds_alternative<fonts::identity_encoding>(*s.encoding))
        write_font_identity(g, *r, s.id, compress, font, outlines, w);
      else
        write_font_simple_identity(g, *r, s.id, compress, font, outlines, w);
    }
  }
}

}  // namespace zelvar::writepdf::font

// ---- Type 3 fonts of image glyphs ----

namespace zelvar::writepdf::font {

namespace {

void glyph_warning(const log::log& g, const font_to_write& font, std::uint16_t index, const std::string& message) {
  log::warning(g, log::font_family{display_name(font)}, "glyph " + std::to_string(index) + ": " + message);
}

// Finds the code for the lookup in the encoding. Unlike glyph_to_bfchar it accepts a MacRoman
// character, and it falls back to the index in the subset, so the result is never empty.
std::optional<int> glyph_code(const fonts::used_glyph& u) {
  if (const auto* c = std::get_if<fonts::cff_custom>(&u.pdf_index)) return c->code;
  if (const auto* m = std::get_if<fonts::macroman_char>(&u.pdf_index)) return m->code;
  if (const auto* c = std::get_if<fonts::cff_cid>(&u.pdf_index)) return c->cid;
  return u.new_index;
}

}  // namespace

void write_font_type3(const log::log& g, pdf::ref r, fonts::font_id id, bool compress, const font_to_write& font,
                      const fonts::custom_encoding& encoding, const type3_services& services, pdf::pdf_writer& w) {
  const font_info::font_info& info = *font.info;
  const int upem = info.units_per_em;
  // All four are named by the font dictionary, which is written first; the char procs and
  // resources can only be completed after the loop over the glyphs.
  pdf::ref desc = pdf::new_ref(w), tounicode = pdf::new_ref(w), char_procs = pdf::new_ref(w),
           resources = pdf::new_ref(w);
  const bool macroman = encoding.original == fonts::original_encoding::macroman_original_encoding;
  pdf::dict enc{{name{"Type"}, name_obj("Encoding")}};
  if (macroman) enc.push_back({name{"BaseEncoding"}, name_obj("MacRomanEncoding")});
  enc.push_back({name{"Differences"}, differences_array(encoding.codes).first});
  const std::vector<int> widths = custom_widths(font, id, macroman, encoding.codes.size());
  const auto& b = info.font_bbox;
  auto s = [&](int v) { return pdf::int_obj(scale_to_glyph_space(v, upem)); };
  // A font matrix of 0.001 makes glyph space 1000 units per em, the scale to which the box, the
  // widths and the drawing matrices below are converted. Changing one means changing them all.
  const pdf::object thousandth = pdf::number::of_precise(0.001);
  pdf::write_object(
      w, r,
      pdf::dict{{name{"Type"}, name_obj("Font")},
                {name{"Subtype"}, name_obj("Type3")},
                {name{"FontBBox"}, pdf::array{s(b.x_min), s(b.y_min), s(b.x_max), s(b.y_max)}},
                {name{"FontMatrix"},
                 pdf::array{thousandth, pdf::int_obj(0), pdf::int_obj(0), thousandth, pdf::int_obj(0), pdf::int_obj(0)}},
                {name{"CharProcs"}, char_procs},
                {name{"Encoding"}, std::move(enc)},
                {name{"FirstChar"}, pdf::int_obj(macroman ? 32 : 1)},
                {name{"LastChar"}, pdf::int_obj(macroman ? 255 : static_cast<std::int64_t>(encoding.codes.size()))},
                {name{"Widths"}, scaled_widths(widths, upem)},
                {name{"FontDescriptor"}, desc},
                {name{"Resources"}, resources},
                {name{"ToUnicode"}, tounicode}});
  // Written without a program key: the glyphs are drawn by the char procs, so there is no font
  // file to refer to.
  pdf::write_object(w, desc, descriptor(info, descriptor_flags(info, flag_symbolic)));
  write_tounicode(tounicode_type::tounicode_byte, tounicode_glyphs(font.ref, id), tounicode, compress, w);

  // The font's own resource names, so that F7I1 never meets a page's I1.
  const std::string prefix = "F" + std::to_string(id);
  image::image_xobjects images = image::new_image_xobjects(prefix + "I");
  pdf::content::used_resources used;
  pdf::dict procs;
  int image_number = 0;
  for (const fonts::used_glyph& u : subfont_of(font, id).glyphs) {
    const auto code = glyph_code(u);
    auto named = std::find_if(encoding.codes.begin(), encoding.codes.end(),
                              [&](const auto& c) { return code && c.first == *code; });
    // Without a name the glyph cannot be a key of /CharProcs, so it is reported and skipped before
    // any object is reserved for it.
    if (named == encoding.codes.end()) {
      glyph_warning(g, font, u.index, "name missing");
      continue;
    }
    pdf::buffer_t content(nullptr, 256);
    // The d0 operator declares the advance and has to come first in a char proc. It uses the same
    // scaling as /Widths, so both state the same width.
    content.write_string(std::to_string(scale_to_glyph_space(u.advance, upem)) + " 0 d0\n");
    // A strike made for 0 pixels per em has no size to draw at.
    if (!u.image || (std::holds_alternative<fonts::bitmap_image>(u.image->data) &&
                     (u.image->ppem_x == 0 || u.image->ppem_y == 0))) {
      // The char proc is still written with its advance alone, so the text keeps its spacing and
      // the encoding's name still leads to a procedure.
      glyph_warning(g, font, u.index, "bitmap missing");
    } else if (std::holds_alternative<fonts::unparsed_svg>(u.image->data)) {
      abort::abort("unparsed SVG in char_proc_for_glyph");
    } else if (std::holds_alternative<fonts::parsed_svg>(u.image->data)) {
      abort::abort("SVG glyphs: SVG is not built yet");
    } else {
      const fonts::glyph_image& gi = *u.image;
      const auto& bitmap = std::get<fonts::bitmap_image>(gi.data).image;
      // Raised before use, so the first image of a font has number 1.
      const images::image_id image_id{images::image_num{++image_number}, bitmap.image_info,
                                      images::image_source_internal{bitmap}};
      const std::string image_name = image::add_image_xobject(image_id, std::nullopt, services.conversion, images);
      // Records the name that `Do` uses, so the shared Resources dictionary built after the loop
      // lists the image.
      used.image_xobject_resources.insert(image_name);
      content.write_string("q\n");
      // An image fills the unit square, so the matrix scales it to its size in glyph space: 64
      // pixels at 128 pixels per em give 64 / 128 * 1000 = 500 units. The offsets are in font
      // units and so are divided by units per em instead. These stay fractions; only the advance
      // is truncated.
      pdf::content::write_cm(content, pdf::content::precision::default_precision,
                             static_cast<double>(bitmap.image_info.image_width) / gi.ppem_x * 1000, 0, 0,
                             static_cast<double>(bitmap.image_info.image_height) / gi.ppem_y * 1000,
                             static_cast<double>(gi.hori_offset_x) * 1000 / upem,
                             static_cast<double>(gi.hori_offset_y) * 1000 / upem, w.limits);
      content.write_string("\n/" + image_name + " Do\nQ\n");
    }
    pdf::ref proc = pdf::new_ref(w);
    write_plain_stream(proc, compress, {}, content.view(), w);
    procs.push_back({name{named->second}, proc});
  }
  const image::image_context& c = services.images;
  // Comes after the loop because it needs `used` complete, and before write_resources, which takes
  // the default spaces as input.
  const colorspace::default_spaces defaults =
      colorspace::default_colorspaces(g, c.l, c.dc, c.cache, used, std::nullopt, services.spaces, w);
  pdf::dict resource_dict = resources::write_resources(false, used, {}, defaults, services.spaces, w);
  // The loop only collected the images; here they become objects, through the same colour-space
  // table and error record the document's other images use.
  image::write_image_xobjects(c, images, services.spaces, services.errors, w);
  // Completes the font: these two dictionaries go under the references that its first dictionary
  // already holds.
  pdf::write_object(w, char_procs, procs);
  pdf::write_object(w, resources, resource_dict);
}

}  // namespace zelvar::writepdf::font
