#pragma once
// The page state threaded through every layout step of a page: the pass's
// environment and the current page's numbers, areas and counters (general),
// what a packer may do (flags), what was met on the page and must be placed
// later (accum), and what is placed besides the flow (packed stuff).
//
// Never changed in place, so the page-break search can return to any earlier
// state: an update copies the one record it changes and shares the others,
// and the pending lists grow by sharing cells, never by copying. The three
// mutable cells of a pass (column identities, hyphenation dictionaries,
// language ranges) are shared by every copy and compare by identity;
// backtracking does not undo what they learned. One thread per job: the
// cells are not guarded.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/rlist.h"
#include "base/rqueue.h"
#include "css/page/page.h"
#include "image/color_conversion.h"
#include "css/props/box.h"
#include "image/color_conversion.h"
#include "log/context.h"
#include "pack/paginator/box.h"
#include "pack/paginator/pack.h"
#include "pack/paginator/packed_stuff.h"
#include "prepack/counters.h"
#include "prepack/doc_env.h"
#include "prepack/running_values.h"
#include "prepack/targets.h"

namespace zelvar::log {
struct log;
}
namespace zelvar::resource::loader {
struct loader;
}
namespace zelvar::dom {
struct dom_document;
}
namespace zelvar::hostjs {
struct host_js;  // the script host, when scripts run
}
namespace zelvar::fonts {
struct fonts;
}
namespace zelvar::pdf::profile {
struct pdf_profile;
}
namespace zelvar::resource::locator {
struct locator;
}
namespace zelvar::css::page {
struct page_style;
}  // namespace zelvar::css::page
namespace zelvar::pack::columns {
struct columns_info;  // column width, gap and count of a multi-column box
}
namespace zelvar::pack {
struct prev_inline_footnote;  // the run of inline footnotes being continued
}

namespace zelvar::pack {

// A mutable cell shared by every copy of a page state in a pass.
template <class T>
class cell {
 public:
  cell() = default;
  explicit cell(std::shared_ptr<T> p) : p_(std::move(p)) {}
  const std::shared_ptr<T>& ptr() const { return p_; }

