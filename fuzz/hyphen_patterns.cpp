// fuzz-libs: zelvar_hyph
// Pattern bytes from a document's style sheet, then a word from its text:
// the first line of the input is the word, the rest the pattern file. The
// breaks must ascend and fall inside the word; the word must encode or be
// refused without reading past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"
#include "hyph/apply_case.h"
#include "hyph/hyphen_parser.h"
#include "hyph/hyphsearch_encode.h"

using namespace zelvar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string_view word = input.substr(0, newline);
  std::string_view patterns = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  auto trie = hyphen_parser::parse_patterns(patterns);
  auto cps = utf8::string_to_list(word);
  try {
    auto points = apply_case::pattern_hyphen_points(trie, cps);
    for (size_t i = 0; i < points.size(); ++i)
      if (points[i] < 1 || points[i] >= cps.size() || (i > 0 && points[i] <= points[i - 1])) std::abort();
  } catch (const std::exception&) {
    // Only a letter whose lower case is neither one code point nor "i" with
    // a dot may raise, and none does in the Unicode data.
    std::abort();
  }
  if (auto e = hyphsearch_encode::encode_word(word)) {
    if (e->map().back() + e->length() > word.size()) std::abort();
    hyphsearch_encode::decode(e->word());
  }
  return 0;
}
