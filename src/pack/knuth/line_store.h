#pragma once
// The lines of one total-fit solution, in order, immutable once shared.
// A walk that meets the walk before goes on as that one went, so its lines
// past the meeting are that walk's: the store holds the walk's own lines
// and, after them, runs of the stores it met, read in place. A paragraph
// broken again at every page end then copies only each walk's own lines,
// where a copy of the rest per walk made a paragraph of P pages and L
// lines copy about P*L/2 of them (and free them again).
//
// A walk over a rest broken in a list of its own (where page widths
// alternate) numbers its items from that rest's first, and the walk it met
// numbered them from an earlier first: a run read elsewhere carries how
// far its lines' indices are ahead of this store's, taken off as they are
// read, so such a walk shares that walk's lines as well instead of copying
// every one of them to the paragraph's end. A line's indices are read
// through the store (start_index, end_index, or a copy by line or by the
// iterators); raw() is the line as it lies, for its other fields.
//
// A store only ever refers to the arrays of older ones, so no cycle forms,
// and it holds only those arrays, not the stores around them. The runs are
// few (a walk meets the walk before soon after its start, past that walk's
// own lines), and a store that would take more than a few runs copies all
// but the last into its own, so that reading a line by its index stays a
// short scan.
//
// A walk that ended once its first lines were settled (total fit's
// settled_only) leaves a store of those lines and of the way to make the
// rest: the walk to the end, made the first time anything reads past the
// settled lines or reads a line whole (a line's cost to the end counts to
// the paragraph's end only in that walk). Until then only the packer's
// readings below (settled, holds, count_from, as_set and the indices of
// settled lines) answer without it; every other reading is the whole
// store's, so no reader takes the settled lines for all of them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "pack/knuth/knuth.h"

namespace zelvar::pack::knuth {

class line_store {
 public:
  using lines = std::vector<knuth_line>;
  // The walk to the end a store of settled lines stands for: its lines and
  // the items it worked on, which the lines index into.
  struct whole {
    std::shared_ptr<const line_store> lines;
    items worked_on;
  };
  // It holds what it reads by value: the store may outlive the walk that
  // made it.
  using whole_maker = std::function<whole()>;
  line_store() = default;
  explicit line_store(lines own) : own_(std::make_shared<const lines>(std::move(own))), size_(own_->size()) {}
  // The first `settled` of `own` are the walk to the end's, but for their
  // costs to the end; `make` makes that walk.
  line_store(lines own, std::size_t settled, whole_maker make)
      : own_(std::make_shared<const lines>(std::move(own))),
        size_(own_->size()),
        settled_(std::min(settled, size_)),
        make_(std::move(make)) {}
  // `own`, then the lines of `tail` from `from` on, each with its indices
  // less `shift`.
  line_store(lines own, const std::shared_ptr<const line_store>& tail0, std::size_t from, std::int64_t shift = 0)
      : own_() {
    const line_store* tail = tail0 && tail0->partial() ? tail0->whole_store().get() : tail0.get();
    if (tail && from < tail->size()) {
      const lines& first = *tail->own_;
      if (from < first.size()) {
        take_run({tail->own_, from, first.size(), shift});
        from = 0;
      } else {
        from -= first.size();
      }
      for (const part& p : tail->tail_) {
        const std::size_t n = p.to - p.from;
        if (from >= n) {
          from -= n;
          continue;
        }
        take_run({p.of, p.from + from, p.to, p.shift + shift});
        from = 0;
      }
      if (tail_.size() > k_max_parts) {
        // The newest runs are the short ones, the lines of the walks just
        // before; the last is most often the long run to the end.
        for (auto p = tail_.begin(); p + 1 != tail_.end(); ++p) {
          const std::size_t at = own.size();
          own.insert(own.end(), p->of->begin() + offset(p->from), p->of->begin() + offset(p->to));
          for (std::size_t i = at; i < own.size(); ++i) unshift(own[i], p->shift);
          t_copied += static_cast<std::int64_t>(p->to - p->from);
        }
        tail_.erase(tail_.begin(), tail_.end() - 1);
      }
    }
    own_ = std::make_shared<const lines>(std::move(own));
    size_ = own_->size();
    for (const part& p : tail_) size_ += p.to - p.from;
  }

  std::size_t size() const { return partial() ? whole_store()->size() : size_; }
  bool empty() const { return size() == 0; }
  // Line i as it lies: its indices may be ahead of this store's by
  // shift_of(i).
  const knuth_line& raw(std::size_t i) const { return partial() ? whole_store()->raw(i) : *find(i).first; }
  std::int64_t shift_of(std::size_t i) const { return of(i).find(i).second; }
  std::int64_t start_index(std::size_t i) const {
    const auto [l, shift] = of(i).find(i);
    return l->start_index - shift;
  }
  std::int64_t end_index(std::size_t i) const {
    const auto [l, shift] = of(i).find(i);
    return l->end_index - shift;
  }
  // Line i as this store reads it.
  knuth_line line(std::size_t i) const {
    if (partial()) return whole_store()->line(i);
    const auto [l, shift] = find(i);
    knuth_line out = *l;
    unshift(out, shift);
    return out;
  }
  knuth_line front() const { return line(0); }
  knuth_line back() const { return line(size() - 1); }
  // The lines the store holds as its own, the rest read in older stores.
  const lines& own() const { return partial() ? whole_store()->own() : *own_; }
  std::size_t runs() const { return partial() ? whole_store()->runs() : tail_.size(); }

