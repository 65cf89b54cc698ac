/*
 * Keeps the room left in a container as a stack of strips, top strip first with y falling down the
 * page, and cuts, clips and rejoins them as floats, margins and clearance take space. A float's
 * area comes from float_box_areas, narrow_beside_float then clips the strips next to it, and later
 * blocks find their place through fit_beside_floats or skip_to_cleared. The strips sit in a
 * strip_list that is either plain, with one buffer of its own, or shared, with a reference-counted
 * front followed by a tail of its own. Other lists may see the same front, so a strip in it must
 * be brought into the tail by own_from before it is changed.
 */
#include "pack/block/areas.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "base/float_util.h"
#include "css/style/style.h"
#include "base/abort.h"
#include "css/style/queries.h"
#include "pack/block/box_rules.h"
#include "pack/block/fits.h"
#include "pack/block/resolve.h"
#include "prepack/used_style.h"

namespace zelvar::pack::areas {
namespace {

// The comparisons are loose, so a strip that sticks out past the container also counts as full
// width.
bool spans_full_width(const area& a, const area& c) { return a.left <= c.left && a.right >= c.right; }

// The answer when a box fits beside nothing: a container of zero height on the bottom edge, with
// no strips and a cost of 0. A container from 100 down to 20 gives top 20 and bottom 20.
areas nothing_left_at_bottom(const area& c) { return areas{area{c.bottom, c.bottom, c.left, c.right}, {}, 0}; }

// Left edge x and right edge = x + used width, each moved with the
// set_left / set_right rule against the old container.
areas content_from_left(const used_style::used_style& u, areas&& a, double left) {
  // The right edge follows from the used width and not from the container. With left 20 and a used
  // width of 300 it is 320 even if the container ended at 200, and strips that touched 200 move
  // out to 320.
  const double right = left + u.used_width;
  strip_list& v = a.available;
  if (v.shared()) return set_right(set_left(std::move(a), left), right);
  // Both clips in one pass: each reads and writes only its own edge.
  const double old_left = a.container.left, old_right = a.container.right;
  a.container.left = left;
  a.container.right = right;
  for (area *p = v.plain_data(), *e = p + v.size(); p != e; ++p)
    *p = clip_right(clip_left(*p, left, old_left), right, old_right);
  return std::move(a);
}

}  // namespace

// ---- The strip list's shared front ----

// A store of strips that is only ever appended to: a front sees some of
// them, and a list whose front ends where the store's strips end appends
// there, so a run of floats settles its rows into one store rather than
// one per float. The claim of the next place is atomic: lists are copied
// across threads.
struct strip_list::store {
  // Starts at 1 for the list that makes the store, so settle_tail installs a new store without
  // adding a reference.
  std::atomic<std::size_t> refs{1};
  std::atomic<std::size_t> used{0};
  std::size_t cap;
  explicit store(std::size_t c) : cap(c) {}
  // One allocation holds this header, then cap strips, then cap bounds. The place of the bounds
  // depends on cap, so cap must not change once the store is made.
  area* strips() { return reinterpret_cast<area*>(this + 1); }
  bounds* sums() { return reinterpret_cast<bounds*>(strips() + cap); }
  static store* make(std::size_t cap) {
    static_assert(sizeof(store) % alignof(area) == 0 && sizeof(area) % alignof(bounds) == 0);
    void* p = ::operator new(sizeof(store) + cap * (sizeof(area) + sizeof(bounds)));
    return new (p) store(cap);
  }
  // Strip i and the bounds through it, from those through strip i - 1.
  void put(std::size_t i, const area& s) {
    strips()[i] = s;
    const double inf = std::numeric_limits<double>::infinity();
    const double w = area_width(s);
    // A NaN turns into the infinity that makes its bound useless for skipping. A front with such a
    // strip then fails the quick tests and is looked at strip by strip.
    bounds b{std::isnan(s.left) ? -inf : s.left, std::isnan(s.right) ? inf : s.right, std::isnan(w) ? inf : w,
             std::isnan(s.bottom) ? -inf : s.bottom};
    if (i > 0) {
      const bounds& p = sums()[i - 1];
      b.min_left = std::min(p.min_left, b.min_left);
      b.max_right = std::max(p.max_right, b.max_right);
      b.max_width = std::max(p.max_width, b.max_width);
      b.min_bottom = std::min(p.min_bottom, b.min_bottom);
    }
    sums()[i] = b;
  }
};

// The sums run from the store's first strip, not the front's. After erase_first a front of 5
// strips starting at place 3 reads sums 7, which covers places 0 to 7. The bounds may thus be
// wider than the front itself: they can prove that no strip passes an edge, but not that one does.
strip_list::bounds strip_list::front_bounds() const {
  const shared_rep r = rep();
  return r.st->sums()[static_cast<std::size_t>(data_ - r.st->strips()) + r.nf - 1];
}

strip_list::size_type strip_list::front_store_room() const noexcept { return shared() ? rep().st->cap : 0; }

namespace {
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
}  // namespace

// Release on each decrement and acquire on the last one make the other threads' use of the store
// happen before it is freed.
void strip_list::unref(store* st) noexcept {
  if (st->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    st->~store();
    ::operator delete(st);
  }
}

void strip_list::drop_shared() noexcept {
  const shared_rep r = rep();
  if (r.tail) ::operator delete(r.tail);
  unref(r.st);
}

void strip_list::copy_long(const strip_list& o) {
  // `this` is empty and plain.
  if (!o.shared()) {
    append(o.data_, o.size_);
    return;
  }
  // Copying a shared list costs only its tail: the front is shared by one more reference, and the
  // tail is duplicated because each list writes to its own. The relaxed increment is enough since
  // `o` holds a reference throughout.
  shared_rep r = o.rep();
  area* tail = nullptr;
  if (r.tail_size) {
    tail = static_cast<area*>(::operator new(r.tail_size * sizeof(area)));
    std::uninitialized_copy(r.tail, r.tail + r.tail_size, tail);
  }
  r.st->refs.fetch_add(1, std::memory_order_relaxed);
  r.tail = tail;
  r.tail_cap = r.tail_size;
  data_ = o.data_;
  size_ = o.size_;
  // A shared list keeps capacity_ at 0; the tail's room is counted in its rep instead.
  capacity_ = 0;
  set_rep(r);
}

// `o` must be another list: with both plain, setting size_ to 0 first would empty the source as
// well. That path reuses the buffer already held.
void strip_list::assign_long(const strip_list& o) {
  if (!shared() && !o.shared()) {
    size_ = 0;
    append(o.data_, o.size_);
    return;
  }
  release();
  if (o.size_ > inline_capacity) {
    copy_long(o);
    return;
  }
  // A list this short is plain, since settle_shape turns shared ones of this size back, so its
  // strips lie in one run from data_.
  copy_down(o.data_, o.size_, held_);
  size_ = o.size_;
}

// `n` counts the strips of the whole list. In a shared list only the part beyond the front needs
// room: for n = 40 and a front of 30, the tail must hold 10. Doubling keeps repeated appends
// cheap.
void strip_list::grow(size_type n) {
  if (!shared()) {
    const size_type cap = std::max(n, 2 * capacity_);
    area* p = static_cast<area*>(::operator new(cap * sizeof(area)));
    std::uninitialized_copy(data_, data_ + size_, p);
    if (on_heap()) ::operator delete(data_);
    data_ = p;
    capacity_ = cap;
    return;
  }
  shared_rep r = rep();
  const size_type need = n - r.nf;
  if (need <= r.tail_cap) return;
  const size_type cap = std::max(need, 2 * r.tail_cap);
  area* p = static_cast<area*>(::operator new(cap * sizeof(area)));
  std::uninitialized_copy(r.tail, r.tail + r.tail_size, p);
  if (r.tail) ::operator delete(r.tail);
  r.tail = p;
  r.tail_cap = cap;
  set_rep(r);
}

void strip_list::push_back_slow(const area& a) {
  const area copy = a;  // `a` may be one of ours
  // This may free the buffer that `a` points into, which is why the copy is taken first.
  reserve(size_ + 1);
  if (!shared()) {
    data_[size_++] = copy;
    return;
  }
  shared_rep r = rep();
  r.tail[r.tail_size++] = copy;
  ++size_;
  set_rep(r);
}

const area& strip_list::shared_at(size_type i) const noexcept {
  const shared_rep r = rep();
  return i < r.nf ? data_[i] : r.tail[i - r.nf];
}

// Gives a strip that may be written to. One in the front is first moved to the tail with all front
// strips after it, and that can turn the list plain, so shared() is asked again before the strip
// is located.
area& strip_list::shared_strip(size_type i) {
  if (i < rep().nf) own_from(i);
  if (!shared()) return data_[i];
  const shared_rep r = rep();
  return r.tail[i - r.nf];
}

strip_list::const_iterator strip_list::shared_begin() const noexcept {
  const shared_rep r = rep();
  const area* at = data_ + r.nf;
  // The iterator gets the address where the front ends and the address to go on from there. With
  // an empty tail both are the same, so that the walk ends at the front's end and matches
  // shared_end.
  return const_iterator(data_, at, r.tail_size ? r.tail : at);
}

strip_list::const_iterator strip_list::shared_end() const noexcept {
  const shared_rep r = rep();
  const area* at = data_ + r.nf;
  const area* to = r.tail_size ? r.tail : at;
  return const_iterator(to + r.tail_size, at, to);
}

strip_list::size_type strip_list::shared_index(const_iterator it) const noexcept {
  const shared_rep r = rep();
  // The front and the tail are separate allocations, and the built-in < gives no dependable order
  // between them, while std::less does.
  const std::less<const area*> before;
  if (!before(it.p_, data_) && before(it.p_, data_ + r.nf)) return static_cast<size_type>(it.p_ - data_);
  return r.nf + static_cast<size_type>(it.p_ - (r.tail_size ? r.tail : data_ + r.nf));
}

// Moves front strips i and up to the head of the tail, keeping the order and size_. With a front
// of 10, a tail of 2 and i = 7, the front keeps 7 and the tail has 5. The store is not touched.
// With i = 0 the whole front is copied and the list becomes plain.
void strip_list::own_from(size_type i) {
  shared_rep r = rep();
  const size_type k = r.nf - i;
  const size_type ts = r.tail_size + k;
  area* t = r.tail;
  if (ts > r.tail_cap) {
    const size_type cap = std::max(ts, 2 * r.tail_cap);
    t = static_cast<area*>(::operator new(cap * sizeof(area)));
    // The old tail goes k places in, leaving the gap at the start for the strips from the front.
    std::uninitialized_copy(r.tail, r.tail + r.tail_size, t + k);
    if (r.tail) ::operator delete(r.tail);
    r.tail_cap = cap;
  } else {
    // Source and target overlap and the strips move up, so they must be copied from the last one
    // down.
    std::copy_backward(r.tail, r.tail + r.tail_size, r.tail + ts);
  }
  std::copy(data_ + i, data_ + r.nf, t);
  r.tail = t;
  r.tail_size = ts;
  r.nf = i;
  set_rep(r);
  settle_shape();
}

// Restores the rule that a shared list has a front that is not empty and more than inline_capacity
// strips. Whatever shortens the front or the list calls this after set_rep, with size_ already up
// to date.
void strip_list::settle_shape() {
  const shared_rep r = rep();
  if (r.nf > 0 && size_ > inline_capacity) return;
  if (r.nf > 0) {
    // Few strips left: the front's and the tail's, into the held room.
    area keep[inline_capacity];
    // Gathered in a local array first, because the front's strips may be gone once the store is
    // given up.
    for (size_type i = 0; i < size_; ++i) keep[i] = i < r.nf ? data_[i] : r.tail[i - r.nf];
    if (r.tail) ::operator delete(r.tail);
    unref(r.st);
    copy_down(keep, size_, held_);
    data_ = held_;
    capacity_ = inline_capacity;
    return;
  }
  unref(r.st);
  if (r.tail) {
    // With no front left, the tail's buffer becomes the plain list's buffer and changes owner
    // without a copy.
    data_ = r.tail;
    capacity_ = r.tail_cap;
  } else {
    data_ = held_;
    capacity_ = inline_capacity;
  }
  if (size_ <= inline_capacity && on_heap()) {
    area keep[inline_capacity];
    copy_down(data_, size_, keep);
    ::operator delete(data_);
    copy_down(keep, size_, held_);
    data_ = held_;
    capacity_ = inline_capacity;
  }
}

// Moves all but the last settle_keep strips of a long tail into a store, where later copies of the
// list can share them. A plain list is treated as an empty front with its buffer as the tail. As
// drop_shared later deletes that buffer, it must be one from the heap.
void strip_list::settle_tail() {
  const bool sh = shared();
  shared_rep r = sh ? rep() : shared_rep{nullptr, 0, data_, size_, capacity_};
  if (r.tail_size <= settle_above) return;
  const size_type n = r.tail_size - settle_keep;
  const std::size_t end = sh ? static_cast<std::size_t>(data_ - r.st->strips()) + r.nf : 0;
  std::size_t at = end;
  // Appending in place needs room and a front that ends exactly where the used part ends. If the
  // front ends at 20 but 24 places are used, places 20 to 23 may belong to another list's front,
  // the exchange fails, and a new store is made. On success the places are claimed before they are
  // written, so no other list can take them.
  if (sh && end + n <= r.st->cap && r.st->used.compare_exchange_strong(at, end + n)) {
    for (size_type i = 0; i < n; ++i) r.st->put(end + i, r.tail[i]);
  } else {
    // Twice the settled strips, and at least 32, leaves space for the next in-place appends: a
    // front of 20 and 12 more give 64 places. Copying the front also starts its bounds afresh,
    // without strips cut off earlier.
    store* s = store::make(std::max<std::size_t>(32, 2 * (r.nf + n)));
    for (size_type i = 0; i < r.nf; ++i) s->put(i, data_[i]);
    for (size_type i = 0; i < n; ++i) s->put(r.nf + i, r.tail[i]);
    s->used.store(r.nf + n, std::memory_order_relaxed);
    // Only now may the old store go, as data_ pointed into it during the copy.
    if (sh) unref(r.st);
    r.st = s;
    data_ = s->strips();
  }
  r.nf += n;
  copy_down(r.tail + n, settle_keep, r.tail);
  r.tail_size = settle_keep;
  capacity_ = 0;
  set_rep(r);
}

void strip_list::append(const strip_list& o) {
  if (o.empty()) return;
  reserve(size_ + o.size_);
  area* to = data_ + size_;
  shared_rep r{};
  if (shared()) {
    r = rep();
    to = r.tail + r.tail_size;
    r.tail_size += o.size_;
  }
  std::copy(o.begin(), o.end(), to);
  size_ += o.size_;
  if (shared()) set_rep(r);
}

// Within the front, a cut from the top only moves data_ forward and copies nothing, unless
// settle_shape finds too few strips left. `n` must not exceed the size.
void strip_list::erase_first(size_type n) {
  if (n == 0) return;
  if (!shared()) {
    plain_erase(data_, data_ + n);
    return;
  }
  shared_rep r = rep();
  if (n < r.nf) {
    data_ += n;
    r.nf -= n;
    size_ -= n;
    set_rep(r);
    settle_shape();
    return;
  }
  const size_type k = n - r.nf;
  size_ -= r.nf;
  r.nf = 0;
  set_rep(r);
  // Makes the list plain with the former tail as its strips, which plain_erase below relies on.
  // With a front of 5 and n = 7, the front goes here and 2 more strips go there.
  settle_shape();
  plain_erase(data_, data_ + k);
}

// Takes strips from the tail first and then from the front. A front shortened this way ends before
// the store's used part, so a later settle copies it to a new store instead of overwriting strips
// others may see.
void strip_list::erase_last(size_type n) {
  if (!shared()) {
    size_ -= n;
    return;
  }
  shared_rep r = rep();
  if (n <= r.tail_size) {
    r.tail_size -= n;
  } else {
    r.nf -= n - r.tail_size;
    r.tail_size = 0;
  }
  size_ -= n;
  set_rep(r);
  settle_shape();
}

strip_list strip_list::from(size_type i) const {
  strip_list out;
  if (!shared()) {
    out.append(data_ + i, size_ - i);
    return out;
  }
  // Sharing the whole list and then cutting it avoids copying the front; a plain list copies only
  // the strips it needs.
  out = *this;
  out.erase_first(i);
  return out;
}

namespace {
// Whether clip_left leaves every strip of a front with these bounds as it
// is: none reaches the edges, or the edge stays where it was and no strip
// passes it (a strip on it keeps its bits unless the edge is a zero, whose
// sign the strip may not share). clip_right likewise.
bool front_keeps_left(const strip_list::bounds& b, double x, double old_left) {
  if (b.min_left > x && b.min_left > old_left) return true;
  return x != 0 && b.min_left >= x && (b.min_left > old_left || same_bits(x, old_left));
}
bool front_keeps_right(const strip_list::bounds& b, double x, double old_right) {
  if (b.max_right < x && b.max_right < old_right) return true;
  return x != 0 && b.max_right <= x && (b.max_right < old_right || same_bits(x, old_right));
}

}  // namespace

// Works like clip_left on each strip, but leaves as much of the front shared as it can. If the
// bounds don't rule out a change, the front is searched for the first strip whose bits would
// differ, and only from there on is it owned. The strips before it already have their final value.
void strip_list::clip_left_all(double x, double old_left) {
  if (shared() && !front_keeps_left(front_bounds(), x, old_left)) {
    const size_type nf = rep().nf;
    for (size_type i = 0; i < nf; ++i)
      if (!same_bits(clip_left(data_[i], x, old_left).left, data_[i].left)) {
        own_from(i);
        break;
      }
  }
  if (!shared()) {
    for (size_type i = 0; i < size_; ++i) data_[i] = clip_left(data_[i], x, old_left);
    return;
  }
  const shared_rep r = rep();
  for (size_type i = 0; i < r.tail_size; ++i) r.tail[i] = clip_left(r.tail[i], x, old_left);
}

void strip_list::clip_right_all(double x, double old_right) {
  if (shared() && !front_keeps_right(front_bounds(), x, old_right)) {
    const size_type nf = rep().nf;
    for (size_type i = 0; i < nf; ++i)
      if (!same_bits(clip_right(data_[i], x, old_right).right, data_[i].right)) {
        own_from(i);
        break;
      }
  }
  if (!shared()) {
    for (size_type i = 0; i < size_; ++i) data_[i] = clip_right(data_[i], x, old_right);
    return;
  }
  const shared_rep r = rep();
  for (size_type i = 0; i < r.tail_size; ++i) r.tail[i] = clip_right(r.tail[i], x, old_right);
}

areas from_area(const area& a) { return areas{a, {a}, 0}; }

areas replace_area(const areas& a, const area& r) { return areas{r, {r}, a.fragmn_cost}; }

areas add_fragmn_cost(const areas& a, double cost) {
  areas out = a;
  out.fragmn_cost += cost;
  return out;
}

// Drops strips that end at or above y and starts the first one left at y. Strips 100 to 80 and 80
// to 50 cut at 70 leave one from 70 to 50. Cut at 80, the first goes too, so no strip of zero
// height stays. A y above the old top stretches the first strip upwards.
void set_top_in(areas& a, double y) {
  const double old_top = a.container.top;
  a.container.top = y;
  if (a.available.empty()) {
    // With no strips there is room again only if the top moved up; the new strip is then the whole
    // container, whose top is already y.
    if (y > old_top) a.available.push_back(a.container);
    return;
  }
  strip_list& v = a.available;
  if (!v.shared()) {
    area* b = v.plain_data();
    area* it = std::find_if(b, b + v.size(), [y](const area& s) { return !(s.bottom >= y); });
    v.plain_erase(b, it);
    if (!v.empty()) v.plain_data()[0].top = y;
    return;
  }
  const std::size_t n = v.size();
  // Beside rows of floats the cut is mostly below the whole front.
  std::size_t i = v.front_count() && v.front_bounds().min_bottom >= y ? v.front_count() : 0;
  while (i < n && v[i].bottom >= y) ++i;
  v.erase_first(i);
  // A shared strip is changed only where it must be.
  if (!v.empty() && !same_bits(v.front().top, y)) v.front_mut().top = y;
}
areas set_top(areas&& a, double y) {
  set_top_in(a, y);
  return std::move(a);
}
areas set_top(const areas& a, double y) { return set_top(areas(a), y); }

// The mirror of set_top_in: strips starting at or below y go, from the last one up, and the last
// one left ends at y. With no strips, moving the bottom down opens the whole container.
void set_bottom_in(areas& a, double y) {
  const double old_bottom = a.container.bottom;
  a.container.bottom = y;
  if (a.available.empty()) {
    if (y < old_bottom) a.available.push_back(a.container);
    return;
  }
  strip_list& v = a.available;
  if (!v.shared()) {
    using rev = std::reverse_iterator<area*>;
    area* b = v.plain_data();
    area* e = b + v.size();
    auto it = std::find_if(rev(e), rev(b), [y](const area& s) { return !(y >= s.top); });
    // base() points just past the last strip to keep, so this erases exactly the ones after it.
    v.plain_erase(it.base(), e);
    if (!v.empty()) v.plain_data()[v.size() - 1].bottom = y;
    return;
  }
  const std::size_t n = v.size();
  std::size_t k = 0;
  while (k < n && y >= v[n - 1 - k].top) ++k;
  v.erase_last(k);
  if (!v.empty() && !same_bits(v.back().bottom, y)) v.back_mut().bottom = y;
}
areas set_bottom(areas&& a, double y) {
  set_bottom_in(a, y);
  return std::move(a);
}
areas set_bottom(const areas& a, double y) { return set_bottom(areas(a), y); }

areas shrink_top(areas&& a, double x) {
  // As y falls down the page, a top shrinks by subtraction and a bottom by addition: for 100 down
  // to 20, shrinking each by 5 gives 95 and 25.
  const double y = a.container.top - x;
  return set_top(std::move(a), y);
}
areas shrink_top(const areas& a, double x) { return set_top(a, a.container.top - x); }

areas shrink_bottom(areas&& a, double x) {
  const double y = a.container.bottom + x;
  return set_bottom(std::move(a), y);
}
areas shrink_bottom(const areas& a, double x) { return set_bottom(a, a.container.bottom + x); }

// Strips on the old edge follow it in both directions, while those set further in by a float stay.
// From old edge 0 to x = 20, lefts 0, 15 and 30 become 20, 20 and 30; from 0 to -10, lefts 0 and
// 30 become -10 and 30.
area clip_left(const area& a, double x, double old_left) {
  area out = a;
  if (a.left <= x || a.left <= old_left) out.left = x;
  return out;
}

area clip_right(const area& a, double x, double old_right) {
  area out = a;
  if (a.right >= x || a.right >= old_right) out.right = x;
  return out;
}

areas set_left(areas&& a, double x) {
  const double old_left = a.container.left;
  a.container.left = x;
  strip_list& v = a.available;
  if (v.shared()) {
    v.clip_left_all(x, old_left);
    return std::move(a);
  }
  for (area *p = v.plain_data(), *e = p + v.size(); p != e; ++p) *p = clip_left(*p, x, old_left);
  return std::move(a);
}
areas set_left(const areas& a, double x) { return set_left(areas(a), x); }

areas set_right(areas&& a, double x) {
  const double old_right = a.container.right;
  a.container.right = x;
  strip_list& v = a.available;
  if (v.shared()) {
    v.clip_right_all(x, old_right);
    return std::move(a);
  }
  for (area *p = v.plain_data(), *e = p + v.size(); p != e; ++p) *p = clip_right(*p, x, old_right);
  return std::move(a);
}
areas set_right(const areas& a, double x) { return set_right(areas(a), x); }

// Cuts away the leading strips up to the first one wider than the top strip: widths 50, 50, 80
// leave the third. None comes back when no strip is wider, so a caller repeating this comes to an
// end.
std::optional<areas> skip_to_wider(const areas& a) {
  if (a.available.size() < 2) return std::nullopt;
  const strip_list& v = a.available;
  const double w = area_width(v.front());
  std::size_t i = 1;
  while (i < v.size() && !(area_width(v[i]) > w)) ++i;
  if (i == v.size()) return std::nullopt;
  const area& c = a.container;
  return areas{area{v[i].top, c.bottom, c.left, c.right}, v.from(i), a.fragmn_cost};
}

// Gives the top of the unbroken run of full-width strips that ends the list. With strips 100 to 80
// full, 80 to 50 narrowed, 50 to 30 and 30 to 0 full, the answer is 50. If the last strip is
// narrowed there is no such run and the bottom is returned.
double full_width_bottom_top(const areas& a) {
  const area& c = a.container;
  if (c.top < c.bottom) return c.top;
  const strip_list& v = a.available;
  if (!v.shared()) {
    const area* b = v.plain_data();
    const area* e = b + v.size();
    if (b == e || !spans_full_width(e[-1], c)) return c.bottom;
    double top = e[-1].top;
    for (const area* p = e - 1; p != b && spans_full_width(p[-1], c); --p) top = p[-1].top;
    return top;
  }
  if (v.empty() || !spans_full_width(v.back(), c)) return c.bottom;
  double top = v.back().top;
  for (std::size_t i = v.size() - 1; i-- > 0 && spans_full_width(v[i], c);) top = v[i].top;
  return top;
}

areas content_areas(const used_style::used_style& u, areas a) {
  const double left =
      a.container.left + used_style::used_margin_left(u) + used_style::border_left_width(u) + u.used_padding_left;
  return content_from_left(u, std::move(a), left);
}

areas content_areas_with_offset(const used_style::used_style& u, areas a) {
  const double left = a.container.left + used_style::used_margin_left(u) + used_style::border_left_width(u) +
                      u.used_padding_left + used_style::used_offset_left(u);
  return content_from_left(u, std::move(a), left);
}

// Leaves out the left margin, so the container passed in must already start at the border box.
areas content_areas_inside_margin(const used_style::used_style& u, areas a) {
  const double left = a.container.left + used_style::border_left_width(u) + u.used_padding_left;
  return content_from_left(u, std::move(a), left);
}

// Inside is the left side on a right page and the right side on a left page, and outside the
// reverse. Placements not named here go left.
bool float_on_right(const css::box::float_placement& placement, bool right_page) {
  if (std::holds_alternative<css::box::float_placement_right>(placement)) return true;
  if (std::holds_alternative<css::box::float_placement_inside>(placement)) return !right_page;
  if (std::holds_alternative<css::box::float_placement_outside>(placement)) return right_page;
  return false;
}

// Joins the float's surroundings back into `outer`: strips down to the float's end, taken from the
// top of `after`, are clipped at the float's outer edge, and those below keep their width. With
// runs_on the float has no end here, so all strips are clipped. The container returned is outer's
// own, uncut.
areas narrow_beside_float(const css::style::style& float_style, const used_style::used_style& float_used,
                          bool right_page, const areas& outer, const areas& after, bool runs_on) {
  const area& oc = outer.container;
  const double level = after.container.top;
  strip_list strip;
  strip_list below;
  if (runs_on) {
    strip = outer.available;
  } else {
    strip = set_bottom(outer, level).available;
    // A float that ends at or above the first strip's top leaves nothing to clip, so a strip of
    // zero height records it.
    if (strip.empty()) strip.push_back(area{level, level, oc.left, oc.right});
    below = set_top(outer, level).available;
  }
  if (float_on_right(float_style.float_placement, right_page)) {
    const double edge = after.container.left - used_style::left_edge_width(float_used);
    // Without this test a float pushed outside would widen the strips: with the container's right
    // at 100 and an edge of 110, clip_right would move strips ending at 100 out to 110.
    if (edge < oc.right) strip.clip_right_all(edge, oc.right);
  } else {
    const double edge = after.container.right + used_style::right_edge_width(float_used);
    if (edge > oc.left) strip.clip_left_all(edge, oc.left);
  }
  strip.append(below);
  strip.settle();
  return areas{oc, std::move(strip), outer.fragmn_cost + after.fragmn_cost};
}

// The area is exactly the float's margin box wide, against the chosen strip's side and down to the
// container's bottom. In a strip from 0 to 100 a width of 30 on the right gives 70 to 100; a width
// of 120 on the left gives 0 to 120 and overflows.
areas float_box_areas(const css::style::style& float_style, const used_style::used_style& float_used,
                      bool right_page, const areas& a) {
  const area& c = a.container;
  const double w = used_style::margin_box_width(float_used);
  const std::size_t i = first_float_strip(a, w);
  if (i == a.available.size()) return nothing_left_at_bottom(c);
  const area& s = a.available[i];
  if (float_on_right(float_style.float_placement, right_page)) return from_area(area{s.top, c.bottom, s.right - w, s.right});
  return from_area(area{s.top, c.bottom, s.left, s.left + w});
}

// Returns the first strip at or after `from` that is wide enough, or as wide as the container,
// where a float too wide for the page must go anyway. The number of strips means none was found.
std::size_t first_float_strip(const areas& a, double w, std::size_t from) {
  const area& c = a.container;
  const strip_list& v = a.available;
  std::size_t i = from;
  // The front passes at once when no strip in it can be wide enough or
  // span the container.
  if (i < v.front_count()) {
    const strip_list::bounds b = v.front_bounds();
    if (!fits::fits_loose(w, b.max_width) && (b.min_left > c.left || b.max_right < c.right)) i = v.front_count();
  }
  for (; i < v.size(); ++i) {
    const area& s = v[i];
    if (fits::fits_loose(w, area_width(s)) || (s.left == c.left && s.right == c.right)) return i;
  }
  return i;
}

// Margins without a value are automatic ones. The result is the border box's left and right edges
// in the candidate strip, or none if it doesn't fit.
std::optional<area> area_fits_normal(const area& reference, css::box::direction direction,
                                     std::optional<double> left_margin, std::optional<double> right_margin,
                                     const used_style::used_style& u, const area& candidate) {
  const double b = used_style::border_box_width(u);
  const double sw = area_width(candidate);
  area out = candidate;
  if (std::isnan(b)) return std::nullopt;  // a width gone wrong fits nowhere
  if (float_util::near(sw, area_width(reference), fits::tolerance)) {
    // A strip as wide as the reference has no float beside it: the box goes
    // there whatever its width, and overflows rather than moving on.
    out.left = candidate.left + left_margin.value_or(0);
    out.right = out.left + b;
    return out;
  }
  if (!left_margin && !right_margin) {
    if (!fits::fits_loose(b, sw)) return std::nullopt;
    // Two automatic margins centre the box in the strip: a width of 60 in a strip from 0 to 100
    // lies from 20 to 80.
    out.left = candidate.left + (sw - b) / 2;
    out.right = candidate.right - (sw - b) / 2;
    return out;
  }
  if (!right_margin || direction == css::box::direction::ltr) {
    // The margin is measured from the reference and may lie under a float. With the reference at
    // 0, a margin of 20 and a strip starting at 30, the box starts at 30 and not at 50.
    out.left = std::max(candidate.left, reference.left + left_margin.value_or(0));
    if (!fits::fits_loose(b, candidate.right - out.left)) return std::nullopt;
    out.right = out.left + b;
    return out;
  }
  out.right = std::min(candidate.right, reference.right - *right_margin);
  if (!fits::fits_loose(b, out.right - candidate.left)) return std::nullopt;
  out.left = out.right - b;
  return out;
}

// Takes the strips left after a block's content back out to the block's container. An edge
// narrowed inside the block stays, and one lying on the inner container's edge takes the outer
// strip's edge.
areas widen_to_outer(const float_intrusion& block, const areas& outer, const areas& inner) {
  if (block.establishes_fc_any) {
    areas out = set_top(outer, inner.container.top);
    out.fragmn_cost = inner.fragmn_cost + outer.fragmn_cost;
    return out;
  }
  const area& ic = inner.container;
  const area& oc = outer.container;
  const strip_list& ov = outer.available;
  // Beside rows of floats both lists hold a strip per row, and a search of
  // all outer strips for each inner one made a block cost rows squared.
  // Outer strips whose tops and bottoms both run down (none NaN) put the
  // strips reaching down to an inner strip's bottom last, and those
  // reaching up to its top first: the first spanning strip is then the
  // first of the former, if it is one of the latter, and a halving search
  // finds it. Any other list is searched in full, as a short one is.
  bool ordered = ov.size() > 8 && inner.available.size() > 1;
  if (ordered) {
    const area* prev = nullptr;
    for (const area& o : ov) {
      if (prev && !(o.top <= prev->top && o.bottom <= prev->bottom)) {
        ordered = false;
        break;
      }
      prev = &o;
    }
  }
  // The outer strip beside an inner one: the first that spans it vertically.
  auto spanning = [&](const area& a) -> const area* {
    if (ordered) {
      std::size_t lo = 0, hi = ov.size();
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (ov[mid].bottom <= a.bottom)
          hi = mid;
        else
          lo = mid + 1;
      }
      if (lo < ov.size() && ov[lo].top >= a.top) return &ov[lo];
      return nullptr;
    }
    for (const area& o : ov)
      if (o.top >= a.top && o.bottom <= a.bottom) return &o;
    return nullptr;
  };
  double prev_left = outer.available.empty() ? oc.left : outer.available.front().left;
  double prev_right = outer.available.empty() ? oc.right : outer.available.front().right;
  strip_list strips;
  strips.reserve(inner.available.size());
  for (const area& a : inner.available) {
    const area* o = spanning(a);
    // With inner container 20 to 80, an inner strip 20 to 60 and an outer strip 10 to 100, the
    // left is not narrowed and becomes 10, while the right stays at 60. With no outer strip
    // spanning it, the edge of the strip before is carried on.
    const double l = a.left > ic.left ? a.left : o ? o->left : prev_left;
    const double r = a.right < ic.right ? a.right : o ? o->right : prev_right;
    strips.push_back(area{a.top, a.bottom, l, r});
    prev_left = l;
    prev_right = r;
  }
  strips.settle();
  return areas{area{ic.top, oc.bottom, oc.left, oc.right}, std::move(strips), inner.fragmn_cost};
}

