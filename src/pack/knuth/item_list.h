#pragma once
// A persistent list of paragraph items with shared tails. Taking the rest of
// a paragraph after a break, pushing an item onto a line being built and
// putting hyphenated pieces in front of the rest of a paragraph all cost one
// cell each and copy nothing: the line breakers never copy a paragraph per
// break. Cells are immutable; a long chain is released without one nested
// call per cell, so a paragraph of any length frees in constant stack.
// Cells come from a per-thread pool of freed cells (block_pool.h).
#include <atomic>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "pack/knuth/block_pool.h"

namespace zelvar::pack::knuth {

// How a list's cell destroys its element when the cell is freed. A type
// may give a quicker way than its destructor (paragraph items do, in
// knuth.h); it must end the element's life as the destructor would, but
// may leave handles to `releases`, which lets them go when the chain being
// freed is done (or sooner), so that handles of one record held by cell
// after cell are counted down together.
template <class T>
struct cell_element {
  struct releases {};
  static void destroy(T& v, releases&) noexcept { std::destroy_at(&v); }
};

template <class T>
class plist_builder;
template <class T>
class plist_borrowed;
template <class T>
class plist_appender;

template <class T>
class plist {
  friend class plist_builder<T>;
  friend class plist_borrowed<T>;
  friend class plist_appender<T>;
  // Counted in the cell itself: a cell is one block from the pool, made and
  // freed without a control block's virtual calls, and a handle is one
  // pointer. The count is of the lists that start here and of each cell
  // whose link points here (one each: shared tails have several).
  struct made_t {};
  struct cell {
    template <class V>
    explicit cell(V&& v) : value(std::forward<V>(v)) {}
    // The element `f` returns, made right here.
    template <class F>
    cell(made_t, F& f) : value(f()) {}
    // The element made right here from `a`, inline (plist_builder's
    // emplace_back_pooled).
    struct from_args_t {};
    template <class... A>
    [[gnu::always_inline]] explicit cell(from_args_t, A&&... a) : value(std::forward<A>(a)...) {}
    // The element is destroyed by free_from, through cell_element, before
    // the cell's own end.
    ~cell() {}
    // The count and the link first, on one cache line: freeing a chain
    // reads both of each cell before its element.
    mutable std::atomic<std::size_t> refs{1};
    const cell* next = nullptr;
    // In a union, so that the element is destroyed only as cell_element
    // says.
    union {
      T value;
    };
  };

 public:
  plist() = default;
  plist(const plist& o) noexcept : c_(retain(o.c_)) {}
  plist(plist&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
  plist& operator=(const plist& o) noexcept {
    release(std::exchange(c_, retain(o.c_)));
    return *this;
  }
  plist& operator=(plist&& o) noexcept {
    if (this != &o) release(std::exchange(c_, std::exchange(o.c_, nullptr)));
    return *this;
  }
  ~plist() { release(c_); }

  bool empty() const { return !c_; }
  // The first element; the list must not be empty.
  const T& head() const { return c_->value; }
  plist tail() const { return plist(retain(c_->next)); }
  // True when both lists are the very same cells.
  bool same(const plist& o) const { return c_ == o.c_; }

  // The element is copied or moved once, straight into its cell, and the
  // link is counted only then: an element whose copy throws leaves every
  // count, and the list it was to go in front of, as they were.
  friend plist cons(const T& v, const plist& l) {
    cell* c = make(v);
    return linked(c, retain(l.c_));
  }
  friend plist cons(T&& v, const plist& l) {
    cell* c = make(std::move(v));
    return linked(c, retain(l.c_));
  }
  // Taking the list: its handle becomes the new cell's link, counted
  // neither up nor down.
  friend plist cons(T&& v, plist&& l) {
    cell* c = make(std::move(v));
    return linked(c, std::exchange(l.c_, nullptr));
  }
  // The same for an element copied in: a list built from its back hands
  // each handle on instead of counting it up for the new cell and down
  // again for the handle it replaces.
  friend plist cons_taking(const T& v, plist&& l) {
    cell* c = make(v);
    return linked(c, std::exchange(l.c_, nullptr));
  }

  // The element `f` returns, made straight in its cell, in front of the
  // list taken: an element built by a function is neither moved into the
  // cell nor destroyed after. One that throws leaves the list as it was.
  template <class F>
    requires std::is_same_v<std::invoke_result_t<F&>, T>
  friend plist cons_made(F&& f, plist&& l) {
    cell* c = make(made_t{}, f);
    return linked(c, std::exchange(l.c_, nullptr));
  }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    iterator() = default;
    explicit iterator(const cell* c) : c_(c) {}
    const T& operator*() const { return c_->value; }
    const T* operator->() const { return &c_->value; }
    iterator& operator++() {
      c_ = c_->next;
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.c_ == b.c_; }
    // The cell's address: the same in every list that shares the cell, and
    // no other cell's while a list holds it.
    const void* cell_address() const { return c_; }

   private:
    friend class plist;
    const cell* c_ = nullptr;
  };
  iterator begin() const { return iterator(c_); }
  iterator end() const { return iterator(); }
  // The list from an element of this one on (empty at the end), sharing
  // its cells: a walk that reads the cells in place takes a handle only
  // where it stops, not one at each cell it passes.
  static plist from(iterator at) { return plist(retain(at.c_)); }

