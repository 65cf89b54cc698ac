/*
 * Lowers a tag once in from_string, whose result is the only way to build a language_tag from
 * text, so the tests here can compare with lower-case literals directly.
 */
#include "unicode/language_tag.h"

#include <algorithm>
#include <array>

namespace zelvar::language_tag {

namespace {

bool is_language(const language_tag& t, std::string_view code) {
  std::string_view s = t.text();
  // The third character must be a hyphen or absent: "de" and "de-at" match "de", "deu" does not.
  return s.size() >= 2 && s.substr(0, 2) == code && (s.size() == 2 || s[2] == '-');
}

}  // namespace

std::optional<language_tag> from_string(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string text(s);
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return language_tag(std::move(text));
}

std::optional<std::string> primary_language(const language_tag& t) {
  std::string_view s = t.text();
  std::string_view primary = s.substr(0, s.find('-'));
  // Reached by a tag that begins with a hyphen, such as "-x".
  if (primary.empty()) return std::nullopt;
  return std::string(primary);
}

bool is_de(const language_tag& t) { return is_language(t, "de"); }
bool is_en(const language_tag& t) { return is_language(t, "en"); }
bool is_it(const language_tag& t) { return is_language(t, "it"); }
bool is_ja(const language_tag& t) { return is_language(t, "ja"); }
bool is_ru(const language_tag& t) { return is_language(t, "ru"); }
bool is_uk(const language_tag& t) { return is_language(t, "uk"); }
bool is_zh(const language_tag& t) { return is_language(t, "zh"); }
// An absent tag answers false.
bool maybe_is_de(const std::optional<language_tag>& t) { return t && is_de(*t); }
bool maybe_is_en(const std::optional<language_tag>& t) { return t && is_en(*t); }

bool is_german_region(const language_tag& t) {
  std::string_view s = t.text();
  if (!s.starts_with("de-")) return false;
  std::string_view rest = s.substr(3);
  std::string_view subtag = rest;
  if (rest.size() >= 3) {
    // The subtag must be exactly two characters: "de-at-1996" is tested as "at", while
    // "de-latn-de" fails here. Shorter rests go to the lookup whole and match nothing.
    if (rest[2] != '-') return false;
    subtag = rest.substr(0, 2);
  }
  // Keep this sorted, as binary_search requires.
  static constexpr std::array<std::string_view, 4> regions = {"at", "cz", "de", "sk"};
  return std::binary_search(regions.begin(), regions.end(), subtag);
}

}  // namespace zelvar::language_tag
