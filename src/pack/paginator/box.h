#pragma once
// The packed box tree: what layout makes of a page. A box is a rectangle in
// absolute page coordinates (points, y up; it covers x to x + w and y - h to
// y) with its element's styles, its fragment type and its content: child
// boxes, a table grid, cells, flex lines, paragraph lines, a list item,
// columns, a drawing, an image or a form-control place, possibly with the
// absolutely positioned boxes it contains. Paragraph lines hold runs of
// shaped characters, nested inline boxes and atomic inline boxes.
//
// Every value is immutable and shared: lists and payloads sit behind shared
// pointers, so copying a box copies a few pointers, and a changed box is a
// new record. Every type has the generated equality and order of its
// declaration (alternatives first, then fields in order), identity first;
// the search's closed set, maps and sets rely on them. Body boxes live in
// the body frame, margin boxes in the paper frame.
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/util.h"
#include "css/props/box.h"
#include "fonts/shaping/grapheme.h"
#include "geom/real.h"
#include "image/images.h"
#include "pack/paginator/shared.h"
#include "pdf/content_item.h"
#include "prepack/prepack.h"

namespace zelvar::used_style {
struct used_style;  // the used margins, borders, paddings and sizes of a box
}
namespace zelvar::font_metrics {
struct font_metrics_scaled;  // a font's metrics at a size
}
namespace zelvar::prepack::forms {
struct form_control_block_info;  // what the form layer needs to make a control
}
namespace zelvar::pack::static_pos {
struct static_pos;  // where a positioned block would have stood in flow
}

namespace zelvar::pack {

using geom::real;

// Order of graphemes, which have none of their own yet: the base glyph by
// identity (its equality), then placement, kerning and marks.
std::weak_ordering compare_grapheme(const fonts::grapheme& a, const fonts::grapheme& b);

class grapheme_joiner;

// A view of a shared grapheme array: copying or slicing one shares the
// array, so shaped text travels from paragraph items into line boxes without
// copying a glyph. Equal and ordered by content: lexicographic, a proper
// prefix first. Line boxes hold several views per run of text, so a view is
// kept to one handle on the array's first grapheme and two 32-bit bounds.
class grapheme_view {
 public:
  grapheme_view() = default;
  grapheme_view(std::vector<fonts::grapheme> gs);
  grapheme_view(std::initializer_list<fonts::grapheme> gs) : grapheme_view(std::vector<fonts::grapheme>(gs)) {}
  grapheme_view(std::shared_ptr<const std::vector<fonts::grapheme>> arr, std::size_t begin, std::size_t end);
  // All of a shared array, taking over the caller's handle on it: what the
  // constructor above makes of (arr, 0, its size). Inline, as line breaking
  // makes one for every word it measures: out of line, the handle went
  // through a temporary and the whole array's bounds were clamped again.
  static grapheme_view whole(std::shared_ptr<const std::vector<fonts::grapheme>>&& arr) {
    if (!arr || arr->empty()) return {};
    const fonts::grapheme* first = arr->data();
    const std::uint32_t n = checked_bound(arr->size());
    return grapheme_view(std::shared_ptr<const fonts::grapheme>(std::move(arr), first), 0, n);
  }

  // What whole() makes of an array of n graphemes (n > 0), from a handle
  // on its first grapheme that owns the array, as whole()'s view holds it:
  // a view kept by that handle and its size is made again without reading
  // the array.
  static grapheme_view whole_from_first(std::shared_ptr<const fonts::grapheme>&& first, std::uint32_t n) {
    return grapheme_view(std::move(first), 0, n);
  }

  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  const fonts::grapheme& operator[](std::size_t i) const { return data_.get()[begin_ + i]; }
  const fonts::grapheme& front() const { return (*this)[0]; }
  const fonts::grapheme& back() const { return (*this)[size() - 1]; }
  const fonts::grapheme* begin() const { return data_ ? data_.get() + begin_ : nullptr; }
  const fonts::grapheme* end() const { return data_ ? data_.get() + end_ : nullptr; }
  operator std::span<const fonts::grapheme>() const { return {begin(), size()}; }
  // The graphemes [from, to) of this view, sharing the array.
  grapheme_view slice(std::size_t from, std::size_t to) const;
  // Whether this view starts where `before` ends, in the same array.
  bool continues(const grapheme_view& before) const {
    return data_ && data_ == before.data_ && begin_ == before.end_;
  }
  // This view followed by `next`: shared when `next` continues it, else one
  // new array.
  grapheme_view joined(const grapheme_view& next) const;
  std::vector<fonts::grapheme> to_vector() const { return {begin(), end()}; }
  // Pieces laid end to end as one view: `each(add)` calls add(piece) for
  // every piece in order, the same pieces each of the two times it is
  // called. While each piece continues the one before it in its array, a
  // view of that array; otherwise one new array of their size, which
  // borrows their graphemes (below), filled in one flattened loop.
  template <class Each>
  [[gnu::flatten]] static grapheme_view run_of(Each each);

