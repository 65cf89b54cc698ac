/*
 * Answers three separate questions for embedding: what a CFF table declares, what to call each
 * glyph, and what the subset program is. cff_new works on bare table bytes, while the other two
 * read through a table_source, and their font_object overloads just pass on the object's source.
 * cff_new gives up on a string it cannot use, whereas glyph_names treats the post and cmap tables
 * as optional and still returns a name for each id.
 */
#include "fonts/fontcode/embed.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "fonts/cff/cff.h"
#include "fonts/fontcode/bridge.h"
#include "fonts/glyphery/font.h"
#include "fonts/glyphery/glyph_names.h"
#include "fonts/subset/subset.h"

namespace zelvar::fontcode {

namespace b = glyphery::binary;
namespace g = glyphery::cff;
namespace tag = glyphery::tag;

std::optional<cff_facts> cff_new(std::span<const uint8_t> table) {
  auto t = g::read_cff(b::read_scope(table));
  if (!t || t->fonts.empty()) return std::nullopt;
  const g::cff_font& f = t->fonts.front();
  cff_facts out;
  auto string_of = [&](int32_t sid) -> std::optional<std::string> {
    // The range is checked first because the cast to size_t would turn a negative operand into a
    // huge index.
    if (sid < 0 || sid > 0xFFFF) return std::nullopt;
    auto s = g::read_string(*t, static_cast<size_t>(sid));
    if (!s || s->find('\0') != std::string::npos) return std::nullopt;
    return std::move(s).value();
  };
  if (f.is_cid_keyed()) {
    const auto* ros = g::dict_get(f.top_dict, g::ops::ros);
    if (!ros || ros->size() != 3) return std::nullopt;
    for (const auto& o : *ros)
      if (o.kind != g::operand_kind::integer) return std::nullopt;
    auto registry = string_of((*ros)[0].value);
    auto ordering = string_of((*ros)[1].value);
    if (!registry || !ordering) return std::nullopt;
    out.cid = cff_cid_facts{*registry, *ordering, (*ros)[2].value};
  } else {
    // An encoding that is neither expert nor custom leaves the default, standard, in place.
    const auto& nk = std::get<g::name_keyed_font_data>(f.kind);
    if (std::holds_alternative<g::expert_encoding>(nk.encoding)) out.encoding = cff_encoding_kind::expert;
    else if (std::holds_alternative<g::custom_encoding>(nk.encoding)) out.encoding = cff_encoding_kind::custom;
  }
  // The predefined charsets return here with cids and names empty, since their kind says it all.
  // The cases are variant positions, so they depend on the order of the charset's alternatives.
  switch (f.charset.index()) {
    case 0: out.charset = cff_charset_kind::iso_adobe; return out;
    case 1: out.charset = cff_charset_kind::expert; return out;
    case 2: out.charset = cff_charset_kind::expert_subset; return out;
    default: break;
  }
  out.charset = cff_charset_kind::custom;
  // One entry per glyph: a last range reaching past the glyphs adds nothing.
  std::vector<uint16_t> sids = g::charset_iter(std::get<g::custom_charset>(f.charset));
  // With 256 glyphs, a charset whose ranges cover 300 entries is cut to 256; a shorter one keeps
  // its length and is not padded.
  sids.resize(std::min(sids.size(), f.char_strings.len()));
  if (f.is_cid_keyed()) {
    out.cids = std::move(sids);
    return out;
  }
  out.names.reserve(sids.size());
  for (uint16_t sid : sids) {
    auto s = string_of(sid);
    // One unreadable glyph name discards all the facts, as skipping it would shift the later names
    // onto the wrong glyphs.
    if (!s) return std::nullopt;
    out.names.push_back(std::move(*s));
  }
  return out;
}

std::vector<std::string> glyph_names(const glyphery::table_source& font, std::span<const uint16_t> ids) {
  std::optional<b::read_scope> post;
  auto post_bytes = font.table_bytes(tag::make("post"));
  if (post_bytes && *post_bytes) post = (*post_bytes)->scope();
  std::optional<glyphery::font::chosen_subtable> chosen;
  auto cmap_bytes = font.table_bytes(tag::make("cmap"));
  // A cmap that is absent, unreadable or without a suitable subtable leaves chosen empty, and
  // naming goes on without it.
  if (cmap_bytes && *cmap_bytes) {
    auto c = (*cmap_bytes)->scope().cursor();
    if (auto table = glyphery::cmap::read_cmap(c)) {
      auto picked = glyphery::font::choose_cmap_subtable(*table);
      if (picked && *picked) chosen = **picked;
    }
  }
  auto names = glyphery::glyph_names::new_glyph_names(post, chosen ? &chosen->subtable : nullptr,
                                                      chosen ? std::optional(chosen->encoding) : std::nullopt);
  std::vector<std::string> out;
  out.reserve(ids.size());
  std::unordered_map<std::string, int> seen;
  for (uint16_t id : ids) {
    std::string name = id == 0 ? ".notdef" : glyphery::glyph_names::glyph_name(names, id);
    // The count is read before it is raised, so the first use stays plain: three glyphs named "a"
    // become "a", "a.alt01" and "a.alt02". An id listed twice counts as a repetition too.
    int repeats = seen[name]++;
    if (repeats > 0) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, ".alt%02d", repeats);
      name += suffix;
    }
    out.push_back(std::move(name));
  }
  return out;
}

std::vector<std::string> glyph_names(const font_object& font, std::span<const uint16_t> ids) {
  return glyph_names(font.source(), ids);
}

result<bytes::bytes> subset(const font_object& font, bool cid, bool mac_roman, std::span<const uint16_t> ids) {
  return subset(font.source(), cid, mac_roman, ids);
}

result<bytes::bytes> subset(const glyphery::table_source& font, bool cid, bool mac_roman, std::span<const uint16_t> ids) {
  using glyphery::tables::cmap::subset::cmap_target;
  auto r = glyphery::subset::make_subset(font, ids, mac_roman ? cmap_target::mac_roman : cmap_target::unrestricted, cid);
  if (!r) return make_error(std::string(read_write_error_text(r.error())));
  // The result is copied into program-owned bytes, as the subset buffer ends with this call.
  return collector_bytes(*r);
}

}  // namespace zelvar::fontcode