  std::size_t size() const {
    std::size_t n = 0;
    for (const cell* c = c_; c; c = c->next) ++n;
    return n;
  }

  // Element by element, a proper prefix first; shared cells end the walk.
  friend bool operator==(const plist& a, const plist& b) {
    const cell* x = a.c_;
    const cell* y = b.c_;
    for (; x != y; x = x->next, y = y->next)
      if (!x || !y || !(x->value == y->value)) return false;
    return true;
  }
  friend auto operator<=>(const plist& a, const plist& b) {
    using order = std::compare_three_way_result_t<T>;
    const cell* x = a.c_;
    const cell* y = b.c_;
    for (; x != y; x = x->next, y = y->next) {
      if (!x) return order(std::strong_ordering::less);
      if (!y) return order(std::strong_ordering::greater);
      if (auto c = x->value <=> y->value; c != 0) return order(c);
    }
    return order(std::strong_ordering::equal);
  }

  static plist reverse_taken(plist&& l, plist tail) {
    const cell* c = std::exchange(l.c_, nullptr);
    const cell* done = std::exchange(tail.c_, nullptr);
    // A count of one is this chain's own link: no other list can reach the
    // cell, so relinking it changes nothing anyone sees.
    while (c && only_holder(c)) {
      cell& own = const_cast<cell&>(*c);
      const cell* next = own.next;
      own.next = done;
      done = c;
      c = next;
    }
    plist out(done);
    // The rest is shared: copied from, and let go of even if a copy throws.
    const plist rest(c);
    for (const cell* x = rest.c_; x; x = x->next) out = cons_taking(x->value, std::move(out));
    return out;
  }

 private:
  // Adopts a count already taken.
  explicit plist(const cell* c) : c_(c) {}

