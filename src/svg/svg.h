#pragma once
// What the rest of the system asks of an SVG root before any drawing is
// made: its intrinsic size from the width, height and viewBox attributes.
// Box preparation and the image cache ask this when they meet an `svg`
// element or an SVG image; the drawing itself is parsed later, when layout
// or output needs it.
//
// Lengths are in user units, which are CSS pixels: a length with a unit
// goes through points and the CSS pixel resolution. Bad attributes never
// stop anything: they are reported as warnings naming the document and
// count as 0 (width, height) or as no viewBox.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "css/props/box_sizes.h"
#include "css/props/svgstyle.h"
#include "css/syntax/css.h"
#include "xml/dom.h"

namespace zelvar::log {
struct log;
}

namespace zelvar::svg {

struct viewbox {
  double minx = 0, miny = 0, width = 0, height = 0;
  friend bool operator==(const viewbox&, const viewbox&) = default;
};

// A viewBox attribute: none, a box, or the messages saying why it is not one.
struct viewbox_result {
  std::optional<viewbox> box;
  std::vector<std::string> errors;
};
viewbox_result parse_viewbox(const dom::element_ref& e);

// A CSS value as an SVG length: a plain number in user units, a percentage
// as written, a length with a unit converted to user units at the given font
// sizes (points) and page; nothing for anything else.
std::optional<css::svgstyle::svg_length> value_to_user_length(double root_font_size, double font_size,
                                                              const css::page_size_info& page,
                                                              const css::value& v);

// The width or height attribute of an SVG root: none (absent, or not a
// length), the message for a negative value, or the value.
struct root_length {
  std::optional<css::box::width> value;
  std::optional<std::string> error;
};
root_length root_length_attribute(double root_font_size, double font_size, const resource::locator::locator& base,
                                  const css::page_size_info& page, const dom::element_ref& e, xmlname::xmlname name,
                                  const std::string& name_text);

// Width and height in user units, the aspect ratio width over height.
struct svg_intrinsic_sizing {
  std::optional<double> width, height, aspect_ratio;
  friend bool operator==(const svg_intrinsic_sizing&, const svg_intrinsic_sizing&) = default;
};
svg_intrinsic_sizing root_size(const log::log& g, const dom::element_ref& root);
bool sizing_has_aspect_ratio(const svg_intrinsic_sizing& s);

}  // namespace zelvar::svg
