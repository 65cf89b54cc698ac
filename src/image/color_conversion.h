#pragma once
// Whether, and towards which profile, the colours of PDF output are
// converted, and the text form of that choice.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <variant>

#include "css/syntax/css.h"
#include "resource/locator.h"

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

enum class maybe_embed_icc_profile : std::uint8_t { auto_embed_icc_profile, no_embed_icc_profile };
// Convert to the ICC profile at the locator.
struct color_conversion_target {
  resource::locator::locator profile;
  maybe_rendering_intent intent;
  maybe_embed_icc_profile embed = maybe_embed_icc_profile::auto_embed_icc_profile;
  friend bool operator==(const color_conversion_target&, const color_conversion_target&) = default;
  friend auto operator<=>(const color_conversion_target&, const color_conversion_target&) = default;
};

using color_conversion = std::variant<color_conversion_none,
                                      color_conversion_none_but_required_for_profile,
                                      color_conversion_output_intent, color_conversion_full,
                                      color_conversion_target>;

enum class color_conversion_bool : std::uint8_t { color_conversion_off, color_conversion_on };

}  // namespace zelvar::color_conversion

namespace zelvar::color_conversion {

// "full", "output-intent", "none" or the profile's url(), then the intent's
// keyword when it is not auto (and "no-embed" for a target that asks for it),
// joined by one blank.
std::string color_conversion_to_string(const color_conversion& c);

// The setting from a parsed CSS value: "none"; "full" or "output-intent",
// each with an optional intent keyword; a url() with an optional intent and
// an optional "no-embed" in either order. Anything else fails; keywords
// match exactly.
std::optional<color_conversion> parse_color_conversion(const css::value& v);

// Whether the setting converts anything at all.
bool requires_conversion(const color_conversion& c);

// An element's own say, its inherited `zelvar-pdf-color-conversion`
// (`auto` or `none`), read from its computed style by the caller.
enum class element_conversion : std::uint8_t { auto_conversion, no_conversion };

// Whether the element's colours are converted under the setting: never
// under "none", always when the PDF profile requires it, otherwise unless
// the element opts out.
bool conversion_applies(const color_conversion& c, element_conversion element);

}  // namespace zelvar::color_conversion
