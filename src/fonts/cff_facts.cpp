#include "fonts/cff_facts.h"

#include "fonts/cff/cff.h"

namespace zelvar::cff {

namespace g = glyphery::cff;

std::optional<cff_font> read_cff_font(std::span<const uint8_t> table) {
  auto t = g::read_cff(glyphery::binary::read_scope{table});
  if (!t || t->fonts.empty()) return std::nullopt;
  const g::cff_font& f = t->fonts.front();
  cff_font out;
  if (const auto* nk = std::get_if<g::name_keyed_font_data>(&f.kind)) {
    if (std::holds_alternative<g::expert_encoding>(nk->encoding))
      out.cff_encoding = cff_encoding::cff_encoding_expert;
    else if (std::holds_alternative<g::custom_encoding>(nk->encoding))
      out.cff_encoding = cff_encoding::cff_encoding_other;
  }
  if (f.is_cid_keyed()) {
    const auto* ros = g::dict_get(f.top_dict, g::ops::ros);
    if (!ros || ros->size() != 3) return std::nullopt;
    for (const auto& o : *ros)
      if (o.kind != g::operand_kind::integer || o.value < 0) return std::nullopt;
    auto registry = g::read_string(*t, static_cast<size_t>((*ros)[0].value));
    auto ordering = g::read_string(*t, static_cast<size_t>((*ros)[1].value));
    if (!registry || !ordering) return std::nullopt;
    out.cff_cid_info = cff_cid_info{*registry, *ordering, (*ros)[2].value};
  }
  switch (f.charset.index()) {
    case 0: out.cff_charset = cff_charset_iso_adobe{}; return out;
    case 1: out.cff_charset = cff_charset_expert{}; return out;
    case 2: out.cff_charset = cff_charset_expert_subset{}; return out;
    default: break;
  }
  // One entry per glyph: a last range reaching past the glyphs adds nothing.
  std::vector<uint16_t> sids = g::charset_iter(std::get<g::custom_charset>(f.charset));
  sids.resize(std::min(sids.size(), f.char_strings.len()));
  if (f.is_cid_keyed()) {
    out.cff_charset = cff_charset_cid{std::vector<int>(sids.begin(), sids.end())};
    return out;
  }
  cff_charset_names names;
  names.names.reserve(sids.size());
  for (uint16_t sid : sids) {
    auto s = g::read_string(*t, sid);
    if (!s) return std::nullopt;
    names.names.push_back(std::move(s).value());
  }
  out.cff_charset = std::move(names);
  return out;
}

}  // namespace zelvar::cff
