#include "image/color_conversion.h"

#include <array>
#include <string_view>

namespace zelvar::color_conversion {

namespace {

constexpr std::array<std::string_view, 7> intent_keywords = {
    "absolute-colorimetric", "relative-colorimetric", "relative-colorimetric-bpc", "perceptual",
    "perceptual-bpc",        "saturation",            "saturation-bpc",
};

std::string with_intent(std::string word, const maybe_rendering_intent& intent) {
  if (const auto* i = std::get_if<rendering_intent>(&intent))
    word += " " + std::string(intent_keywords[static_cast<std::size_t>(*i)]);
  return word;
}

std::optional<rendering_intent> parse_intent(std::string_view word) {
  for (std::size_t i = 0; i < intent_keywords.size(); ++i)
    if (intent_keywords[i] == word) return static_cast<rendering_intent>(i);
  return std::nullopt;
}

}  // namespace

std::string color_conversion_to_string(const color_conversion& c) {
  if (const auto* f = std::get_if<color_conversion_full>(&c)) return with_intent("full", f->intent);
  if (const auto* o = std::get_if<color_conversion_output_intent>(&c))
    return with_intent("output-intent", o->intent);
  return "none";
}

std::optional<color_conversion> parse_color_conversion_words(const std::vector<std::string>& words) {
  if (words.empty()) return std::nullopt;
  const std::string& first = words.front();
  if (first == "none") {
    if (words.size() != 1) return std::nullopt;
    return color_conversion_none{};
  }
  if (first != "full" && first != "output-intent") return std::nullopt;
  if (words.size() > 2) return std::nullopt;
  maybe_rendering_intent intent = auto_intent{};
  if (words.size() == 2) {
    auto parsed = parse_intent(words[1]);
    if (!parsed) return std::nullopt;
    intent = *parsed;
  }
  if (first == "full") return color_conversion_full{intent};
  return color_conversion_output_intent{intent};
}

}  // namespace zelvar::color_conversion
