#pragma once
// What the paginator hands the PDF writer for each laid-out page and for the
// document: the page geometry and body rotation, the body and margin boxes,
// the page's annotation lists, the page labels and the named destinations.
// Records of other stages (used styles, page styles, background layers, the
// box tree) are only declared here, so that the writer's files that read a
// page's geometry need not see them.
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

#include "base/util.h"
#include "css/props/page_region.h"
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

namespace zelvar::used_style {
struct used_style;
}
namespace zelvar::css::page {
struct page_style;
}
namespace zelvar::prepack {
struct bg;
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

struct box;  // the packed box tree (pack/paginator/box.h)

// A page's geometry. The real areas are in the paper frame; the body areas
// are turned by the body rotation and, on a page shrunk to fit, multiplied
// by the factor; the hfs areas are those the margin boxes are placed in.
struct paper_areas {
  prepack::opaque<used_style::used_style> pa_used_paper_style;  // the page box's
  areas::area pa_real_media_box;  // the whole sheet
  areas::area pa_real_bleed_box;  // media box less the trim allowance
  areas::area pa_real_trim_box;   // the page itself
  areas::area pa_real_margin_area;
  areas::area pa_real_body_wide_area;  // less the page box's borders and paddings
  areas::area pa_real_body_area;       // less the sidenote columns
  areas::area pa_body_bleed_box;
  areas::area pa_body_trim_box;
  areas::area pa_body_wide_area;
  areas::area pa_body_area;         // where the body's content is laid out
  areas::area pa_body_margin_area;  // the body box's rectangle
  areas::area pa_scaled_margin_area;
  areas::area pa_hfs_bleed_box;
  areas::area pa_hfs_trim_box;
  areas::area pa_hfs_margin_area;
  std::optional<double> pa_shrink_to_fit;  // only a factor above 1
  friend bool operator==(const paper_areas&, const paper_areas&) = default;
  friend auto operator<=>(const paper_areas&, const paper_areas&) = default;
};

enum class zelvar_rotate_body : std::uint8_t { rotate_body_0, rotate_body_90, rotate_body_180, rotate_body_270 };

enum class page_colorspace : std::uint8_t {
  page_colorspace_auto, page_colorspace_none, page_colorspace_rgb, page_colorspace_cmyk, page_colorspace_gray,
};

// The page body: its top-level boxes, the main flow first (none on a blank
// page), and the rectangle of the body's margin area.
struct body_box {
  prepack::list_of<box> body_content;
  util::pos body_pos;
  util::size body_size;
  friend bool operator==(const body_box&, const body_box&);
  friend std::partial_ordering operator<=>(const body_box&, const body_box&);
};

struct margin_box {
  prepack::list_of<box> margin_content;  // at most one box
  prepack::style_ref margin_box_style;
  prepack::opaque<used_style::used_style> margin_box_used_style;
  prepack::list_of<prepack::bg> margin_box_bg;
  util::pos margin_pos;  // of the border box
  util::size margin_size;
  areas::area margin_bleed_box;  // the page's bleed box for margin boxes
  css::page::region margin_region = css::page::region::left_top;
  friend bool operator==(const margin_box&, const margin_box&);
  friend std::partial_ordering operator<=>(const margin_box&, const margin_box&);
};

// A laid-out page. Its comparisons are defined where the box tree and the
// background layers are complete.
struct packed_page {
  prepack::opaque<css::page::page_style> packed_page_style;
  pack::paper_areas paper_areas;
  zelvar_rotate_body rotate_body = zelvar_rotate_body::rotate_body_0;
  bool shrink_margin_boxes = false;
  std::optional<double> scaled;  // the body was laid out enlarged by this factor
  prepack::style_ref paper_style;
  prepack::opaque<used_style::used_style> paper_used_style;
  prepack::list_of<prepack::bg> paper_bg;
  prepack::style_ref body_style;
  prepack::list_of<prepack::bg> body_bg;
  pack::body_box body_box;
  prepack::list_of<margin_box> margin_boxes;
  page_colorspace zelvar_pdf_page_colorspace = page_colorspace::page_colorspace_auto;
  friend bool operator==(const packed_page&, const packed_page&);
  friend std::partial_ordering operator<=>(const packed_page&, const packed_page&);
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
