#pragma once
// Two small PDF-output properties: an element's colour-conversion setting
// ("zelvar-pdf-color-conversion") and the named destination it carries
// ("zelvar-pdf-destination"), whose name may come from an attribute.
#include <cstdint>
#include <optional>
#include <string>

#include "css/props/box_model.h"

namespace zelvar::css::color_props {

enum class zelvar_pdf_color_conversion : std::uint8_t { auto_, none };
using spec_zelvar_pdf_color_conversion = zelvar_pdf_color_conversion;

std::optional<zelvar_pdf_color_conversion> parse_pdf_color_conversion(const value& v);

}  // namespace zelvar::css::color_props

namespace zelvar::css::dest_props {

namespace dest {
using none = keyword_alt<struct dest_none_tag>;
struct string {
  std::string name;
  friend bool operator==(const string&, const string&) = default;
  friend auto operator<=>(const string&, const string&) = default;
};
}  // namespace dest
struct zelvar_pdf_destination : one_of<dest::none, dest::string> {
  using none = dest::none;
  using string = dest::string;
  using one_of::one_of;
};
struct spec_zelvar_pdf_destination
    : one_of<box::computed_alt<zelvar_pdf_destination>, box::expr_alt<spec_zelvar_pdf_destination>> {
  using computed = box::computed_alt<zelvar_pdf_destination>;
  using expr = box::expr_alt<spec_zelvar_pdf_destination>;
  using one_of::one_of;
};

std::optional<spec_zelvar_pdf_destination> parse_pdf_destination(const value& v);

}  // namespace zelvar::css::dest_props
