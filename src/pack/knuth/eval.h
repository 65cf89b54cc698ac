#pragma once
// Item evaluation: settling an item when a line breaker reaches it, for the
// line it will land on. Text is shaped with the first-line styles on line 1
// (when the item has them) and with its own styles elsewhere; glue, spaces
// and hyphens are measured from the space and hyphen glyphs of their fonts.
// Each evaluation starts again from the item's own fields; only the page
// state threads along the line.
//
// A counter's text comes from the page's values, and the page state notes
// which page numbers it read. A footnote call numbers its footnote (the
// counter's reset in the footnote's style first), stores the number on the
// footnote's element and queues the numbered footnote for the page or its
// column. Inline blocks are laid out by block layout
// (eval_inline.h). Script functions depend on the script host; until it is
// built, evaluating one stops the job with a message that names it.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "pack/knuth/knuth.h"
#include "pack/knuth/measure.h"

namespace zelvar::prepack {
struct element_stuff;
}

namespace zelvar::pack::knuth {

// What evaluation needs besides the item: the line mode n (1 for the first
// line), the container's used height and width (for percentage sizes of
// inline blocks) and the paragraph's direction.
struct eval_in {
  std::int64_t n = 1;
  std::optional<real> used_height;
  css::box::direction direction = css::box::direction::ltr;
  real container_width = 0;
  // Set by a line scan, which stops at an out-of-flow block and places it
  // from the item as it was before evaluation, reading only a float's
  // width of the evaluated one: such blocks are then not packed.
  bool outflow_unpacked = false;
  // Set by total fit, whose walk ends at a side float right after
  // evaluating it and whose lines hold nothing of it: of such a float it
  // reads the width alone. One whose packing can leave no mark but in its
  // own result (see eval_inline.cpp) is then packed until one evaluation
  // has packed it without a message, and afterwards measured for its
  // width.
  bool quiet_floats_unpacked = false;
};

struct eval_out {
  knuth item;
  page_info pi;
  items after;
  // A script function's result changed and the items after it were
  // rewritten; the caller starts the line again.
  bool changed = false;
};

// The evaluated item, for a caller that keeps the page state and the
// items after it itself. Nearly every item (words, spaces, hyphens) leaves
// both alone, and then nothing but the item is made: the page state comes
// back only where evaluation moved it (a counter, a footnote call, an
// inline block). The items after are never rewritten here: script
// functions, which could, stop the job.
struct eval_item_out {
  knuth item;
  std::optional<page_info> pi;
  // Built through a constructor, not as an aggregate: GCC zero-fills the
  // whole record (over 300 bytes) before building an aggregate that holds
  // the optional page state, at every evaluation.
  template <class K, class P>
    requires(!std::is_same_v<std::decay_t<K>, std::in_place_t>)
  eval_item_out(K&& k, P&& p) : item(std::forward<K>(k)), pi(std::forward<P>(p)) {}
  // The item built in place from `a`, the page state left alone.
  template <class... A>
  explicit eval_item_out(std::in_place_t, A&&... a) : item(std::forward<A>(a)...) {}
};
eval_item_out eval_item_with(const text_measurer& m, const eval_in& in, const page_info& pi, const knuth& item,
                             const items& after);

// The same evaluation with the item made straight in a list cell of its
// own, for a caller that puts it in front of a list (take_onto): an
// eval_item_out's item would be moved into a new cell there and destroyed
// after, at every item a walk evaluates. Only where the item is made
// differs from eval_item_with's.
struct eval_cell_out {
  plist_builder<knuth> cell;  // the one item
  std::optional<page_info> pi;
  const knuth& item() const { return cell.back(); }
  template <class K, class P>
    requires(!std::is_same_v<std::decay_t<K>, std::in_place_t>)
  eval_cell_out(K&& k, P&& p) : pi(std::forward<P>(p)) {
    cell.emplace_back(std::forward<K>(k));
  }
  template <class... A>
  explicit eval_cell_out(std::in_place_t, A&&... a) {
    cell.emplace_back(std::forward<A>(a)...);
  }
  // The same in a cell of the thread's pool (plist_builder's
  // emplace_back_pooled, whose terms hold).
  struct pooled_t {};
  template <class... A>
  [[gnu::always_inline]] explicit eval_cell_out(pooled_t, A&&... a) noexcept {
    cell.emplace_back_pooled(std::forward<A>(a)...);
  }
  // Inline in the breakers' loops, which destroy one at every item: first
  // fit's scan called it there once the loop grew past a size.
  [[gnu::always_inline]] ~eval_cell_out() = default;
};

// A space's glyphs and the measures its glue takes from them and from the
// style, which the mapping's key holds: a memo that keeps them together
// spares each space of a walk the style's word spacing and font size, two
// calls at every space.
struct space_glue {
  mapped_text mapped;
  real width = 0, stretchability = 0, shrinkability = 0;
};

// The space and hyphen glyphs that glue and soft hyphens map to, kept by
// font request and style. A paragraph's thousands of spaces and hyphen
// points share a handful of styles, and mapping one again costs a probe of
// the fonts' text memo (a hash and a compare of the text) each time. A
// mapping is decided by the measurer, the request, the style and, for a
// hyphen, the direction (its text comes from the style): the memo keys on
// the last three and holds only for one measurer in one state, so its
// owner clears it before it is used with another. It holds the request and
// the style it keys on, so that neither address is reused while it does.
// A hyphen text the fonts would map afresh each time (a character at
// shaped_text_memo::first_high or above) is not kept: mapped again, it
// logs again, as it does without the memo.
//
// The memo also lends evaluation the styles handles of the items it
// makes, from references taken a batch at a time (styles_credits): a walk
// evaluates its paragraph's words, spaces and hyphens over a few records.
//
// And it finds, once a walk, the thread's words measured (word_front in
// eval.cpp), by which a word's text object met again is measured without
// hashing and comparing its text for the fonts' memo.
struct word_front;
class mapping_memo {
 public:
  mapping_memo() = default;
  // Declared only because the destructor below is: declaring it would
  // otherwise suppress the implicit moves.
  mapping_memo(const mapping_memo&) = default;
  mapping_memo& operator=(const mapping_memo&) = default;
  mapping_memo(mapping_memo&&) = default;
  mapping_memo& operator=(mapping_memo&&) = default;
  // Out of line: both are seldom run, and inline they grew each breaker
  // that holds a memo.
  ~mapping_memo();
  void clear();
  // A handle on s's record for an evaluated item, as a copy of s would be.
  [[gnu::always_inline]] styles_ref share_styles(const styles_ref& s) { return credits_.copy(s); }
  // The hyphen mapping kept for the key, or null; good until the memo
  // keeps another or is cleared. By identity: a style equal in value but
  // made apart is mapped once more, which costs a mapping and changes
  // nothing. Inline: asked at every soft hyphen a walk evaluates, nearly
  // always found among the first few entries, and the call cost a third
  // of the search.
  [[gnu::always_inline]] const mapped_text* find(const req_ref& req, const style_ref& style,
                                                css::box::direction dir) const {
    for (const entry& e : hyphens_)
      if (e.style.ptr() == style.ptr() && e.req == req && e.dir == dir) return &e.mapped;
    return nullptr;
  }
  const mapped_text& keep(const req_ref& req, const style_ref& style, css::box::direction dir, mapped_text mapped);
  // The same for spaces, which are mapped left to right: the space and its
  // glue kept for the request and style, or null.
  [[gnu::always_inline]] const space_glue* find_space(const req_ref& req, const style_ref& style) const {
    for (const space_entry& e : spaces_)
      if (e.style.ptr() == style.ptr() && e.req == req) return &e.glue;
    return nullptr;
  }
  const space_glue& keep_space(const req_ref& req, const style_ref& style, space_glue glue);
  // The thread's words measured, found at the first word: a memo lives for
  // one walk, within which the thread's tables stay.
  [[gnu::always_inline]] word_front& front() { return front_ ? *front_ : find_front(); }
  // The same once found, else null, with no call.
  word_front* found_front() const { return front_; }
  // share_styles's answer made inline with no refill (styles_credits'
  // ready_for and copy_ready).
  [[gnu::always_inline]] bool styles_ready(const styles_ref& s) const { return credits_.ready_for(s); }
  [[gnu::always_inline]] styles_ref share_ready_styles(const styles_ref& s) noexcept {
    return credits_.copy_ready(s);
  }

