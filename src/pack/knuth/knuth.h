#pragma once
// Paragraph items: the boxes, glue and penalties that every line breaker
// works on, with the kinds a formatter needs beyond them (leaders, forced and
// prohibited breaks, inline element edges, inline blocks, anchors of
// out-of-flow blocks, footnote calls, script-function output), and the
// measures all breakers share.
//
// Items are immutable values; an operation that changes one returns a new
// item. Text boxes are built unmeasured (width 0, no graphemes) and measured
// when a breaker evaluates them for the line they land on. Graphemes sit in
// shared arrays and a box holds a view of one, so cutting a word for
// overflow wrap copies no graphemes; texts are shared the same way.
// Paragraphs and lines are persistent lists (item_list.h): the rest of a
// paragraph after a break shares the paragraph's cells.
//
// Every type compares structurally: alternatives in declaration order, then
// fields in order, floats by value; graphemes and texts by content, font
// requests and records of stages not built yet by identity.
#include <atomic>
#include <cassert>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box.h"
#include "css/props/text.h"
#include "prepack/used_indent.h"
#include "fonts/font_context.h"
#include "fonts/grapheme.h"
#include "pack/costs/adj_ratio.h"
#include "pack/knuth/item_list.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"
#include "pack/paginator/shared.h"
#include "prepack/para.h"
#include "prepack/text_thing.h"

namespace zelvar::js {
struct js_object;  // a script function
}

namespace zelvar::pack::knuth {

using geom::real;

// ---- Shared payloads ----

// Graphemes sit in shared arrays that line boxes share in turn.
using pack::grapheme_view;

// A shared text of code points. Equal and ordered by content.
class shared_text {
 public:
  shared_text() = default;
  explicit shared_text(std::u32string s) : s_(std::make_shared<const std::u32string>(std::move(s))) {}
  // A text already shared elsewhere (a hyphenation memo's pieces).
  explicit shared_text(std::shared_ptr<const std::u32string> s) : s_(std::move(s)) {}
  // Inline, with the empty text made at compile time: the breakers read a
  // word's text at every word they weigh.
  const std::u32string& str() const { return s_ ? *s_ : no_text; }
  // The text's handle, null for the empty text made without one.
  const std::shared_ptr<const std::u32string>& handle() const { return s_; }
  bool empty() const { return str().empty(); }
  friend bool operator==(const shared_text& a, const shared_text& b) { return a.s_ == b.s_ || a.str() == b.str(); }
  friend std::strong_ordering operator<=>(const shared_text& a, const shared_text& b) {
    if (a.s_ == b.s_) return std::strong_ordering::equal;
    return a.str() <=> b.str();
  }

 private:
  inline static const std::u32string no_text;
  std::shared_ptr<const std::u32string> s_;
};

// A font request, by identity: the font context caches one per distinct
// request, so identity is equality.
class req_ref {
 public:
  req_ref() = default;
  req_ref(fonts::font_req_ref r) : r_(std::move(r)) {}
  const fonts::font_req_ref& ptr() const { return r_; }
  explicit operator bool() const { return static_cast<bool>(r_); }
  friend bool operator==(const req_ref& a, const req_ref& b) { return a.r_ == b.r_; }
  friend std::strong_ordering operator<=>(const req_ref& a, const req_ref& b) {
    return std::compare_three_way{}(a.r_.get(), b.r_.get());
  }