std::pair<areas, used_style::used_style_ptr> fit_beside_floats(const float_intrusion& block,
                                                               const css::style::style& s, bool right_page,
                                                               css::box::direction direction, const areas& a,
                                                               const used_style::used_style_ptr& used) {
  const area& c = a.container;
  // margin_collapsing::before_block skips the call for such a block and
  // counts on this staying a pass-through of both.
  if (!block.establishes_fc_any) return {a, used};
  const bool no_float = a.available.size() == 1 && a.available.front() == c;
  const double w = area_width(c);
  if (!no_float && block.shrinks_beside_floats && !css::style::queries::is_float(s)) {
    const double hbp = used_style::horizontal_borders_and_padding(*used);
    const resolve::edges e{used_style::horizontal_paddings(*used), hbp, hbp};
    const double min_w =
        resolve::box_sizing_adjust(s, e, resolve::resolve_value(css::style::min_width(s), w).value_or(0));
    std::optional<double> max_w = resolve::resolve_value(css::style::max_width(s), w);
    if (max_w) max_w = resolve::box_sizing_adjust(s, e, *max_w);
    // The smallest border box the block accepts; the search below never goes under it by more than
    // the tolerance.
    const double n = min_w + hbp;
    double ml = box_rules::left_margin_value(s, right_page, w);
    double mr = box_rules::right_margin_value(s, right_page, w);
    // When margins and minimum overfill the container, the margin on the end side gives way. With
    // width 100, margins 20 and 30 and n = 60, the excess is 10, so left to right the right margin
    // becomes 20.
    if (ml + n + mr > w) (direction == css::box::direction::rtl ? ml : mr) -= ml + n + mr - w;
    const double x0 = c.left + ml, x1 = c.right - mr;
    // A strip touching the container's edge takes the margin edge even where a negative margin
    // puts that outside; beside a float the margin may overlap the float.
    auto narrow_left = [&](const area& s_) { return s_.left == c.left ? x0 : std::max(s_.left, x0); };
    auto narrow_right = [&](const area& s_) { return s_.right == c.right ? x1 : std::min(s_.right, x1); };
    double l = x0, r = x1, top = c.bottom;
    if (!a.available.empty()) {
      // The search goes up from the lowest strip, keeping the width common to all strips passed,
      // and stops before the minimum no longer fits. With no margins, n = 50 and strips from the
      // bottom 0 to 100, 40 to 100 and 70 to 100, the box gets 40 to 100 and starts at the second
      // strip's top.
      const area& lowest = a.available.back();
      const double l0 = narrow_left(lowest), r0 = narrow_right(lowest);
      if (n <= r0 - l0 + fits::loose_tolerance) {
        l = l0;
        r = r0;
        top = lowest.top;
        for (std::size_t i = a.available.size() - 1; i-- > 0;) {
          const area& s_ = a.available[i];
          const double nl = std::max(l, narrow_left(s_)), nr = std::min(r, narrow_right(s_));
          if (!(n <= nr - nl + fits::loose_tolerance)) break;
          l = nl;
          r = nr;
          top = s_.top;
        }
      } else if (spans_full_width(lowest, c)) {
        // The lowest strip is unnarrowed but still too small, so the block goes there and
        // overflows. If it is narrowed, top stays at the container's bottom and no height is left.
        top = lowest.top;
      }
    }
    const area box{top, c.bottom, l, r};
    const double content_w = r - l - hbp;
    if (!max_w || content_w <= *max_w) return {from_area(box), used_style::canonical_used_style(used_style::set_used_width(used, content_w))};
    const auto capped = used_style::canonical_used_style(used_style::set_used_width(used, *max_w));
    // A block held at its maximum width no longer fills the space found, so its margins decide
    // where in that space it sits.
    const auto placed = area_fits_normal(c, direction, box_rules::left_margin_maybe(s, right_page, w),
                                         box_rules::right_margin_maybe(s, right_page, w), *capped, box);
    if (!placed) abort::abort("area_fits_normal failed on inf area");
    return {from_area(area{placed->top, c.bottom, placed->left, placed->right}), capped};
  }
  const auto ml = box_rules::left_margin_maybe(s, right_page, w);
  const auto mr = box_rules::right_margin_maybe(s, right_page, w);
  // Strips are tried from the top down, so the block goes as high as it fits, and its area then
  // runs to the container's bottom.
  for (const area& cand : a.available)
    if (const auto placed = area_fits_normal(c, direction, ml, mr, *used, cand))
      return {from_area(area{placed->top, c.bottom, placed->left, placed->right}), used};
  return {nothing_left_at_bottom(c), used};
}