  friend bool operator==(const grapheme_view& a, const grapheme_view& b);
  friend std::weak_ordering operator<=>(const grapheme_view& a, const grapheme_view& b);

 private:
  friend class grapheme_joiner;
  [[noreturn]] static void too_many();  // stops the job
  [[noreturn]] static void miscounted();  // run_of's pieces differ between its two passes
  // run_of's own array: room for n graphemes and the handles on the
  // `arrays` arrays they are borrowed from, in one block; a handle kept in
  // it; the block freed unfinished (its first `taken` handles made) or
  // taken over whole by a view.
  using array_handle = std::shared_ptr<const fonts::grapheme>;
  static fonts::grapheme* borrow_room(std::uint32_t n, std::uint32_t arrays);
  static array_handle* handles_of(fonts::grapheme* first, std::uint32_t n) {
    return reinterpret_cast<array_handle*>(reinterpret_cast<unsigned char*>(first) + n * sizeof(fonts::grapheme));
  }
  static void borrow_drop(fonts::grapheme* first, std::uint32_t n, std::uint32_t taken,
                          std::uint32_t arrays) noexcept;
  static grapheme_view borrowed_view(fonts::grapheme* first, std::uint32_t n, std::uint32_t arrays);
  struct borrowed_deleter;  // frees the block, destroying only its handles
  // The arrays of the latest two pieces of a run, the latest first, each
  // held by the run: a line's words alternate with its spaces, which mostly
  // share one array, and a piece of either array needs no handle of its own.
  struct recent_arrays {
    const fonts::grapheme* latest = nullptr;
    const fonts::grapheme* before = nullptr;
    bool fresh(const fonts::grapheme* a) {
      if (a == latest) return false;
      const bool held = a == before;
      before = latest;
      latest = a;
      return !held;
    }
  };
  static std::uint32_t checked_bound(std::size_t n) {
    if (n > 0xFFFFFFFFu) [[unlikely]]
      too_many();
    return static_cast<std::uint32_t>(n);
  }
  grapheme_view(std::shared_ptr<const fonts::grapheme> data, std::uint32_t begin, std::uint32_t end)
      : data_(std::move(data)), begin_(begin), end_(end) {}
  // Owns the whole array (a vector of the shaper's, or an array of our own
  // made in one allocation with its count) and points at its first grapheme.
  std::shared_ptr<const fonts::grapheme> data_;
  std::uint32_t begin_ = 0, end_ = 0;
};

// A run's own array borrows its graphemes: each piece's are copied bit for
// bit, their glyph handles, placements and marks with them, none counted
// again and none destroyed with the array, which holds instead one handle
// on each array the pieces lie in, so that what the copies point to lives
// as long as they do. A ragged line's run holds a copy of every word and
// space of the line, a grapheme for each glyph, and counting each glyph's
// handle once to copy it and once to let it go (atomically: the glyphs of
// a font are shared between threads) cost more than the copies did. The
// graphemes are only ever read through views, as const: a grapheme copied
// out of one is copied as any other, its glyph counted for the copy.
template <class Each>
grapheme_view grapheme_view::run_of(Each each) {
  std::size_t n = 0, arrays = 0;
  bool shared = true;
  const fonts::grapheme* last = nullptr;  // the array of the last piece, and its end
  std::uint32_t last_end = 0;
  recent_arrays recent;
  each([&](const grapheme_view& piece) {
    if (piece.empty()) return;
    const fonts::grapheme* at = piece.data_.get();
    if (last && (at != last || piece.begin_ != last_end)) shared = false;
    last = at;
    last_end = piece.end_;
    n += piece.size();
    arrays += recent.fresh(at);
  });
  if (n == 0) return {};
  if (shared) {
    grapheme_view out;
    each([&](const grapheme_view& piece) {
      if (piece.empty()) return;
      if (out.data_) {
        out.end_ = piece.end_;
        return;
      }
      out = piece;
    });
    return out;
  }
  const std::uint32_t count = checked_bound(n), held = checked_bound(arrays);
  fonts::grapheme* const first = borrow_room(count, held);
  array_handle* const handles = handles_of(first, count);
  fonts::grapheme* made = first;
  std::uint32_t taken = 0;
  bool off = false;  // a piece more than the first pass gave
  recent = {};
  try {
    each([&](const grapheme_view& piece) {
      if (piece.empty() || off) return;
      const bool fresh = recent.fresh(piece.data_.get());
      if (piece.size() > static_cast<std::size_t>(first + count - made) || (fresh && taken == held)) [[unlikely]] {
        off = true;
        return;
      }
      // A space is one grapheme, half a line's pieces: copied by a size
      // known here, it takes a few moves rather than a call of memcpy.
      if (piece.size() == 1)
        std::memcpy(static_cast<void*>(made), static_cast<const void*>(piece.begin()), sizeof(fonts::grapheme));
      else
        std::memcpy(static_cast<void*>(made), static_cast<const void*>(piece.begin()),
                    piece.size() * sizeof(fonts::grapheme));
      made += piece.size();
      if (fresh) ::new (static_cast<void*>(handles + taken++)) array_handle(piece.data_);
    });
  } catch (...) {
    borrow_drop(first, count, taken, held);
    throw;
  }
  if (off || made != first + count || taken != held) [[unlikely]] {
    borrow_drop(first, count, taken, held);
    miscounted();
  }
  return borrowed_view(first, count, held);
}

// Pieces of graphemes laid end to end into one view: while each piece
// continues the one before in its shared array, the result shares that
// array; otherwise the pieces are copied once, into one new array.
class grapheme_joiner {
 public:
  void add(const grapheme_view& piece);
  grapheme_view take();  // the joined view; the joiner starts empty again

