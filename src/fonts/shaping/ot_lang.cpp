/*
 * Finds a font's language system by trying the narrowest reading of a language tag first: a
 * phonetic variant, then a primary subtag paired with a later one, then a table keyed by the
 * primary subtag alone. The first step to answer wins, and its short text is packed into a tag by
 * tag_of. Subtags are views into the caller's text and are compared byte for byte, so the input
 * must already be in lower case.
 */
#include "fonts/shaping/ot_lang.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fonts/glyphery/tag.h"

namespace zelvar::shaping::ot_lang {

namespace {

struct entry {
  const char* key;
  const char* tag;
};
// Entries must stay sorted by key in byte order, as primary_language_table finds them by binary
// search and could miss one out of place.
constexpr entry table[] = {
#include "fonts/shaping/ot_lang_table.inc"
};

// Three-letter registry tags are padded with a space.
uint32_t tag_of(std::string_view t) {
  char s[5] = {' ', ' ', ' ', ' ', 0};
  for (size_t i = 0; i < t.size() && i < 4; ++i) s[i] = t[i];
  return glyphery::tag::make(s);
}

bool has(const std::vector<std::string_view>& subtags, std::string_view s) {
  return std::find(subtags.begin(), subtags.end(), s) != subtags.end();
}

// Null means no pairing applies, and the caller falls back to the table, as for a bare "zh".
const char* special_case(std::string_view primary, const std::vector<std::string_view>& rest) {
  static constexpr std::string_view chinese[] = {"zh",  "cdo", "cjy", "cmn", "cnp", "cpx", "csp", "czh", "czo",
                                                 "gan", "hak", "hsn", "lzh", "mnp", "nan", "wuu", "yue"};
  struct rule {
    std::string_view primary, subtag;
    const char* result;
  };
  static constexpr rule rules[] = {
      {"ar", "syrc", "GAR"},   {"ar", "ary", "MOR"},     {"arb", "syrc", "GAR"},  {"el", "polyton", "PGR"},
      {"ga", "latg", "IRT"},   {"hy", "arevela", "HYE0"}, {"ka", "geok", "KGE"},   {"ms", "mfa", "MFA"},
      {"ms", "min", "MIN"},    {"syr", "syre", "SYRE"},  {"syr", "syrj", "SYRJ"}, {"syr", "syrn", "SYRN"},
      {"syc", "syre", "SYRE"}, {"syc", "syrj", "SYRJ"},  {"syc", "syrn", "SYRN"}, {"xal", "mong", "TOD"},
  };
  for (const auto& r : rules)
    if (r.primary == primary && has(rest, r.subtag)) return r.result;
  if (std::find(std::begin(chinese), std::end(chinese), primary) != std::end(chinese)) {
    // Order decides where several subtags match: "zh-hant-hk" meets hk before hant and gives ZHH,
    // while "zh-hans-hk" gives ZHS.
    static constexpr std::pair<std::string_view, const char*> zh[] = {
        {"hans", "ZHS"}, {"latn", "ZHP"}, {"hk", "ZHH"}, {"hant", "ZHT"}, {"mo", "ZHT"}, {"tw", "ZHT"}};
    for (const auto& [s, result] : zh)
      if (has(rest, s)) return result;
  }
  return nullptr;
}

}  // namespace

std::optional<uint32_t> primary_language_table(std::string_view primary) {
  auto it = std::lower_bound(std::begin(table), std::end(table), primary,
                             [](const entry& e, std::string_view k) { return std::string_view(e.key) < k; });
  // The search stops at the first key not less than the primary subtag, which may be a different
  // key, so equality is checked too.
  if (it == std::end(table) || std::string_view(it->key) != primary) return std::nullopt;
  return tag_of(it->tag);
}

std::optional<uint32_t> ot_language_system(std::string_view language) {
  if (language.empty()) return std::nullopt;
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (;;) {
    size_t dash = language.find('-', from);
    parts.push_back(language.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from));
    if (dash == std::string_view::npos) break;
    from = dash + 1;
  }
  std::string_view primary = parts[0];
  std::vector<std::string_view> rest(parts.begin() + 1, parts.end());
  // Phonetic variants win over the language: "en-fonipa" gives IPPH, but in "en-x-fonipa" the x
  // stops the search first.
  for (std::string_view s : rest) {
    if (s.size() == 1) break;  // an extension or private-use singleton ends the variants
    if (s == "fonipa") return tag_of("IPPH");
    if (s == "fonnapa") return tag_of("APPH");
  }
  if (primary[0] < 'a' || primary[0] > 'z') return std::nullopt;
  if (const char* special = special_case(primary, rest)) return tag_of(special);
  return primary_language_table(primary);
}

}  // namespace zelvar::shaping::ot_lang