 private:
  fonts::font_req_ref r_;
};

// The ::first-line font request and style that replace an item's own on
// the first line of its paragraph.
struct first_line_styles {
  req_ref font_req;
  style_ref style;
  ZELVAR_PACK_ORDER(first_line_styles)
};
using maybe_first_line = std::optional<first_line_styles>;

// The font request, style and first-line styles that a text box, an
// ordinary space or a soft hyphen is set in. A paragraph's words, spaces
// and hyphens mostly share a few of them: each item holds one handle on a
// shared record of the three instead of two to four handles of its own, so
// an item copied (every evaluation copies one, and every line end) or freed
// counts one handle up or down for them, not each. Compared by content,
// identity first, in the order of the three: an item compares as it would
// holding them itself.
struct text_styles {
  req_ref font_req;
  style_ref style;
  maybe_first_line first_line;
  ZELVAR_PACK_ORDER(text_styles)
};
// A handle on a shared text_styles record. The record counts its handles
// itself, rather than through a shared pointer's control block, so that
// the two places that take or drop most of them can do it by the batch:
// a walk's evaluation takes references ahead and hands them out one at a
// time (styles_credits), and freeing a chain of list cells drops the
// handles of one record in a run with one count down (styles_releases).
// The default holds no record and reads as three empty handles. Compared
// as a shared record is: identity first, then by content.
class styles_ref {
 public:
  styles_ref() = default;
  explicit styles_ref(text_styles v) : r_(made(std::move(v))) {}
  styles_ref(const styles_ref& o) noexcept : r_(retain(o.r_)) {}
  styles_ref(styles_ref&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  styles_ref& operator=(const styles_ref& o) noexcept {
    release(std::exchange(r_, retain(o.r_)), 1);
    return *this;
  }
  styles_ref& operator=(styles_ref&& o) noexcept {
    if (this != &o) release(std::exchange(r_, std::exchange(o.r_, nullptr)), 1);
    return *this;
  }
  ~styles_ref() { release(r_, 1); }

  const text_styles& operator*() const { return r_ ? r_->value : no_styles; }
  const text_styles* operator->() const { return &**this; }
  bool same(const styles_ref& o) const { return r_ == o.r_; }
  // The record's styles, or null where there is no record (and operator*
  // reads three empty handles).
  const text_styles* held() const { return r_ ? &r_->value : nullptr; }
  // The number of handles on the record, the references a styles_credits
  // holds ahead among them; 0 for no record. For tests.
  std::size_t holders() const { return r_ ? r_->refs.load(std::memory_order_relaxed) : 0; }

 private:
  friend class styles_credits;
  friend class styles_releases;
  friend class styles_lease;
  struct record {
    explicit record(text_styles v) : value(std::move(v)) {}
    mutable std::atomic<std::size_t> refs{1};
    const text_styles value;
  };
  inline static const text_styles no_styles{};
  // Adopts a reference already counted.
  explicit styles_ref(const record* r) : r_(r) {}
  static const record* retain(const record* r) {
    if (r) r->refs.fetch_add(1, std::memory_order_relaxed);
    return r;
  }
  // Records come from the thread's pool of freed blocks (block_pool.h),
  // as list cells do.
  static const record* made(text_styles v) {
    block_pool_allocator<record> a;
    record* r = a.allocate(1);
    try {
      return ::new (static_cast<void*>(r)) record(std::move(v));
    } catch (...) {
      a.deallocate(r, 1);
      throw;
    }
  }
  // Out of line: records are freed seldom, and the inlined freeing made
  // every destructor of an item holding a handle too large to inline.
  [[gnu::noinline]] static void free_record(const record* r) noexcept {
    record* own = const_cast<record*>(r);
    own->~record();
    block_pool_allocator<record>().deallocate(own, 1);
  }
  // Drops n references held on r. A count of n is the caller's alone:
  // nobody else holds the record to count it up meanwhile, so it is freed
  // without the atomic write. The acquire orders the freeing after the
  // last reads of whoever dropped the other references.
  static void release(const record* r, std::size_t n) noexcept {
    if (!r) return;
    if (r->refs.load(std::memory_order_acquire) == n || r->refs.fetch_sub(n, std::memory_order_acq_rel) == n)
      free_record(r);
  }
  const record* r_ = nullptr;
};
inline bool operator==(const styles_ref& a, const styles_ref& b) {
  if (a.same(b)) return true;
  return stack_guard::run([&] { return *a == *b; });
}
inline std::weak_ordering operator<=>(const styles_ref& a, const styles_ref& b) {
  if (a.same(b)) return std::weak_ordering::equivalent;
  return stack_guard::run([&] { return std::weak_ordering(std::compare_weak_order_fallback(*a, *b)); });
}

// References on a few styles records taken ahead, a batch at a time, and
// handed out as handles without a count each: a walk evaluates thousands of
// items of a paragraph's few records, and each evaluated item holds a
// handle. The references not handed out go back when this ends. Used on
// one thread, with no lock: each walk's mapping_memo holds its own credits.
// Every slot in use holds one reference at least, so that its record stays
// alive and its address is not reused while it is kept.
class styles_credits {
 public:
  // A copy starts with none: the references are its owner's alone.
  styles_credits() = default;
  styles_credits(const styles_credits&) {}
  styles_credits& operator=(const styles_credits& o) {
    if (this != &o) give_back();
    return *this;
  }
  ~styles_credits() { give_back(); }
  // A handle on s's record, as a copy of s would be. Inline for the
  // record asked last, which nearly every item asks again.
  [[gnu::always_inline]] styles_ref copy(const styles_ref& s) {
    const styles_ref::record* r = s.r_;
    if (!r) return {};
    slot& k = slots_[last_];
    if (k.r != r || k.left <= 1) [[unlikely]]
      return copy_slow(r);
    --k.left;
    return styles_ref(r);
  }
  // Whether copy(s) is answered inline with no refill, s holding the
  // record asked last: copy_ready then gives its handle.
  [[gnu::always_inline]] bool ready_for(const styles_ref& s) const {
    const slot& k = slots_[last_];
    return s.r_ && k.r == s.r_ && k.left > 1;
  }
  [[gnu::always_inline]] styles_ref copy_ready(const styles_ref& s) noexcept {
    --slots_[last_].left;
    return styles_ref(s.r_);
  }
  // Every reference not handed out goes back.
  void give_back() noexcept {
    for (slot& k : slots_) styles_ref::release(std::exchange(k.r, nullptr), std::exchange(k.left, 0));
  }

 private:
  static constexpr std::size_t batch = 64, slot_count = 4;
  struct slot {
    const styles_ref::record* r = nullptr;
    std::size_t left = 0;  // references held, not handed out yet
  };
  // copy's way for another record than the last, or a slot that would
  // hold none after: the record's slot (a free one, else the next in
  // turn, its references given back), refilled before it would hold
  // none.
  [[gnu::noinline]] styles_ref copy_slow(const styles_ref::record* r) {
    std::size_t at = slot_count;
    for (std::size_t i = 0; i < slot_count && at == slot_count; ++i)
      if (slots_[i].r == r) at = i;
    for (std::size_t i = 0; i < slot_count && at == slot_count; ++i)
      if (!slots_[i].r) at = i;
    if (at == slot_count) {
      at = next_victim_++ % slot_count;
      styles_ref::release(std::exchange(slots_[at].r, nullptr), std::exchange(slots_[at].left, 0));
    }
    slot& k = slots_[at];
    last_ = at;
    k.r = r;
    if (k.left <= 1) {
      r->refs.fetch_add(batch, std::memory_order_relaxed);
      k.left += batch;
    }
    --k.left;
    return styles_ref(r);
  }
  slot slots_[slot_count];
  std::size_t last_ = 0, next_victim_ = 0;
};

// References on one styles record taken together for a run of handles
// made one after another, and handed out without a count each: a list of
// spans' words and spaces each hold a handle on their context's record,
// and counting each up was a locked add at every word and space. At most
// `most` handles are taken; those not handed out go back when this ends.
// Used on one thread, within one call.
class styles_lease {
 public:
  styles_lease(const styles_ref& s, std::size_t most) noexcept : r_(s.r_), most_(most), left_(most) {
    if (r_ && most != 0) r_->refs.fetch_add(most, std::memory_order_relaxed);
  }
  styles_lease(const styles_lease&) = delete;
  styles_lease& operator=(const styles_lease&) = delete;
  // More handles taken than leased would have wrapped the count left round
  // (and the record would be freed under its holders): checked here, once,
  // rather than at every handle.
  ~styles_lease() {
    assert(left_ <= most_ && "styles_lease: more handles taken than leased");
    if (r_ && left_ != 0) styles_ref::release(r_, left_);
  }
  // A handle on the record, as a copy of the lease's would be; no more
  // than the `most` it was made for. With no record, an empty handle.
  [[gnu::always_inline]] styles_ref take() noexcept {
    --left_;
    return styles_ref(r_);
  }
  // For tests: the references held, not handed out yet.
  std::size_t left() const { return left_; }

