#pragma once
// What pagination records for the interactive areas of a page that are not
// form controls, and what box preparation records for the outline: links,
// bookmarks and tooltips. Values are immutable and ordered field by field,
// so any of them can key an ordered map.
//
// Coordinates are PDF user-space points of the page, y upward; a position is
// the top-left corner of a box and its size extends right and down, so the
// rectangle of (x, y) and (w, h) is [x, y - h, x + w, y].
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/util.h"
#include "css/props/link_props.h"
#include "geom/flt_rect.h"
#include "prepack/annot_common.h"
#include "prepack/link_target.h"
#include "prepack/origin.h"
#include "resource/locator.h"

namespace zelvar::links {

enum class link_anchor_location : std::uint8_t { link_anchor_page_body, link_anchor_margin_box };

// Identities are fresh per created object and equal only to themselves.
struct link_id {
  std::uint64_t value = 0;
  friend auto operator<=>(const link_id&, const link_id&) = default;
};
struct tooltip_id {
  std::uint64_t value = 0;
  friend auto operator<=>(const tooltip_id&, const tooltip_id&) = default;
};
// The source of a layout pass's identities: one counter for both kinds
// (user annotations draw link identities too), owned by the pass, so that
// a job's output depends on the job alone and not on what the process
// converted before it. Not thread-safe: a pass lays out its pages in turn.
class identities {
 public:
  link_id new_link_id() { return {next_++}; }
  tooltip_id new_tooltip_id() { return {next_++}; }

 private:
  std::uint64_t next_ = 1;
};

struct link {
  link_id id;
  link_target target;
  css::link_props::zelvar_pdf_link_type link_type;
  std::optional<std::string> link_altdesc;
  link_anchor_location anchor = link_anchor_location::link_anchor_page_body;
  util::pos link_pos;
  util::size link_size;
  // Present when the link's box was drawn under a transform that is not
  // axis-aligned; the bounding box then encloses it.
  std::optional<annot_common::annot_quad> link_quad_ccw;
  prepack::element_origin link_origin{};  // the element or anonymous box that made the link
  friend bool operator==(const link&, const link&) = default;
  friend auto operator<=>(const link&, const link&) = default;
};

enum class pdf_bookmark_state : std::uint8_t { open, closed };

struct bookmark;
// An outline item's children. Dropping a list frees its whole subtree with
// a loop, so an outline nested a hundred thousand levels deep frees in
// constant stack; copies and comparisons still walk it recursively.
struct bookmark_list : std::vector<bookmark> {
  using std::vector<bookmark>::vector;
  bookmark_list() = default;
  bookmark_list(std::vector<bookmark> v);
  // Defaulted below, where a bookmark is complete.
  bookmark_list(const bookmark_list&);
  bookmark_list(bookmark_list&&) noexcept;
  bookmark_list& operator=(const bookmark_list&);
  bookmark_list& operator=(bookmark_list&&) noexcept;
  ~bookmark_list();
};

struct bookmark {
  std::string bookmark_label;
  pdf_bookmark_state bookmark_state = pdf_bookmark_state::open;
  link_target bookmark_target;
  css::link_props::zelvar_pdf_link_type bookmark_link_type;
  bookmark_list bookmark_children;
  friend bool operator==(const bookmark&, const bookmark&) = default;
};

inline bookmark_list::bookmark_list(std::vector<bookmark> v) : std::vector<bookmark>(std::move(v)) {}
inline bookmark_list::bookmark_list(const bookmark_list&) = default;
inline bookmark_list::bookmark_list(bookmark_list&&) noexcept = default;
inline bookmark_list& bookmark_list::operator=(const bookmark_list&) = default;
inline bookmark_list& bookmark_list::operator=(bookmark_list&&) noexcept = default;

struct tooltip_info {
  tooltip_id id;
  link_anchor_location anchor = link_anchor_location::link_anchor_page_body;
  flt_rect::flt_rects hover_rect_pieces;
  std::string tooltip_text;
  prepack::element_info tooltip_origin{};  // the element that carries the tooltip
  friend bool operator==(const tooltip_info&, const tooltip_info&) = default;
  friend auto operator<=>(const tooltip_info&, const tooltip_info&) = default;
};

using links = std::vector<link>;
using bookmarks = std::vector<bookmark>;
using tooltip_infos = std::vector<tooltip_info>;

}  // namespace zelvar::links
