#pragma once
// Page sections: a document's top-level blocks cut wherever a page must
// start: a forced break, another named page, a page group's start, a change
// of the "page" or "pages" counter, or a page float deferred to a later
// page. An in-flow container whose children fall into several sections is
// split into one block per section (its first fragment original_frag when
// it was original, the later ones remaining with backgrounds that do not
// repeat vertically dropped); everything else is left whole for the
// paginator to break.
//
// Sections are joined left to right in a working form whose blocks sit in a
// rope, so that a run of n blocks costs n constant-time joins; each rope is
// flattened once at the end. Nested containers are walked with an explicit
// stack, so no depth of nesting runs the thread's stack out. Counter sums
// saturate. Nothing here holds state or fails.
#include <compare>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "prepack/break.h"
#include "prepack/page_sec.h"

namespace zelvar::prepack::break_ {

// A sequence of blocks with constant-time concatenation. Copies share
// structure; a deep rope frees without nesting. Ropes compare as the block
// sequences they hold.
class block_rope {
 public:
  struct node;

  block_rope() = default;
  explicit block_rope(std::vector<block> blocks);
  static block_rope concat(const block_rope& a, const block_rope& b);
  std::size_t size() const { return size_; }
  // How many of the blocks flow normally (not into a named static flow).
  std::size_t normal_flow_count() const { return normal_flow_; }
  std::vector<block> flatten() const;
  friend bool operator==(const block_rope& a, const block_rope& b);
  friend std::weak_ordering operator<=>(const block_rope& a, const block_rope& b);

 private:
  shared<node> root_{};
  std::size_t size_ = 0;
  std::size_t normal_flow_ = 0;
};

struct page_sec_with_cord {
  page_desc desc{};
  block_rope blocks{};
  ZELVAR_PREPACK_ORDER(page_sec_with_cord)
};
using page_secs_with_cord = std::vector<page_sec_with_cord>;

page_secs blocks_to_page_secs(const std::vector<block>& blocks);
page_secs_with_cord add_blocks_to_page_secs(const std::vector<block>& blocks, page_secs_with_cord secs);
// At least one section.
page_secs_with_cord block_page_secs(const block& b);
page_secs_with_cord append_page_secs(page_secs_with_cord a, page_secs_with_cord n);
// The style's last reset of the counter and the sum of its increments;
// none when the style touches the counter neither way.
std::optional<counter_reset_and_increment> page_counter_changes(const css::style::style& s, std::string_view name);
page_sec page_sec_from_cord(const page_sec_with_cord& s);

}  // namespace zelvar::prepack::break_
