#pragma once
// What a PDF font dictionary needs to know of a CFF font: whether it is
// CID-keyed (and its Registry, Ordering, Supplement), which encoding it has,
// and its charset (predefined, a name per glyph, or a CID per glyph). Read
// from the first font of a "CFF " table; immutable once made.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zelvar::cff {

struct cff_cid_info {
  std::string cid_registry;
  std::string cid_ordering;
  int cid_supplement = 0;
  friend auto operator<=>(const cff_cid_info&, const cff_cid_info&) = default;
};

enum class cff_encoding : uint8_t { cff_encoding_standard, cff_encoding_expert, cff_encoding_other };

struct cff_charset_iso_adobe {
  friend auto operator<=>(const cff_charset_iso_adobe&, const cff_charset_iso_adobe&) = default;
};
struct cff_charset_expert {
  friend auto operator<=>(const cff_charset_expert&, const cff_charset_expert&) = default;
};
struct cff_charset_expert_subset {
  friend auto operator<=>(const cff_charset_expert_subset&, const cff_charset_expert_subset&) = default;
};
struct cff_charset_cid {
  std::vector<int> cids;  // by glyph index
  friend auto operator<=>(const cff_charset_cid&, const cff_charset_cid&) = default;
};
struct cff_charset_names {
  std::vector<std::string> names;  // by glyph index; glyph 0 is ".notdef"
  friend auto operator<=>(const cff_charset_names&, const cff_charset_names&) = default;
};
struct cff_charset_unknown {
  friend auto operator<=>(const cff_charset_unknown&, const cff_charset_unknown&) = default;
};
using cff_charset = std::variant<cff_charset_iso_adobe, cff_charset_expert, cff_charset_expert_subset,
                                 cff_charset_cid, cff_charset_names, cff_charset_unknown>;

struct cff_font {
  std::optional<cff::cff_cid_info> cff_cid_info;  // present exactly for a CID-keyed font
  cff::cff_encoding cff_encoding = cff_encoding::cff_encoding_standard;
  cff::cff_charset cff_charset;
  friend auto operator<=>(const cff_font&, const cff_font&) = default;
};

// None when the table does not read, or a string it names does not resolve;
// the caller logs "could not parse CFF table for font".
std::optional<cff_font> read_cff_font(std::span<const uint8_t> table);

}  // namespace zelvar::cff