 private:
  const styles_ref::record* r_;
  std::size_t most_;  // references taken
  std::size_t left_;  // references held, not handed out yet
};

// Handles given up together, as a chain of list cells is freed: the
// handles on one record given up one after another are counted down at
// once when another record's comes, or when this ends. Used on one thread,
// within one call. FreeingAChainLetsGoOfEveryStylesHandleItsCellsHeld
// holds the counts left to those of freeing each cell whole.
class styles_releases {
 public:
  styles_releases() = default;
  styles_releases(const styles_releases&) = delete;
  styles_releases& operator=(const styles_releases&) = delete;
  ~styles_releases() { styles_ref::release(r_, n_); }
  // Takes the handle of s, whose life then ends without its destructor
  // (the caller ends the rest of its item member by member): s is not
  // emptied for a destructor that will not run.
  void take_from_ending(const styles_ref& s) noexcept {
    const styles_ref::record* r = s.r_;
    if (!r) return;
    if (r == r_) {
      ++n_;
      return;
    }
    styles_ref::release(std::exchange(r_, r), std::exchange(n_, 1));
  }

 private:
  const styles_ref::record* r_ = nullptr;
  std::size_t n_ = 0;
};
// A record of its own for one item built apart; items built one after
// another in a span context share one through `kept_text_styles`.
inline styles_ref text_styles_of(req_ref font_req, style_ref style, maybe_first_line first_line = std::nullopt) {
  if (!font_req && !style && !first_line) return {};
  return styles_ref(text_styles{std::move(font_req), std::move(style), std::move(first_line)});
}
// kept_text_styles' way when the kept record holds other handles: a new
// one from text_styles_of, kept.
const styles_ref& renew_text_styles(styles_ref& kept, const req_ref& font_req, const style_ref& style,
                                    const maybe_first_line& first_line);
// A record of the three handles: `kept` when it holds these very handles
// (by identity, so its value is theirs), else a new one, kept there for
// the next item. Items built one after another in one context share one
// record this way. Inline: a paragraph's words and spaces ask at each.
inline const styles_ref& kept_text_styles(styles_ref& kept, const req_ref& font_req, const style_ref& style,
                                          const maybe_first_line& first_line) {
  const text_styles& k = *kept;
  const bool same_first_line =
      k.first_line.has_value() == first_line.has_value() &&
      (!first_line || (k.first_line->font_req.ptr() == first_line->font_req.ptr() &&
                       k.first_line->style.ptr() == first_line->style.ptr()));
  if (k.font_req.ptr() == font_req.ptr() && k.style.ptr() == style.ptr() && same_first_line) return kept;
  return renew_text_styles(kept, font_req, style, first_line);
}

// ---- Boxes ----

// The fields every text box has.
struct text_common {
  real width = 0;
  grapheme_view graphemes;
  styles_ref styles;
  css::box::direction direction = css::box::direction::ltr;
  css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;
  const req_ref& font_req() const { return styles->font_req; }
  const style_ref& style() const { return styles->style; }
  const maybe_first_line& first_line() const { return styles->first_line; }
  ZELVAR_PACK_ORDER(text_common)
};
// t, as read by the places that make a text_common field by field from
// another, where a field left out of their list would quietly take its
// default: measured_fields, remapped_fields, word_cut::piece and
// overflow_wrap's seq. The binding names every field, so that one added to
// text_common stops the build here, to be named in each of them too.
[[gnu::always_inline]] inline const text_common& every_field_listed(const text_common& t) {
  [[maybe_unused]] const auto& [width, graphemes, styles, direction, writing_mode] = t;
  return t;
}

// How wide a character-like space is.
namespace space_width_alt {
struct zero {
  ZELVAR_PACK_ORDER(zero)
};
struct ems {
  real factor = 0;  // of the font size
  ZELVAR_PACK_ORDER(ems)
};
struct equal_to {
  char32_t code_point = 0;
  ZELVAR_PACK_ORDER(equal_to)
};
struct equal_to_half {
  char32_t code_point = 0;
  ZELVAR_PACK_ORDER(equal_to_half)
};
}  // namespace space_width_alt
using space_width = std::variant<space_width_alt::zero, space_width_alt::ems, space_width_alt::equal_to,
                                 space_width_alt::equal_to_half>;

// An inline block after layout: its box and the positioned blocks met in it.
struct packed_inline {
  pack::box box;
  pack::abs_blocks abs_blocks;
  ZELVAR_PACK_ORDER(packed_inline)
};

namespace box_alt {
// A word that may be hyphenated at layout time.
struct word {
  text_common t;
  shared_text text;
  real hyphenation_cost = 0;  // added to each point found in it
  ZELVAR_PACK_ORDER(word)
};
// Text that is never hyphenated at layout time.
struct non_word {
  text_common t;
  shared_text text;
  ZELVAR_PACK_ORDER(non_word)
};
// Shaped graphemes without text (a piece cut by overflow wrap); never
// evaluated again.
struct grapheme_seq {
  text_common t;
  ZELVAR_PACK_ORDER(grapheme_seq)
};
// One glyph chosen by its index; its width includes word spacing.
struct glyph_index {
  text_common t;
  std::int64_t index = 0;
  ZELVAR_PACK_ORDER(glyph_index)
};
// A counter whose text is found when the item is evaluated. The text is
// kept out of line: counters are few, and it in place would make this kind,
// and so every list cell, larger than a word.
struct counter {
  text_common t;
  held<prepack::counter_content> content;
  out_of_line<shared_text> text;
  ZELVAR_PACK_ORDER(counter)
};
// Preserved and character-like spaces keep their first-line styles out of
// line, as an open does: set only in a paragraph with first-line styles,
// they would make these kinds, and so every list cell, larger.
struct pre_space {
  real width = 0;
  grapheme_view graphemes;
  req_ref font_req;
  style_ref style;
  out_of_line<maybe_first_line> first_line;
  ZELVAR_PACK_ORDER(pre_space)
};
struct charlike_space {
  real width = 0;
  pack::knuth::space_width rule;
  char32_t code_point = 0;
  req_ref font_req;
  style_ref style;
  out_of_line<maybe_first_line> first_line;
  ZELVAR_PACK_ORDER(charlike_space)
};
struct newline {
  ZELVAR_PACK_ORDER(newline)
};
// The start of an inline element. The whole of it sits in a shared record
// in the item (open_ref below): every list cell is as large as the largest
// kind, and a paragraph holds far fewer opens than words and spaces, whose
// size the cells then take.
struct open {
  real box_start_edge = 0;  // start margin, border and padding
  req_ref box_font_req;
  style_ref box_style;
  held<used_style::used_style> box_used_style;
  maybe_first_line box_first_line_style;
  style_ref box_parent_style;
  css::box::direction box_dir = css::box::direction::ltr;
  shared<prepack::element_origin> box_element_origin;
  prepack::element_type box_element_type;
  std::optional<std::string> box_expansion_text;
  ZELVAR_PACK_ORDER(open)
};
// The end of an inline element; the width is its end margin, border and
// padding.
struct close {
  real width = 0;
  ZELVAR_PACK_ORDER(close)
};
// An open as an item holds it: one shared record, copied as a handle by the
// evaluations and lines that copy the item, compared by the open's value.
// Built from an open; box_as<open> and open_of read through it.
struct open_ref {
  open_ref() = default;
  open_ref(open v) : o(std::move(v)) {}  // NOLINT: an open makes its item
  shared<open> o;
  ZELVAR_PACK_ORDER(open_ref)
};
// An inline-level block. The block's computed style travels with it, since
// whether it is in flow or floats decides how lines treat it. The packed
// box, set once the block is laid out, is kept out of line, for the size of
// every list cell as for an open.
struct inline_block {
  real width = 0;
  shared<prepack::block> block;
  style_ref block_style;
  out_of_line<std::optional<packed_inline>> packed;
  ZELVAR_PACK_ORDER(inline_block)
};
// A float or positioned block anchored here; zero width.
struct outflow_block {
  shared<prepack::block> block;
  style_ref block_style;
  ZELVAR_PACK_ORDER(outflow_block)
};
// The text indent of a line.
struct indent {
  real width = 0;
  ZELVAR_PACK_ORDER(indent)
};
}  // namespace box_alt

using knuth_box = std::variant<box_alt::word, box_alt::non_word, box_alt::grapheme_seq, box_alt::glyph_index,
                               box_alt::counter, box_alt::pre_space, box_alt::charlike_space, box_alt::newline,
                               box_alt::open_ref, box_alt::close, box_alt::inline_block, box_alt::outflow_block,
                               box_alt::indent>;

// ---- Leaders, penalties, glue ----

// A leader and a script function's head are rare and large: items hold
// them in shared records (knuth_alt::leader, script_func_head), for the
// size of every list cell.
struct knuth_leader {
  real leader_width = 0;  // natural width
  std::optional<real> computed_leader_width;
  grapheme_view single_leader_content;
  real single_leader_width = 0;
  shared_text leader_textbuf;
  req_ref leader_font_req;
  style_ref leader_style;
  maybe_first_line leader_first_line_style;
  css::box::direction leader_direction = css::box::direction::ltr;
  css::box::writing_mode leader_writing_mode = css::box::writing_mode::horizontal;
  ZELVAR_PACK_ORDER(knuth_leader)
};

namespace penalty_alt {
// Draws its hyphen at the end of the line when the line breaks here.
struct soft {
  real penalty_width = 0;
  grapheme_view penalty_content;
  styles_ref penalty_styles;
  const req_ref& penalty_font_req() const { return penalty_styles->font_req; }
  const style_ref& penalty_style() const { return penalty_styles->style; }
  const maybe_first_line& penalty_first_line_style() const { return penalty_styles->first_line; }
  // Made by cutting a word in the first line's styles, which is cut for
  // the later lines alone: no first line ends here, in this walk or in any
  // other over the items the cut went into. A soft hyphen in the text may
  // end any line.
  bool later_lines_only = false;
  ZELVAR_PACK_ORDER(soft)
};
struct hard {
  ZELVAR_PACK_ORDER(hard)
};
}  // namespace penalty_alt
using knuth_penalty = std::variant<penalty_alt::soft, penalty_alt::hard>;

namespace glue_alt {
// An ordinary space.
struct glue {
  real glue_width = 0;
  grapheme_view glue_content;
  real stretchability = 0;
  real shrinkability = 0;
  styles_ref glue_styles;
  const req_ref& glue_font_req() const { return glue_styles->font_req; }
  const style_ref& glue_style() const { return glue_styles->style; }
  const maybe_first_line& glue_first_line_style() const { return glue_styles->first_line; }
  ZELVAR_PACK_ORDER(glue)
};
struct zwsp {
  ZELVAR_PACK_ORDER(zwsp)
};
// Where a word may wrap; the pieces are joined again when they stay on one
// line.
struct wrap_opportunity {
  ZELVAR_PACK_ORDER(wrap_opportunity)
};
struct zero_width_cjk {
  real zw_stretchability = 0;
  style_ref zw_style;
  maybe_first_line zw_first_line_style;
  ZELVAR_PACK_ORDER(zero_width_cjk)
};
}  // namespace glue_alt
using knuth_glue = std::variant<glue_alt::glue, glue_alt::zwsp, glue_alt::wrap_opportunity, glue_alt::zero_width_cjk>;

struct knuth_script_func {
  req_ref font_req;
  style_ref style;
  maybe_first_line first_line;
  css::box::direction direction = css::box::direction::ltr;
  bool for_footnote_call = false;  // the function is called for a footnote call
  held<js::js_object> func;
  held<std::vector<std::vector<prepack::text_thing>>> args;
  std::string last_result;
  ZELVAR_PACK_ORDER(knuth_script_func)
};

enum class footnote_display : std::uint8_t { block_footnote, inline_footnote };

namespace footnote_type_alt {
struct page {
  footnote_display display = footnote_display::block_footnote;
  ZELVAR_PACK_ORDER(page)
};
struct column {
  footnote_display display = footnote_display::block_footnote;
  std::int64_t column_number = 0;
  ZELVAR_PACK_ORDER(column)
};
}  // namespace footnote_type_alt
using footnote_type = std::variant<footnote_type_alt::page, footnote_type_alt::column>;

// ---- Items ----

namespace knuth_alt {
// box, penalty and glue: cell_element<knuth> destroys a word's, a space's
// or a soft penalty's inner alternative alone, so any member added here
// that holds a handle must be destroyed there too (its size checks stop
// the build until it is).
struct box {
  knuth_box b;
  ZELVAR_PACK_ORDER(box)
};
struct leader {
  shared<knuth_leader> l;
  ZELVAR_PACK_ORDER(leader)
};
struct penalty {  // see cell_element<knuth>
  knuth_penalty p;
  real cost = 0;
  ZELVAR_PACK_ORDER(penalty)
};
struct glue {  // see cell_element<knuth>
  knuth_glue g;
  real cost = 0;
  ZELVAR_PACK_ORDER(glue)
};
struct forced_break {
  css::text::zelvar_forced_breaks kind = css::text::zelvar_forced_breaks::short_;
  ZELVAR_PACK_ORDER(forced_break)
};
struct prohibited_break {
  ZELVAR_PACK_ORDER(prohibited_break)
};
struct script_func_head {
  shared<knuth_script_func> f;
  ZELVAR_PACK_ORDER(script_func_head)
};
struct script_func_tail {
  ZELVAR_PACK_ORDER(script_func_tail)
};
// A footnote call: the footnote's element when there is one, its body and
// style, and where it goes.
struct footnote {
  held<dom::dom_element> element;
  held<prepack::footnote_body> body;
  bool inline_body = false;  // the body is an inline span, not a block
  style_ref style;
  footnote_type type;
  ZELVAR_PACK_ORDER(footnote)
};
}  // namespace knuth_alt

// A class rather than an alias, so that box preparation's records can hold
// items through a forward declaration.
struct knuth : std::variant<knuth_alt::box, knuth_alt::leader, knuth_alt::penalty, knuth_alt::glue,
                            knuth_alt::forced_break, knuth_alt::prohibited_break, knuth_alt::script_func_head,
                            knuth_alt::script_func_tail, knuth_alt::footnote> {
  using variant::variant;
};
// Every list cell holds room for the largest kind, and a paragraph's lists
// hold a cell for each of its items and their evaluated copies: a kind
// that grows past this makes every cell larger. The bound is a word and
// the two tags around it, the largest item held in place; keep what is
// seldom set out of line, as an open, a leader or a counter's text is.
static_assert(sizeof(knuth) <= 88, "an item kind has grown every list cell");

// A freed cell's item. The variant's destructor finds the kind through a
// table of calls, and a box's kind through a second one: for a word or a
// space that cost about as much as letting go of the item's handles. The
// kinds nearly every cell holds are destroyed here straight, and only the
// alternative itself: the variants around it hold nothing else, and their
// lives end with the cell's storage, which nothing reads again.
// What it skips must hold nothing to let go of: a box is its inner
// variant and no more, a penalty or glue that and a plain cost. A member
// added to any of them changes its size and stops the build here.
static_assert(sizeof(knuth_alt::box) == sizeof(knuth_box));
static_assert(sizeof(knuth_alt::penalty) == sizeof(std::pair<knuth_penalty, real>));
static_assert(sizeof(knuth_alt::glue) == sizeof(std::pair<knuth_glue, real>));
static_assert(std::is_trivially_destructible_v<real>);
// Their styles handles go to the chain's releases: a line's words, spaces
// and hyphens mostly share one record, whose count then goes down once a
// run of them, not once a cell.
// FreeingAChainLetsGoOfEveryStylesHandleItsCellsHeld holds this way to the
// counts and frees the item's own destructor leaves. The word, space or
// hyphen itself is ended member by member: its styles handle, once taken,
// would otherwise be emptied for its destructor to find empty again, a
// store and a load a cell. The bindings name every member, so that one
// added stops the build here, to be ended too; what is not ended holds
// nothing to let go of.
template <class... M>
inline constexpr bool nothing_to_let_go = (std::is_trivially_destructible_v<std::remove_cvref_t<M>> && ...);
template <>
struct cell_element<knuth> {
  using releases = styles_releases;
  static void end_text_box(text_common& t, shared_text& text, releases& r) noexcept {
    [[maybe_unused]] auto& [width, graphemes, styles, direction, writing_mode] = t;
    static_assert(nothing_to_let_go<decltype(width), decltype(direction), decltype(writing_mode)>);
    r.take_from_ending(styles);
    std::destroy_at(&text);
    std::destroy_at(&graphemes);
  }
  static void destroy(knuth& k, releases& r) noexcept {
    if (auto* b = std::get_if<knuth_alt::box>(&k)) {
      if (auto* w = std::get_if<box_alt::word>(&b->b)) {
        [[maybe_unused]] auto& [t, text, hyphenation_cost] = *w;
        static_assert(nothing_to_let_go<decltype(hyphenation_cost)>);
        return end_text_box(t, text, r);
      }
      if (auto* w = std::get_if<box_alt::non_word>(&b->b)) {
        [[maybe_unused]] auto& [t, text] = *w;
        return end_text_box(t, text, r);
      }
    } else if (auto* g = std::get_if<knuth_alt::glue>(&k)) {
      if (auto* s = std::get_if<glue_alt::glue>(&g->g)) {
        [[maybe_unused]] auto& [width, content, stretch, shrink, styles] = *s;
        static_assert(nothing_to_let_go<decltype(width), decltype(stretch), decltype(shrink)>);
        r.take_from_ending(styles);
        return std::destroy_at(&content);
      }
    } else if (auto* p = std::get_if<knuth_alt::penalty>(&k)) {
      if (auto* s = std::get_if<penalty_alt::soft>(&p->p)) {
        [[maybe_unused]] auto& [width, content, styles, later_lines_only] = *s;
        static_assert(nothing_to_let_go<decltype(width), decltype(later_lines_only)>);
        r.take_from_ending(styles);
        return std::destroy_at(&content);
      }
    }
    std::destroy_at(&k);
  }
};

// A paragraph, a line, or the rest of a paragraph: a persistent list.
using items = plist<knuth>;
using knuth_para = items;
using para_line = items;

// How a line ended, in value order.
enum class break_type : std::uint8_t {
  forced_short_break,
  hyphen,
  other_break_type_zero_width,
  other_break_type_nonzero_width
};

// A chosen line's items in reading order: a list of the line's own, or
// the stretch of a paragraph's evaluated items that the line holds
// unchanged, read where it lies, and after it the items the line's end
// keeps, where trimming the end rewrote it (a line whose break falls
// inside an element keeps the element's closes but drops the spaces
// between them): a list of the line's own, of those few items alone.
// Nearly every line of text that joins no word pieces is such a stretch;
// copying each into cells of its own, and freeing those with the lines,
// cost as much again as reading them, and a paragraph broken again at
// every page kept such a copy of the rest for each of the walks held. A
// stretch holds the paragraph's items from the line's first on (which
// keeps the cells alive) and ends before `stop`, a cell of that list;
// a list of the line's own ends with the list. Compared as the items it
// holds, as a list of them would compare.
class line_items {
 public:
  // Reads the stretch (or the own list), then the kept end.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = knuth;
    using difference_type = std::ptrdiff_t;
    using pointer = const knuth*;
    using reference = const knuth&;
    iterator() = default;
    const knuth& operator*() const { return *at_; }
    const knuth* operator->() const { return &*at_; }
    iterator& operator++() {
      if (++at_ == stop_) [[unlikely]]
        on_to_end();
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    friend class line_items;
    iterator(items::iterator at, items::iterator stop, items::iterator then) : at_(at), stop_(stop), then_(then) {
      if (at_ == stop_) on_to_end();
    }
    void on_to_end() {
      at_ = then_;
      stop_ = then_ = items::iterator{};
    }
    items::iterator at_, stop_, then_;
  };