  static const cell* retain(const cell* c) {
    if (c) c->refs.fetch_add(1, std::memory_order_relaxed);
    return c;
  }
  // Whether this handle is the cell's only one. The count is read relaxed:
  // order this thread's writes after the last reads of whoever dropped the
  // other handles.
  static bool only_holder(const cell* c) {
    if (c->refs.load(std::memory_order_relaxed) != 1) return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
  }
  // Drops one count of c. Inline: nearly every handle dropped is empty or
  // shares its cell.
  static void release(const cell* c) noexcept {
    if (c && c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_from(c);
  }
  // Frees c, whose last count has gone, and drops its link in turn, in a
  // loop, so a chain of any length frees in constant stack. Flattened: the
  // handles in a word's or space's element were let go through a call each,
  // two calls for most cells.
  [[gnu::noinline, gnu::flatten]] static void free_from(const cell* c) noexcept {
    block_pool_run<cell> to_pool;
    typename cell_element<T>::releases released;
    do {
      const cell* next = c->next;
      // The cells of a chain lie apart and have mostly left the cache: the
      // next one's count and link, and the end of its element (where a
      // variant keeps which kind it holds), are fetched while this one's
      // element is destroyed, instead of the walk waiting on them.
      if (next) {
        __builtin_prefetch(next, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(next + 1) - 1, 1);
      }
      cell* own = const_cast<cell*>(c);
      cell_element<T>::destroy(own->value, released);
      own->~cell();
      to_pool.give_back(own);
      c = next;
    } while (c && drop_link(c));
  }
  // Drops the count a freed cell's link held on c; true when it was the
  // last. A count of one is that link's alone: no list, nor another
  // thread, can reach c to count it up meanwhile (anything that could
  // would hold a count of its own), so it is freed without the atomic
  // write. The acquire orders the freeing after the last reads of whoever
  // dropped the other counts.
  static bool drop_link(const cell* c) noexcept {
    if (c->refs.load(std::memory_order_acquire) == 1) return true;
    return c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }

  template <class... V>
  static cell* make(V&&... v) {
    block_pool_allocator<cell> a;
    cell* c = a.allocate(1);
    try {
      ::new (static_cast<void*>(c)) cell(std::forward<V>(v)...);
    } catch (...) {
      a.deallocate(c, 1);
      throw;
    }
    return c;
  }
  // The new cell c in front of a counted link.
  static plist linked(cell* c, const cell* next) {
    c->next = next;
    return plist(c);
  }

  const cell* c_ = nullptr;
};

// The list from a cell that other handles keep alive, read in place with
// no count of its own: a walk that steps down a list one cell at a time
// would otherwise count each cell up as it takes the tail and down as it
// lets the cell before go, an atomic pair per cell. Whoever borrows must
// hold a handle (or a list whose links reach the cell) for as long as this
// or any copy of it is read. Read through list(), as any list is: a copy
// made from that holds a count of its own, as usual.
template <class T>
class plist_borrowed {
 public:
  plist_borrowed() = default;
  explicit plist_borrowed(const plist<T>& owner) noexcept { l_.c_ = owner.c_; }
  plist_borrowed(const plist_borrowed& o) noexcept { l_.c_ = o.l_.c_; }
  plist_borrowed& operator=(const plist_borrowed& o) noexcept {
    l_.c_ = o.l_.c_;
    return *this;
  }
  ~plist_borrowed() { l_.c_ = nullptr; }  // the count was never taken

  const plist<T>& list() const { return l_; }
  bool empty() const { return l_.empty(); }
  const T& head() const { return l_.head(); }
  // Steps past the first element; the list must not be empty.
  void pop_front() noexcept { l_.c_ = l_.c_->next; }
  bool same(const plist_borrowed& o) const { return l_.same(o.l_); }

 private:
  plist<T> l_;
};

// A list made in order, one element at a time at its end, as a paragraph's
// items are: each element is made straight in its cell, and taking the
// list turns the cells round in place, so no element passes through a
// vector to be moved into a cell and destroyed there after. Until taken the
// cells are held latest first: the newest element may still be set, the
// end trimmed, and cells handed from one builder to the end of another
// without touching their elements. A cell some other list holds too (a
// copy of latest_first) is never relinked: its element is copied instead.
template <class T>
class plist_builder {
 public:
  bool empty() const { return rev_.empty(); }
  // The latest element.
  const T& back() const { return rev_.head(); }
  // The first element: a walk down the list. The builder must not be
  // empty (asserted).
  const T& front() const {
    assert(!empty());
    return bottom(rev_.c_)->value;
  }
  // The elements, latest first.
  const plist<T>& latest_first() const { return rev_; }

