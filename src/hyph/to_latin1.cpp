#include "hyph/to_latin1.h"

#include "base/utf8.h"

namespace zelvar::to_latin1 {

namespace {

// The precomposed Latin-1 small letter of an ASCII small letter and a
// combining mark, or 0.
char32_t fold(char32_t base, char32_t mark) {
  struct entry {
    char32_t mark;
    const char* bases;     // small letters that take the mark
    const char32_t* out;  // their composed forms, in the same order
  };
  static constexpr char32_t grave[] = {0xE0, 0xE8, 0xEC, 0xF2, 0xF9};
  static constexpr char32_t acute[] = {0xE1, 0xE9, 0xED, 0xF3, 0xFA};
  static constexpr char32_t circumflex[] = {0xE2, 0xEA, 0xEE, 0xF4, 0xFB};
  static constexpr char32_t tilde[] = {0xE3, 0xF1, 0xF5};
  static constexpr char32_t diaeresis[] = {0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF};
  static constexpr char32_t ring[] = {0xE5};
  static constexpr char32_t cedilla[] = {0xE7};
  static constexpr entry table[] = {
      {0x300, "aeiou", grave}, {0x301, "aeiou", acute},     {0x302, "aeiou", circumflex},
      {0x303, "ano", tilde},   {0x308, "aeiouy", diaeresis}, {0x30A, "a", ring},
      {0x327, "c", cedilla},
  };
  for (const auto& e : table) {
    if (e.mark != mark) continue;
    for (size_t i = 0; e.bases[i]; ++i)
      if (static_cast<char32_t>(e.bases[i]) == base) return e.out[i];
  }
  return 0;
}

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string to_latin1(std::string_view utf8) {
  std::string out;
  bool last_was_ascii_letter = false;
  size_t i = 0;
  while (i < utf8.size()) {
    auto d = utf8::decode_one(utf8.substr(i));
    if (!d) return {};
    i += d->length;
    char32_t c = d->c;
    if (c == 0xAD || c == 0x200B || c == 0x200C || c == 0x200D) {
      last_was_ascii_letter = false;
      continue;
    }
    if (is_ascii_letter(c)) {
      out.push_back(static_cast<char>(c));
      last_was_ascii_letter = true;
    } else if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
      out.push_back(static_cast<char>(c));
      last_was_ascii_letter = false;
    } else if (last_was_ascii_letter) {
      // Only the letter just written may take the mark; it keeps its case,
      // and Latin-1 has no capital y with diaeresis.
      char32_t base = static_cast<unsigned char>(out.back());
      bool upper = base <= 'Z';
      char32_t composed = fold(upper ? base + 0x20 : base, c);
      if (composed == 0 || (upper && composed == 0xFF)) return {};
      out.back() = static_cast<char>(upper ? composed - 0x20 : composed);
      last_was_ascii_letter = false;
    } else {
      return {};
    }
    if (out.size() > max_latin1_chars) return {};
  }
  return out;
}

}  // namespace zelvar::to_latin1
