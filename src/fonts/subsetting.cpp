/*
 * Turns each used font into subfonts in three passes over one record: the glyphs are split by
 * whether they are drawn from outlines or images, each subfont gets an encoding that also gives
 * its glyphs their codes, and outline subfonts then get a reduced font program. The order matters,
 * because the program is built from the encoding chosen before it. Ids come from a counter shared
 * by the whole run, so they depend on the order of the fonts. The lazy font file at the top stands
 * apart from these passes.
 */
#include "fonts/subsetting.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/abort.h"
#include "fonts/fontcode/bridge.h"
#include "fonts/fontcode/embed.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyph_names.h"
#include "fonts/glyphery/post.h"
#include "fonts/glyphery/sfnt.h"
#include "fonts/ps_glyph_names.h"
#include "fonts/subset/subset.h"

namespace zelvar::fonts {

// Shared by all copies of one lazy_font_file. An empty make means there is nothing to run, so
// bytes stands as the constructor left it.
struct lazy_font_file::state {
  std::once_flag made;
  std::function<bytes_ptr()> make;
  bytes_ptr bytes;
};

lazy_font_file::lazy_font_file(bytes_ptr known) : state_(std::make_shared<state>()) {
  state_->bytes = std::move(known);
}

lazy_font_file::lazy_font_file(std::function<bytes_ptr()> make) : state_(std::make_shared<state>()) {
  state_->make = std::move(make);
}

const lazy_font_file::bytes_ptr& lazy_font_file::get() const {
  // get returns a reference, so a default-constructed object, which has no state, needs a null
  // pointer that outlives the call.
  static const bytes_ptr none;
  if (!state_) return none;
  // Concurrent first callers wait here until the bytes are set. If make throws, the flag stays
  // unset and the next call tries again.
  std::call_once(state_->made, [&] {
    if (!state_->make) return;
    state_->bytes = state_->make();
    state_->make = nullptr;  // lets go of what it read the file from
  });
  return state_->bytes;
}

std::string pdf_index_text(const pdf_index& p) {
  // One overload per alternative: a new alternative of pdf_index fails to compile here until it
  // gets its text.
  struct visitor {
    std::string operator()(const glyph_index_as_code&) const { return "glyph_index_as_code"; }
    std::string operator()(const macroman_char& m) const { return "macroman_char(" + std::to_string(m.code) + ")"; }
    std::string operator()(const cff_cid& c) const { return "cff_cid(" + std::to_string(c.cid) + ")"; }
    std::string operator()(const cff_custom& c) const { return "cff_custom(" + std::to_string(c.code) + ")"; }
  };
  return std::visit(visitor{}, p);
}

namespace {

namespace ps = unicode::ps_glyph_names;

constexpr uint32_t tag_glyf = glyphery::tag::make("glyf"), tag_cff = glyphery::tag::make("CFF ");

bool is_outline(glyph_format f) { return f == glyph_format::ttf_outlines || f == glyph_format::cff_outlines; }

// Origin 0 marks a glyph without a character of its own, so it has no MacRoman code either.
std::optional<uint8_t> macroman_of(char32_t origin) {
  if (origin == 0) return std::nullopt;
  return ps::unicode_to_macroman(origin);
}

// True for an empty list as well.
bool all_macroman(const std::vector<used_glyph>& glyphs) {
  return std::all_of(glyphs.begin(), glyphs.end(), [](const used_glyph& g) { return macroman_of(g.origin).has_value(); });
}

// Every glyph's origin must have a MacRoman code, since the optional is dereferenced unchecked;
// choose_encoding calls this only after testing that.
font_pdf_encoding set_macroman(subfont& s) {
  for (used_glyph& g : s.glyphs) g.pdf_index = macroman_char{*macroman_of(g.origin)};
  return macroman_encoding{};
}

// The pointer leads into names and is valid only as long as that vector is unchanged. A glyph
// index past its end gives nullptr.
const std::string* charset_name(const std::vector<std::string>& names, uint16_t index) {
  return index < names.size() ? &names[index] : nullptr;
}

// Codes 1..n in glyph order, named by the given names.
font_pdf_encoding sequential_custom(subfont& s, const std::function<std::string(const used_glyph&)>& name) {
  // Code 0 is left unused, so at most 255 glyphs fit one-byte codes. The name function is called
  // exactly once per glyph, in list order, which subset_font relies on.
  custom_encoding e{original_encoding::unspecified_original_encoding, {}};
  int k = 0;
  for (used_glyph& g : s.glyphs) {
    g.pdf_index = cff_custom{++k};
    e.codes.push_back({k, name(g)});
  }
  return e;
}

// Glyphs whose charset name is the MacRoman name of their character keep
// that code; the others take free codes from 255 down.
font_pdf_encoding custom_over_macroman(subfont& s, const std::vector<std::string>& names) {
  // Two passes are needed: every kept code must be marked as taken before the first free one is
  // handed out.
  std::vector<bool> taken(256, false), kept(s.glyphs.size(), false);
  for (size_t i = 0; i < s.glyphs.size(); ++i) {
    used_glyph& g = s.glyphs[i];
    auto code = macroman_of(g.origin);
    const std::string* name = charset_name(names, g.index);
    if (!code || !name) continue;
    auto mac_name = ps::macroman_glyph_name(*code);
    if (mac_name && *mac_name == *name) {
      g.pdf_index = cff_custom{*code};
      taken[*code] = kept[i] = true;
    }
  }
  custom_encoding e{original_encoding::macroman_original_encoding, {}};
  // With 255 kept by some glyph, the first free code is 254. The caller passes at most 224 glyphs,
  // so the codes given here never fall below 255 - 223 = 32.
  int next = 255;
  for (size_t i = 0; i < s.glyphs.size(); ++i) {
    if (kept[i]) continue;
    while (next > 0 && taken[static_cast<size_t>(next)]) --next;
    used_glyph& g = s.glyphs[i];
    g.pdf_index = cff_custom{next};
    const std::string* name = charset_name(names, g.index);
    e.codes.push_back({next, name ? *name : ""});
    --next;
  }
  // The loop appends from the highest code down, hence the sort.
  std::sort(e.codes.begin(), e.codes.end());
  return e;
}

struct part {
  glyph_format format;
  std::vector<used_glyph> glyphs;
};

void check_svg_glyphs(const std::vector<used_glyph>& glyphs) {
  for (const used_glyph& g : glyphs)
    if (g.image && std::holds_alternative<unparsed_svg>(g.image->data))
      abort::abort("subset_font: the font has SVG glyphs, and the SVG glyph parser is not built yet");
}

// The first list keeps first_id and the later ones take new ids. Three lists with first_id 7 and
// the counter at 20 come back with ids 21, 20, 7.
std::vector<subfont> make_subfonts(const std::vector<std::vector<used_glyph>>& lists, glyph_format format,
                                   font_id first_id, font_id_counter& ids) {
  std::vector<subfont> out;
  for (size_t i = 0; i < lists.size(); ++i) {
    subfont s;
    s.id = i == 0 ? first_id : ids.take();
    s.format = format;
    s.glyphs = lists[i];
    out.insert(out.begin(), std::move(s));  // newest first
  }
  return out;
}

// An embedding value that holds no permissions does not forbid subsetting.
bool may_subset(const used_font_record& font) {
  const auto* p = std::get_if<truetype::embedding::permissions>(&font.embedding);
  return !p || p->subset == truetype::embedding::subset_type::may_subset;
}

}  // namespace

namespace subsetting {

// Tries the encodings from the most constrained case to the most general. Where identity_encoding
// is returned without touching the glyphs, their pdf_index keeps its default, glyph_index_as_code.
font_pdf_encoding choose_encoding(const log::log& g, const used_font_record& font, subfont& s, const subset_options& o) {
  if (o.force_identity_encoding) return identity_encoding{};
  // The font's own format is tested, not the subfont's, so the outline subfont of an image font
  // has no facts and takes the next branch.
  const cff::cff_font* facts =
      font.format == glyph_format::cff_outlines && font.cff_facts ? &*font.cff_facts : nullptr;
  if (!facts || (!facts->cff_cid_info && std::holds_alternative<cff::cff_charset_iso_adobe>(facts->cff_charset))) {
    if (all_macroman(s.glyphs)) return set_macroman(s);
    return identity_encoding{};
  }
  if (facts->cff_cid_info) {
    const auto* cids = std::get_if<cff::cff_charset_cid>(&facts->cff_charset);
    if (!cids) {
      log::warning(g, log::font_family{font.display_name}, "CFF CID font has unrecognised charset");
      return identity_encoding{};
    }
    // The code written for a glyph is its CID from the charset, not its glyph index; an index
    // beyond the charset maps to CID 0.
    for (used_glyph& gl : s.glyphs)
      gl.pdf_index = cff_cid{gl.index < cids->cids.size() ? cids->cids[gl.index] : 0};
    return identity_encoding{};
  }
  const auto* names = std::get_if<cff::cff_charset_names>(&facts->cff_charset);
  if (!names) return identity_encoding{};
  // Having a MacRoman character is not enough here: the charset must also give the glyph that
  // character's MacRoman name.
  bool named_as_macroman = std::all_of(s.glyphs.begin(), s.glyphs.end(), [&](const used_glyph& gl) {
    auto code = macroman_of(gl.origin);
    const std::string* name = charset_name(names->names, gl.index);
    auto mac_name = code ? ps::macroman_glyph_name(*code) : std::nullopt;
    return name && mac_name && *mac_name == *name;
  });
  if (named_as_macroman) return set_macroman(s);
  // Example: 300 glyphs need identity; 100 glyphs, one of them with a MacRoman character, go over
  // MacRoman; 240 glyphs, or 100 without any such character, are numbered from 1.
  size_t n = s.glyphs.size();
  size_t m = static_cast<size_t>(std::count_if(s.glyphs.begin(), s.glyphs.end(),
                                               [](const used_glyph& gl) { return macroman_of(gl.origin).has_value(); }));
  if (n >= 256) return identity_encoding{};
  if (n <= 224 && m >= 1) return custom_over_macroman(s, names->names);
  return sequential_custom(s, [&](const used_glyph& gl) {
    const std::string* name = charset_name(names->names, gl.index);
    return name ? *name : std::string();
  });
}

void subset_font(const log::log& g, font_id_counter& ids, const subset_options& o, used_font_record& font) {
  // A: split the glyphs into an outline part and an image part.
  std::optional<part> outlines, images;
  if (is_outline(font.format)) {
    outlines = part{font.format, font.glyphs};
  } else {
    // An image font can carry outlines too, and glyphs without an image are then drawn from those.
    // With both tables present, glyf wins.
    std::optional<glyph_format> outline_format;
    if (font.tables && font.tables->has_table(tag_glyf))
      outline_format = glyph_format::ttf_outlines;
    else if (font.tables && font.tables->has_table(tag_cff))
      outline_format = glyph_format::cff_outlines;
    if (outline_format) {
      part with{font.format, {}}, without{*outline_format, {}};
      for (const used_glyph& gl : font.glyphs) (gl.image ? with : without).glyphs.push_back(gl);
      images = std::move(with);
      outlines = std::move(without);
    } else {
      images = part{font.format, font.glyphs};
    }
    check_svg_glyphs(images->glyphs);
  }
  std::vector<subfont> list;
  if (images) {
    std::vector<std::vector<used_glyph>> chunks;
    const auto& gl = images->glyphs;
    // 255 is the most that codes 1 to 255 can address. 600 glyphs make chunks of 255, 255 and 90,
    // while 256 make 255 and 1.
    if (gl.size() >= 256) {
      for (size_t i = 0; i < gl.size(); i += 255)
        chunks.emplace_back(gl.begin() + static_cast<std::ptrdiff_t>(i),
                            gl.begin() + static_cast<std::ptrdiff_t>(std::min(gl.size(), i + 255)));
    } else {
      chunks.push_back(gl);
    }
    list = make_subfonts(chunks, images->format, font.id, ids);
  }
  if (outlines) {
    // When there are image subfonts, the first of them already has the font's own id, so the
    // outline subfont needs a new one.
    font_id id = images ? ids.take() : font.id;
    auto made = make_subfonts({outlines->glyphs}, outlines->format, id, ids);
    // The outline subfont ends up first, ahead of the image subfonts.
    list.insert(list.begin(), std::move(made.front()));
  }
  font.subfonts = std::move(list);

  // B, C: encodings.
  for (subfont& s : font.subfonts) {
    if (!is_outline(s.format)) {
      std::vector<uint16_t> indices;
      for (const used_glyph& gl : s.glyphs) indices.push_back(gl.index);
      std::vector<std::string> names =
          font.tables ? glyph_names::glyph_names(*font.tables, indices) : std::vector<std::string>(indices.size());
      size_t k = 0;
      // The lambda ignores its glyph and steps through names by call count; this works because
      // indices was filled in the same glyph order.
      s.encoding = sequential_custom(s, [&](const used_glyph&) { return names[k++]; });
      continue;
    }
    s.encoding = choose_encoding(g, font, s, o);
  }

  // D: subset programs.
  for (subfont& s : font.subfonts) {
    bool macroman = s.encoding && std::holds_alternative<macroman_encoding>(*s.encoding);
    // A font that forbids subsetting goes in whole, as with subsetting off.
    if ((macroman && !o.embed_fonts) || !o.subset_fonts || !is_outline(s.format) || !may_subset(font)) continue;
    // Glyph 0 is added for every subset and stays first after sorting. A used glyph 0 is merged
    // with it by the unique step.
    std::vector<uint16_t> list{0};
    for (const used_glyph& gl : s.glyphs) list.push_back(gl.index);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // The new index is the position in the sorted list: glyphs 36 and 68 give the list 0, 36, 68
    // and become 1 and 2. Each index is in the list, so lower_bound finds it exactly.
    for (used_glyph& gl : s.glyphs)
      gl.new_index = static_cast<uint16_t>(std::lower_bound(list.begin(), list.end(), gl.index) - list.begin());
    if (!s.encoding) abort::abort("subset_font: unknown font encoding");
    bool identity = std::holds_alternative<identity_encoding>(*s.encoding);
    if (s.format == glyph_format::ttf_outlines) {
      // Custom encodings arise only from CFF charset names, so one on a TrueType subfont is a
      // program error.
      if (std::holds_alternative<custom_encoding>(*s.encoding)) abort::abort("subset_font: custom_encoding");
      // The size compared includes the added glyph 0. Clearing identity matters, as the subsetter
      // below is told through that flag which kind of program to make.
      if (identity && list.size() <= simple_identity_encoding::max_glyphs && !o.force_identity_encoding &&
          !font.used_for_variable_text) {
        s.encoding = simple_identity_encoding{};
        identity = false;
      }
    }
    if (!font.tables) abort::abort("subset_font: the used font has no tables");
    auto bytes = font_subset::subset_font_bytes(g, *font.tables, identity, *s.encoding, list);
    if (!bytes) {
      log::warning(g, log::font_family{font.display_name}, "failed to subset font");
      // The subfont is left without a subset, and the remaining subfonts are still processed.
      continue;
    }
    // The stored count is that of the list, glyph 0 included, not the number of used glyphs.
    s.subset = std::make_pair(std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)), list.size());
  }
}

void subset_used_fonts(const log::log& g, font_id_counter& ids, const subset_options& o,
                       std::vector<used_font_record>& fonts) {
  for (used_font_record& f : fonts) subset_font(g, ids, o, f);
}

}  // namespace subsetting

namespace font_subset {

std::optional<std::vector<uint8_t>> subset_font_bytes(const log::log& g, const glyphery::table_source& font,
                                                      bool identity, const font_pdf_encoding& encoding,
                                                      std::span<const uint16_t> ids) {
  // Of the encoding, only whether it is MacRoman reaches the font library.
  auto r = fontcode::subset(font, identity, std::holds_alternative<macroman_encoding>(encoding), ids);
  if (!r) {
    log::warning(g, log::internal{}, r.message());
    return std::nullopt;
  }
  // Copied out, so that the answer does not depend on the lifetime of r.
  return std::vector<uint8_t>(r->span().begin(), r->span().end());
}

}  // namespace font_subset

namespace glyph_names {

// subset_font reads the answer by position, so it needs one name per id, in the order of ids.
std::vector<std::string> glyph_names(const glyphery::table_source& font, std::span<const uint16_t> ids) {
  return fontcode::glyph_names(font, ids);
}

}  // namespace glyph_names

}  // namespace zelvar::fonts
