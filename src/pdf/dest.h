/*
 * Describes where a link or outline entry lands as plain values: a destination is either a name or
 * a page paired with one view. The alternatives are variants, so dest_to_object chooses the
 * array's shape by type alone. Its last branch takes whatever view the others did not, which is
 * xyz; a view added to dest_align needs a branch of its own before that one.
 */
#pragma once
// PDF destinations and the values they become. Nothing is written here; the
// caller places the value in a dictionary.
#include <compare>
#include <optional>
#include <string>
#include <variant>

#include "pdf/common.h"
#include "pdf/object.h"

namespace zelvar::pdf::dest {

// Points at a page of the same document and goes into the array as an indirect reference, where
// page_num goes in as a plain integer.
struct page_ref {
  ref page;
  friend auto operator<=>(const page_ref&, const page_ref&) = default;
};
// A page number, for destinations in other files.
struct page_num {
  std::int64_t page = 0;
  friend auto operator<=>(const page_num&, const page_num&) = default;
};
using dest_page = std::variant<page_ref, page_num>;

namespace align {
struct fit {
  friend auto operator<=>(const fit&, const fit&) = default;
};
// An empty top is written as null, which leaves the viewer's current position alone; a top of 700
// gives the elements /FitH 700 after the page.
struct fit_width {
  std::optional<number> top;
  friend bool operator==(const fit_width&, const fit_width&) = default;
  friend std::partial_ordering operator<=>(const fit_width&, const fit_width&) = default;
};
struct fit_height {
  std::optional<number> left;
  friend bool operator==(const fit_height&, const fit_height&) = default;
  friend std::partial_ordering operator<=>(const fit_height&, const fit_height&) = default;
};
struct fit_rect {
  common::rect rect;
  friend bool operator==(const fit_rect&, const fit_rect&) = default;
  friend std::partial_ordering operator<=>(const fit_rect&, const fit_rect&) = default;
};
struct fit_bbox {
  friend auto operator<=>(const fit_bbox&, const fit_bbox&) = default;
};
// Unlike in fit_width the coordinate is required, so no null stands in for it.
struct fit_bbox_width {
  number top;
  friend bool operator==(const fit_bbox_width&, const fit_bbox_width&) = default;
  friend std::partial_ordering operator<=>(const fit_bbox_width&, const fit_bbox_width&) = default;
};
struct fit_bbox_height {
  number left;
  friend bool operator==(const fit_bbox_height&, const fit_bbox_height&) = default;
  friend std::partial_ordering operator<=>(const fit_bbox_height&, const fit_bbox_height&) = default;
};
// Empty left and top become null, but an empty zoom becomes the integer 0; both tell the viewer to
// keep what it has.
struct xyz {
  std::optional<number> left, top, zoom;
  friend bool operator==(const xyz&, const xyz&) = default;
  friend std::partial_ordering operator<=>(const xyz&, const xyz&) = default;
};
}  // namespace align
using dest_align = std::variant<align::fit, align::fit_width, align::fit_height, align::fit_rect, align::fit_bbox,
                                align::fit_bbox_width, align::fit_bbox_height, align::xyz>;

struct named_dest {
  std::string name;
  friend auto operator<=>(const named_dest&, const named_dest&) = default;
};
struct explicit_dest {
  dest_page page;
  dest_align align;
  friend bool operator==(const explicit_dest&, const explicit_dest&) = default;
  friend std::partial_ordering operator<=>(const explicit_dest&, const explicit_dest&) = default;
};
using dest = std::variant<named_dest, explicit_dest>;

// A named destination is a name object; an explicit one an array of the page
// and the view.
object dest_to_object(const dest& d);

}  // namespace zelvar::pdf::dest
