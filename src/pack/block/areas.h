#pragma once
// The room left to a packer. An `areas` value is the rectangle of the
// fragmentainer still to fill (the container, whose top is where the next
// content starts) and, inside it, the strips that floats leave free, from
// the top down, with the fragmentation cost run up so far. A strip as wide
// as the container carries the container's left and right exactly: several
// operations test full width with ==, so every operation here copies the
// container's edges rather than recomputing them.
//
// Page coordinates, points, y up: an area's top is above its bottom. Values
// are immutable; every operation returns a new record. An empty list of
// strips means that nothing can be placed.
#include "pack/block/records.h"  // first: see there
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "base/util.h"
#include "css/props/box.h"
#include "pack/paginator/pack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::areas {

// The strips of an `areas` value. Block layout copies its areas at nearly
// every step, and nearly every value has one strip (two beside a float):
// those are held in the record itself, so a copy allocates nothing.
//
// Beside rows of small floats there is a strip per row, and every float's
// entry keeps its areas: copying all the strips for each float made a page
// of them cost floats times rows in time and memory. A long list may
// therefore keep its settled upper strips in a shared store that is only
// ever appended to (a `front`) and own only the few lowest strips, which the
// next float changes (its `tail`). A copy shares the front and copies the
// tail; the store keeps, for every strip, bounds over the strips up to it,
// so that a search may pass over a whole front the bounds rule out. Any
// change the front cannot take as it is copies it into the tail first, so
// every operation gives the strips a plain list would.
//
// Such a list is marked by a capacity of 0: its data pointer is the front's
// first strip, its size counts front and tail, and the room of the held
// strips (unused then) keeps the store and the tail. So a list that shares
// nothing runs as a plain array, and the mark is read mostly where a long
// list takes another path anyway (a copy of more than two strips, growth,
// freeing a heap block). A list that shares a front always has more than
// two strips.
class strip_list {
 public:
  using value_type = area;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using const_reference = const area&;

  // A pointer that, in a list sharing a front, jumps from the front's end
  // to the tail; in a plain list it never jumps.
  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = area;
    using difference_type = std::ptrdiff_t;
    using pointer = const area*;
    using reference = const area&;
    const_iterator() = default;
    const area& operator*() const { return *p_; }
    const area* operator->() const { return p_; }
    const_iterator& operator++() {
      if (++p_ == at_) p_ = to_;
      return *this;
    }
    const_iterator& operator--() {
      if (p_ == to_) p_ = at_;
      --p_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator o = *this;
      ++*this;
      return o;
    }
    const_iterator operator--(int) {
      const_iterator o = *this;
      --*this;
      return o;
    }
    // Steps on n strips, one at a time.
    friend const_iterator operator+(const_iterator a, size_type n) {
      while (n-- > 0) ++a;
      return a;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.p_ == b.p_; }