 private:
  std::shared_ptr<T> p_;
};
template <class T>
bool operator==(const cell<T>& a, const cell<T>& b) {
  return a.ptr() == b.ptr();
}
template <class T>
std::strong_ordering operator<=>(const cell<T>& a, const cell<T>& b) {
  return std::compare_three_way{}(a.ptr().get(), b.ptr().get());
}

// A list that grows without copying: appending makes one cell and shares
// the rest. Ordered from its newest element back, so a newest-first list
// orders lexicographically.
template <class T>
using grow_list = rlist::rlist<T>;

// A list that also gives up its first element without copying the rest:
// the footnotes waiting are packed from its front while more are called.
template <class T>
using pending_list = rlist::rqueue<T>;

using counter_list = list_of<prepack::counters::counter>;

struct page_float {
  shared<prepack::block> pf_block;
  css::box::float_position pf_position = css::box::float_position::top;
  css::box::float_modifier pf_modifier = css::box::float_modifier::normal;
  std::int64_t pf_defer_pages = 0;  // pages still to wait
  css::box::float_defer_side pf_defer_side = css::box::float_defer_side::either;
  css::box::float_defer_column pf_defer_column = css::box::defer_column{0};
  real pf_natural_pos = 0;  // the y where the float was met
  ZELVAR_PACK_ORDER(page_float)
};

namespace inline_footnote_alt {
// The part of a run left over from an earlier page.
struct leftover_inline {
  shared<prepack::block> block;
  ZELVAR_PACK_ORDER(leftover_inline)
};
struct span {
  shared<prepack::span> content;
  style_ref style;
  ZELVAR_PACK_ORDER(span)
};
}  // namespace inline_footnote_alt
using inline_footnote = std::variant<inline_footnote_alt::leftover_inline, inline_footnote_alt::span>;

namespace footnote_thing_alt {
struct block_footnote {
  shared<prepack::block> block;
  ZELVAR_PACK_ORDER(block_footnote)
};
struct inline_footnote {
  list_of<pack::inline_footnote> items;
  ZELVAR_PACK_ORDER(inline_footnote)
};
}  // namespace footnote_thing_alt
using footnote_thing = std::variant<footnote_thing_alt::block_footnote, footnote_thing_alt::inline_footnote>;

// A flow name with the blocks of that flow.
template <class T>
struct keyed_name {
  std::string name;
  T items;
  ZELVAR_PACK_ORDER(keyed_name)
};

// A column key (an integer) with the items waiting for that column.
template <class T>
struct keyed {
  std::int64_t key = 0;
  T items;
  ZELVAR_PACK_ORDER(keyed)
};
using column_floats = list_of<keyed<grow_list<page_float>>>;
using column_footnotes = list_of<keyed<pending_list<footnote_thing>>>;

struct column_info {
  style_ref columns_style;
  held<columns::columns_info> columns_info;
  bool prev_clear = false;
  std::int64_t column_number = 1;
  areas::area column_area;
  ZELVAR_PACK_ORDER(column_info)
};

// What a packer may do; bits of one word. A page starts with all but
// last_column and refuse_unfit set.
struct flags {
  bool max_page_area : 1 = true;  // nothing has taken room from the area yet
  bool pack_page_stuff : 1 = true;
  bool pack_column_stuff : 1 = true;
  bool last_column : 1 = false;
  // No multi-column block around the packer has a column after this one.
  bool in_last_columns : 1 = true;
  bool content_follows : 1 = true;
  bool content_follows_child : 1 = true;
  // A list that nothing of fits is refused even on the largest area: a column flex item above it may cut its
  // margins. Set below such an item, it reaches the normal flow (a table's captions too) and nested column items.
  bool refuse_unfit : 1 = false;
  // A side float cut at the foot of this page or column is drawn down to
  // that foot (a float inside it counts): the room beside it has no foot
  // left for page floats or footnotes. Set by the float, it reaches the
  // blocks after it in the same flow and those nested in them.
  bool float_drawn_to_foot : 1 = false;
  ZELVAR_PACK_ORDER(flags)
};

struct general {
  held<log::log> log;
  held<resource::loader::loader> loader;
  held<hostjs::host_js> host_js;  // none without scripts
  held<pdf::profile::pdf_profile> pdf_profile;
  std::optional<std::int64_t> generate_tagged_pdf;  // the tagged PDF version, when tagging
  held<color_conversion::color_conversion> color_conversion;
  held<doc_env::doc_env> doc_env;
  held<resource::locator::locator> base;
  held<dom::dom_document> doc;
  areas::area body_wide_area;
  areas::area body_area;
  shared<prepack::page_values> page_values;
  shared<prepack::targets::target_page_nums> target_page_nums;
  list_of<std::int64_t> user_pages_totals;
  css::page::page_progression_flags document_progression_flags;
  std::int64_t pdf_page_num = 1;
  std::int64_t document_page_num = 1;
  std::optional<std::int64_t> user_pages_counter;  // none counts as 1
  list_of<std::int64_t> new_user_pages_totals;     // newest first
  counter_list page_context_counters;              // most recently set first
  held<css::page::page_style> page_style;
  held<fonts::fonts> fonts;
  std::optional<std::int64_t> column_id;
  cell<std::int64_t> column_id_mutvar;
  cell<links::identities> link_ids;  // of the pass's links, tooltips and user annotations
  pack::column_info column_info;
  std::int64_t footnote_counter = 0;
  css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;
  // Set while a block in another writing mode packs its content again
  // because that content broke: nothing of it goes to a later area, so a
  // block nested in it is placed at its own extent, never pushed on.
  bool packs_whole = false;
  css::box::direction frainer_direction = css::box::direction::ltr;
  cell<void> hyph;         // the hyphenation dictionaries loaded in this pass
  cell<void> lang_ranges;  // the language-range data loaded in this pass
  ZELVAR_PACK_ORDER(general)
};

// A block sent to a named flow. Until a margin box first shows it, it still
// carries what it sends elsewhere (footnotes, floats); showing it strips
// that, and the stripped copy replaces it.
struct static_flow_entry {
  bool not_yet_stripped = false;
  shared<prepack::block> block;
  ZELVAR_PACK_ORDER(static_flow_entry)
};

struct accum {
  grow_list<prepack::targets::target_page_counter> link_to_page_context_counters;  // newest first
  grow_list<prepack::targets::target_name> link_to_footnote_counter;  // newest first
  bool link_to_pages_counter = false;
  list_of<keyed_name<grow_list<static_flow_entry>>> static_flows;
  grow_list<page_float> page_floats;         // in order met
  pending_list<footnote_thing> page_footnotes;  // in order met
  held<prev_inline_footnote> prev_page_inline_footnote;
  pack::column_floats column_floats;
  pack::column_footnotes column_footnotes;
  list_of<keyed<held<prev_inline_footnote>>> prev_column_inline_footnotes;
  grow_list<abs_block> abs_blocks;  // newest first
  list_of<std::pair<css::page::region, grow_list<shared<prepack::block>>>> regions;
  // The rests of side floats met in a line and cut at the foot of the area
  // they came first in, in order met. They live only while a paragraph's
  // lines are found: the paragraph takes them back in front of what it
  // leaves for its next area, so that a line undone takes its rest too.
  grow_list<shared<prepack::block>> float_rests;
  ZELVAR_PACK_ORDER(accum)
};

struct page_info {
  shared<pack::general> general;
  pack::flags flags;
  shared<pack::accum> accum;
  shared<packed_stuff::packed_stuff> packed_stuff;  // the default reads as the empty value
  ZELVAR_PACK_ORDER(page_info)
};

// Out of line (page_state.cpp): a body here would instantiate the comparisons
// of every record a page holds in each includer.
bool unify_page_info(const page_info& a, const page_info& b);
std::weak_ordering compare_page_info(const page_info& a, const page_info& b);

// How a block is being packed; never stored in the tree.
namespace static_block_type_alt {
struct static_absolute {
  real static_x = 0;
  ZELVAR_PACK_ORDER(static_absolute)
};
struct static_float {
  ZELVAR_PACK_ORDER(static_float)
};
struct static_normal {
  ZELVAR_PACK_ORDER(static_normal)
};
}  // namespace static_block_type_alt
using static_block_type = std::variant<static_block_type_alt::static_absolute, static_block_type_alt::static_float,
                                       static_block_type_alt::static_normal>;

namespace block_type_alt {
struct absolute_block {
  real static_x = 0, static_y = 0;
  ZELVAR_PACK_ORDER(absolute_block)
};
#define ZELVAR_PACK_MODE(T) \
  struct T {                \
    ZELVAR_PACK_ORDER(T)    \
  };
ZELVAR_PACK_MODE(float_block)
ZELVAR_PACK_MODE(inline_block)
struct static_block {
  pack::static_block_type type;
  ZELVAR_PACK_ORDER(static_block)
};
ZELVAR_PACK_MODE(footnote_block)
ZELVAR_PACK_MODE(page_float_block)
ZELVAR_PACK_MODE(inflow_block)
ZELVAR_PACK_MODE(flex_block)
ZELVAR_PACK_MODE(flex_row_item)
ZELVAR_PACK_MODE(flex_rows_item)
#undef ZELVAR_PACK_MODE
struct flex_col_item {
  bool shrink = false;
  ZELVAR_PACK_ORDER(flex_col_item)
};
}  // namespace block_type_alt
using block_type =
    std::variant<block_type_alt::absolute_block, block_type_alt::float_block, block_type_alt::inline_block,
                 block_type_alt::static_block, block_type_alt::footnote_block, block_type_alt::page_float_block,
                 block_type_alt::inflow_block, block_type_alt::flex_block, block_type_alt::flex_row_item,
                 block_type_alt::flex_rows_item, block_type_alt::flex_col_item>;

bool unify_block_type(const block_type& a, const block_type& b);
std::weak_ordering compare_block_type(const block_type& a, const block_type& b);

enum class page_side : std::uint8_t { left, right };

// True when the page being packed is a right-hand page. There is no
// left-page test of its own: callers negate this one.
bool is_right_page(const page_info& pi);

// The log context of messages about the page being packed.
log::log_context page_log_context(const page_info& pi);

// A page float met by layout, appended to the page's pending floats, with
// its deferral from the float's style.
page_info add_page_float(const page_info& pi, shared<prepack::block> block, const css::style::style& block_style,
                         css::box::float_position position, css::box::float_modifier modifier, double natural_y);
// The same record appended to the column's list; the column's entry moves
// to the front (a new entry goes in front).
page_info add_column_float(const page_info& pi, std::int64_t column_key, shared<prepack::block> block,
                           const css::style::style& block_style, css::box::float_position position,
                           css::box::float_modifier modifier, double natural_y);
// A footnote appended to the column's list, the entry moved to the front.
page_info append_column_footnote(const page_info& pi, std::int64_t column_key, footnote_thing footnote);
// A footnote put at the front of the column's list (the rest of a split
// footnote), the entry moved to the front.
page_info push_column_footnote(const page_info& pi, std::int64_t column_key, footnote_thing footnote);

namespace page_stuff {
// A block the flow sends to a page region, in front of that region's list
// (newest first); the region's entry moves to the front.
page_info add_region_block(const page_info& pi, css::page::region region, shared<prepack::block> block);
// A block of a named static flow or a running element, likewise, marked as
// not shown yet.
page_info add_static_flow_block(const page_info& pi, const std::string& name, shared<prepack::block> block);
}  // namespace page_stuff

}  // namespace zelvar::pack