  // The element made from `a` at the end; it may be set until the builder
  // changes again.
  template <class... A>
  T& emplace_back(A&&... a) {
    rev_ = cons_made([&] { return T(std::forward<A>(a)...); }, std::move(rev_));
    return const_cast<typename plist<T>::cell*>(rev_.c_)->value;
  }
  // Whether emplace_back_pooled may make the next element: the thread's
  // pool of cells holds one.
  [[gnu::always_inline]] static bool pooled_cell_ready() noexcept {
    return block_pool_allocator<typename plist<T>::cell>::has_pooled();
  }
  // emplace_back in a cell the thread's pool holds (pooled_cell_ready),
  // with no call: for a caller that makes a cell at nearly every step and
  // sets up no frame on its way for one. The element's making must not
  // throw, as nothing would give the cell back.
  template <class... A>
  [[gnu::always_inline]] T& emplace_back_pooled(A&&... a) noexcept {
    using cell = typename plist<T>::cell;
    cell* c = block_pool_allocator<cell>::take_pooled();
    ::new (static_cast<void*>(c)) cell(typename cell::from_args_t{}, std::forward<A>(a)...);
    c->next = std::exchange(rev_.c_, nullptr);
    rev_.c_ = c;
    return c->value;
  }
  // The latest element, to be set as emplace_back's may be. The builder
  // must hold its cell alone (asserted): no list may see it change.
  T& back_to_set() {
    assert(!empty() && plist<T>::only_holder(rev_.c_));
    return const_cast<typename plist<T>::cell*>(rev_.c_)->value;
  }
  void push_back(const T& v) { rev_ = cons_taking(v, std::move(rev_)); }
  void push_back(T&& v) { rev_ = cons(std::move(v), std::move(rev_)); }
  void pop_back() { rev_ = rev_.tail(); }

  // The latest element's cell put at the end of `to`. The builder must not
  // be empty (asserted).
  void move_back_to(plist_builder& to) {
    assert(!empty());
    const auto* c = rev_.c_;
    if (!plist<T>::only_holder(c)) {
      to.push_back(c->value);
      pop_back();
      return;
    }
    // Each count stays where it was: this builder's handle goes to `to`,
    // the cell's link to this builder, and `to`'s handle to the link.
    auto* own = const_cast<typename plist<T>::cell*>(c);
    rev_.c_ = own->next;
    own->next = std::exchange(to.rev_.c_, own);
  }
  // The first element's cell put at the end of `to`. The builder must not
  // be empty (asserted).
  void move_front_to(plist_builder& to) {
    assert(!empty());
    if (!all_own(rev_.c_)) {
      // Copied, and the rest made again without it.
      to.push_back(front());
      plist_builder rest;
      const plist<T> kept = reverse(rev_);
      for (auto it = ++kept.begin(); it != kept.end(); ++it) rest.push_back(*it);
      *this = std::move(rest);
      return;
    }
    const typename plist<T>::cell* above = nullptr;
    const auto* c = rev_.c_;
    for (; c->next; c = c->next) above = c;
    if (above) const_cast<typename plist<T>::cell*>(above)->next = nullptr;
    else rev_.c_ = nullptr;
    // The count `above`'s link (or this builder's handle) held goes with
    // the cell.
    auto* own = const_cast<typename plist<T>::cell*>(c);
    own->next = std::exchange(to.rev_.c_, own);
  }
  // All of `from`'s elements at the end, in order, taking its cells.
  // `from` must be another builder (asserted): appending a builder to
  // itself would link its bottom cell to its own top.
  void append(plist_builder&& from) {
    assert(&from != this);
    if (from.empty()) return;
    if (!all_own(from.rev_.c_)) {
      for (const T& x : reverse(from.rev_)) push_back(x);
      from.rev_ = plist<T>();
      return;
    }
    auto* last = const_cast<typename plist<T>::cell*>(bottom(from.rev_.c_));
    last->next = std::exchange(rev_.c_, std::exchange(from.rev_.c_, nullptr));
  }

