#pragma once
// The style of one page: the computed style of the page box, the page
// properties resolved to points (bleed, trim, printer marks, body rotation,
// page label, paper size...) and the computed style of each of its 22
// areas (margin boxes, page-float areas, note areas, overlay), every area
// a child of the page box.
//
// A page style is computed from weighted page declarations in ascending
// weight (the heaviest of each property wins) and margin-box declarations
// by region. Computing never fails: an unusable value falls back to its
// field's initial value, and a calc() that does not come out as a length
// counts as 0. Page properties never inherit.
//
// Which side of a spread a page falls on depends on where the document's
// page progression starts: `page_progression_flags`. Page numbers count
// from 1.
#include <array>
#include <compare>
#include <cstdint>
#include <utility>
#include <vector>

#include "css/props/page.h"
#include "css/props/page_region.h"
#include "css/props/pdecls.h"
#include "css/style/style.h"
#include "css/syntax/css.h"

namespace zelvar::css::page {

inline constexpr int region_count = 22;

// Weighted declarations in ascending weight.
using page_pdecls = pdecls::pdeclarations<page_property>;
using region_pdecls = pdecls::pdeclarations<>;
// Margin-box declarations by region, the most recently extended first.
using pregions = std::vector<std::pair<css::page::region, region_pdecls>>;

// Four sides in points: top, right, bottom, left.
struct page_edges {
  double top = 0, right = 0, bottom = 0, left = 0;
  friend bool operator==(const page_edges& a, const page_edges& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const page_edges& a, const page_edges& b);
};
using bleed = page_edges;
using trim = page_edges;
using mark_offset = page_edges;

// The specified page style, before the page box is computed.
struct spec_page_style {
  style::spec_style spec_body_style;  // its parent is set when the page box is computed
  page::spec_bleed spec_bleed = spec_bleed_auto{};
  page::marks spec_marks = marks::none;
  page::spec_mark_length spec_mark_length = spec_mark_length_computed{24};
  page::spec_mark_length spec_mark_width = spec_mark_length_computed{0.1};
  page::spec_mark_offset spec_mark_offset = spec_mark_offset_auto{};
  page::page_fill spec_page_fill = page_fill::prefer_fill;
  paper spec_page_size{};
  page::zelvar_pdf_page_colorspace spec_zelvar_pdf_page_colorspace =
      zelvar_pdf_page_colorspace::page_colorspace_auto;
  page::spec_zelvar_pdf_page_label spec_zelvar_pdf_page_label = spec_auto_page_label{};
  page::spec_zelvar_rotate_body spec_zelvar_rotate_body = rotate_body_angle{};
  bool spec_zelvar_shrink_margin_boxes = false;
  page::shrink_to_fit spec_zelvar_shrink_to_fit = shrink_to_fit::none;
  page::spec_trim spec_trim = spec_trim_auto{};
};

// The initial specified page style: 54 pt margins, US Letter, no marks.
spec_page_style initial_spec_page_style();

// The computed style of a page. Equal and ordered field by field.
struct page_style {
  style::style_ptr region_body;
  page::bleed bleed;
  marks page_marks = marks::none;
  double page_mark_length = 24;
  double page_mark_width = 0.1;
  page::mark_offset page_mark_offset;
  page::page_fill page_fill = page_fill::prefer_fill;
  paper page_size{};
  page::zelvar_pdf_page_colorspace zelvar_pdf_page_colorspace = zelvar_pdf_page_colorspace::page_colorspace_auto;
  page::zelvar_pdf_page_label zelvar_pdf_page_label = auto_page_label{};
  page::zelvar_rotate_body zelvar_rotate_body = zelvar_rotate_body::rotate_body_0;
  bool zelvar_shrink_margin_boxes = false;
  page::shrink_to_fit zelvar_shrink_to_fit = shrink_to_fit::none;
  // One per region, in the order of `region`.
  std::array<style::style_ptr, region_count> regions;
  page::trim trim;

  const style::style_ptr& region_style(region r) const { return regions[static_cast<std::size_t>(r)]; }
  friend bool operator==(const page_style& a, const page_style& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const page_style& a, const page_style& b);
};

// `parent` is the root element's style for a document's pages, the initial
// style otherwise; `page` gives the page and viewport units.
page_style compute_page_style(const style::style_ptr& parent, const page_size_info& page, const page_pdecls& decls,
                              const pregions& regions);

// The style of a page without declarations on the default page: US Letter
// portrait, 54 pt margins, no marks, zero bleed and trim.
page_style default_page_style();

// ---- The side of a page ----

enum class first_page_left_or_right : std::uint8_t { first_page_on_left = 0, first_page_on_right = 1 };
enum class first_page_recto_or_verso : std::uint8_t { first_page_on_recto = 0, first_page_on_verso = 1 };

struct page_progression_flags {
  css::page::first_page_left_or_right first_page_left_or_right = first_page_left_or_right::first_page_on_right;
  css::page::first_page_recto_or_verso first_page_recto_or_verso = first_page_recto_or_verso::first_page_on_recto;
  friend auto operator<=>(const page_progression_flags&, const page_progression_flags&) = default;
};

// First page on the right and recto.
page_progression_flags default_progression_flags();
// From the direction of the root (`rtl`: a vertical writing mode or
// direction rtl) and the side the document's first content forces the
// first page to.
page_progression_flags progression_flags(bool rtl, box::page_break first_page_side);

bool is_left_page(const page_progression_flags& flags, std::int64_t page_number);
// 1 for a verso page, 0 for a recto page.
int page_side(const page_progression_flags& flags, std::int64_t page_number);

}  // namespace zelvar::css::page

namespace zelvar::css {

// The room a page box's margins, borders and paddings take across and down
// a page of the given width or height: margins and paddings resolve against
// that length, an auto margin counts 0, a padding that comes out negative
// counts 0. With an inside or outside margin the horizontal margins are the
// larger of the two ways of putting them on a left and a right page.
double page_edges_width(const style::style& page_box, double page_width);
double page_edges_height(const style::style& page_box, double page_height);

// The page size information of a page style: its paper as the trim box,
// less the page box's edges as the body.
page_size_info page_size_info_of(const page::page_style& ps);

}  // namespace zelvar::css
