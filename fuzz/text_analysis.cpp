// fuzz-libs: zelvar_resource zelvar_unicode_uax14 zelvar_unicode
// Text decoding must give well-formed UTF-8 for every known encoding; line
// breaks must be ascending, inside the (sanitised) text and end with a
// mandatory break at its end; cluster moves must stay inside the text; the
// bidi resolver must accept any class sequence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "resource/decode_text.h"
#include "unicode/bidi_rules.h"
#include "unicode/grapheme_clusters.h"
#include "unicode/uax14/uax14.h"

using namespace zelvar;

namespace {

struct ops {
  unicode::bidi::bidi_class bidi_unicode_class(char32_t c) const { return unicode::bidi::char_bidi_class(c); }
  char32_t bidi_unicode_maybe_mirror(char32_t c) const { return unicode::bidi::mirror_or_self(c); }
  unicode::bidi::unicode_bidi bidi_style_unicode_bidi(int s) const {
    return static_cast<unicode::bidi::unicode_bidi>(s % 3);
  }
  unicode::bidi::direction bidi_style_direction(int s) const { return static_cast<unicode::bidi::direction>(s / 3 % 2); }
  int bidi_style_for_split_run(int s) const { return s; }
};

void check_decoding(std::string_view input) {
  namespace enc = resource::encoding;
  const resource::resource_encoding declared[] = {
      enc::utf8{}, enc::utf16{bytes::endianness::big_endian}, enc::utf16{bytes::endianness::little_endian},
      enc::iso_8859_1{}, enc::windows1252{}, enc::ascii{}};
  for (const auto& e : declared) {
    auto text = decode_text::decode_text(input, e);
    if (!text.ok() || !utf8::is_valid(*text)) std::abort();
  }
}

void check_breaks(const std::string& input) {
  std::string text = input.substr(0, input.find('\0'));
  auto repaired = utf8::sanitize(text);
  size_t length = repaired ? repaired->size() : text.size();
  auto breaks = uax14::linebreaks(text);
  if (length == 0 ? !breaks.empty() : breaks.empty()) std::abort();
  size_t previous = 0;
  for (const auto& b : breaks) {
    if (b.index <= previous || b.index > length) std::abort();
    previous = b.index;
  }
  if (!breaks.empty() && (breaks.back().index != length ||
                          breaks.back().opportunity != uax14::break_opportunity::mandatory_break))
    std::abort();
  for (long n : {-3L, -1L, 1L, 2L, 5L})
    for (size_t p = 0; p <= text.size() + 1; p += 1 + text.size() / 16)
      if (auto q = grapheme_clusters::move_clusters(input, p, n); q && *q > text.size()) std::abort();
}

// Bytes as a span tree: 0xF0-0xF5 open a span with style (byte - 0xF0),
// 0xFF closes one, anything else is a leaf of that code point value.
void check_bidi(std::string_view input) {
  using span = bidi_rules::bidi_span<int, char32_t>;
  std::vector<std::pair<int, bidi_rules::bidi_spans<int, char32_t>>> stack(1);
  for (unsigned char b : input) {
    if (b >= 0xF0 && b <= 0xF5) {
      stack.push_back({b - 0xF0, {}});
    } else if (b == 0xFF && stack.size() > 1) {
      auto top = std::move(stack.back());
      stack.pop_back();
      stack.back().second.push_back(span::span(top.first, std::nullopt, std::move(top.second)));
    } else {
      stack.back().second.push_back(span::leaf(static_cast<char32_t>(b < 0x80 ? b : 0x590 + b)));
    }
  }
  while (stack.size() > 1) {
    auto top = std::move(stack.back());
    stack.pop_back();
    stack.back().second.push_back(span::span(top.first, std::nullopt, std::move(top.second)));
  }
  (void)bidi_rules::resolve_bidi(ops{}, input.empty() ? 0 : input[0] & 3, stack[0].second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  check_decoding(input);
  check_breaks(input);
  check_bidi(input);
  return 0;
}
