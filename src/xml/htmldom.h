#pragma once
// The HTML element interfaces that the script bindings expose.
#include <cstdint>
#include <string_view>
#include <vector>

#include "xml/xmlname.h"

namespace zelvar::htmldom {

// Extra members an interface takes from the hyperlink utilities.
enum class mixin : std::uint8_t { none = 0, html_hyperlink_element_utils = 1 };

struct html_interface {
  std::string_view name;
  // Elements in the XHTML namespace that the interface covers.
  std::vector<xmlname::xmlname> elements;
  // Attributes (without namespace) exposed as properties.
  std::vector<xmlname::xmlname> attributes;
  htmldom::mixin mixin;
};

// The interfaces in their fixed order.
const std::vector<html_interface>& html_interfaces();

}  // namespace zelvar::htmldom