  line_items() = default;
  line_items(items own) : list_(std::move(own)) {}
  // The items of `from` before `stop`, which lies in it, then `kept_end`.
  line_items(items from, items::iterator stop, items kept_end = {})
      : list_(std::move(from)), stop_(stop), kept_end_(std::move(kept_end)) {}
  iterator begin() const { return iterator(list_.begin(), stop_, kept_end_.begin()); }
  iterator end() const { return iterator(); }
  bool empty() const { return begin() == end(); }
  // The first item; the line must not be empty.
  const knuth& head() const { return *begin(); }
  std::size_t size() const {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
  }
  // Whether the items lie in a list that goes on past the line.
  bool is_stretch() const { return stop_ != items::iterator{}; }
  // The items as a list ending with them: a stretch's are copied.
  items list() const {
    if (!is_stretch() && kept_end_.empty()) return list_;
    plist_builder<knuth> b;
    for (auto it = begin(); it != end(); ++it) b.push_back(*it);
    return b.take();
  }
  // The list the items start, taken, where the line's items in it begin
  // and end (first_begin, stretch_end) and what is read after them
  // (kept_end): for a stretch, the list goes on past the line's end.
  items take_from() && { return std::move(list_); }
  items::iterator first_begin() const { return list_.begin(); }
  items::iterator stretch_end() const { return stop_; }
  const items& kept_end() const { return kept_end_; }
  items take_kept_end() && { return std::move(kept_end_); }
  // Readers that take a list (tests, the cost trace) read a copy.
  operator items() const { return list(); }

