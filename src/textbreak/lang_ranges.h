#pragma once
// The Unicode ranges a language's text may need, for choosing the font of
// editable form fields. They come from the installation file
// "lang/lang-ranges.txt": lines "key = items" or "key = {" with one item per
// line up to "}", "#" starting a comment. An item is a list of words, each a
// code point (U+0041), a range (U+0041..U+005A), or another key whose ranges
// it takes in ("$latin"). Keys start with "$" or a small ASCII letter.
//
// Each layout run owns one cell: the file is read on the first request and
// the outcome, a table or a failure, is kept for the rest of the run. A cell
// belongs to one thread and takes no lock.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::lang_ranges {

struct unicode_range {
  char32_t first = 0;
  char32_t last = 0;
  friend auto operator<=>(const unicode_range&, const unicode_range&) = default;
};

using lang_ranges_map = std::map<std::string, std::vector<std::string>>;

struct not_loaded {};
struct loaded {
  lang_ranges_map map;
};
struct load_error {};
using lang_ranges_state = std::variant<not_loaded, loaded, load_error>;

struct lang_ranges {
  lang_ranges_state state = not_loaded{};
};

lang_ranges new_lang_ranges();
std::optional<lang_ranges_map> load_lang_ranges(const log::log& g, const resource::loader::loader& l, lang_ranges& cell);

// The file's text as a table, or the message of its first error.
result<lang_ranges_map> parse_lang_ranges(std::string_view text);

// The sorted, merged ranges of a key; fails for a missing key or reference,
// a cycle, or a malformed code point.
result<std::vector<unicode_range>> lang_ranges_for(const lang_ranges_map& map, std::string_view key);
result<std::vector<unicode_range>> eval_value(const lang_ranges_map& map, std::vector<std::string>& path,
                                              std::string_view value, std::vector<unicode_range> ranges);
std::vector<std::string_view> split_words(std::string_view s);
std::vector<unicode_range> merge_ranges(std::vector<unicode_range> ranges);

}  // namespace zelvar::lang_ranges