 private:
  word_front& find_front();
  struct entry {
    req_ref req;
    style_ref style;
    css::box::direction dir = css::box::direction::ltr;
    mapped_text mapped;
  };
  struct space_entry {
    req_ref req;
    style_ref style;
    space_glue glue;
  };
  std::vector<entry> hyphens_;
  std::vector<space_entry> spaces_;
  styles_credits credits_;
  word_front* front_ = nullptr;
};

// The same, mapping spaces and hyphens through the memo.
eval_item_out eval_item_with(const text_measurer& m, const eval_in& in, const page_info& pi, const knuth& item,
                             const items& after, mapping_memo& memo);
// The head of `rest` (the items after it are its tail) made in a cell of
// its own, through the memo.
eval_cell_out eval_item_cell(const text_measurer& m, const eval_in& in, const page_info& pi, const items& rest,
                             mapping_memo& memo);

// Items evaluated on this thread, all told, whose result may read the
// page state or the container (counters, opens, inline blocks and other
// boxes but the pieces of words cut at overflow, footnote calls): a walk
// that sees the count unchanged from its start to its end evaluated
// nothing that another page or width could make otherwise.
std::int64_t context_items_evaluated();
// Of those, the ones that read or move of the page state its footnote
// counter alone: footnote calls whose style resets no footnote counter,
// and counter boxes showing the footnote counter. A walk whose count above
// grew by no more than this one evaluated items that come out the same on
// another page wherever the counter stands where it stood.
std::int64_t numbered_items_evaluated();

// Of the latest inline block evaluated on this thread (the outermost, which
// finishes last), since this was last asked: how many items it added to
// the count above, itself and those inside that were evaluated (a packing
// kept from before evaluates none of them again), and whether its packing
// logged no message (but a face's first load or use or a font request's
// first resolution) and took no column identity, so that packing it once
// more, from another page's state, names no page of its own. Asked with
// no block evaluated since, none was counted and none is repeatable.
struct inline_block_reads {
  std::int64_t counted = 0;
  bool repeatable = false;
};
inline_block_reads take_inline_block_reads();

// The counts above as they stand, with the footnote calls evaluated and
// the latest inline block's reads, for a packing taken from a memo to
// leave them as the packing it repeats left them: the walks around it
// read them to tell what the page or the container decided.
struct eval_counts {
  std::int64_t context = 0, keyed = 0, sided = 0, numbered = 0, footnote_calls = 0;
  inline_block_reads last_inline;
  std::uint64_t last_inline_writes = 0;  // how often the latest reads were set or taken
};
eval_counts eval_counts_now();
// Adds what was counted from `before` to `after`, and leaves the latest
// inline block's reads as `after` has them where they were set or taken
// in between.
void repeat_eval_counts(const eval_counts& before, const eval_counts& after);

// The numbers footnote calls gave their elements, in the order given, while
// one of these is alive on the thread (the outermost ends the list): a
// packing taken from a memo gives its calls' elements their numbers again,
// as the packing it repeats did, for what reads them after the page
// (nothing reads them while a float is packed, but where a parsed value
// reads an element's counters by target).
struct given_number {
  dom::element_ref element;
  std::int64_t number = 0;
};
class footnote_numbers_listed {
 public:
  footnote_numbers_listed();
  ~footnote_numbers_listed();
  footnote_numbers_listed(const footnote_numbers_listed&) = delete;
  footnote_numbers_listed& operator=(const footnote_numbers_listed&) = delete;
};
// How many numbers were listed so far, and those listed from `from` on.
std::size_t footnote_numbers_given();
std::vector<given_number> footnote_numbers_since(std::size_t from);
// Leaves of those listed from `from` on only the last each element was
// given, in the order given: an element shows only the number it was given
// last, and the trials of a deep nesting give the same ones over and over.
void keep_last_footnote_numbers(std::size_t from);
// Gives the elements these numbers again, in order, and lists them.
void give_footnote_numbers(const std::vector<given_number>& numbers);

// Inline blocks evaluated on this thread that read of the page state only
// what a page_key keeps (see eval_inline.cpp) and moved none of it: a walk
// that evaluated such blocks and nothing counted above holds for another
// page of the same key.
std::int64_t keyed_items_evaluated();
// Of those, the ones that may read the page side (see
// eval_inline_block_keyed): a walk whose keyed blocks are none of these
// holds for a page of the same key on either side.
std::int64_t sided_items_evaluated();
struct page_key {
  std::uint64_t body_height = 0;  // the bits
  // The bits of the body's top: a list item's outside marker is packed in
  // the body's own area and then set on the content's baseline, so its
  // place in the block is rounded from there.
  std::uint64_t body_top = 0;
  bool right_page = false;
  css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;
  bool max_page_area = false;
  friend bool operator==(const page_key&, const page_key&) = default;
};
page_key page_key_of(const page_info& pi);
// Equal, or (`sided` false) equal but for the page side.
bool keys_alike(const page_key& a, const page_key& b, bool sided);

bool has_first_line_style(const knuth& k);

// An inline element's open is made anew only for the footnote number its
// tooltip may show: the element's data when it has a tooltip, else null
// (the open evaluates to itself).
const prepack::element_stuff* open_tooltip_stuff(const box_alt::open& o);

// The evaluations of the two space boxes, also used by line packing.
struct space_eval {
  real width = 0;
  knuth_box box;
};
space_eval eval_pre_space(const text_measurer& m, std::int64_t n, const box_alt::pre_space& b);
space_eval eval_charlike_space(const text_measurer& m, std::int64_t n, const box_alt::charlike_space& b);

}  // namespace zelvar::pack::knuth
