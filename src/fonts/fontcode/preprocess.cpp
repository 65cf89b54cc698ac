#include "fonts/fontcode/preprocess.h"

#include <algorithm>
#include <string>

#include "fonts/fontcode/bridge.h"
#include "fonts/glyphery/tag.h"
#include "fonts/shaping/char_class.h"
#include "fonts/shaping/shaping.h"

namespace zelvar::fontcode {

namespace tag = glyphery::tag;

codepoint_list codepoint_list_new(size_t capacity) {
  codepoint_list l;
  l.items.reserve(capacity);
  return l;
}

void codepoint_list_push(uint32_t code_point, codepoint_list& list) {
  require_scalar_value(code_point);
  list.items.push_back(code_point);
}

uint32_t codepoint_list_get(size_t index, const codepoint_list& list) {
  if (index >= list.items.size())
    contract_failure("codepoint_list_get: index " + std::to_string(index) + " out of range for length " +
                     std::to_string(list.items.size()));
  return list.items[index];
}

size_t list_len(const codepoint_list& list) { return list.items.size(); }

uint8_t combining_class(uint32_t code_point) {
  require_scalar_value(code_point);
  return glyphery::char_class::modified_combining_class(code_point);
}

namespace {

constexpr char32_t dotted_circle = 0x25CC;

struct forbidden {
  char32_t first;
  std::u32string_view seconds;
};

// Independent vowels that a vowel sign must not follow: the sign would
// make a look-alike of another letter.
constexpr forbidden forbidden_pairs[] = {
    {0x0905, U"\u093A\u093B\u093E\u0945\u0946\u0949\u094A\u094B\u094C\u094F\u0956\u0957"},
    {0x0906, U"\u093A\u0945\u0946\u0947\u0948"},
    {0x0909, U"\u0941"},
    {0x090F, U"\u0945\u0946\u0947"},
    {0x0985, U"\u09BE"},
    {0x098B, U"\u09C3"},
    {0x098C, U"\u09E2"},
    {0x0A05, U"\u0A3E\u0A48\u0A4C"},
    {0x0A72, U"\u0A3F\u0A40\u0A47"},
    {0x0A73, U"\u0A41\u0A42\u0A4B"},
    {0x0A85, U"\u0ABE\u0AC5\u0AC7\u0AC8\u0AC9\u0ACB\u0ACC"},
    {0x0AC5, U"\u0ABE"},
    {0x0B05, U"\u0B3E"},
    {0x0B0F, U"\u0B57"},
    {0x0B13, U"\u0B57"},
    {0x0C12, U"\u0C4C\u0C55"},
    {0x0C3F, U"\u0C55"},
    {0x0C46, U"\u0C55"},
    {0x0C4A, U"\u0C55"},
    {0x0C89, U"\u0CBE"},
    {0x0C8B, U"\u0CBE"},
    {0x0C92, U"\u0CCC"},
    {0x0D07, U"\u0D57"},
    {0x0D09, U"\u0D57"},
    {0x0D0E, U"\u0D46"},
    {0x0D12, U"\u0D3E\u0D57"},
    {0x0D85, U"\u0DCF\u0DD0\u0DD1"},
    {0x0D8B, U"\u0DDF"},
    {0x0D8F, U"\u0DDF"},
    {0x0D94, U"\u0DDF"},
    {0x0D8D, U"\u0DD8"},
    {0x0D91, U"\u0DCA\u0DD9\u0DDA\u0DDC\u0DDD"},
};

bool is_forbidden(char32_t a, char32_t b) {
  for (const forbidden& f : forbidden_pairs)
    if (f.first == a) return f.seconds.find(b) != std::u32string_view::npos;
  return false;
}

struct decomposition {
  char32_t sign;
  std::u32string_view parts;
};

// Two- and three-part vowel signs, whose parts fonts place separately.
constexpr decomposition split_vowels[] = {
    {0x09CB, U"\u09C7\u09BE"},       {0x09CC, U"\u09C7\u09D7"}, {0x0B48, U"\u0B47\u0B56"},
    {0x0B4B, U"\u0B47\u0B3E"},       {0x0B4C, U"\u0B47\u0B57"}, {0x0BCA, U"\u0BC6\u0BBE"},
    {0x0BCB, U"\u0BC7\u0BBE"},       {0x0BCC, U"\u0BC6\u0BD7"}, {0x0C48, U"\u0C46\u0C56"},
    {0x0CC0, U"\u0CBF\u0CD5"},       {0x0CC7, U"\u0CC6\u0CD5"}, {0x0CC8, U"\u0CC6\u0CD6"},
    {0x0CCA, U"\u0CC6\u0CC2"},       {0x0CCB, U"\u0CC6\u0CC2\u0CD5"}, {0x0D4A, U"\u0D46\u0D3E"},
    {0x0D4B, U"\u0D47\u0D3E"},       {0x0D4C, U"\u0D46\u0D57"}, {0x0DDA, U"\u0DD9\u0DCA"},
    {0x0DDC, U"\u0DD9\u0DCF"},       {0x0DDD, U"\u0DD9\u0DCF\u0DCA"}, {0x0DDE, U"\u0DD9\u0DDF"},
};

std::u32string break_forbidden_sequences(const std::u32string& in) {
  std::u32string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    if (i + 1 < in.size() && is_forbidden(in[i], in[i + 1])) {
      out += in[i];
      out += dotted_circle;
      out += in[i + 1];
      i += 2;
      continue;
    }
    // RA, VIRAMA, I would be read as a reph over I.
    if (in[i] == 0x0907 && out.size() >= 2 && out[out.size() - 2] == 0x0930 && out.back() == 0x094D)
      out += dotted_circle;
    out += in[i++];
  }
  return out;
}

std::u32string decompose_split_vowels(const std::u32string& in) {
  std::u32string out;
  out.reserve(in.size());
  for (char32_t c : in) {
    auto d = std::find_if(std::begin(split_vowels), std::end(split_vowels),
                          [c](const decomposition& x) { return x.sign == c; });
    if (d != std::end(split_vowels)) out += d->parts;
    else out += c;
  }
  return out;
}

std::u32string indic(uint32_t script, std::u32string t) {
  t = shaping::preprocess_text(script, decompose_split_vowels(break_forbidden_sequences(t)));
  if (script == tag::make("knda") && t.size() >= 3 && t[0] == 0x0CB0 && t[1] == 0x0CCD && t[2] == 0x200D)
    std::swap(t[1], t[2]);
  if (script == tag::make("beng")) {
    std::u32string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == 0x09AF && i + 1 < t.size() && t[i + 1] == 0x09BC) {
        out += U'\u09DF';
        ++i;
      } else {
        out += t[i];
      }
    }
    t = std::move(out);
  }
  return t;
}

bool is_indic(uint32_t script) {
  return glyphery::char_class::shaper_class(script) == glyphery::char_class::shaper::indic;
}

}  // namespace

void preprocess_codepoints(codepoint_list& list, uint32_t script) {
  std::u32string t(list.items.begin(), list.items.end());
  if (script == tag::make("arab"))
    contract_failure("preprocess_codepoints: the Arabic preprocessing of the Arabic shaper is not built yet");
  if (script == tag::make("khmr"))
    contract_failure("preprocess_codepoints: the Khmer preprocessing of the Khmer shaper is not built yet");
  if (script == tag::make("thai") || script == tag::make("lao "))
    contract_failure("preprocess_codepoints: the Thai and Lao preprocessing of their shaper is not built yet");
  t = is_indic(script) ? indic(script, std::move(t)) : shaping::preprocess_text(script, std::move(t));
  list.items.assign(t.begin(), t.end());
}

}  // namespace zelvar::fontcode