  friend bool operator==(const line_items& a, const line_items& b) {
    auto x = a.begin(), y = b.begin();
    for (; x != a.end() && y != b.end(); ++x, ++y)
      if (x != y && !(*x == *y)) return false;
    return x == a.end() && y == b.end();
  }
  friend auto operator<=>(const line_items& a, const line_items& b) {
    using order = std::compare_three_way_result_t<knuth>;
    auto x = a.begin(), y = b.begin();
    for (; x != a.end() && y != b.end(); ++x, ++y)
      if (x != y)
        if (auto c = *x <=> *y; c != 0) return order(c);
    if (x != a.end()) return order(std::strong_ordering::greater);
    if (y != b.end()) return order(std::strong_ordering::less);
    return order(std::strong_ordering::equal);
  }

 private:
  items list_;
  items::iterator stop_;
  items kept_end_;
};

// A line chosen by total fit, kept in best fit's line cache and with a
// paragraph continued on the next page: the cost of the paragraph from it
// to its end in that solution, whether its first text box needs a joiner in
// front, where it starts and ends in the paragraph's items (it spans
// end_index - start_index items), how it ended, its items, its adjustment
// ratio, and the largest ratio it tolerates when set again elsewhere.
struct knuth_line {
  real cost_to_end = 0;
  bool need_zwj = false;
  std::int64_t start_index = 0, end_index = 0;
  pack::knuth::break_type break_type = pack::knuth::break_type::other_break_type_zero_width;
  line_items line_content;
  adj_ratio::adjustment_ratio adjustment_ratio = adj_ratio::ratio{0.0};
  std::optional<real> art;
  ZELVAR_PACK_ORDER(knuth_line)
};
using para_lines = std::vector<knuth_line>;

// ---- Queries ----

// The box kind of an item, or null. This and the small queries below are
// inline: the breakers ask them of every item they pass, often several
// times, and a call cost more than the query.
inline const knuth_box* as_box(const knuth& k) {
  auto* b = std::get_if<knuth_alt::box>(&k);
  return b ? &b->b : nullptr;
}
// The open a box holds, or null.
inline const box_alt::open* open_of(const knuth_box& b) {
  auto* r = std::get_if<box_alt::open_ref>(&b);
  return r ? &*r->o : nullptr;
}
// An open is read through its record.
template <class T>
const T* box_as(const knuth& k) {
  const knuth_box* b = as_box(k);
  if constexpr (std::is_same_v<T, box_alt::open>)
    return b ? open_of(*b) : nullptr;
  else
    return b ? std::get_if<T>(b) : nullptr;
}
// The shared fields of a text box (word, non_word, grapheme_seq,
// glyph_index, counter), or null.
const text_common* text_box_fields(const knuth& k);
// The text of a word or non_word box, or null.
inline const shared_text* word_text(const knuth& k) {
  if (auto* w = box_as<box_alt::word>(k)) return &w->text;
  if (auto* w = box_as<box_alt::non_word>(k)) return &w->text;
  return nullptr;
}
inline bool is_word_or_non_word(const knuth& k) { return word_text(k) != nullptr; }
inline bool is_soft_penalty(const knuth& k) {
  auto* p = std::get_if<knuth_alt::penalty>(&k);
  return p && std::holds_alternative<penalty_alt::soft>(p->p);
}
// A break no first line may end at (penalty_alt::soft::later_lines_only).
inline bool is_later_lines_hyphen(const knuth& k) {
  auto* p = std::get_if<knuth_alt::penalty>(&k);
  if (!p) return false;
  auto* s = std::get_if<penalty_alt::soft>(&p->p);
  return s && s->later_lines_only;
}
inline bool is_hard_penalty(const knuth& k) {
  auto* p = std::get_if<knuth_alt::penalty>(&k);
  return p && std::holds_alternative<penalty_alt::hard>(p->p);
}
inline bool is_wrap_opportunity(const knuth& k) {
  auto* g = std::get_if<knuth_alt::glue>(&k);
  return g && std::holds_alternative<glue_alt::wrap_opportunity>(g->g);
}

// Whether a block with this style stays in the flow of its line's
// paragraph: normal flow, static or relative position, no float.
bool style_in_flow(const css::style::style& s);
// A float set beside the lines (left, right, inside or outside), whatever
// area it refers to.
bool placed_beside_lines(const css::box::float_placement& p);
// Side floats, and page floats aligned to the top or bottom, unless they
// go to a sidenote region.
bool style_is_float(const css::style::style& s);
// An inline block whose block is out of flow (a float or a positioned box).
bool is_outflow_inline_block(const knuth& k);

// ---- Measures ----

real box_width(const knuth_box& b);
real glue_width(const knuth_glue& g);
real item_width(const knuth& k);
// The width an item adds while a line is filled: penalties count 0.
real item_width_in_line(const knuth& k);

struct stretch_shrink {
  real stretch = 0, shrink = 0;
  ZELVAR_PACK_ORDER(stretch_shrink)
};
// Stretch of 10000 or more counts as unlimited.
inline constexpr double unlimited_stretch = 10000;

// Inline, as are the break queries and the adjustment ratio below: the
// breakers ask them at every item or break point they weigh, and the call
// and the result returned through memory cost as much as the answer.
inline stretch_shrink item_stretch_shrink(const knuth& k) {
  if (std::holds_alternative<knuth_alt::leader>(k)) return {unlimited_stretch, 0};
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) {
    if (auto* s = std::get_if<glue_alt::glue>(&g->g)) return {s->stretchability, s->shrinkability};
    if (auto* z = std::get_if<glue_alt::zero_width_cjk>(&g->g)) return {z->zw_stretchability, 0};
    return {};
  }
  if (auto* f = std::get_if<knuth_alt::forced_break>(&k))
    return f->kind == css::text::zelvar_forced_breaks::short_ ? stretch_shrink{unlimited_stretch, 0}
                                                              : stretch_shrink{};
  return {};
}
// The cost of a glue or penalty; 0 for every other item.
inline real item_cost(const knuth& k) {
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) return g->cost;
  if (auto* p = std::get_if<knuth_alt::penalty>(&k)) return p->cost;
  return 0.0;
}