 private:
  grapheme_view view_;
  std::vector<fonts::grapheme> own_;
  bool owned_ = false;
};

// Graphemes as a list: lexicographic, a proper prefix first.
struct grapheme_list {
  std::vector<fonts::grapheme> items;
  friend bool operator==(const grapheme_list&, const grapheme_list&) = default;
  friend std::weak_ordering operator<=>(const grapheme_list& a, const grapheme_list& b);
};
// Graphemes as an array: by length first, then element by element.
struct grapheme_array {
  grapheme_view items;
  friend bool operator==(const grapheme_array&, const grapheme_array&) = default;
  friend std::weak_ordering operator<=>(const grapheme_array& a, const grapheme_array& b);
};

struct box;
struct tablebox;
struct rowbox;
struct tablecellbox;
struct border_box;
struct flexlinebox;
struct listbox;
struct multicols;
struct columnbox;
struct rulebox;
struct svgbox;
struct imagebox;
struct formcontrolbox;
struct linebox;
struct charsbox;
struct nested_spanbox;

using boxes = list_of<box>;
using border_boxes = list_of<border_box>;
using flexlineboxes = list_of<flexlinebox>;
using rowboxes = list_of<rowbox>;
using tablecellboxes = list_of<tablecellbox>;
using flexbox = flexlineboxes;  // a flex container is the list of its lines

// A positioned block not laid out yet, with its static position.
struct abs_block {
  shared<prepack::block> block;
  held<static_pos::static_pos> pos;
  ZELVAR_PACK_ORDER(abs_block)
};
using abs_blocks = list_of<abs_block>;

// ---- Line items ----

enum class content_order : std::uint8_t { same_as_logical_order, reverse_of_logical_order };

struct charsbox_content {
  real content_x = 0;  // absolute left edge of the piece
  grapheme_array content_cs;
  ZELVAR_PACK_ORDER(charsbox_content)
};
// The segments a justified run gathers, one for each run joined to it. Every
// justified line makes a list of them and a page's lines go together, so the
// list's room comes from the thread's record pool: from the general
// allocator, taking and freeing that block cost more than filling it.
using charsbox_segment_list = std::vector<charsbox_content, prepack::detail::record_allocator<charsbox_content>>;
using charsbox_segments = shared<charsbox_segment_list>;

namespace charsbox_type_alt {
#define ZELVAR_PACK_EMPTY(T) \
  struct T {                 \
    ZELVAR_PACK_ORDER(T) \
  };
ZELVAR_PACK_EMPTY(normal)
ZELVAR_PACK_EMPTY(hyphenate_chars)
struct charlike_space {
  char32_t code_point = 0;
  ZELVAR_PACK_ORDER(charlike_space)
};
ZELVAR_PACK_EMPTY(pre_space)
ZELVAR_PACK_EMPTY(newline)
struct leader {
  real number = 0;
  ZELVAR_PACK_ORDER(leader)
};
ZELVAR_PACK_EMPTY(indent)
struct glue {
  real stretchability = 0;
  real shrinkability = 0;
  ZELVAR_PACK_ORDER(glue)
};
}  // namespace charsbox_type_alt
using charsbox_type =
    std::variant<charsbox_type_alt::normal, charsbox_type_alt::hyphenate_chars, charsbox_type_alt::charlike_space,
                 charsbox_type_alt::pre_space, charsbox_type_alt::newline, charsbox_type_alt::leader,
                 charsbox_type_alt::indent, charsbox_type_alt::glue>;

// Space glyphs that belong before or after a run.
namespace charsbox_lrspace_alt {
ZELVAR_PACK_EMPTY(no_lrspace)
struct lspace {
  grapheme_array space;  // one grapheme
  ZELVAR_PACK_ORDER(lspace)
};
struct rspace {
  grapheme_array space;
  ZELVAR_PACK_ORDER(rspace)
};
struct lrspace {
  grapheme_array before, after;
  ZELVAR_PACK_ORDER(lrspace)
};
}  // namespace charsbox_lrspace_alt
using charsbox_lrspace = std::variant<charsbox_lrspace_alt::no_lrspace, charsbox_lrspace_alt::lspace,
                                      charsbox_lrspace_alt::rspace, charsbox_lrspace_alt::lrspace>;

// A run of shaped characters; charsbox_y is its baseline.
struct charsbox {
  real charsbox_x = 0;
  real charsbox_y = 0;
  real charsbox_w = 0;
  grapheme_array charsbox_cs;
  charsbox_segments charsbox_extra;
  pack::charsbox_type charsbox_type;
  css::box::direction direction = css::box::direction::ltr;
  css::box::writing_mode charsbox_writing_mode = css::box::writing_mode::horizontal;
  pack::charsbox_lrspace charsbox_lrspace;
  pdf::content_item::content_item charsbox_content_item;
  ZELVAR_PACK_ORDER(charsbox)
};

using prepack::out_of_line;

namespace spanbox_sub_info_alt {
ZELVAR_PACK_EMPTY(no_spanbox_sub_info)
struct spanbox_sub_info {
  out_of_line<grapheme_list> spanbox_ellipsis;
  out_of_line<std::optional<std::string>> spanbox_expansion_text;
  ZELVAR_PACK_ORDER(spanbox_sub_info)
};
}  // namespace spanbox_sub_info_alt
using spanbox_sub_info =
    std::variant<spanbox_sub_info_alt::no_spanbox_sub_info, spanbox_sub_info_alt::spanbox_sub_info>;

// A line item: an inline element's box with its items (spanbox), an atomic
// inline box (inline_box) or a run of characters (chars).
using spanbox = std::variant<nested_spanbox, box, charsbox>;
// A line's items, and a span's. Nearly every line holds one or two, and a
// book's lines all live until their page is written: their room is cut from
// the thread's chunk store, which a page's lines leave whole when they go.
// From the general allocator, each list was taken and freed long apart, and
// both cost more than filling it.
using spanbox_list = std::vector<spanbox, prepack::detail::chunk_allocator<spanbox>>;
using spanboxes = shared<spanbox_list>;

// The span twins share their fields; only the type of their items differs.
#define ZELVAR_PACK_SPANBOX_FIELDS(content_type)                  \
  real spanbox_x = 0;                                             \
  real spanbox_y = 0;                                             \
  real spanbox_w = 0;                                             \
  real spanbox_h = 0;                                             \
  real spanbox_base = 0;                                          \
  real spanbox_dx = 0;                                            \
  content_type spanbox_content;                                   \
  content_order spanbox_content_order = content_order::same_as_logical_order; \
  style_ref spanbox_style;                                        \
  held<used_style::used_style> spanbox_used_style;                \
  held<font_metrics::font_metrics_scaled> spanbox_font_metrics;   \
  shared<prepack::element_origin> spanbox_element_origin;           \
  prepack::element_type spanbox_type;                             \
  pack::spanbox_sub_info spanbox_sub_info;

struct nested_spanbox {
  ZELVAR_PACK_SPANBOX_FIELDS(spanboxes)
  ZELVAR_PACK_ORDER_DECLARED(nested_spanbox)
};

// A span while its line is assembled: its own data, its items travel beside
// it. The only value of its item list is the empty list.
struct no_spanboxes {
  ZELVAR_PACK_ORDER(no_spanboxes)
};
struct proto_nested_spanbox {
  ZELVAR_PACK_SPANBOX_FIELDS(no_spanboxes)
  ZELVAR_PACK_ORDER(proto_nested_spanbox)
};
#undef ZELVAR_PACK_SPANBOX_FIELDS

// One move of a box by (dx, dy), as util's movers make it: x + dx, y - dy.
struct box_move {
  real dx = 0;
  real dy = 0;
  ZELVAR_PACK_ORDER(box_move)
};

namespace proto_spanbox_alt {
struct proto_spanbox;
struct proto_inline_box;
}  // namespace proto_spanbox_alt
using proto_spanbox = std::variant<proto_spanbox_alt::proto_spanbox, proto_spanbox_alt::proto_inline_box, charsbox>;
using proto_spanboxes = list_of<proto_spanbox>;

struct linebox {
  real linebox_x = 0;
  real linebox_w = 0;
  real linebox_base = 0;
  std::optional<real> linebox_indent;  // the text indent, when the line starts with it
  spanboxes linebox_content;
  content_order linebox_content_order = content_order::same_as_logical_order;
  held<font_metrics::font_metrics_scaled> linebox_font_metrics;
  grapheme_list linebox_ellipsis;
  // How far the line box reaches below its baseline: what follows the line
  // starts there. A reader that stacks more below lines whose block is
  // shorter than they are (a height of its own) finds their foot here.
  real linebox_depth = 0;
  ZELVAR_PACK_ORDER_DECLARED(linebox)
};

// A paragraph item: a line, or a float placed between lines.
using parabox = std::variant<linebox, box>;
using paraboxes = list_of<parabox>;

// ---- Box contents ----

namespace box_content_alt {
struct with_abs;
struct boxes {
  pack::boxes children;
  ZELVAR_PACK_ORDER(boxes)
};
// Top captions, the table box(es), bottom captions.
struct table_anony_box {
  pack::boxes children;
  ZELVAR_PACK_ORDER(table_anony_box)
};
struct table {
  shared<tablebox> grid;
  ZELVAR_PACK_ORDER(table)
};
struct table_row {
  tablecellboxes cells;
  ZELVAR_PACK_ORDER(table_row)
};
struct flex {
  flexbox lines;
  ZELVAR_PACK_ORDER(flex)
};
struct para {
  paraboxes items;
  ZELVAR_PACK_ORDER_DECLARED(para)
};
struct list {
  shared<listbox> item;
  ZELVAR_PACK_ORDER(list)
};
struct columns {
  shared<multicols> cols;
  ZELVAR_PACK_ORDER(columns)
};
struct svg {
  shared<svgbox> drawing;
  ZELVAR_PACK_ORDER(svg)
};
struct image {
  shared<imagebox> picture;
  ZELVAR_PACK_ORDER(image)
};
struct form_control_placeholder {
  shared<formcontrolbox> control;
  ZELVAR_PACK_ORDER(form_control_placeholder)
};
}  // namespace box_content_alt

// The empty child list comes first, so that a default content is that list:
// a default `with_abs` would wrap another default content without end.
using box_content = std::variant<box_content_alt::boxes, box_content_alt::with_abs, box_content_alt::table_anony_box,
                                 box_content_alt::table, box_content_alt::table_row, box_content_alt::flex,
                                 box_content_alt::para, box_content_alt::list, box_content_alt::columns,
                                 box_content_alt::svg, box_content_alt::image,
                                 box_content_alt::form_control_placeholder>;

namespace box_content_alt {
// A content with the boxes of the positioned descendants whose containing
// block is this box; it may wrap any other content.
struct with_abs {
  shared<pack::box_content> content;
  pack::boxes abs_boxes;
  ZELVAR_PACK_ORDER(with_abs)
};
}  // namespace box_content_alt

struct box {
  real box_x = 0;  // left edge of the border box
  real box_y = 0;  // top edge, y up
  real box_w = 0;
  real box_h = 0;
  pack::box_content box_content;
  style_ref box_style;
  held<used_style::used_style> box_used_style;
  shared<prepack::element_origin> box_element_origin;
  prepack::element_type box_type;
  // The content is drawn a quarter turn round: its writing mode differs from
  // that of the area it was packed into.
  bool rotate_content : 1 = false;
  ZELVAR_PACK_ORDER(box)
};

namespace proto_spanbox_alt {
struct proto_spanbox {
  proto_nested_spanbox span;
  proto_spanboxes children;
  ZELVAR_PACK_ORDER_DECLARED(proto_spanbox)
};
// An atomic inline with the positioned blocks met inside it, whose static
// positions move with it. While the line is assembled the box is moved
// several times (aligned, lowered to the baseline, shifted, reflected): its
// own edges and the blocks move at once, but its content only records the
// moves in `pending`, to make them in one copy of its tree, in the same
// order, when the content is read or the line is finished
// (util::settle_inline_box). An inline table nested in a line of an inline
// table is copied once per level so, not once per move.
struct proto_inline_box {
  pack::box box;
  pack::abs_blocks abs_blocks;
  std::vector<box_move> pending;
  ZELVAR_PACK_ORDER(proto_inline_box)
};
}  // namespace proto_spanbox_alt

// ---- Payloads ----

struct rowbox {
  box row_content;  // its content is table_row
  real row_base = 0;
  // A cell's content runs below the row's box: nothing else drawn in the
  // room the row was given may come after it there.
  bool row_overran = false;
  ZELVAR_PACK_ORDER(rowbox)
};

struct tablecellbox {
  std::int64_t tablecell_start_row_num = 0;
  std::int64_t tablecell_last_row_num = 0;
  std::int64_t tablecell_log_col_num = 0;
  std::int64_t tablecell_colspan = 1;
  std::int64_t tablecell_rowspan = 1;
  box tablecell_content;
  ZELVAR_PACK_ORDER(tablecellbox)
};

// A cell rectangle with the collapsed borders to paint on it.
struct border_box {
  real border_box_x = 0;
  real border_box_y = 0;
  real border_box_w = 0;
  real border_box_h = 0;
  css::box::borders collapsed_borders;
  ZELVAR_PACK_ORDER(border_box)
};

struct tablebox {
  rowboxes thead;
  rowboxes tbody;
  rowboxes tfoot;
  list_of<border_boxes> borders;  // per row of the fragment
  ZELVAR_PACK_ORDER(tablebox)
};

struct flexlinebox {
  real flexlinebox_x = 0;
  real flexlinebox_y = 0;
  real flexlinebox_w = 0;
  real flexlinebox_h = 0;
  real flexlinebox_baseline = 0;
  pack::boxes flexlinebox_items;                         // in layout order
  list_of<std::int64_t> flexlinebox_item_src_orders;    // each item's source position
  ZELVAR_PACK_ORDER(flexlinebox)
};

struct listbox {
  pack::boxes list_content;
  std::optional<box> markerbox;
  ZELVAR_PACK_ORDER(listbox)
};

struct columnbox {
  real column_x = 0;
  real column_y = 0;
  real column_w = 0;
  real column_h = 0;
  pack::boxes column_content;
  ZELVAR_PACK_ORDER(columnbox)
};

// A column rule runs down rulebox_length from the top of its centre line.
struct rulebox {
  style_ref rulebox_style;  // the multi-column element's
  util::pos rulebox_pos;
  real rulebox_length = 0;
  ZELVAR_PACK_ORDER(rulebox)
};

struct multicols {
  list_of<columnbox> columns;
  list_of<rulebox> rules;
  ZELVAR_PACK_ORDER(multicols)
};

struct svgbox {
  held<images::svg_image_info> svgbox_content;
  images::svg_image_embed_mode svgbox_embed_mode = images::svg_image_embed_mode::svg_image_embed_by_other;
  util::pos svgbox_pos;  // left and top of the content box
  util::size svgbox_size;
  std::optional<util::ud> svgbox_ud;
  pdf::content_item::content_item svgbox_content_item;
  ZELVAR_PACK_ORDER(svgbox)
};

struct imagebox {
  images::image_id imagebox_content;
  util::pos imagebox_pos;
  util::size imagebox_size;
  pdf::content_item::content_item imagebox_content_item;
  ZELVAR_PACK_ORDER(imagebox)
};

struct formcontrolbox {
  std::optional<real> formcontrolbox_base;
  held<prepack::forms::form_control_block_info> formcontrolbox_block_info;
  ZELVAR_PACK_ORDER(formcontrolbox)
};

#undef ZELVAR_PACK_EMPTY

// The named equality and order of the types other stages compare by name.
// Out of line (box.cpp), like the defaulted operators of the records whose
// items are variants over boxes: a body here would make every file that
// includes this header instantiate the comparisons of the whole box tree.
bool unify_box(const box& a, const box& b);
std::weak_ordering compare_box(const box& a, const box& b);
bool unify_box_content(const box_content& a, const box_content& b);
std::weak_ordering compare_box_content(const box_content& a, const box_content& b);
bool unify_nested_spanbox(const nested_spanbox& a, const nested_spanbox& b);
std::weak_ordering compare_nested_spanbox(const nested_spanbox& a, const nested_spanbox& b);
bool unify_nested_spanbox(const proto_nested_spanbox& a, const proto_nested_spanbox& b);
std::weak_ordering compare_nested_spanbox(const proto_nested_spanbox& a, const proto_nested_spanbox& b);
bool unify_charsbox(const charsbox& a, const charsbox& b);
std::weak_ordering compare_charsbox(const charsbox& a, const charsbox& b);
bool unify_linebox(const linebox& a, const linebox& b);
std::weak_ordering compare_linebox(const linebox& a, const linebox& b);
bool unify_svgbox(const svgbox& a, const svgbox& b);
std::weak_ordering compare_svgbox(const svgbox& a, const svgbox& b);
bool unify_imagebox(const imagebox& a, const imagebox& b);
std::weak_ordering compare_imagebox(const imagebox& a, const imagebox& b);

// All the lists of a tree in pre-order: a node's own list, then those of its
// subtrees in order. own(node) gives the node's list, subtrees(node) its
// children. Walks with its own stack, so depth costs no thread stack.
template <class Node, class Own, class Subtrees>
auto tree_lists_preorder(const Node& root, Own own, Subtrees subtrees) {
  std::remove_cvref_t<decltype(own(root))> out;
  std::vector<const Node*> todo{&root};
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    const auto& mine = own(*n);
    out.insert(out.end(), mine.begin(), mine.end());
    const auto& kids = subtrees(*n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(&*it);
  }
  return out;
}

}  // namespace zelvar::pack
