/*
 * Holds a border's width and style and declares their conversion to a dictionary.
 */
#pragma once
// Border-style dictionaries of annotations.
#include <compare>
#include <cstdint>

#include "pdf/object.h"

namespace zelvar::pdf::border {

// The values index a name table, so reordering them changes the style written.
enum class border_style : std::uint8_t { solid, dashed, beveled, inset, underline };

struct border {
  number width;
  border_style style = border_style::solid;
  friend bool operator==(const border&, const border&) = default;
  friend std::partial_ordering operator<=>(const border&, const border&) = default;
};

object border_to_object(const border& b);

}  // namespace zelvar::pdf::border
