#pragma once
// Packing one layout block into the areas of a page or column: the spine of
// block layout. A call settles the block's margins and clearance, hands its
// content to the packer of its kind, and returns the box of the part that
// fits, what remains for the next page or column, and a retry cookie with
// which the caller may later ask the same block to end earlier.
//
// Nothing is changed in place: a call that places nothing returns `none`
// with the page state, gap and areas exactly as it received them. The only
// state that crosses calls is the cookie, which the caller keeps and hands
// back. Cookies hold earlier page states and trial entries by shared
// pointer, so keeping one costs a few pointers.
//
// Content of later stages (paragraphs, tables, flex containers, columns)
// reaches its packer through pack/block/stages.h; a stage that is not
// linked fails with an internal error naming it, never with a guess.
#include "pack/block/records.h"  // first: see there
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box.h"
#include "css/style/style.h"
#include "pack/block/areas.h"
#include "pack/block/margin_collapsing.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::blocks {
struct temp_blocks_res;
}
namespace zelvar::pack::para_main {
struct total_fit_choices;  // line breaking's record of the lines it chose
}

namespace zelvar::pack::block {

struct bcontent_res;
// What a `class_c` cookie keeps: the content result of an earlier attempt
// with the state it left, reused instead of laying the content out again.
struct class_c_state;

namespace less_cookie_alt {
struct no_break_avail {};
struct pack_less_not_yet_implemented {};
struct shrink_avail_by {
  double amount = 0;
};
struct blocks_have_rem {};
struct blocks {
  // The trial entries of a block list, newest first.
  std::shared_ptr<const std::vector<pack::blocks::temp_blocks_res>> entries;
};
struct class_c {
  std::shared_ptr<const class_c_state> state;
};
struct para_total_fit {
  std::shared_ptr<const para_main::total_fit_choices> choices;
};
struct para_best_fit {
  std::int64_t count = 0;
};
}  // namespace less_cookie_alt
using less_cookie = std::variant<less_cookie_alt::no_break_avail, less_cookie_alt::pack_less_not_yet_implemented,
                                 less_cookie_alt::shrink_avail_by, less_cookie_alt::blocks_have_rem,
                                 less_cookie_alt::blocks, less_cookie_alt::class_c, less_cookie_alt::para_total_fit,
                                 less_cookie_alt::para_best_fit>;
// Absent on a first attempt.
using pack_less = std::optional<less_cookie>;

// Everything fitted (with the cookie to ask for less), or this remains.
template <class T>
struct all_packed_or {
  struct all_packed {
    less_cookie cookie;
  };
  struct remaining {
    T rest;
  };
};
template <class T>
using cookie_or_rem = std::variant<typename all_packed_or<T>::all_packed, typename all_packed_or<T>::remaining>;
template <class T>
using all_packed = typename all_packed_or<T>::all_packed;
template <class T>
using remaining = typename all_packed_or<T>::remaining;

// (top, bottom) of what counts as content.
using top_bottom = std::pair<double, double>;

namespace bcontent_res_alt {
struct packed_main {
  box_content content;
  cookie_or_rem<prepack::bcontent> rest;
  top_bottom edges;
};
struct packed_page_stuff {
  prepack::bcontent rest;
};
struct none {};
}  // namespace bcontent_res_alt
struct bcontent_res : std::variant<bcontent_res_alt::packed_main, bcontent_res_alt::packed_page_stuff,
                                   bcontent_res_alt::none> {
  using variant::variant;
};

namespace block_res_alt {
struct packed_main {
  pack::box box;
  cookie_or_rem<prepack::block> rest;
  top_bottom edges;
};
struct packed_page_stuff {
  prepack::block rest;
};
struct none {};
}  // namespace block_res_alt
using block_res = std::variant<block_res_alt::packed_main, block_res_alt::packed_page_stuff, block_res_alt::none>;

struct class_c_state {
  page_info pi;
  areas::areas areas;
  margin_collapsing::gap gap;
  bcontent_res res;
};

// What every packer returns: the result and the state after it.
template <class R>
struct packed {
  R res;
  page_info pi;
  margin_collapsing::gap gap;
  areas::areas areas;
};

// The cookie accessors for retries: each raises an internal error when the
// cookie is another alternative.
std::int64_t para_best_fit_count(const less_cookie& c);
const std::shared_ptr<const para_main::total_fit_choices>& para_total_fit_choices(const less_cookie& c);
const std::shared_ptr<const std::vector<pack::blocks::temp_blocks_res>>& blocks_entries(const less_cookie& c);

struct pack_block_args {
  bool in_columns = false;
  std::optional<double> containing_height;
  css::box::direction direction = css::box::direction::ltr;
  block_type type = block_type_alt::inflow_block{};
  std::optional<double> top_limit;
  double containing_width = 0;
  pack_less cookie;
  // Whether the caller may hand the result's cookie back to ask for less.
  // One that never does (a table cell, whose rest is read from the
  // content that remains, or a page's flow) says so: no retry state is
  // made for it, and the cookie it gets is `no_break_avail`.
  bool may_retry = true;
  // Set when the block is one whose rest is never packed (a static, inline
  // or measured flex block) and content was left over at the area's foot:
  // the caller is the only one who can tell that it was lost.
  bool* rest_left_out = nullptr;
};

// One block with its used style.
packed<block_res> pack_block(const pack_block_args& args, const prepack::block& b,
                             const used_style::used_style_ptr& used, const page_info& pi,
                             const margin_collapsing::gap& bottom_gap, const margin_collapsing::gap& gap,
                             const areas::areas& a);

// One block for a caller that holds only its parent's used style: the used
// style is computed here from the areas.
packed<block_res> pack_child_block(const used_style::used_style_ptr& parent_used, css::box::direction direction,
                                   bool in_columns, const block_type& type, std::optional<double> top_limit,
                                   const pack_less& cookie, const prepack::block& b, const page_info& pi,
                                   const margin_collapsing::gap& bottom_gap, const margin_collapsing::gap& gap,
                                   const areas::areas& a, bool may_retry = true);

// The content of a block whose margins and content areas are settled,
// handed to the packer of its kind.
packed<bcontent_res> pack_content(bool in_columns, css::box::writing_mode replaced_mode, const prepack::block& b,
                                  const used_style::used_style_ptr& used, const used_style::used_indent& indent,
                                  std::int64_t column_count, const pack_less& cookie, const page_info& pi,
                                  const margin_collapsing::gap& bottom_gap, const margin_collapsing::gap& gap,
                                  const areas::areas& a, bool may_retry = true);

// ---- Turning a quarter ----
//
// A block whose writing mode differs from its fragmentainer's is laid out
// in its own frame: its physical sides are turned a quarter first, and
// painting turns the box back. Clockwise, each side's margin, padding,
// border and offset moves to the next side (left to top, top to right)
// and each corner radius to the next corner; width and height, and their
// limits, trade places. The counter-clockwise turn undoes it. Replacement
// borders, when given, are taken as the new borders instead.
css::style::style_ptr turn_style_cw(const css::style::style_ptr& s,
                                    const std::optional<css::box::borders>& borders = std::nullopt);
css::style::style_ptr turn_style_ccw(const css::style::style_ptr& s,
                                     const std::optional<css::box::borders>& borders = std::nullopt);
// Into a vertical frame counter-clockwise, into a horizontal one clockwise.
css::style::style_ptr turn_style(css::box::writing_mode target, const css::style::style_ptr& s);
// For painting a turned box: its borders and paddings clockwise; margins,
// width and height stay.
used_style::used_style_ptr turn_used_style(const used_style::used_style_ptr& u);
// The block, and every block and table part inside it, turned into the
// target frame; absolutely positioned blocks keep their own frame.
prepack::block turn_block(css::box::writing_mode target, const prepack::block& b);
prepack::bcontent turn_content(css::box::writing_mode target, const prepack::bcontent& c);

// Whether what remains of a block's content still holds content in flow
// (every block counting when `every_block_counts`).
bool remaining_inflow_content(const page_info& pi, const cookie_or_rem<prepack::bcontent>& rest,
                              bool every_block_counts);

// Whether a footnote's continuation begins with a piece of columns that
// overflowed their set height, sized by what it fills.
bool resumes_sized_column_overflow(const prepack::block& b);

}  // namespace zelvar::pack::block
