#pragma once
// What the paginator hands the PDF writer for each laid-out page and for the
// document: the page geometry and body rotation, the page's annotation
// lists, the page labels and the named destinations. Only the fields the
// writer reads are here so far; the paginator completes the records when it
// lands (page style, body and margin boxes, the other paper areas).
//
// Coordinates are points, y upward, the origin at the bottom-left corner of
// the media box. Values are immutable and ordered field by field.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "prepack/links.h"
#include "prepack/origin.h"
#include "prepack/shared.h"
#include "prepack/text_thing.h"

namespace zelvar::user_annot {
struct user_annot;  // user annotations come with the annotation model
}
namespace zelvar::forms {
struct form_control;  // form controls come with the form model
}

namespace zelvar::pack {

namespace areas {
struct area {
  double top = 0, bottom = 0, left = 0, right = 0;
  friend bool operator==(const area&, const area&) = default;
  friend auto operator<=>(const area&, const area&) = default;
};
inline double area_width(const area& a) { return a.right - a.left; }
inline double area_height(const area& a) { return a.top - a.bottom; }
}  // namespace areas

struct paper_areas {
  areas::area pa_real_media_box;  // the whole sheet
  areas::area pa_real_bleed_box;  // media box less the trim allowance
  areas::area pa_real_trim_box;   // the page itself
  friend bool operator==(const paper_areas&, const paper_areas&) = default;
  friend auto operator<=>(const paper_areas&, const paper_areas&) = default;
};

enum class zelvar_rotate_body : std::uint8_t { rotate_body_0, rotate_body_90, rotate_body_180, rotate_body_270 };

enum class page_colorspace : std::uint8_t {
  page_colorspace_auto, page_colorspace_none, page_colorspace_rgb, page_colorspace_cmyk, page_colorspace_gray,
};

struct packed_page {
  pack::paper_areas paper_areas;
  zelvar_rotate_body rotate_body = zelvar_rotate_body::rotate_body_0;
  page_colorspace zelvar_pdf_page_colorspace = page_colorspace::page_colorspace_auto;
  friend bool operator==(const packed_page&, const packed_page&) = default;
  friend auto operator<=>(const packed_page&, const packed_page&) = default;
};

// A page of the given size with all three boxes equal, its corner at the
// origin.
packed_page plain_page(double width, double height);

// The page's four lists, each in the page's order. User annotations and form
// controls are handles to records their own subsystems define.
struct packed_page_annots {
  links::links page_links;
  links::tooltip_infos tooltips;
  std::vector<std::shared_ptr<const user_annot::user_annot>> user_annots;
  std::vector<std::shared_ptr<const forms::form_control>> form_controls;
  friend bool operator==(const packed_page_annots&, const packed_page_annots&) = default;
};

// A link as layout finds it: its target is a name still to resolve once
// every target's page is known.
struct link0 {
  links::link_id link0_id;
  prepack::link_name link0_name;
  css::link_props::zelvar_pdf_link_type link0_type;
  std::optional<std::string> link0_altdesc;
  links::link_anchor_location link0_anchor_location = links::link_anchor_location::link_anchor_page_body;
  util::pos link0_pos;
  util::size link0_size;
  std::optional<annot_common::annot_quad> link0_quad_ccw;
  prepack::element_origin link0_origin;
  friend bool operator==(const link0&, const link0&) = default;
  friend std::weak_ordering operator<=>(const link0& a, const link0& b);
};

// A tooltip as layout finds it: its text is evaluated after pagination.
struct tooltip_info0 {
  links::tooltip_id tooltip0_id;
  links::link_anchor_location tooltip0_anchor_location = links::link_anchor_location::link_anchor_page_body;
  flt_rect::flt_rects tooltip0_hover_rect_pieces;
  prepack::text_things tooltip0_text_things;
  std::vector<std::pair<std::string, std::int64_t>> tooltip0_page_context_counters;
  prepack::element_info tooltip0_origin;
  friend bool operator==(const tooltip_info0&, const tooltip_info0&) = default;
  friend auto operator<=>(const tooltip_info0&, const tooltip_info0&) = default;
};

// A page's annotations in layout's form, each list in the page's order.
// User annotations and form controls are records of the annotation and form
// models (pack/paginator/annot_records.h); the page keeps them behind
// handles that order by their values, so this header stays light for the
// PDF writer.
struct packed_page_annots0 {
  prepack::list_of<link0> links;
  prepack::list_of<tooltip_info0> tooltips;
  prepack::list_of<prepack::opaque<user_annot::user_annot>> user_annots;
  prepack::list_of<prepack::opaque<forms::form_control>> form_controls;
  friend bool operator==(const packed_page_annots0&, const packed_page_annots0&) = default;
  friend auto operator<=>(const packed_page_annots0&, const packed_page_annots0&) = default;
};

// A laid-out page with its annotations: what the paginator returns per page.
struct annotated_packed_page {
  packed_page page;
  packed_page_annots0 annots;
  friend bool operator==(const annotated_packed_page&, const annotated_packed_page&) = default;
  friend auto operator<=>(const annotated_packed_page&, const annotated_packed_page&) = default;
};

enum class page_label_counter_style : std::uint8_t { lower_roman, upper_roman, lower_alpha, upper_alpha, decimal };

struct page_label_numbering {
  page_label_counter_style style = page_label_counter_style::decimal;
  std::int64_t offset = 0;  // added to the page number
  friend auto operator<=>(const page_label_numbering&, const page_label_numbering&) = default;
};
struct page_label {
  std::optional<std::string> prefix;
  std::optional<page_label_numbering> numbering;
  friend auto operator<=>(const page_label&, const page_label&) = default;
};
// One entry per page in page order: the page number from 1 and its label.
using page_labels = std::vector<std::pair<std::int64_t, std::optional<page_label>>>;

// A named destination: a page number from 1 and a position on that page, of
// which only the vertical coordinate is used.
struct destination {
  std::string name;
  links::internal target;
  friend auto operator<=>(const destination&, const destination&) = default;
};
using destinations = std::vector<destination>;

}  // namespace zelvar::pack
