#pragma once
// The layout input: a tree of immutable blocks. Box preparation turns every
// element of a styled document into blocks; line breaking, block, table and
// flex layout and the paginator read them, and layout makes new blocks of
// the same type (fragments of split blocks, repeated table headers, blocks
// whose content it has measured or resolved) instead of changing any.
//
// Every record compares structurally: alternatives by their declaration
// order, then fields in declaration order; floats exactly; elements in
// creation order; lists element by element, a shorter prefix first; an
// absent optional value first. Layout keeps blocks inside its own records
// and relies on this order.
//
// The records of later stages that blocks hold (computed flex containers and
// rows, SVG drawings, form-control data, paragraph items) are opaque handles
// here: see prepack/shared.h.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "image/images.h"
#include "prepack/bg.h"
#include "prepack/block_size_info.h"
#include "prepack/origin.h"
#include "prepack/para.h"
#include "prepack/shared.h"
#include "prepack/table.h"
#include "prepack/tail_list.h"

namespace zelvar::pack::flex_old {
struct computed_flex;  // a wrapping column flex container, older model
}
namespace zelvar::pack::flex::row {
struct flex_row;
}
namespace zelvar::pack::flex::rows {
struct flex_rows;
}
namespace zelvar::prepack::forms {
struct form_control_block_info;  // what a form-control block draws
}

