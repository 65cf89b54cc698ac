#pragma once
// Whether, and towards which profile, the colours of PDF output are
// converted. Conversion towards a profile named by a URL waits for the
// resource locators to be linked into this library; the other settings are
// complete.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <variant>

namespace zelvar::color_conversion {

enum class rendering_intent : std::uint8_t {
  absolute_colorimetric,
  relative_colorimetric,
  relative_colorimetric_bpc,
  perceptual,
  perceptual_bpc,
  saturation,
  saturation_bpc,
};

struct auto_intent {
  friend bool operator==(const auto_intent&, const auto_intent&) = default;
  friend auto operator<=>(const auto_intent&, const auto_intent&) = default;
};
// Absent (auto) leaves the choice to the writer.
using maybe_rendering_intent = std::variant<auto_intent, rendering_intent>;

struct color_conversion_none {
  friend bool operator==(const color_conversion_none&, const color_conversion_none&) = default;
  friend auto operator<=>(const color_conversion_none&, const color_conversion_none&) = default;
};
struct color_conversion_none_but_required_for_profile {
  friend bool operator==(const color_conversion_none_but_required_for_profile&,
                         const color_conversion_none_but_required_for_profile&) = default;
  friend auto operator<=>(const color_conversion_none_but_required_for_profile&,
                          const color_conversion_none_but_required_for_profile&) = default;
};
struct color_conversion_output_intent {
  maybe_rendering_intent intent;
  friend bool operator==(const color_conversion_output_intent&,
                         const color_conversion_output_intent&) = default;
  friend auto operator<=>(const color_conversion_output_intent&,
                          const color_conversion_output_intent&) = default;
};
struct color_conversion_full {
  maybe_rendering_intent intent;
  friend bool operator==(const color_conversion_full&, const color_conversion_full&) = default;
  friend auto operator<=>(const color_conversion_full&, const color_conversion_full&) = default;
};

using color_conversion = std::variant<color_conversion_none,
                                      color_conversion_none_but_required_for_profile,
                                      color_conversion_output_intent, color_conversion_full>;

}  // namespace zelvar::color_conversion

namespace zelvar::color_conversion {

// "full", "output-intent" or "none", then the intent's keyword when it is not
// auto, joined by one blank.
std::string color_conversion_to_string(const color_conversion& c);

// The setting from its words: "none"; "full" or "output-intent", each with
// an optional intent keyword. Anything else fails. Keywords match exactly.
std::optional<color_conversion> parse_color_conversion_words(const std::vector<std::string>& words);

}  // namespace zelvar::color_conversion
