/*
 * Maps a language tag to a search language and turns a word's table value into hyphen points.
 * table_lookup checks the word and the capital count, fetches the value and hands it to
 * parse_enc_hyphenations, which walks the alternatives in one pass. An absent word, or a first
 * alternative that asks for more capitals, gives nothing; malformed input goes to
 * require_sorted::fail.
 */
#include "hyph/hyphsearch.h"

#include <algorithm>

#include "base/require_sorted.h"
#include "hyph/hyphsearch_encode.h"

namespace zelvar::hyphsearch {

std::optional<hyphsearch_lang> lang_from_tag(std::string_view language) {
  if (!spellcheck::is_lower_name(language)) require_sorted::fail("R5906");
  // The code must be the whole first subtag: "de-at" matches, "deu" does not.
  auto is = [&](std::string_view code) {
    return language.substr(0, 2) == code && (language.size() == 2 || language[2] == '-');
  };
  if (is("de")) return hyphsearch_lang::de;
  if (is("en")) return hyphsearch_lang::en;
  return std::nullopt;
}

std::optional<table_entry> parse_enc_hyphenations(std::string_view value, long capitals) {
  if (value.empty()) return std::nullopt;
  // Reads past the end give 0, which ends both the scan for a separator and the loop, so a value
  // needs no stored terminator.
  auto byte = [&](size_t i) { return i < value.size() ? static_cast<uint8_t>(value[i]) : uint8_t{0}; };
  long c = std::min(capitals, 7L);
  table_entry out;
  size_t i = 0;
  for (bool first = true;; first = false) {
    uint8_t header = byte(i);
    enc_hyphenations::check_header("R4410", header);
    if (c < enc_hyphenations::header_capitals(header)) {
      if (first) return std::nullopt;
      break;
    }
    size_t start = ++i;
    while (!enc_hyphenations::is_separator(byte(i))) {
      if ((byte(i) >> 4) == 0) require_sorted::fail("L8145");
      ++i;
    }
    auto run = std::basic_string_view<uint8_t>(reinterpret_cast<const uint8_t*>(value.data()) + start, i - start);
    auto points = enc_hyphenations::decode_hyphenations(0, run);
    bool confirmed = !enc_hyphenations::header_is_inferred(header);
    if (first) {
      out.points = std::move(points);
      out.confirmed = confirmed;
    } else {
      out.points = enc_hyphenations::merge_hyphenations(out.points, points);
      out.confirmed = out.confirmed && confirmed;
    }
    if (byte(i) == 0) break;
    ++i;
    // A separator just before the end closes the value; the 0 must not be read as another header.
    if (byte(i) == 0) break;
  }
  return out;
}

std::optional<table_entry> table_lookup(const hyph_table& table, std::string_view word, long capitals) {
  hyphsearch_encode::check_lower_letters("R3995", word);
  if (capitals < 0) require_sorted::fail("R3439");
  auto value = ro_string_trie::search(table, word);
  if (!value) return std::nullopt;
  return parse_enc_hyphenations(*value, capitals);
}

}  // namespace zelvar::hyphsearch