  // The list in order; the builder is left empty.
  plist<T> take() { return reverse_onto(std::move(rev_)); }
  // The elements in order in front of `tail`, the builder's own cells
  // linked there without a copy; the builder is left empty. A builder of
  // one cell only it holds (a walk's evaluated item, at every item it
  // reads) is linked here inline; any other goes through reverse_onto,
  // which gives the same list.
  plist<T> take_onto(plist<T> tail) {
    const auto* c = rev_.c_;
    if (c && !c->next && plist<T>::only_holder(c)) {
      // This builder's handle becomes the result's, and the tail's the
      // cell's link: no count moves.
      const_cast<typename plist<T>::cell*>(c)->next = std::exchange(tail.c_, nullptr);
      return plist<T>(std::exchange(rev_.c_, nullptr));
    }
    return reverse_onto(std::move(rev_), std::move(tail));
  }
  // take_onto(std::move(list)) with the result left in `list`: the one
  // cell only this builder holds is linked on top of it in place, with no
  // handle made, moved or dropped on the way (a walk does it at every item
  // it reads, and the temporaries' tests and stores were most of the cost).
  [[gnu::always_inline]] void link_onto(plist<T>& list) {
    const auto* c = rev_.c_;
    if (c && !c->next && plist<T>::only_holder(c)) [[likely]] {
      const_cast<typename plist<T>::cell*>(c)->next = list.c_;
      list.c_ = c;
      rev_.c_ = nullptr;
      return;
    }
    list = reverse_onto(std::move(rev_), std::move(list));
  }

 private:
  static const typename plist<T>::cell* bottom(const typename plist<T>::cell* c) {
    while (c->next) c = c->next;
    return c;
  }
  // Whether no other list holds any cell of the chain from c.
  static bool all_own(const typename plist<T>::cell* c) {
    for (; c; c = c->next)
      if (!plist<T>::only_holder(c)) return false;
    return true;
  }
  plist<T> rev_;
};

// A list made in reading order, each cell linked after the last one, as
// a paragraph's items are: taking the list hands over its first cell, with
// no turning round of cells made latest first. No other list sees a cell
// until the list is taken (there is no copy and no view of the cells
// held), so a cell is relinked without asking who else holds it. The last
// element is found at once; the one before it by a walk from the front,
// which only moving the last element away takes.
template <class T>
class plist_appender {
  using cell = typename plist<T>::cell;

 public:
  plist_appender() = default;
  plist_appender(plist_appender&& o) noexcept { take_from(o); }
  plist_appender& operator=(plist_appender&& o) noexcept {
    if (this != &o) {
      list_ = plist<T>();
      end_ = &list_.c_;
      take_from(o);
    }
    return *this;
  }

  bool empty() const { return end_ == &list_.c_; }
  // The latest element; the list must not be empty.
  const T& back() const { return last()->value; }
  // The first element; the list must not be empty.
  const T& front() const { return list_.head(); }

  // The element made from `a` at the end; it may be set until the list
  // changes again.
  template <class... A>
  T& emplace_back(A&&... a) {
    auto f = [&] { return T(std::forward<A>(a)...); };
    cell* c = plist<T>::make(typename plist<T>::made_t{}, f);
    link(c);
    return c->value;
  }
  // Whether emplace_back_pooled may make the next element: the thread's
  // pool of cells holds one.
  [[gnu::always_inline]] static bool pooled_cell_ready() noexcept {
    return block_pool_allocator<cell>::has_pooled();
  }
  // emplace_back in a cell the thread's pool holds (pooled_cell_ready),
  // with no call. The element's making must not throw, as nothing would
  // give the cell back.
  template <class... A>
  [[gnu::always_inline]] T& emplace_back_pooled(A&&... a) noexcept {
    cell* c = block_pool_allocator<cell>::take_pooled();
    ::new (static_cast<void*>(c)) cell(typename cell::from_args_t{}, std::forward<A>(a)...);
    link(c);
    return c->value;
  }
  void push_back(const T& v) { link(plist<T>::make(v)); }
  void push_back(T&& v) { link(plist<T>::make(std::move(v))); }