std::pair<bool, bool> cleared_sides(const css::style::style& s, bool right_page) {
  using css::box::clear;
  switch (css::style::clear(s)) {
    case clear::left: return {true, false};
    case clear::right: return {false, true};
    // `inside` is the left side where the page-side test holds.
    case clear::inside: return {right_page, !right_page};
    case clear::outside: return {!right_page, right_page};
    case clear::both: return {true, true};
    default: return {false, false};
  }
}

// Moves the top down to the first strip free of floats on the cleared sides. Without clearance it
// only brings the container's top to the first strip, or to the bottom when there is none.
areas skip_to_cleared(const css::style::style& s, bool right_page, const areas& a) {
  const area& c = a.container;
  const auto [left, right] = cleared_sides(s, right_page);
  if (!left && !right) {
    areas out = a;
    out.container.top = a.available.empty() ? c.bottom : a.available.front().top;
    return out;
  }
  const std::size_t i = first_unnarrowed(a, left, right);
  if (i == a.available.size()) return areas{area{c.bottom, c.bottom, c.left, c.right}, {}, a.fragmn_cost};
  return areas{area{a.available[i].top, c.bottom, c.left, c.right}, a.available.from(i), a.fragmn_cost};
}

std::size_t first_unnarrowed(const areas& a, bool left, bool right) {
  const area& c = a.container;
  const strip_list& v = a.available;
  auto narrowed = [&](const area& x) { return (left && x.left > c.left) || (right && c.right > x.right); };
  std::size_t i = 0;
  // If even the smallest left in the bounds is set in from the container, each front strip is
  // narrowed and the whole front can be passed. The right side works the same way.
  if (v.front_count()) {
    const strip_list::bounds b = v.front_bounds();
    if ((left && b.min_left > c.left) || (right && c.right > b.max_right)) i = v.front_count();
  }
  while (i < v.size() && narrowed(v[i])) ++i;
  return i;
}

