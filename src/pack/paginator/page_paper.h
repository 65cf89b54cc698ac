#pragma once
// A page's paper geometry and its page-label entry, both derived from its
// page style: the rectangles of the sheet (media, bleed and trim boxes, the
// area inside the page margins, the body areas with and without the
// sidenote columns), turned for a rotated body and grown for shrink-to-fit.
//
// All rectangles are in points, y up, with the origin at the media box's
// bottom-left corner. "Real" boxes are the sheet as printed; "body" boxes
// are in the frame the body is laid out in: the paper frame turned by the
// body rotation and, on a page shrunk to fit, enlarged by the factor, so
// content too wide for the page is laid out at full size and painted scaled
// down. The margin boxes use the grown boxes only when the page shrinks
// them too. The factor found on the first page of a run is carried to the
// next pages so that they all scale alike.
//
// The used styles come from block layout, which sits above this library
// and hands them in (pack/block/page_paper.h resolves them from the style).
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "pack/paginator/page_state.h"
#include "prepack/used_style.h"

namespace zelvar::pack {

// What block layout resolves for the page box: the page box's used style
// (region_body against the page size, for the page's side) and, given the
// body-wide area, the used styles of the two sidenote columns resolved
// against it; a column that is absent (null, or no function at all) takes
// no room.
struct paper_used_styles {
  using notes_fn =
      std::function<std::pair<used_style::used_style_ptr, used_style::used_style_ptr>(const areas::area& wide)>;
  used_style::used_style_ptr paper = nullptr;
  notes_fn notes = nullptr;  // left, then right
};

// The widest content of the blocks waiting for the page, laid out in the
// body's width; measured only when a shrink factor must be found.
using widest_content = std::function<double(double body_width)>;

// The areas and the factor to carry to the next page (none unless the page
// style shrinks to fit).
std::pair<paper_areas, std::optional<double>> page_paper_areas(const css::page::page_style& style,
                                                               const paper_used_styles& used,
                                                               const std::optional<double>& carried_factor,
                                                               const widest_content& measure);

// An area of the paper frame in the body frame turned by the rotation within
// the media box (only its top and right matter).
areas::area turn_area(zelvar_rotate_body rotation, const areas::area& media_box, const areas::area& a);

zelvar_rotate_body rotate_body_of(css::page::zelvar_rotate_body r);

// The page's entry of the page labels: automatic labels give the PDF page
// number alone; a label ending in a page-context counter of a style a PDF
// viewer can number with gives that numbering, offset so that it shows the
// counter's value, and the text before it as prefix. Generated text is
// evaluated in the page's context and threads the page state.
std::pair<std::pair<std::int64_t, std::optional<page_label>>, page_info> page_label_entry(
    const css::page::page_style& style, const prepack::page_values& values, std::int64_t pdf_page_num,
    const page_info& pi);

}  // namespace zelvar::pack