  // The first element's cell put at the end of `to`. The list must not be
  // empty (asserted).
  void move_front_to(plist_appender& to) {
    assert(!empty());
    // The count the handle held goes with the cell, and the count its link
    // held on the next cell becomes the handle's.
    cell* c = const_cast<cell*>(list_.c_);
    list_.c_ = std::exchange(c->next, nullptr);
    if (!list_.c_) end_ = &list_.c_;
    to.link(c);
  }
  // The latest element's cell put at the end of `to`. The list must not be
  // empty (asserted).
  void move_back_to(plist_appender& to) {
    assert(!empty());
    cell* c = last();
    const cell** slot = &list_.c_;
    while (*slot != c) slot = &const_cast<cell*>(*slot)->next;
    *slot = nullptr;
    end_ = slot;
    to.link(c);
  }
  // The latest element replaced by `v` in its own cell, and given back: in
  // constant time, where handing the latest cell over walks the list to the
  // cell before it. The appender alone holds its cells (asserted).
  T exchange_back(T v) {
    assert(!empty());
    cell* c = last();
    assert(c->refs.load(std::memory_order_relaxed) == 1);
    return std::exchange(c->value, std::move(v));
  }
  // All of `from`'s elements at the end, in order, taking its cells.
  // `from` must be another list (asserted).
  void append(plist_appender&& from) {
    assert(&from != this);
    if (from.empty()) return;
    *end_ = std::exchange(from.list_.c_, nullptr);
    end_ = std::exchange(from.end_, &from.list_.c_);
  }
  // All of l's elements at the end, in order: its cells are taken where l
  // alone holds them all, and its elements copied otherwise.
  void append(plist<T>&& l) {
    if (l.empty()) return;
    const cell* c = l.c_;
    const cell* end = c;
    for (; c; c = c->next) {
      if (!plist<T>::only_holder(c)) break;
      end = c;
    }
    if (c) {
      const plist<T> held = std::move(l);
      for (const T& x : held) push_back(x);
      return;
    }
    *end_ = std::exchange(l.c_, nullptr);
    end_ = &const_cast<cell*>(end)->next;
  }

  // The list in order; the appender is left empty.
  plist<T> take() {
    end_ = &list_.c_;
    return std::move(list_);
  }

 private:
  // c, which no list holds, as the new last cell: the count its making
  // gave it becomes the old last cell's link (or the handle). The slot to
  // fill is kept rather than the last cell, so that an empty list needs no
  // test.
  [[gnu::always_inline]] void link(cell* c) noexcept {
    *end_ = c;
    end_ = &c->next;
  }
  // The cell whose link end_ is; the list must not be empty.
  cell* last() const {
    static_assert(std::is_standard_layout_v<cell>, "a cell is found from its link");
    return reinterpret_cast<cell*>(reinterpret_cast<char*>(end_) - offsetof(cell, next));
  }
  void take_from(plist_appender& o) noexcept {
    if (o.empty()) return;
    list_ = std::move(o.list_);
    end_ = std::exchange(o.end_, &o.list_.c_);
  }

  plist<T> list_;
  // Where the next cell is linked: the handle while the list is empty,
  // else the last cell's link.
  const cell** end_ = &list_.c_;
};

// The elements of v in order, in front of tail.
template <class T>
plist<T> from_vector(const std::vector<T>& v, plist<T> tail = {}) {
  for (auto it = v.rbegin(); it != v.rend(); ++it) tail = cons_taking(*it, std::move(tail));
  return tail;
}
// The same, moving the elements out of v.
template <class T>
plist<T> from_vector(std::vector<T>&& v, plist<T> tail = {}) {
  for (auto it = v.rbegin(); it != v.rend(); ++it) tail = cons(std::move(*it), std::move(tail));
  return tail;
}
template <class T>
std::vector<T> to_vector(const plist<T>& l) {
  std::vector<T> v;
  for (const T& x : l) v.push_back(x);
  return v;
}
// The elements of l in reverse order, in front of tail (one cell each).
template <class T>
plist<T> reverse_onto(const plist<T>& l, plist<T> tail = {}) {
  for (const T& x : l) tail = cons_taking(x, std::move(tail));
  return tail;
}
// The same, taking l: the cells only l holds are turned around in place
// instead of copied and freed, and copying starts at the first cell that
// another list shares. The result is the one reverse_onto gives.
template <class T>
plist<T> reverse_onto(plist<T>&& l, plist<T> tail = {}) {
  return plist<T>::reverse_taken(std::move(l), std::move(tail));
}
template <class T>
plist<T> reverse(const plist<T>& l) {
  return reverse_onto(l);
}

}  // namespace zelvar::pack::knuth