// The break type at item k, treating every glue as a break.
inline std::optional<break_type> break_type_of(const knuth& k) {
  if (auto* f = std::get_if<knuth_alt::forced_break>(&k))
    return f->kind == css::text::zelvar_forced_breaks::short_ ? break_type::forced_short_break
                                                              : break_type::other_break_type_nonzero_width;
  if (std::holds_alternative<knuth_alt::penalty>(k)) return break_type::hyphen;
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) {
    auto* s = std::get_if<glue_alt::glue>(&g->g);
    return s && s->glue_width > 0 ? break_type::other_break_type_nonzero_width
                                  : break_type::other_break_type_zero_width;
  }
  return std::nullopt;
}
// A glue breaks only after one of these.
inline bool glue_may_break_after(const knuth& previous) {
  return std::holds_alternative<knuth_alt::box>(previous) || std::holds_alternative<knuth_alt::leader>(previous) ||
         std::holds_alternative<knuth_alt::footnote>(previous) ||
         std::holds_alternative<knuth_alt::script_func_head>(previous) ||
         std::holds_alternative<knuth_alt::script_func_tail>(previous);
}
// The break type at item k given the previous item alone (null for none),
// or none when k is no legal break there.
inline std::optional<break_type> break_type_after(const knuth* previous, const knuth& k) {
  if (std::holds_alternative<knuth_alt::glue>(k) && (!previous || !glue_may_break_after(*previous)))
    return std::nullopt;
  return break_type_of(k);
}
// The same after the previous items (latest first).
std::optional<break_type> break_type_at(const items& previous_reversed, const knuth& k);