   private:
    friend class strip_list;
    const_iterator(const area* p, const area* at, const area* to) : p_(p), at_(at), to_(to) {}
    const area* p_ = nullptr;
    const area* at_ = nullptr;
    const area* to_ = nullptr;
  };
  using iterator = const_iterator;

  // Bounds over some strips that include all of a front's: a search may
  // pass over the front when they rule it out. A NaN edge or width makes
  // its bound infinite (rules nothing out).
  struct bounds {
    double min_left;
    double max_right;
    double max_width;
    double min_bottom;
  };

  strip_list() noexcept = default;
  strip_list(std::initializer_list<area> l) { append(l.begin(), l.size()); }
  template <std::forward_iterator It>
  strip_list(It first, It last) {
    reserve(static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first) data_[size_++] = *first;
  }
  strip_list(const std::vector<area>& v) { append(v.data(), v.size()); }
  strip_list(const strip_list& o) {
    if (o.size_ > inline_capacity) {
      copy_long(o);
      return;
    }
    copy_down(o.data_, o.size_, held_);
    size_ = o.size_;
  }
  strip_list(strip_list&& o) noexcept { take(o); }
  strip_list& operator=(const strip_list& o) {
    if (this != &o) {
      if (o.size_ > inline_capacity || shared()) {
        assign_long(o);
      } else {
        copy_down(o.data_, o.size_, data_);
        size_ = o.size_;
      }
    }
    return *this;
  }
  strip_list& operator=(strip_list&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~strip_list() { release(); }

  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;
  const_iterator begin() const noexcept {
    if (shared()) return shared_begin();
    return const_iterator(data_, nullptr, nullptr);
  }
  const_iterator end() const noexcept {
    if (shared()) return shared_end();
    return const_iterator(data_ + size_, nullptr, nullptr);
  }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  bool empty() const noexcept { return size_ == 0; }
  size_type size() const noexcept { return size_; }
  // Whether the list shares a front; only a list that does not may be
  // read and changed through plain_data().
  bool shared() const noexcept { return capacity_ == 0; }
  area* plain_data() noexcept { return data_; }
  const area* plain_data() const noexcept { return data_; }
  const area& operator[](size_type i) const { return shared() ? shared_at(i) : data_[i]; }
  const area& front() const { return data_[0]; }
  const area& back() const { return shared() ? shared_at(size_ - 1) : data_[size_ - 1]; }
  // The strip as one that may be changed; a strip of the front is copied
  // into the tail first, with all below it.
  area& strip(size_type i) { return shared() ? shared_strip(i) : data_[i]; }
  area& front_mut() { return strip(0); }
  area& back_mut() { return strip(size_ - 1); }

  // The count of strips in the shared front, and bounds over them (only
  // when there are some).
  size_type front_count() const noexcept { return shared() ? rep().nf : 0; }
  bounds front_bounds() const;
  // The store the front lies in (none without a front) and how many strips
  // it has room for: what a list holds beyond its tail.
  const void* front_store() const noexcept { return shared() ? rep().st : nullptr; }
  size_type front_store_room() const noexcept;

  void clear() noexcept {
    if (shared()) release();
    size_ = 0;
  }
  void reserve(size_type n) {
    if (n <= capacity_) return;
    grow(n);
  }
  void push_back(const area& a) {
    // A list sharing a front has capacity 0 and comes here too.
    if (size_ >= capacity_) {
      push_back_slow(a);
      return;
    }
    data_[size_++] = a;
  }
  // As a vector's; the whole list is owned first. The range must not lie
  // in this list.
  template <std::forward_iterator It>
  const_iterator insert(const_iterator pos, It first, It last) {
    const size_type at = index_of(pos);
    own_all();
    const auto n = static_cast<size_type>(std::distance(first, last));
    reserve(size_ + n);
    std::copy_backward(data_ + at, data_ + size_, data_ + size_ + n);
    std::copy(first, last, data_ + at);
    size_ += n;
    return const_iterator(data_ + at, nullptr, nullptr);
  }
  const_iterator erase(const_iterator first, const_iterator last) {
    // set_top and set_bottom erase an empty run nearly every time.
    if (first == last) return first;
    const size_type f = index_of(first), l = index_of(last);
    own_all();
    plain_erase(data_ + f, data_ + l);
    return const_iterator(data_ + f, nullptr, nullptr);
  }
  const_iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  // The strips [f, l) of a plain list go.
  void plain_erase(area* f, area* l) noexcept {
    if (f == l) return;
    copy_down(l, static_cast<size_type>(data_ + size_ - l), f);
    size_ -= static_cast<size_type>(l - f);
  }
  // The strips of `o` after ours; `o` must not be this list.
  void append(const strip_list& o);
  // The first n strips go; then the last n.
  void erase_first(size_type n);
  void erase_last(size_type n);
  // The list from strip i on, sharing this one's front.
  strip_list from(size_type i) const;
  // Every strip through clip_left / clip_right (areas below) against the
  // new edge x and the old container edge.
  void clip_left_all(double x, double old_left);
  void clip_right_all(double x, double old_right);
  // Settles all but the lowest few strips of a long tail into the front,
  // so that copies of the list share them.
  void settle() {
    if (size_ > settle_above) settle_tail();
  }

  friend bool operator==(const strip_list& a, const strip_list& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend std::partial_ordering operator<=>(const strip_list& a, const strip_list& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

  // A tail longer than this is settled; the two lowest strips stay, since
  // the next float changes them.
  static constexpr size_type settle_above = 8;
  static constexpr size_type settle_keep = 2;

 private:
  static constexpr size_type inline_capacity = 2;
  struct store;
  // What a list sharing a front keeps in the room of its held strips: the
  // front is nf strips from data_; the tail, on the heap or none.
  struct shared_rep {
    store* st;
    size_type nf;
    area* tail;
    size_type tail_size;
    size_type tail_cap;
  };
  static_assert(sizeof(shared_rep) <= inline_capacity * sizeof(area));

  shared_rep rep() const noexcept {
    shared_rep r;
    std::memcpy(&r, held_, sizeof r);
    return r;
  }
  void set_rep(const shared_rep& r) noexcept { std::memcpy(static_cast<void*>(held_), &r, sizeof r); }

  bool on_heap() const noexcept { return data_ != held_; }
  void release() noexcept {
    if (on_heap()) {
      if (shared())
        drop_shared();
      else
        ::operator delete(data_);
    }
    data_ = held_;
    capacity_ = inline_capacity;
    size_ = 0;
  }
  // Out of line: the paths of long lists and of lists sharing a front.
  void drop_shared() noexcept;
  static void unref(store* st) noexcept;
  void copy_long(const strip_list& o);
  void assign_long(const strip_list& o);
  void grow(size_type n);
  void push_back_slow(const area& a);
  const area& shared_at(size_type i) const noexcept;
  area& shared_strip(size_type i);
  const_iterator shared_begin() const noexcept;
  const_iterator shared_end() const noexcept;
  size_type index_of(const_iterator it) const noexcept {
    if (shared()) return shared_index(it);
    return static_cast<size_type>(it.p_ - data_);
  }
  size_type shared_index(const_iterator it) const noexcept;
  // The front from strip i on moves into the tail, ahead of it; with none
  // left in the front the list is a plain one.
  void own_from(size_type i);
  void own_all() {
    if (shared()) own_from(0);
  }
  // A list sharing a front that has come down to few strips, or to no
  // front, becomes a plain one.
  void settle_shape();
  void settle_tail();
  // Only on a plain list.
  void append(const area* p, size_type n) {
    reserve(size_ + n);
    copy_down(p, n, data_ + size_);
    size_ += n;
  }
  // The strips [from, from + n) to `to`, which lies below `from` or apart
  // from it. One or two strips, the usual count, are copied by element:
  // std::copy of a count known only at run time calls memmove, which costs
  // more than the copy of so few.
  static void copy_down(const area* from, size_type n, area* to) noexcept {
    static_assert(inline_capacity == 2, "copy_down copies up to two strips by element");
    if (n > inline_capacity) {
      std::copy(from, from + n, to);
      return;
    }
    if (n > 0) to[0] = from[0];
    if (n > 1) to[1] = from[1];
  }
  // Takes `o`'s strips, leaving it empty; `this` holds none on entry.
  void take(strip_list& o) noexcept {
    if (o.on_heap()) {
      data_ = o.data_;
      capacity_ = o.capacity_;
      if (capacity_ == 0) set_rep(o.rep());
      o.data_ = o.held_;
      o.capacity_ = inline_capacity;
    } else {
      copy_down(o.held_, o.size_, held_);
    }
    size_ = o.size_;
    o.size_ = 0;
  }

  area held_[inline_capacity];
  area* data_ = held_;
  size_type size_ = 0;
  size_type capacity_ = inline_capacity;
};

struct areas {
  area container;
  strip_list available;
  double fragmn_cost = 0;
  friend bool operator==(const areas&, const areas&) = default;
  friend auto operator<=>(const areas&, const areas&) = default;
};

// ---- Accessors and measures ----

inline const area& container(const areas& a) { return a.container; }
inline const strip_list& available(const areas& a) { return a.available; }
inline double fragmn_cost(const areas& a) { return a.fragmn_cost; }
inline double container_height(const areas& a) { return area_height(a.container); }
inline double container_width(const areas& a) { return area_width(a.container); }
inline zelvar::util::size area_size(const area& a) { return {area_width(a), area_height(a)}; }
inline zelvar::util::pos area_pos(const area& a) { return {a.left, a.top}; }

// ---- Constructors and plain changes ----

// The area as container and only strip, at cost 0.
areas from_area(const area& a);
// The same with the cost of `a` kept.
areas replace_area(const areas& a, const area& r);
areas add_fragmn_cost(const areas& a, double cost);
// Each change also takes a record it may reuse, so that a chain of
// changes on a temporary copies the strips once, not at every step.
//
// Strips wholly above y go; the first one reaching below y starts at y.
areas set_top(const areas& a, double y);
areas set_top(areas&& a, double y);
// Strips wholly below y go; the lowest one reaching above y ends at y.
areas set_bottom(const areas& a, double y);
areas set_bottom(areas&& a, double y);
// x points used from the top.
areas shrink_top(const areas& a, double x);
areas shrink_top(areas&& a, double x);
// x points reserved at the bottom; a negative x extends downwards.
areas shrink_bottom(const areas& a, double x);
areas shrink_bottom(areas&& a, double x);
// The same on a step's own areas, changed where they are: taken through a
// few changes by value, the record moved out and back in at each.
void set_top_in(areas& a, double y);
void set_bottom_in(areas& a, double y);
inline void shrink_top_in(areas& a, double x) { set_top_in(a, a.container.top - x); }
inline void shrink_bottom_in(areas& a, double x) { set_bottom_in(a, a.container.bottom + x); }
// A strip keeps its own left edge only where a float pushes it beyond both
// the new edge and the old container edge; every other strip takes x.
areas set_left(const areas& a, double x);
areas set_left(areas&& a, double x);
areas set_right(const areas& a, double x);
areas set_right(areas&& a, double x);
area clip_left(const area& a, double x, double old_left);
area clip_right(const area& a, double x, double old_right);

// ---- Floats and boxes beside them ----

// From the first strip after the first that is strictly wider than the
// first; none with fewer than two strips or no wider one.
std::optional<areas> skip_to_wider(const areas& a);
// The top of the lowest run of full-width strips: where the room below
// every float begins.
double full_width_bottom_top(const areas& a);
// The content box's areas: left margin, border and padding in from the
// container's left, as wide as the used width. Each takes its areas by
// value, so that a temporary is changed in place rather than copied.
areas content_areas(const used_style::used_style& u, areas a);
// The same, moved right by the relative-positioning left offset.
areas content_areas_with_offset(const used_style::used_style& u, areas a);
// Without the left margin.
areas content_areas_inside_margin(const used_style::used_style& u, areas a);

// True when a float of this placement sits at the right edge. `inside`
// floats go left on right-hand pages, `outside` floats right; the page,
// footnote and region placements count as left.
bool float_on_right(const css::box::float_placement& placement, bool right_page);

// The outer areas with the float's side strip taken out. `after` are the
// areas left once the float was packed (its bottom edges already taken, so
// their container top is the float's lowest level and their left and right
// its content edges). When the float runs on past these areas the strip
// beside it is all of the outer strips.
areas narrow_beside_float(const css::style::style& float_style, const used_style::used_style& float_used,
                          bool right_page, const areas& outer, const areas& after, bool runs_on);
// Where a float of its margin-box width goes: from the first strip wide
// enough (or spanning the container) down to the container's bottom;
// nothing left at the bottom when no strip qualifies.
areas float_box_areas(const css::style::style& float_style, const used_style::used_style& float_used,
                      bool right_page, const areas& a);
// The first strip from `from` on that a float `w` wide (its margin box)
// fits in or that spans the container; the strip count when there is none.
std::size_t first_float_strip(const areas& a, double w, std::size_t from = 0);
// A box of this used style placed in `candidate`, measured against the
// reference area; absent margins are `auto`. None when it does not fit.
std::optional<area> area_fits_normal(const area& reference, css::box::direction direction,
                                     std::optional<double> left_margin, std::optional<double> right_margin,
                                     const used_style::used_style& u, const area& candidate);
// How floats treat a block: whether it keeps them out of its box (it
// establishes a formatting context in the wider sense) and whether, having
// an `auto` width, it then narrows to the room beside them.
struct float_intrusion {
  bool establishes_fc_any = false;
  bool shrinks_beside_floats = false;
};
// A child packed inside `inner` (made narrower than `outer` for its
// content), brought back to the outer width: a child that keeps floats out
// gives the outer areas below it; otherwise every inner strip takes the
// outer edges except where a float inside the child narrows it.
areas widen_to_outer(const float_intrusion& block, const areas& outer, const areas& inner);
// The areas and used style of a box that must not overlap floats. A box
// that floats may enter gets `a` and `used` back as they came, so a caller
// may skip the call for it (margin_collapsing::before_block does); an
// `auto`-width box that is not a float narrows to the lowest run of strips
// that holds its minimum width, up to its maximum; any other box goes to
// the first strip it fits in. When nothing fits, nothing is left at the
// bottom.
std::pair<areas, used_style::used_style_ptr> fit_beside_floats(const float_intrusion& block,
                                                               const css::style::style& s, bool right_page,
                                                               css::box::direction direction, const areas& a,
                                                               const used_style::used_style_ptr& used);
// The sides (left, right) whose floats the style's `clear` names.
std::pair<bool, bool> cleared_sides(const css::style::style& s, bool right_page);
// The first strip with no float on a cleared side beside it (the strip
// count when there is none).
std::size_t first_unnarrowed(const areas& a, bool left, bool right);
// Below the floats that the style's `clear` names.
areas skip_to_cleared(const css::style::style& s, bool right_page, const areas& a);

// ---- Rectangle transforms ----

area rotate_area_ccw(const area& reference, const area& a);
area rotate_area_cw(const area& reference, const area& a);
area rotate_area_half(const area& reference, const area& a);
area scale_area(const area& a, double factor);
area raise_area_bottom(const area& a, double x);

// Where the next line goes: the first available strip reaching down to the
// container's bottom, or the container when no strip is left.
area next_line_area(const areas& a);

}  // namespace zelvar::pack::areas