// Height and width change places, and r's top edge lands on left 0. With r.top = 100, an area with
// top 90, bottom 60, left 10, right 50 becomes top 50, bottom 10, left 10, right 40.
area rotate_area_ccw(const area& r, const area& a) { return area{a.right, a.left, r.top - a.top, r.top - a.bottom}; }

// Here r's right edge lands on y = 0. With r.right = 200 the same area becomes top 190, bottom
// 150, left 60, right 90.
area rotate_area_cw(const area& r, const area& a) {
  return area{r.right - a.left, r.right - a.right, a.bottom, a.top};
}

// Both axes are mirrored, so each edge comes from its opposite; otherwise top would end up below
// bottom and left beyond right.
area rotate_area_half(const area& r, const area& a) {
  return area{r.top - a.bottom, r.top - a.top, r.right - a.right, r.right - a.left};
}

area scale_area(const area& a, double factor) {
  return area{a.top * factor, a.bottom * factor, a.left * factor, a.right * factor};
}

area raise_area_bottom(const area& a, double x) {
  area out = a;
  out.bottom += x;
  return out;
}

// Takes its sides from the first strip only but runs to the container's bottom, past the strip's
// own end. A strip from 100 to 80 in a container ending at 0 gives 100 to 0.
area next_line_area(const areas& a) {
  if (a.available.empty()) return a.container;
  area h = a.available.front();
  h.bottom = a.container.bottom;
  return h;
}

}  // namespace zelvar::pack::areas