struct line_measure {
  real width = 0, stretch = 0, shrink = 0;
  ZELVAR_PACK_ORDER(line_measure)
};
// A line in reading order whose last item is its break.
line_measure line_measures(const items& line);
real line_width(const items& line);
// Each leader counted at least floor wide (maximum content widths).
real line_width_leader_floor(const items& line, real floor);
// The width one item adds to a finished line, given whether it is the
// line's last item (a penalty counts only there).
real item_line_width(const knuth& k, bool last);
// Adds one item of a finished line to its measure, for line_measures and
// measure_as_broken (src/pack/para/para_lines.cpp), which must give a line
// the same measure to the bit. measure_as_broken's branch for measured words
// and spaces repeats what this adds for them and must change with it. Inline,
// as measure_as_broken runs it on the other items of nearly every line.
inline void add_line_item(line_measure& m, const knuth& k, bool last) {
  m.width += item_line_width(k, last);
  if (!std::holds_alternative<knuth_alt::box>(k)) {
    const stretch_shrink ss = item_stretch_shrink(k);
    m.stretch += ss.stretch;
    m.shrink += ss.shrink;
  }
}

// The indent box that starts line n (numbered from 1), if any.
std::optional<knuth> indent_item(const used_style::used_indent& ind, std::int64_t n);

