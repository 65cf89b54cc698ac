#pragma once
// User annotations: the settings an element's annotation properties ask
// for, which the element record carries to layout and the PDF writer, and
// the reading of those properties from a computed style. A specification is
// an immutable value ordered field by field.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/isodate.h"
#include "css/props/annot_props.h"
#include "css/syntax/color.h"

namespace zelvar::log {
struct log;
}
namespace zelvar::css::style {
struct style;
}

namespace zelvar::user_annot {

enum class text_markup : std::uint8_t { highlight, underline, squiggly, strikeout };

namespace type_alt {
// A note shown by an icon at a position relative to the element's box.
struct user_annot_text {
  css::annot_props::zelvar_pdf_annotation_position position;
  friend bool operator==(const user_annot_text&, const user_annot_text&) = default;
  friend auto operator<=>(const user_annot_text&, const user_annot_text&) = default;
};
// A mark over the element's text.
struct user_annot_text_markup {
  text_markup markup = text_markup::highlight;
  friend bool operator==(const user_annot_text_markup&, const user_annot_text_markup&) = default;
  friend auto operator<=>(const user_annot_text_markup&, const user_annot_text_markup&) = default;
};
}  // namespace type_alt
using user_annot_type = std::variant<type_alt::user_annot_text, type_alt::user_annot_text_markup>;

struct user_annot_spec {
  zelvar::user_annot::user_annot_type user_annot_type;
  std::optional<std::string> user_annot_author;
  std::optional<std::string> user_annot_title;
  std::vector<std::string> user_annot_contents;
  std::optional<isodate::date> user_annot_createdate;
  std::optional<isodate::date> user_annot_modifydate;
  css::color::color user_annot_color;
  css::annot_props::zelvar_pdf_annotation_icon user_annot_icon = css::annot_props::zelvar_pdf_annotation_icon::icon_note;
  friend bool operator==(const user_annot_spec&, const user_annot_spec&) = default;
  friend auto operator<=>(const user_annot_spec&, const user_annot_spec&) = default;
};

}  // namespace zelvar::user_annot

namespace zelvar::prepack::user_annot {

// Nothing when the style's annotation type is none. A date that is not one
// whole ISO 8601 date is left out with a warning.
std::optional<zelvar::user_annot::user_annot_spec> user_annot_spec(const log::log& g, const css::style::style& s);

}  // namespace zelvar::prepack::user_annot
