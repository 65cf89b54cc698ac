/*
 * Builds the description of a face from its name, head, hhea, post and OS/2 tables. A missing
 * family name, head table or outline format ends the reading with an error, whereas post and OS/2
 * are optional and only refine values set earlier. That makes the order matter: the hhea metrics
 * and the underline defaults have to be in place before the later tables replace them.
 */
#include "fonts/font_info.h"

#include <cctype>

#include "fonts/font_data_impl.h"
#include "fonts/font_tables.h"
#include "fonts/fontcode/font_object.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::font_info {

namespace tag = glyphery::tag;

std::string full_name(const font_info& info) {
  if (!info.style_name) return info.family_name;
  return info.family_name + ", " + *info.style_name;
}

namespace {

// A PostScript name is used unchanged and the flags are then ignored. Otherwise the name is made
// up: family "My Face" with the bold flag gives "MyFace,Bold".
std::string base_font_name(const std::optional<std::string>& postscript, const std::string& family, bool bold,
                           bool italic) {
  if (postscript) return *postscript;
  std::string out;
  // The cast matters for non-ASCII names: std::isspace is undefined for negative values other than
  // EOF, which a plain char can hold.
  for (char c : family)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  if (bold && italic) return out + ",BoldItalic";
  if (bold) return out + ",Bold";
  if (italic) return out + ",Italic";
  return out;
}

truetype::truetype_width width_of(const font_data_impl::font_os2_info& os2) {
  // An unknown width class counts as normal, so it too can be overridden by PANOSE below. For
  // example, a normal class with panose0 2 and panose3 6 gives condensed.
  auto w = truetype::width_class(os2.us_width_class).value_or(truetype::truetype_width::normal);
  if (w != truetype::truetype_width::normal || os2.panose0 != 2) return w;
  // Latin text faces that leave the width class normal may say it in PANOSE.
  switch (os2.panose3) {
    case 5: return truetype::truetype_width::expanded;
    case 6: return truetype::truetype_width::condensed;
    case 7: return truetype::truetype_width::extra_expanded;
    case 8: return truetype::truetype_width::extra_condensed;
    default: return w;
  }
}

// Version 4 faces that ask for their typographic metrics get them.
void apply_typo_metrics(const log::log& g, const font_data_impl::font_os2_info& os2, font_metrics& m) {
  // Bit 7 of fs_selection is the request. All three values are required because the metrics are
  // replaced as a set, never mixed with those from hhea.
  if (!(os2.fs_selection & 0x80) || !os2.s_typo_ascender || !os2.s_typo_descender || !os2.s_typo_line_gap) return;
  int ascender = *os2.s_typo_ascender, descender = *os2.s_typo_descender, gap = *os2.s_typo_line_gap;
  if (descender > 0) {
    log::debug(g, "font metrics: OS/2 typo descender is positive");
    descender = -descender;
  }
  // m still holds the hhea values here, so the comparisons must come before the assignment below.
  // They only log; the typographic values win regardless.
  if (ascender != m.ascender) log::debug(g, "font metrics: using inconsistent OS/2 typo ascender");
  if (descender != m.descender) log::debug(g, "font metrics: using inconsistent OS/2 typo descender");
  if (gap != m.line_gap) log::debug(g, "font metrics: using inconsistent OS/2 typo line gap");
  // The height follows the same rule as read_hhea_metrics: 750 - (-250) + 200 = 1200.
  m = font_metrics{ascender, descender, ascender - descender + gap, gap};
}

}  // namespace

result<font_info> read_font_info(const log::log& g, fontcode::font_object& face) {
  font_info info;
  auto name_table = font_tables::get_table(face, tag::make("name"));
  auto name = [&](uint16_t id) -> std::optional<std::string> {
    // Without a name table every look-up is empty, so such a face fails below for lack of a family
    // name.
    if (!name_table) return std::nullopt;
    return fontcode::get_name(name_table->span(), id);
  };
  // Names 16 and 17 are the typographic family and style; 1 and 2 are the older pair they take
  // precedence over. Each falls back on its own, and a missing style is no error.
  auto family = name(16);
  if (!family) family = name(1);
  if (!family) return make_error("font has no family name");
  info.family_name = *family;
  info.style_name = name(17);
  if (!info.style_name) info.style_name = name(2);

  auto head = font_data_impl::read_head_info(g, face);
  if (!head) return make_error("unable to read 'head' table");
  // Metric scaling later divides by this value, so zero is refused along with negatives.
  if (head->units_per_em < 1) return make_error("font has negative units-per-em");
  auto format = font_tables::outline_format(face);
  if (!format) return make_error("not a TrueType or OpenType font");
  info.glyph_format = *format;
  info.font_bbox = head->bbox;
  info.units_per_em = head->units_per_em;
  info.is_italic = head->italic;
  info.font_metrics = font_data_impl::read_hhea_metrics(g, face);
  info.basefont = base_font_name(name(6), info.family_name, head->bold, head->italic);

  // Defaults for a face without usable underline values: 1000 units per em give position -111 and
  // thickness 50.
  info.underline_position = -head->units_per_em / 9;
  info.underline_thickness = head->units_per_em / 20;
  if (auto post = font_tables::get_table(face, tag::make("post"))) {
    auto p = fontcode::post_values(post->span());
    // The angle is 16.16 fixed point and its fraction is dropped towards zero: -12.5 degrees is
    // stored as -819200 and becomes -12.
    info.italic_angle = p.italic_angle / 65536;
    info.is_monospace = p.is_fixed_pitch != 0;
    // Position and thickness are taken as a pair; with a thickness below 1 the table's position is
    // ignored too.
    if (p.underline_thickness >= 1) {
      info.underline_position = p.underline_position;
      info.underline_thickness = p.underline_thickness;
    }
  }

  if (auto os2 = font_data_impl::read_os2_info(g, face)) {
    if (os2->version >= 2) info.cap_height = os2->s_cap_height.value_or(0);
    if (os2->version >= 4) apply_typo_metrics(g, *os2, info.font_metrics);
    // An unrecognised weight class falls back on the bold flag of the head table.
    info.truetype_weight = truetype::weight_class(os2->us_weight_class).value_or(head->bold ? 700 : 400);
    info.truetype_width = width_of(*os2);
    info.embedding = truetype::embedding::embedding_from_fs_type(os2->fs_type);
    info.first_char_os2 = os2->us_first_char_index;
  } else {
    // With no fs_type to decode, default permissions are recorded, and weight and width keep their
    // initial 400 and normal.
    info.embedding = truetype::embedding::permissions{};
  }

  // This only reports and leaves the weight as it is. A bold face without an OS/2 table arrives
  // with the initial 400 and is reported as well.
  if (head->bold && info.truetype_weight <= 500) {
    log::log_context context = log::font_family{full_name(info)};
    log::warning(g, context, "font weight is " + std::to_string(info.truetype_weight) + " but bold bit is set");
    log::warning(g, context, "used font may have unexpected weight");
  }
  return info;
}

}  // namespace zelvar::font_info
