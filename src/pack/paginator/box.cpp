#include "pack/paginator/box.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/abort.h"
#include "prepack/record_pool.h"

namespace zelvar::pack {
namespace {

std::weak_ordering by_real(double a, double b) { return real{a} <=> real{b}; }

std::weak_ordering compare_point(const fonts::point& a, const fonts::point& b) {
  if (auto c = by_real(a.x, b.x); c != 0) return c;
  return by_real(a.y, b.y);
}

std::weak_ordering compare_one(const fonts::adjust_none&, const fonts::adjust_none&) {
  return std::weak_ordering::equivalent;
}
std::weak_ordering compare_one(const fonts::adjust_distance& a, const fonts::adjust_distance& b) {
  if (auto c = by_real(a.dx, b.dx); c != 0) return c;
  return by_real(a.dy, b.dy);
}
std::weak_ordering compare_one(const fonts::adjust_anchor& a, const fonts::adjust_anchor& b) {
  if (auto c = compare_point(a.first, b.first); c != 0) return c;
  return compare_point(a.second, b.second);
}

// Placement and mark adjustments: alternative first, then the numbers.
template <class Variant>
std::weak_ordering compare_adjust(const Variant& a, const Variant& b) {
  if (a.index() != b.index()) return a.index() <=> b.index();
  return std::visit(
      [&](const auto& x) -> std::weak_ordering { return compare_one(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

std::weak_ordering compare_elements(const std::vector<fonts::grapheme>& a, const std::vector<fonts::grapheme>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare_grapheme(a[i], b[i]); c != 0) return c;
  return a.size() <=> b.size();
}

// A grapheme's own fields, its marks aside.
std::weak_ordering compare_head(const fonts::grapheme& a, const fonts::grapheme& b) {
  if (auto c = std::compare_three_way{}(a.base_glyph.get(), b.base_glyph.get()); c != 0) return c;
  if (auto c = compare_adjust(a.place.value(), b.place.value()); c != 0) return c;
  return by_real(a.kerning, b.kerning);
}

// Two graphemes' marks: mark by mark, each mark with its own marks before
// its adjustment, then the counts. A stack of marks is as deep as it is
// tall, so the levels being compared wait on a stack of our own.
std::weak_ordering compare_marks(const fonts::mark_list& a, const fonts::mark_list& b) {
  struct level {
    const fonts::mark_list *x, *y;
    std::size_t i;
  };
  std::vector<level> above;
  level at{&a, &b, 0};
  for (;;) {
    if (at.i < at.x->size() && at.i < at.y->size()) {
      const auto& [p, p_adjust] = (*at.x)[at.i];
      const auto& [q, q_adjust] = (*at.y)[at.i];
      if (&p != &q) {
        if (auto c = compare_head(p, q); c != 0) return c;
        if (!p.marks.empty() || !q.marks.empty()) {
          above.push_back(at);
          at = {&p.marks, &q.marks, 0};
          continue;
        }
      }
      if (auto c = compare_adjust(p_adjust, q_adjust); c != 0) return c;
      ++at.i;
      continue;
    }
    if (auto c = at.x->size() <=> at.y->size(); c != 0) return c;
    if (above.empty()) return std::weak_ordering::equivalent;
    at = above.back();
    above.pop_back();
    if (auto c = compare_adjust((*at.x)[at.i].second, (*at.y)[at.i].second); c != 0) return c;
    ++at.i;
  }
}

}  // namespace

std::weak_ordering compare_grapheme(const fonts::grapheme& a, const fonts::grapheme& b) {
  if (&a == &b) return std::weak_ordering::equivalent;
  if (auto c = compare_head(a, b); c != 0) return c;
  if (a.marks.empty() && b.marks.empty()) return std::weak_ordering::equivalent;
  return compare_marks(a.marks, b.marks);
}

void grapheme_view::too_many() { abort::abort("grapheme_view: more graphemes than a view holds"); }
void grapheme_view::miscounted() { abort::abort("grapheme_view::run_of: pieces other than the first pass gave"); }

namespace {
// run_of's blocks and their counts come from the record pool, which takes
// the small ones; blocks past it, up to run_blocks::largest, wait between
// runs on their thread (run_blocks, below), and only larger ones go to the
// general allocator. A block is its graphemes, then its handles, in whole
// graphemes' room.
using array_alloc = prepack::detail::record_allocator<fonts::grapheme>;
std::size_t block_size(std::uint32_t n, std::uint32_t arrays) {
  constexpr std::size_t handle = sizeof(std::shared_ptr<const fonts::grapheme>), unit = sizeof(fonts::grapheme);
  static_assert(unit % alignof(std::shared_ptr<const fonts::grapheme>) == 0, "the handles lie aligned after the graphemes");
  return n + (arrays * handle + unit - 1) / unit;
}
}  // namespace

// The graphemes are borrowed, never made: only the handles are destroyed.
struct grapheme_view::borrowed_deleter {
  std::uint32_t n, arrays;
  void operator()(const fonts::grapheme* first) const noexcept {
    borrow_drop(const_cast<fonts::grapheme*>(first), n, arrays, arrays);
  }
};

namespace {
// A ragged line's run is one block of a few kilobytes, past the record
// pool's sizes: a page's lines make one each and mostly go together with
// the page, and the general allocator spent more finding and merging those
// blocks than the runs spent filling them. Blocks up to `largest` bytes are
// cut in whole steps, and a freed one waits on its thread, in a list of its
// size, for the next run of that size; a thread keeps at most `kept` bytes
// so, and frees the rest. A block freed as its thread ends, once the lists
// are gone, goes straight back.
class run_blocks {
 public:
  static constexpr std::size_t step = 256, largest = 16384, kept = 512 * 1024;
  static constexpr bool used = ZELVAR_RECORD_POOL;
  // The bytes a block of `bytes` takes; 0 past `largest`.
  static constexpr std::size_t cut(std::size_t bytes) {
    return bytes <= largest ? (bytes + step - 1) / step * step : 0;
  }
  static void* take(std::size_t bytes) {
    if (state == gone) return ::operator new(bytes);
    run_blocks& r = mine();
    free_block*& head = r.free_[bytes / step - 1];
    if (!head) return ::operator new(bytes);
    free_block* b = head;
    head = b->next;
    r.held_ -= bytes;
    return b;
  }
  static void give(void* p, std::size_t bytes) noexcept {
    if (state == gone) {
      ::operator delete(p, bytes);
      return;
    }
    run_blocks& r = mine();
    if (r.held_ + bytes > kept) {
      ::operator delete(p, bytes);
      return;
    }
    free_block*& head = r.free_[bytes / step - 1];
    head = ::new (p) free_block{head};
    r.held_ += bytes;
  }
  run_blocks() { state = alive; }
  run_blocks(const run_blocks&) = delete;
  run_blocks& operator=(const run_blocks&) = delete;
  ~run_blocks() {
    state = gone;
    for (std::size_t c = 0; c < classes; ++c)
      while (free_block* b = free_[c]) {
        free_[c] = b->next;
        ::operator delete(static_cast<void*>(b), (c + 1) * step);
      }
  }

 private:
  struct free_block {
    free_block* next;
  };
  static constexpr std::size_t classes = largest / step;
  static run_blocks& mine() {
    thread_local run_blocks r;
    return r;
  }
  // Whether this thread's lists are still to be made, exist or are gone: a
  // plain value, readable at any time.
  enum lists : unsigned char { unmade, alive, gone };
  static thread_local lists state;
  free_block* free_[classes] = {};
  std::size_t held_ = 0;
};
thread_local run_blocks::lists run_blocks::state = run_blocks::unmade;
// A block's class holds it, and its list is one of the classes.
static_assert([] {
  for (std::size_t b = 1; b <= run_blocks::largest; ++b) {
    const std::size_t c = run_blocks::cut(b);
    if (c < b || c % run_blocks::step != 0 || c / run_blocks::step - 1 >= run_blocks::largest / run_blocks::step)
      return false;
  }
  return run_blocks::cut(run_blocks::largest + 1) == 0;
}());
}  // namespace

fonts::grapheme* grapheme_view::borrow_room(std::uint32_t n, std::uint32_t arrays) {
  const std::size_t units = block_size(n, arrays);
  if (run_blocks::used && !array_alloc::pooled(units))
    if (const std::size_t bytes = run_blocks::cut(units * sizeof(fonts::grapheme)))
      return static_cast<fonts::grapheme*>(run_blocks::take(bytes));
  return array_alloc{}.allocate(units);
}
void grapheme_view::borrow_drop(fonts::grapheme* first, std::uint32_t n, std::uint32_t taken,
                                std::uint32_t arrays) noexcept {
  std::destroy_n(handles_of(first, n), taken);
  const std::size_t units = block_size(n, arrays);
  if (run_blocks::used && !array_alloc::pooled(units))
    if (const std::size_t bytes = run_blocks::cut(units * sizeof(fonts::grapheme))) {
      run_blocks::give(first, bytes);
      return;
    }
  array_alloc{}.deallocate(first, units);
}
grapheme_view grapheme_view::borrowed_view(fonts::grapheme* first, std::uint32_t n, std::uint32_t arrays) {
  // Should the count's block not be had, the deleter frees the block.
  return grapheme_view(std::shared_ptr<const fonts::grapheme>(first, borrowed_deleter{n, arrays}, array_alloc{}), 0, n);
}

grapheme_view::grapheme_view(std::vector<fonts::grapheme> gs) {
  if (gs.empty()) return;
  end_ = checked_bound(gs.size());
  // One allocation holds the count and the graphemes, with no room to spare.
  std::shared_ptr<fonts::grapheme[]> arr = std::make_shared<fonts::grapheme[]>(gs.size());
  std::move(gs.begin(), gs.end(), arr.get());
  fonts::grapheme* first = arr.get();
  data_ = std::shared_ptr<const fonts::grapheme>(std::move(arr), first);
}

// `grapheme_view::whole` (box.h) is this for (arr, 0, size), inline; change
// both together.
grapheme_view::grapheme_view(std::shared_ptr<const std::vector<fonts::grapheme>> arr, std::size_t begin,
                             std::size_t end) {
  std::size_t n = arr ? arr->size() : 0;
  if (end > n) end = n;
  if (begin > end) begin = end;
  if (n == 0) return;
  begin_ = checked_bound(begin);
  end_ = checked_bound(end);
  const fonts::grapheme* first = arr->data();
  data_ = std::shared_ptr<const fonts::grapheme>(std::move(arr), first);
}

grapheme_view grapheme_view::slice(std::size_t from, std::size_t to) const {
  to = std::min(to, size());
  from = std::min(from, to);
  return grapheme_view(data_, static_cast<std::uint32_t>(begin_ + from), static_cast<std::uint32_t>(begin_ + to));
}

grapheme_view grapheme_view::joined(const grapheme_view& next) const {
  grapheme_joiner j;
  j.add(*this);
  j.add(next);
  return j.take();
}

void grapheme_joiner::add(const grapheme_view& piece) {
  if (piece.empty()) return;
  if (!owned_) {
    if (view_.empty()) {
      view_ = piece;
      return;
    }
    if (piece.continues(view_)) {
      // The same array: only the end moves, and no handle is taken anew.
      view_.end_ = piece.end_;
      return;
    }
    own_.assign(view_.begin(), view_.end());
    owned_ = true;
  }
  own_.insert(own_.end(), piece.begin(), piece.end());
}

grapheme_view grapheme_joiner::take() {
  // A joined array lives in its line box until the page is written: it is
  // made at its exact size, and the joiner's buffer keeps its room.
  grapheme_view out = owned_ ? grapheme_view(std::move(own_)) : std::move(view_);
  view_ = {};
  own_.clear();
  owned_ = false;
  return out;
}

bool operator==(const grapheme_view& a, const grapheme_view& b) {
  if (a.size() != b.size()) return false;
  if (a.data_ == b.data_ && a.begin_ == b.begin_) return true;
  return std::equal(a.begin(), a.end(), b.begin());
}

std::weak_ordering operator<=>(const grapheme_view& a, const grapheme_view& b) {
  if (a.data_ == b.data_ && a.begin_ == b.begin_ && a.end_ == b.end_) return std::weak_ordering::equivalent;
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_grapheme(a[i], b[i]); c != 0) return c;
  return a.size() <=> b.size();
}

std::weak_ordering operator<=>(const grapheme_list& a, const grapheme_list& b) {
  return compare_elements(a.items, b.items);
}

std::weak_ordering operator<=>(const grapheme_array& a, const grapheme_array& b) {
  if (a.items.size() != b.items.size()) return a.items.size() <=> b.items.size();
  return a.items <=> b.items;
}

// Their items are variants over boxes.
ZELVAR_PACK_ORDER_DEFAULTED(nested_spanbox)
ZELVAR_PACK_ORDER_DEFAULTED(linebox)
namespace box_content_alt {
ZELVAR_PACK_ORDER_DEFAULTED(para)
}  // namespace box_content_alt
namespace proto_spanbox_alt {
ZELVAR_PACK_ORDER_DEFAULTED(proto_spanbox)
}  // namespace proto_spanbox_alt

bool unify_box(const box& a, const box& b) { return a == b; }
std::weak_ordering compare_box(const box& a, const box& b) { return a <=> b; }
bool unify_box_content(const box_content& a, const box_content& b) { return a == b; }
std::weak_ordering compare_box_content(const box_content& a, const box_content& b) { return a <=> b; }
bool unify_nested_spanbox(const nested_spanbox& a, const nested_spanbox& b) { return a == b; }
std::weak_ordering compare_nested_spanbox(const nested_spanbox& a, const nested_spanbox& b) { return a <=> b; }
bool unify_nested_spanbox(const proto_nested_spanbox& a, const proto_nested_spanbox& b) { return a == b; }
std::weak_ordering compare_nested_spanbox(const proto_nested_spanbox& a, const proto_nested_spanbox& b) {
  return a <=> b;
}
bool unify_charsbox(const charsbox& a, const charsbox& b) { return a == b; }
std::weak_ordering compare_charsbox(const charsbox& a, const charsbox& b) { return a <=> b; }
bool unify_linebox(const linebox& a, const linebox& b) { return a == b; }
std::weak_ordering compare_linebox(const linebox& a, const linebox& b) { return a <=> b; }
bool unify_svgbox(const svgbox& a, const svgbox& b) { return a == b; }
std::weak_ordering compare_svgbox(const svgbox& a, const svgbox& b) { return a <=> b; }
bool unify_imagebox(const imagebox& a, const imagebox& b) { return a == b; }
std::weak_ordering compare_imagebox(const imagebox& a, const imagebox& b) { return a <=> b; }

}  // namespace zelvar::pack
