#pragma once
// The dictionary search of German and English: the language's hyphenation
// table (a read-only string trie from encoded lower-case words to their
// encoded hyphen points, see enc_hyphenations.h) and its spell dictionary,
// either of which may be missing. One search per language lives for the
// whole process.
//
// A table value holds one or more alternatives, each a header byte and its
// hyphen bytes, separated by bytes with a zero low nibble. An alternative
// applies when the word has at least as many leading capitals as its header
// asks for; alternatives apply in stored order up to the first that does
// not, and later ones are merged into the first (points present in only one
// cost 4096). Lookups take the lock of foreign calls; parsing the mapped
// value needs none.
#include <compare>
#include <optional>
#include <string_view>

#include "dictbuild/ro_string_trie.h"
#include "hyph/enc_hyphenations.h"
#include "hyph/spellcheck.h"

namespace zelvar::hyphsearch {

enum class hyphsearch_lang : uint8_t { de = 0, en = 1 };
using hyph_table = ro_string_trie::ro_string_trie;

struct hyphsearch {
  hyphsearch_lang lang = hyphsearch_lang::de;
  std::optional<hyph_table> table;
  std::optional<spellcheck::spell_dict> spell;
  friend auto operator<=>(const hyphsearch&, const hyphsearch&) = default;
};

// "de" or "de-..." gives de, "en" or "en-..." gives en; the string must be
// lower case.
std::optional<hyphsearch_lang> lang_from_tag(std::string_view language);

struct table_entry {
  enc_hyphenations::hyphen_points points;
  bool confirmed = false;  // every alternative used was confirmed by a person
};
// The word in lower-case search letters, with the number of leading capitals
// it had. Nothing when the table lacks the word or no alternative applies.
std::optional<table_entry> table_lookup(const hyph_table& table, std::string_view word, long capitals);
// The same parse over a value's bytes (up to, not including, its NUL).
std::optional<table_entry> parse_enc_hyphenations(std::string_view value, long capitals);

}  // namespace zelvar::hyphsearch