// How much a line of width w with stretch st and shrink sh must stretch
// (positive) or shrink (negative) to fill the target width. Inline always:
// total fit's loop over a break's points, which asks for every line it
// weighs, outgrew what the inliner takes in and called it there.
// Total fit's adjustment_ratio_into repeats these steps in place: a change
// here is a change there.
[[gnu::always_inline]] inline adj_ratio::adjustment_ratio adjustment_ratio(real target, real width, real stretch,
                                                                    real shrink) {
  double d = target - width;
  if (std::abs(d) <= 0.0001) return adj_ratio::ratio{0.0};
  if (width < target) {
    if (stretch >= unlimited_stretch) return adj_ratio::ratio{0.0};
    if (stretch > 0) return adj_ratio::ratio{d / stretch};
    return adj_ratio::positive_infinite{};
  }
  if (shrink > 0) return adj_ratio::ratio{d / shrink};
  return adj_ratio::negative_infinite{};
}

// How far past its shrink a justified line's glue is set where the line
// would overflow: the whole shortfall is taken up down to this many times
// the shrink.
constexpr double k_justified_shrink_reach = 3.01;

// Whether a line of these measures cannot be set within width w, even
// shrunk as far as it may: justified text down to k_justified_shrink_reach
// times its shrink, other lines to their shrink at most.
inline bool overfull(const line_measure& m, real w, bool justified) {
  if (m.width <= w + 1e-4) return false;
  if (justified) return !(m.shrink > 0 && w - m.width >= -k_justified_shrink_reach * m.shrink);
  // Held here: the ratio read below points into it.
  const adj_ratio::adjustment_ratio a = adjustment_ratio(w, m.width, m.stretch, m.shrink);
  const auto* r = adj_ratio::as_ratio(a);
  return !(r && r->value >= -1);
}

// Where a footnote call built now sends its footnote.
footnote_type footnote_type_of(const page_info& pi, bool inline_body, const css::style::style& footnote_style);

// Whether an item puts ink or space on the line.
bool has_content(const knuth& k);

// A shorthand for building items.
inline knuth make_box(knuth_box b) { return knuth_alt::box{std::move(b)}; }

// Copies a page state into another. The breakers take the page state after
// every item they evaluate, and nearly always it holds the handles it held
// before: those are left alone instead of counted up and down again.
inline void assign_page_info(page_info& to, const page_info& from) {
  // Three handles and the flags: a field added to the page state must be
  // added here too.
  static_assert(sizeof(page_info) == 3 * sizeof(shared<general>) + alignof(shared<general>),
                "assign_page_info copies every field of the page state");
  if (!to.general.same(from.general)) to.general = from.general;
  to.flags = from.flags;
  if (!to.accum.same(from.accum)) to.accum = from.accum;
  if (!to.packed_stuff.same(from.packed_stuff)) to.packed_stuff = from.packed_stuff;
}

}  // namespace zelvar::pack::knuth
