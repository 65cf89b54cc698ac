#pragma once
// Best fit chooses one line at a time: it looks ahead only as far as the
// first break that no longer fits and keeps the break of least badness seen.
// Justified lines may also break after the first overflowing break while the
// line can still shrink. For justified text and the look-ahead line-break
// choices, lines are replayed from a total-fit solution of the rest of the
// paragraph, kept in a line cache while the line width stays the same.
//
// Re-breaking a line whose items changed on evaluation (a script function's
// new result) and recomputing the cache stop after three repeats per line;
// the line then stands as evaluated.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "prepack/used_indent.h"
#include "pack/breakers/badness.h"
#include "pack/breakers/line_scan.h"

namespace zelvar::pack::total_fit {
struct item_ops;
}

namespace zelvar::pack::best_fit {

struct line_args {
  std::optional<knuth::real> used_height;
  style_ref style;  // the paragraph's
  badness::goal_params goal;
  std::int64_t n = 1;
  std::int64_t hyphenated_before = 0;  // consecutive hyphenated lines just before this one
  used_style::used_indent indent;
  knuth::real container_width = 0;
  // The hyphen of the text that ended the line before (a soft penalty, or
  // the hard one after a hyphen-minus), where the line starts right after
  // it, as a list of that one item; null otherwise. Hyphenation at the
  // line's start reads it (line_scan::hyphenate_after_break).
  const knuth::items* before_line = nullptr;
};

// Total fit's lines for the rest of a paragraph at a line width: the items
// it worked on and its lines, shared (null: none).
struct total_fit_lines {
  knuth::items para;
  std::shared_ptr<const knuth::line_store> lines;
};
using total_fit_fn = std::function<total_fit_lines(const line_args&, const knuth::items&, const page_info&,
                                                   knuth::real line_width)>;

struct services {
  line_scan::services scan;
  total_fit_fn total_fit;
};

// Total fit bound to an item layer (a test font's, say), and to the
// product's, which measures through the page state's fonts.
total_fit_fn total_fit_with(const total_fit::item_ops& ops);
total_fit_fn total_fit_for_layout();

struct best_fit_out {
  line_scan::breaker_out out;
  badness::maybe_line_cache cache;
  // Made from the fields of `out` and the cache, in place: made as an
  // aggregate, GCC cleared the whole result first, at every line.
  template <class R, class I, class P, class A, class C>
  best_fit_out(R&& r, I&& rest, P&& p, A&& a, C&& c)
      : out(std::forward<R>(r), std::forward<I>(rest), std::forward<P>(p), std::forward<A>(a)),
        cache(std::forward<C>(c)) {}
  // The result another breaker makes, made in place by `make_out`, with
  // the cache it leaves as it was.
  template <class F>
    requires std::is_invocable_r_v<line_scan::breaker_out, F&>
  best_fit_out(F&& make_out, const badness::maybe_line_cache& c) : out(make_out()), cache(c) {}
};

best_fit_out best_fit_line(const line_args& a, const knuth::items& items, const badness::maybe_line_cache& cache,
                           const page_info& pi, const areas::areas& areas);
// The same with the services given: read where the caller holds them (a
// paragraph finds every line with the same ones, and gathering them into a
// `services` copied each function a line), or gathered.
best_fit_out best_fit_line_with(const line_scan::services& scan, const total_fit_fn& total_fit, const line_args& a,
                                const knuth::items& items, const badness::maybe_line_cache& cache, const page_info& pi,
                                const areas::areas& areas);
best_fit_out best_fit_line_with(const services& sv, const line_args& a, const knuth::items& items,
                                const badness::maybe_line_cache& cache, const page_info& pi,
                                const areas::areas& areas);

}  // namespace zelvar::pack::best_fit
