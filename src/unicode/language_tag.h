#pragma once
// The language of content: the tag text with ASCII capitals lowered, never
// empty. Tags are not checked against BCP 47; the few questions asked of a
// tag are plain string tests.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace zelvar::language_tag {

class language_tag {
 public:
  const std::string& text() const { return text_; }
  friend bool operator==(const language_tag&, const language_tag&) = default;
  friend std::strong_ordering operator<=>(const language_tag&, const language_tag&) = default;

 private:
  friend std::optional<language_tag> from_string(std::string_view s);
  explicit language_tag(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Nothing for the empty string; only A to Z are lowered, every other byte
// stays as written.
std::optional<language_tag> from_string(std::string_view s);
inline const std::string& to_string(const language_tag& t) { return t.text(); }

// The text before the first "-", or all of it; nothing when that is empty.
std::optional<std::string> primary_language(const language_tag& t);

// The tag is the two-letter code, or begins with it and "-".
bool is_de(const language_tag& t);
bool is_en(const language_tag& t);
bool is_it(const language_tag& t);
bool is_ja(const language_tag& t);
bool is_ru(const language_tag& t);
bool is_uk(const language_tag& t);
bool is_zh(const language_tag& t);
bool maybe_is_de(const std::optional<language_tag>& t);
bool maybe_is_en(const std::optional<language_tag>& t);

// German of Austria, Czechia, Germany or Slovakia: "de-" and then at, cz, de
// or sk as the whole next subtag.
bool is_german_region(const language_tag& t);

}  // namespace zelvar::language_tag