namespace zelvar::prepack {

struct block;
using blocks = list_of<block>;

// The blocks of a container, or what remains of them after a page or
// column: a front of remainders of blocks that broke, then the siblings
// still to come, shared with the whole list.
using block_list = tail_list<block>;

namespace marker_alt {
// The marker is part of the first line's content.
struct inside {
  friend auto operator<=>(const inside&, const inside&) = default;
};
// The marker box placed outside the content; absent when there is none.
struct outside {
  std::optional<shared<prepack::block>> block{};
  ZELVAR_PREPACK_ORDER(outside)
};
}  // namespace marker_alt
using marker = std::variant<marker_alt::inside, marker_alt::outside>;

struct list_item {
  prepack::marker marker{};
  block_list content{};
  ZELVAR_PREPACK_ORDER(list_item)
};

enum class flex_col_shrink : std::uint8_t { does_not_shrink, may_shrink };
enum class flex_col_overflow : std::uint8_t { flex_col_overflows, flex_col_does_not_overflow };

struct flex_col_item {
  shared<block> flex_col_item_block{};
  geom::real flex_col_item_used_height{};
  std::optional<geom::real> flex_col_item_used_width{};
  std::int64_t flex_col_item_src_order = 0;  // the item's place in source order
  ZELVAR_PREPACK_ORDER(flex_col_item)
};
using flex_col_items = std::vector<flex_col_item>;

// A column flex container as flex layout has computed it.
struct flex_col {
  prepack::flex_col_items flex_col_items{};
  geom::real flex_col_width{}, flex_col_offset{}, flex_col_between{}, flex_col_auto_margins{}, flex_col_end_offset{};
  blocks flex_col_abspos{};  // the absolutely positioned children
  prepack::flex_col_shrink flex_col_shrink = flex_col_shrink::does_not_shrink;
  prepack::flex_col_overflow flex_col_overflow = flex_col_overflow::flex_col_overflows;
  ZELVAR_PREPACK_ORDER(flex_col)
};

// What a block contains. Box preparation makes blocks, flex, flex_row,
// flex_col, flex_rows, para, table_anony_box, list_item, svg, image and
// form_control; the other five are layout's results stored back.
namespace bcontent_alt {
struct blocks {
  prepack::block_list content{};
  std::optional<std::int64_t> column_id{};  // absent from box preparation
  ZELVAR_PREPACK_ORDER(blocks)
};
struct flex {
  opaque<pack::flex_old::computed_flex> value{};
  ZELVAR_PREPACK_ORDER(flex)
};
struct flex_row {
  prepack::blocks items{};
  ZELVAR_PREPACK_ORDER(flex_row)
};
struct resolved_flex_row {
  opaque<pack::flex::row::flex_row> row{};
  ZELVAR_PREPACK_ORDER(resolved_flex_row)
};
struct flex_col {
  prepack::blocks items{};
  ZELVAR_PREPACK_ORDER(flex_col)
};
struct computed_flex_col {
  shared<prepack::flex_col> value{};
  ZELVAR_PREPACK_ORDER(computed_flex_col)
};
struct flex_rows {
  prepack::blocks items{};
  ZELVAR_PREPACK_ORDER(flex_rows)
};
struct computed_flex_rows {
  opaque<pack::flex::rows::flex_rows> rows{};
  ZELVAR_PREPACK_ORDER(computed_flex_rows)
};
struct para {
  shared<prepack::para> value{};
  ZELVAR_PREPACK_ORDER(para)
};
struct table_anony_box {
  shared<prepack::table_anony_box> value{};
  ZELVAR_PREPACK_ORDER(table_anony_box)
};
struct computed_table_anony_box {
  geom::real table_width{};  // the table's border-box width
  prepack::blocks caption_tops{};
  prepack::blocks table_blocks{};
  prepack::blocks caption_bottoms{};
  // The first fragment shows the captions whose zelvar-caption-page is not
  // "following", a continuation those whose value is not "first".
  bool first_fragment = true;
  ZELVAR_PREPACK_ORDER(computed_table_anony_box)
};
struct computed_table {
  shared<prepack::computed_table> value{};
  ZELVAR_PREPACK_ORDER(computed_table)
};
struct list_item {
  shared<prepack::list_item> value{};
  ZELVAR_PREPACK_ORDER(list_item)
};
struct svg {
  opaque<images::svg_image_info> info{};
  // For a formula: its height above and depth below the baseline.
  std::optional<std::pair<geom::real, geom::real>> baseline{};
  images::svg_image_embed_mode mode = images::svg_image_embed_mode::svg_image_embed_by_other;
  ZELVAR_PREPACK_ORDER(svg)
};
// The handle is large (the bitmap's description and source) and would set
// the size of every block; shared, it costs a pointer.
struct image {
  shared<images::image_id> id{};
  ZELVAR_PREPACK_ORDER(image)
};
struct form_control {
  opaque<forms::form_control_block_info> info{};
  ZELVAR_PREPACK_ORDER(form_control)
};
}  // namespace bcontent_alt

struct bcontent
    : std::variant<bcontent_alt::blocks, bcontent_alt::flex, bcontent_alt::flex_row, bcontent_alt::resolved_flex_row,
                   bcontent_alt::flex_col, bcontent_alt::computed_flex_col, bcontent_alt::flex_rows,
                   bcontent_alt::computed_flex_rows, bcontent_alt::para, bcontent_alt::table_anony_box,
                   bcontent_alt::computed_table_anony_box, bcontent_alt::computed_table, bcontent_alt::list_item,
                   bcontent_alt::svg, bcontent_alt::image, bcontent_alt::form_control> {
  using variant::variant;
};

struct block {
  bcontent block_content{};
  style_ref block_style{};
  element_origin block_element_origin{};
  element_type block_type{};
  list_of<bg> block_bg{};  // topmost first
  block_size_info::block_size_info block_size_info{};
  ZELVAR_PREPACK_ORDER(block)
};

// The name of a content kind, for messages ("unexpected content type: ").
const char* bcontent_name(const bcontent& c);

// The computed style of an element source: the style stored on the element,
// or the pseudo-element's own.
css::style::style_ptr element_info_style(const element_info& info);

// A style computed from declarations cascaded over a parent style, in the
// computation context of the element they belong to: its document's page,
// its root's font size, its base, attributes and language. Pseudo-element
// and first-line styles are computed with it.
css::style::style_ptr compute_element_style(const dom::element_ref& e, const css::style::spec_style& specified);

}  // namespace zelvar::prepack