  // Whether the store holds settled lines alone so far: the rest is made
  // when read.
  bool partial() const { return settled_ != k_whole; }
  // How many lines read as the walk to the end's without making it: all
  // of a whole store's.
  std::size_t settled() const { return partial() ? settled_ : size_; }
  // The walk to the end, made once; only for a partial store (a whole one
  // has no maker). A job packs its pages on one thread, which alone reads
  // its stores.
  const std::shared_ptr<const line_store>& whole_store() const {
    if (!whole_.lines) {
      whole_ = make_();
      make_ = nullptr;  // the walk's arguments hold the items and page state
    }
    return whole_.lines;
  }
  // The walk to the end's items; only for a partial store.
  const items& whole_items() const {
    whole_store();
    return whole_.worked_on;
  }
  // Whether line i is there, and how many of at most k lines from line i
  // on: made without the rest where the settled lines answer.
  bool holds(std::size_t i) const { return (partial() && i < settled_) || i < size(); }
  std::size_t count_from(std::size_t i, std::size_t k) const {
    if (partial() && i + k <= settled_) return k;
    const std::size_t n = size();
    return i < n ? std::min(k, n - i) : 0;
  }
  // The widest measure at which a walk over the rest of these lines (from
  // any of them on, over the items they index) may end early: one that
  // cannot give up and that logs nothing (see the packer,
  // pack_total_fit_lines). Below 0 where none may.
  double ends_early_within() const { return ends_early_within_; }
  void let_end_early_within(double widest) { ends_early_within_ = widest; }
  // Whether a walk to the end over the rest, this one's or one from an
  // earlier start, read a page total: a walk from these lines that ends
  // early counts a read as made, for the reads it leaves undone (the memos
  // ask only whether the count moved: para_main::break_rest).
  bool ends_early_past_totals() const { return ends_early_past_totals_; }
  void let_end_early_past_totals(bool read) { ends_early_past_totals_ = read; }
  // How many walks in a row over the paragraph's rest, up to the one that
  // made these lines, met no walk before, or met one only further on than
  // a walk that ends early goes (a walk that ended early leaves none to
  // meet): where page widths alternate, a walk meets the one two pages
  // back, and misses two in a row where the text keeps changing under it
  // (calls numbered again on every page) or where the walks' breaks never
  // come together (justified text whose lines cannot stretch). A walk
  // that ended early counts as unmet too, so once early ends begin every
  // later walk would count so; a walk to the end made because something
  // read past the settled lines sets the count back to 0, so that the
  // next walks go to the end and leave trails again.
  std::int64_t walks_unmet() const { return walks_unmet_; }
  void set_walks_unmet(std::int64_t n) { walks_unmet_ = n; }
  // Line i as the packer sets it, as it lies: of a settled line, every
  // field but its cost to the end is the walk to the end's.
  const knuth_line& as_set(std::size_t i) const { return partial() && i < settled_ ? (*own_)[i] : raw(i); }
  // For tests: the lines stores made on this thread copied from older
  // ones, all told.
  static std::int64_t copied_now() { return t_copied; }
  lines to_vector() const { return lines(begin(), end()); }

  // Reads the lines as copies, with their indices as this store's.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = knuth_line;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = knuth_line;
    iterator() = default;
    iterator(const line_store* s, std::size_t i) : s_(s), i_(i) {}
    knuth_line operator*() const { return s_->line(i_); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++i_;
      return was;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

   private:
    const line_store* s_ = nullptr;
    std::size_t i_ = 0;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }
  iterator at(std::size_t i) const { return {this, i}; }

 private:
  static constexpr std::size_t k_max_parts = 8;
  static constexpr std::size_t k_whole = static_cast<std::size_t>(-1);
  // The store whose lines answer for line i: a partial store's own for a
  // settled line, else the whole one.
  const line_store& of(std::size_t i) const { return partial() && i >= settled_ ? *whole_store() : *this; }
  static inline thread_local std::int64_t t_copied = 0;
  static std::ptrdiff_t offset(std::size_t i) { return static_cast<std::ptrdiff_t>(i); }
  struct part {
    std::shared_ptr<const lines> of;
    std::size_t from = 0, to = 0;
    std::int64_t shift = 0;  // taken off the indices of the lines read here
  };
  static void unshift(knuth_line& l, std::int64_t shift) {
    l.start_index -= shift;
    l.end_index -= shift;
  }
  std::pair<const knuth_line*, std::int64_t> find(std::size_t i) const {
    const lines& own = *own_;
    if (i < own.size()) [[likely]]
      return {&own[i], 0};
    i -= own.size();
    for (const part& p : tail_) {
      if (i < p.to - p.from) return {&(*p.of)[p.from + i], p.shift};
      i -= p.to - p.from;
    }
    return {own.data() + own.size(), 0};  // past the end, as a vector's would be
  }
  // A run of under half its array is read in a copy of its own: the lines
  // before it are set on pages by now, and holding them held the items
  // of the paragraph they read to its end. Each array is so copied once
  // its run has halved, so all told the copies are about a paragraph's
  // lines.
  void take_run(part p) {
    if (2 * (p.to - p.from) < p.of->size()) {
      p.of = std::make_shared<const lines>(p.of->begin() + offset(p.from), p.of->begin() + offset(p.to));
      t_copied += static_cast<std::int64_t>(p.to - p.from);
      p.to -= p.from;
      p.from = 0;
    }
    tail_.push_back(std::move(p));
  }
  // Held apart, so that a later store's run keeps these lines alive, not
  // this store's own runs of stores before it, and so on down the chain.
  std::shared_ptr<const lines> own_ = std::make_shared<const lines>();
  std::vector<part> tail_;
  std::size_t size_ = 0;
  std::size_t settled_ = k_whole;
  double ends_early_within_ = -1;
  bool ends_early_past_totals_ = false;
  std::int64_t walks_unmet_ = 0;
  mutable whole_maker make_;
  mutable whole whole_;
};

}  // namespace zelvar::pack::knuth
