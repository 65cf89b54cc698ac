/*
 * Translates what cff_new reads from a "CFF " table into this namespace's own types, case by case;
 * a table it cannot read ends in nullopt before anything is mapped.
 */
#include "fonts/cff_facts.h"

#include "fonts/fontcode/embed.h"

namespace zelvar::cff {

std::optional<cff_font> read_cff_font(std::span<const uint8_t> table) {
  auto facts = zelvar::fontcode::cff_new(table);
  if (!facts) return std::nullopt;
  cff_font out;
  if (facts->cid) out.cff_cid_info = cff_cid_info{facts->cid->registry, facts->cid->ordering, facts->cid->supplement};
  switch (facts->encoding) {
    case fontcode::cff_encoding_kind::standard: out.cff_encoding = cff_encoding::cff_encoding_standard; break;
    case fontcode::cff_encoding_kind::expert: out.cff_encoding = cff_encoding::cff_encoding_expert; break;
    case fontcode::cff_encoding_kind::custom: out.cff_encoding = cff_encoding::cff_encoding_other; break;
  }
  switch (facts->charset) {
    case fontcode::cff_charset_kind::iso_adobe: out.cff_charset = cff_charset_iso_adobe{}; break;
    case fontcode::cff_charset_kind::expert: out.cff_charset = cff_charset_expert{}; break;
    case fontcode::cff_charset_kind::expert_subset: out.cff_charset = cff_charset_expert_subset{}; break;
    case fontcode::cff_charset_kind::custom:
      // The test that fills cff_cid_info also picks the list here, so a custom charset holds CIDs
      // exactly when the font is CID-keyed and glyph names otherwise. The names can be moved out
      // because facts is local.
      if (facts->cid) out.cff_charset = cff_charset_cid{std::vector<int>(facts->cids.begin(), facts->cids.end())};
      else out.cff_charset = cff_charset_names{std::move(facts->names)};
      break;
  }
  return out;
}

}  // namespace zelvar::cff
