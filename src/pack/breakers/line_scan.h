#pragma once
// What first fit and best fit share: the state of a line being filled, the
// break points it offers, and the services the breakers call (evaluation,
// text measurement, placement of out-of-flow blocks met in a line).
//
// A break costs time independent of the line's length: the state keeps
// running sums of what each packed item will add to the finished line
// (items at the line's start that the finished line drops count nothing),
// so a break point's measures come from those sums corrected by the short
// run of white space its end trims. Only the chosen break is finished into
// a list. Lines that hold word pieces (soft hyphens, wrap opportunities
// between words) are measured by finishing them, since joining pieces shapes
// the word again.
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/message_count.h"
#include "pack/block/areas.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/hyphenate.h"
#include "pack/knuth/knuth.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/measure.h"

namespace zelvar::pack::line_scan {

using knuth::items;
using knuth::real;

// A place for a record made only where a line needs it. An empty
// std::optional of a record is no such place: GCC clears the whole of it
// where it is made, and the breakers made several at every line (an
// out-of-flow stop nearly no line meets, a view only shrinking justified
// lines read, the points of the scan before its start state is known).
template <class T>
class made_later {
 public:
  made_later() {}  // NOLINT(modernize-use-equals-default): = default clears it again
  made_later(const made_later&) = delete;
  made_later& operator=(const made_later&) = delete;
  ~made_later() { reset(); }
  template <class... A>
  T& emplace(A&&... a) {
    reset();
    ::new (static_cast<void*>(&v_)) T(std::forward<A>(a)...);
    made_ = true;
    return v_;
  }
  void reset() {
    if (made_) v_.~T();
    made_ = false;
  }
  explicit operator bool() const { return made_; }
  T& operator*() { return v_; }
  T* operator->() { return &v_; }

 private:
  union {
    T v_;
  };
  bool made_ = false;
};

// An out-of-flow block met in a line, to be placed before the line: at x
// (from the line's start edge, mapped to the page by the caller's area).
struct outflow_request {
  real x = 0;
  knuth::knuth item;
  std::optional<real> used_height;
  css::box::direction direction = css::box::direction::ltr;
  page_info pi;
  areas::areas areas;
  real container_width = 0;
};
struct outflow_placed {
  std::vector<parabox> boxes;
  page_info pi;
  areas::areas areas;
};

// What evaluating an item gives a line breaker: the evaluated item, made
// in a list cell of its own, and the page state only where evaluation
// moved it (most items leave it alone, and then nothing but the item is
// made). The breakers pack the cell as it is: an item made apart would be
// moved into a new cell there and destroyed after, at every item a line
// reads. An evaluator that rewrote the items after the item (a script
// function whose result changed) hands them back and the line starts again.
struct eval_result {
  knuth::eval_cell_out ev;
  std::optional<items> rewritten;  // the items after, when the item changed them
  bool changed() const { return rewritten.has_value(); }
  // Inline in the breakers' loops, which destroy one at every item: left
  // to itself, GCC called it there once the loops grew past a size.
  [[gnu::always_inline]] ~eval_result() = default;
};

// How the line breakers evaluate items: the head of `rest` (the items after
// it are its tail). The product evaluates through the services' measurer;
// tests and fuzzing can evaluate otherwise.
using evaluator = std::function<eval_result(const knuth::eval_in&, const page_info&, const items& rest)>;

// The counter boxes showing the footnote counter in a noted plain run, one
// of each kind: boxes of the same content, styles and writing mode come
// out alike at one count. With each, the counts lo..hi at which one was
// evaluated and kept to the run (knuth::in_numbered_run), shared by the
// runs noted from the same run's rest so that each count is tried once.
struct run_numbers {
  struct kind {
    knuth::knuth box;
    std::int64_t lo = 1, hi = 0;
  };
  std::vector<kind> kinds;
  // More kinds than this and the run is not looked at other counts.
  static constexpr std::size_t most_kinds = 4;
};

// A run of boxes with no break between them that overflow wrap cuts line
// after line (a long run of inline elements with no space between them):
// the cells of `from` on, up to the first that is neither a box nor a
// footnote call, hold only text boxes, space-like characters (a no-break
// space), element starts and ends whose evaluation cannot change on the
// lines after the one that cut them and whose widths keep to what a cut
// beyond the edge needs, and footnote calls and their numbers
// (knuth::in_numbered_run), and that first cell is a glue, penalty or
// forced break. A scan that passes `from` knows the rest of the run without
// reading it, and may stop at the edge (at_run_edge): a line then costs
// the items it keeps, not the rest of the run. The cells are held, so that
// their address names them alone; what is said of them holds wherever they
// are met. The product's services share one record a thread
// (thread_plain_run): a paragraph is packed page by page, each page with
// services of its own, and a run goes on from page to page.
struct plain_run {
  // The last few noted, the latest first: a line that does not fit its
  // page is set again on the next from the items before it, in the run
  // noted before its own.
  static constexpr std::size_t kept = 4;
  // Runs of the two kinds: from[0] those whose words hyphenation leaves
  // whole, from[1] those whose words it may cut (each let in by
  // plain_in_run's words_cut). Apart, so that the short plain runs noted
  // at cuts between a run's hyphens do not push out the run they lie in.
  // A line stops at the edge of either kind: nothing in the run breaks
  // until its end, which would overflow, and at that overflow a line read
  // to the end walked from its last break to the first word to cut. In a
  // run of the second kind that same walk, over the same cells, is made
  // at the edge, reading past it only as far as that word: which words
  // are cut, and when, does not change; only the reading of the run's
  // rest is left out.
  items from[2][kept];
  // The footnote counter at each plain run's first cell as the line that
  // noted it stood there. Once a run held footnote calls or their numbers
  // (`numbered`), a line goes through a plain run only where its counter
  // stands there as well, since the run's numbers beyond its edge were read
  // at that count: after a page that reset the counter, the line reads on.
  // Runs whose words may be cut hold no calls or numbers (plain_in_run
  // lets neither in), so they read no counter.
  std::int64_t footnote_at[kept] = {};
  // A line whose counter stands elsewhere at a plain run's first cell goes
  // through it as well where the run's calls to its end are known
  // (calls_to_end, -1 for not known) and each kind of its counter boxes
  // keeps to the run at every count from the line's to that count plus
  // the calls: those are all the numbers its boxes can show. The run's
  // other items read no counter. So a page that resets the counter does
  // not send its first line to the run's end.
  std::int64_t calls_to_end[kept] = {-1, -1, -1, -1};
  std::shared_ptr<run_numbers> numbers[kept];
  // Runs whose words leave whole may hold text narrower than nothing
  // (letters spaced closer than their advances): the line can come back
  // inside its edge after passing it, so a line goes through such a run
  // (`narrows`) stopping only at a cell `lows` knows, where it is past the
  // edge by more than the items after that cell can take back.
  bool narrows[kept] = {};
  // For the cells of the last run of narrower text read to its end, each
  // cell's least offset, from its start edge, of any edge after it a line
  // or a cut beyond the edge may end at: every item's start and end, the
  // run's end with a penalty that ends it, and where a cut may end the
  // piece it keeps of a text box (knuth::least_kept_start); 0 or less. A
  // run's rest noted after a cut shares it: its cells are the same, past
  // the few cut items, which are not in it. `held` keeps the cells, whose
  // addresses are the keys.
  // A counter box measures as the count it is met at, so in a run holding
  // one (`counted`) a cell's low holds only for a line whose footnote
  // counter stands at that cell where it stood for the line that read the
  // run (`footnote`): the run resets no counter, so from there on each box
  // shows the number it showed then.
  struct lows_table {
    struct low {
      real low = 0;  // 0 or less: how far the rest can pull a line back
      std::int64_t footnote = 0;
    };
    items held;
    std::unordered_map<const knuth::knuth*, low> at;
    bool counted = false;
  } lows;
  // The first cell of the plain run last met once runs held calls, and,
  // where its calls to its end are known, the footnote counter at its end
  // as the line that met it counts and its counter boxes: what a cut in
  // that line hands on to the run it notes.
  items met_at;
  std::optional<std::int64_t> met_end;
  std::shared_ptr<run_numbers> met_numbers;
  bool numbered = false;
  // Lines begun since one last met a run: past a few pages' lines the runs
  // are let go, so that the lines of the rest of a job do not look for
  // them.
  int unmet = 0;
  static constexpr int forgotten_after = 256;
  bool any = false;  // some run is noted: all a line without one reads here
  void note(items l, std::int64_t footnote, bool words_cut = false, std::int64_t calls = -1,
            std::shared_ptr<run_numbers> boxes = {}, bool narrower = false) {
    items* f = from[words_cut ? 1 : 0];
    for (std::size_t i = kept - 1; i > 0; --i) f[i] = std::move(f[i - 1]);
    f[0] = std::move(l);
    if (!words_cut) {
      for (std::size_t i = kept - 1; i > 0; --i) {
        footnote_at[i] = footnote_at[i - 1];
        calls_to_end[i] = calls_to_end[i - 1];
        numbers[i] = std::move(numbers[i - 1]);
        narrows[i] = narrows[i - 1];
      }
      footnote_at[0] = footnote;
      calls_to_end[0] = calls;
      numbers[0] = std::move(boxes);
      narrows[0] = narrower;
    }
    unmet = 0;
    any = true;
  }
  void forget() {
    for (auto& f : from)
      for (items& l : f) l = items();
    for (auto& b : numbers) b.reset();
    for (bool& w : narrows) w = false;
    lows = {};
    met_at = items();
    met_end.reset();
    met_numbers.reset();
    any = false;
    numbered = false;
  }
};

plain_run& thread_plain_run();

// The front of the line last measured at a break with word pieces to join:
// its items up to a word followed by a space, or up to a word that joins
// nothing after it with a word later on, which nothing after them can join
// with or drop, and what finishing them gave, in the order the line's sums
// take it. The next break of the line measures only what follows its
// front, and moves the front up to its own; a line of n breaks then costs
// n short finishes, where finishing it whole at each cost n finishes of up
// to n items. The front (latest first) is held, so no other cell takes the
// address of its last word while it is kept; the address is what a later
// line is matched by.
struct line_front {
  items front;
  std::int64_t n = 0;
  const knuth::text_measurer* measurer = nullptr;
  knuth::line_measure measure;
  knuth::real text_weight = 0, text_size_sum = 0;
  // A line whose break falls in a run of word pieces joined without a
  // space has no front in the run: the run is mapped whole when finished
  // (with the line's front before it, where the run follows a space). What
  // its pieces up to `piece` (the list from that piece's cell) map to is
  // kept instead, where the seam after them is one shaping cannot read
  // across: the pen after their graphemes, how many there are, their last
  // grapheme and character, and the script all of them are mapped in.
  struct run_part {
    items piece;
    std::int64_t n = 0;
    const knuth::text_measurer* measurer = nullptr;
    knuth::run_in_parts state;
    const knuth::knuth* first = nullptr;  // the run's first piece, in `piece`
    // What the line gives before the run, when words and a space come
    // first: the finished items' measures and text sizes.
    knuth::line_measure lead;
    knuth::real lead_weight = 0, lead_size_sum = 0;
  } run;
};

struct services {
  evaluator eval;
  const knuth::text_measurer* measurer = nullptr;
  std::function<std::optional<outflow_placed>(const outflow_request&)> place_outflow;
  const log::log* log = nullptr;
  // Where the run a cut started lies; none: every line is scanned to its
  // break.
  plain_run* run = nullptr;
  // Where breaks with word pieces keep their line's front; none measures
  // each such line by finishing it whole.
  line_front* front = nullptr;
};

// The product's placement of an out-of-flow block met in a line
// (pack_outflow, outflow.h); none when a side float cannot go here.
std::optional<outflow_placed> product_place_outflow(const outflow_request& r);

// The product's services for a page state: item evaluation through the
// page's fonts, those fonts, and product_place_outflow.
// The services point into the object's own measurer and memo, which it
// holds in place: one is made for each paragraph and each measure, and
// neither costs an allocation. It is therefore neither copied nor moved.
class product_services {
 public:
  explicit product_services(const page_info& pi);
  product_services(const product_services&) = delete;
  product_services& operator=(const product_services&) = delete;
  const services& get() const { return s_; }
  // The services handed over whole, to a holder that keeps this object
  // beside them (product_para_services): a copy made and destroyed two
  // functions more for every paragraph. get() is empty after.
  services take() && { return std::move(s_); }
  const knuth::text_measurer* measurer() const { return &m_; }

 private:
  knuth::font_measurer m_;
  knuth::mapping_memo memo_;
  line_front front_;
  services s_;
};

// The numbers a line being filled keeps, apart from its handles: plain
// values, so a break point takes them all in one copy.
struct scan_sums {
  real xpos = 0;
  real width = 0;
  real stretch = 0, shrink = 0;
  // Running sums for the finished line.
  std::size_t count = 0;
  knuth::line_measure finished_sum;
  std::optional<std::size_t> lead_end;  // index of the first item the line's start keeps with all after it
  // 0 while the line holds no seam (a soft penalty or wrap opportunity);
  // after one, 1 + how many packed items were looked at for word pieces
  // that finishing the line joins (detail::joins_pieces), or k_pieces_join
  // once some are found. One field, not two: every break point copies the
  // sums.
  std::size_t seams = 0;
  knuth::real text_weight = 0, text_size_sum = 0;  // see text_sizes
  std::size_t kept = 0;  // packed items the finished line keeps, before trimming its end
};
static_assert(std::is_trivially_copyable_v<scan_sums>);
inline constexpr std::size_t k_pieces_join = static_cast<std::size_t>(-1);

struct scan_state : scan_sums {
  page_info pi;
  items packed;        // latest first
  items delay_floats;  // latest first, unevaluated
  // Constructors, not aggregate initialisation: GCC cleared the whole
  // state before setting its page state, at every line.
  scan_state() {}  // NOLINT(modernize-use-equals-default): = default clears it again
  explicit scan_state(const page_info& p) : pi(p) {}
};

namespace detail {
// A word or non_word box, the item met most: its width is its text's, it
// has no stretch or shrink, is no seam, and stops the line's start. The
// sums of the other items but spaces (below) are in line_scan.cpp
// (add_other_to_sums, and contribution for spaces; a space's are taken
// back in plain_finished_measure, below): a change to what an item adds
// goes in each.
[[gnu::always_inline]] inline void add_word_to_sums(scan_sums& r, const knuth::text_common& t) {
  const real w = t.width;
  r.xpos += w;
  r.width += w;
  if (!r.lead_end) r.lead_end = r.count;
  // Nothing stretches, but the zeros are added all the same: a sum of
  // -0 becomes +0 as it did when every item's measures were added.
  r.finished_sum.width += w;
  r.finished_sum.stretch += 0.0;
  r.finished_sum.shrink += 0.0;
  ++r.kept;
  ++r.count;
  const real e = w > 0 ? w : real(1);
  r.text_weight += e;
  r.text_size_sum += e * (t.style().ptr() ? util::font_size(*t.style()) : 0.0);
}
inline bool at_line_start(const scan_sums& s, std::size_t index) { return !s.lead_end || index < *s.lead_end; }
// A space, the item met next most: its width and its stretch and shrink
// are its own, it is no seam, and the line's start drops it. Its finished
// sums take +0 where it is dropped, as the general branch adds.
[[gnu::always_inline]] inline void add_space_to_sums(scan_sums& r, const knuth::glue_alt::glue& g) {
  const real w = g.glue_width;
  r.xpos += w;
  r.width += w;
  r.stretch += g.stretchability;
  r.shrink += g.shrinkability;
  const bool dropped = at_line_start(r, r.count);
  r.finished_sum.width += dropped ? real(0) : w;
  r.finished_sum.stretch += dropped ? real(0) : g.stretchability;
  r.finished_sum.shrink += dropped ? real(0) : g.shrinkability;
  if (!dropped) ++r.kept;
  ++r.count;
}
}  // namespace detail

// The text boxes of a line weighted by width (1 for an empty one), and the
// weighted sum of their font sizes: what ragged best fit takes the line's
// mean font size from.
struct text_sizes {
  knuth::real weight = 0, size_sum = 0;
};
text_sizes text_sizes_of(const items& line);

scan_state start_state(const page_info& pi);
// to = from, leaving alone the page state's handles the two share: a break
// point takes the scan's state at every break, and its handles are mostly
// the ones it held before.
void assign_state(scan_state& to, const scan_state& from);
// The state with the evaluated item c packed and the page state after it.
scan_state pack_item(const scan_state& s, const knuth::knuth& c, const page_info& pi);
// The same in place: the scan packs item after item without copying its state.
void pack_item_into(scan_state& s, const knuth::knuth& c, const page_info& pi);
// The same, taking the item in the cell evaluation made it in (linked onto
// the line as it is), with the page state after it only where it moved
// (none: the state's own).
void pack_item_into(scan_state& s, knuth::plist_builder<knuth::knuth>&& cell, const page_info* moved);

using borrowed_items = knuth::plist_borrowed<knuth::knuth>;

struct break_point {
  // Constructors, not aggregate initialisation: GCC cleared the whole point
  // before setting its fields, twice a line (the start point, and the one
  // weighed against it).
  break_point() {}  // NOLINT(modernize-use-equals-default): = default clears it again
  // The point at a line's start, nothing packed: initial_break.
  break_point(const scan_state& s, const items& r) : state(s), remain(r) {}
  break_point(const page_info& pi, const items& r) : state(start_state(pi)), remain(r) {}

  scan_state state;       // after the break item
  // The line with the break on top and the joiners the break adds; empty
  // when it adds none (nearly every break), and the line is then the
  // packed items themselves, not a second handle on them: read through
  // line_of.
  items joined_reversed;
  knuth::line_measure measure;  // of the finished line
  items remain;
  knuth::break_type type = knuth::break_type::other_break_type_zero_width;
  text_sizes sizes;  // of the finished line
  bool empty = true;  // the finished line holds nothing
  // A line with word pieces is measured by finishing it: the finished line
  // is kept (with its line number), so the break chosen is not finished again.
  std::optional<items> finished;
  std::int64_t finished_n = 0;
  // A line with word pieces measured without finishing it: it is finished
  // when taken.
  bool unfinished = false;
  // A point made with its state deferred (pack_and_break's defer_state)
  // holds the state's sums but not yet its handles: its packed items, its
  // held-back floats and the items after its break are read in the scan's
  // own lists, and its page state is the scan's until an item moves it.
  // take_state gives it the handles; until then its `remain` is stale. The
  // scan's lists are also set anew (hyphenation, restarts, overflow cuts),
  // so every point still to be read is taken before that; a point not taken
  // is never read again.
  bool pending = false;
  borrowed_items pending_packed, pending_floats, pending_remain;
};

// The handles of a point whose state was deferred, from the scan state `st`
// it was made in: st must not have been set anew since, nor its page state
// moved (take the state before an item moves it). A point whose state is
// its own is left as it is.
void take_state(break_point& bp, const scan_state& st);

// The packed items of a break point, latest first, its break on top,
// whether or not its state was deferred.
inline const items& packed_of(const break_point& bp) {
  return bp.pending ? bp.pending_packed.list() : bp.state.packed;
}

// Lets go of a point's line (its packed items, joined and finished lines)
// without making it anew: a scan's points share the line's cells, and the
// chosen point's line is turned round in place (take_finished_line) only
// where that point alone holds them.
void drop_line(break_point& bp);

// The line of a break point, latest first, its break on top.
inline const items& line_of(const break_point& bp) {
  return bp.joined_reversed.empty() ? packed_of(bp) : bp.joined_reversed;
}

break_point initial_break(const scan_state& s, const items& remain);
// The same for start_state(pi), made in place.
break_point initial_break(const page_info& pi, const items& remain);
// The break at c, the last packed item of `after_c`; before_c is the line
// before it (latest first), after the items that follow.
break_point make_break(const services& sv, std::int64_t n, const scan_state& after_c, const items& before_c,
                       const knuth::knuth& c, const items& after, knuth::break_type type);
// The same, made over `out` (every field is set): a scan that keeps its
// last break and the one it weighs in two points it swaps makes no point
// anew at each break.
void make_break_into(const services& sv, std::int64_t n, const scan_state& after_c, const items& before_c,
                     const knuth::knuth& c, const items& after, knuth::break_type type, break_point& out);
// Packs the evaluated item c onto st, taking the one cell it was made in
// (the page state after it: `moved`, or st's own when none); when c is a
// legal break there, makes the break point at c in `out` and says so. c is
// st.packed.head() after. With defer_state, a point without a seam takes
// the scan's handles only at take_state: first fit makes a point at every
// break that fits and uses only the last before the line overflows (best
// fit, the best and the last).
bool pack_or_break(const services& sv, std::int64_t n, scan_state& st, knuth::plist_builder<knuth::knuth>&& cell,
                   const page_info* moved, const items& after, break_point& out, bool defer_state);
namespace detail {
// The measures of the finished line of a point without a seam, whose line
// is st's packed items (latest first), from st's running sums; `kept`, how
// many items the finished line holds.
knuth::line_measure finished_measure(const scan_state& st, std::size_t& kept);
// The same, with the end met at nearly every break set in: a space after a
// word, which the finished line drops and nothing else. What it takes back
// is the space's own measures, as the general way does for it: a change to
// what a space adds (add_space_to_sums, contribution in line_scan.cpp)
// goes here too.
[[gnu::always_inline]] inline knuth::line_measure plain_finished_measure(const scan_state& st, std::size_t& kept) {
  const items& line = st.packed;
  if (!line.empty()) {
    if (const auto* g = std::get_if<knuth::knuth_alt::glue>(&line.head())) {
      if (const auto* sp = std::get_if<knuth::glue_alt::glue>(&g->g)) {
        auto it = ++line.begin();
        if (it != line.end() && knuth::is_word_or_non_word(*it)) {
          knuth::line_measure m = st.finished_sum;
          m.width += -1.0 * sp->glue_width;
          m.stretch += -1.0 * sp->stretchability;
          m.shrink += -1.0 * sp->shrinkability;
          kept = st.kept - 1;
          return m;
        }
      }
    }
  }
  return finished_measure(st, kept);
}
// The point at a break of a line without a seam. Joiners go only at a
// seam, and such a line has none to break at: the line with its break item
// on top is the packed list itself, whose head is the break, shared rather
// than made again, and it is measured from the running sums. Nearly every
// point is one of these, made at every break a line offers: it is set into
// the scan's loop.
[[gnu::always_inline]] inline void make_plain_break(const scan_state& after_c, const items& after,
                                                    knuth::break_type type, break_point& bp, bool defer_state) {
  if (defer_state) {
    static_cast<scan_sums&>(bp.state) = after_c;
    bp.pending = true;
    bp.pending_packed = borrowed_items(after_c.packed);
    bp.pending_floats = borrowed_items(after_c.delay_floats);
  } else {
    assign_state(bp.state, after_c);
    bp.pending = false;
  }
  bp.type = type;
  // Nearly every point had no joined line to let go of: assigning an empty
  // list anyway made a call at every break.
  if (!bp.joined_reversed.empty()) [[unlikely]]
    bp.joined_reversed = items();
  // A deferred point reads the items after its break where they lie, as
  // it reads its packed items: most points are passed by the next break,
  // and a handle would be counted up and the one before down at each.
  if (defer_state) bp.pending_remain = borrowed_items(after);
  else bp.remain = after;
  bp.sizes = {after_c.text_weight, after_c.text_size_sum};
  std::size_t kept = 0;
  bp.measure = plain_finished_measure(after_c, kept);
  bp.empty = kept == 0;
  bp.finished.reset();
  bp.unfinished = false;
}
// break_at_packed for any other point: a zero-width break, whose type reads
// the items after it, or a line with a seam.
void break_at_general(const services& sv, std::int64_t n, scan_state& st, knuth::break_type bt,
                      const items& after, break_point& out, bool defer_state);
// Whether finishing the line `packed` (latest first, s's items) joins word
// pieces: a word, a joinable seam and a word in a row. Only the items
// packed since s was last asked are read, with the two before them, and s
// keeps the answer: a line of seams between other items (inline blocks
// with nothing between them) is read once however many breaks it offers.
bool joins_pieces(scan_sums& s, const items& packed);
}  // namespace detail
// Makes the break point at the item packed last on st, a legal break of
// type bt there, in `out` (as pack_or_break does after packing).
[[gnu::always_inline]] inline void break_at_packed(const services& sv, std::int64_t n, scan_state& st,
                                                   knuth::break_type bt, const items& after, break_point& out,
                                                   bool defer_state) {
  if (st.seams == 0 && bt != knuth::break_type::other_break_type_zero_width) [[likely]]
    return detail::make_plain_break(st, after, bt, out, defer_state);
  detail::break_at_general(sv, n, st, bt, after, out, defer_state);
}
// A word, half of what a line holds, is no break and moves no page state:
// it is packed here, in the scan's own loop, and so is a space, the item
// met next most, its break point made in place too (only a zero-width
// break or a line with a seam goes out of line, to break_at_general);
// every other item is packed out of line (pack_or_break), which cost each
// word and space a call and its frame.
[[gnu::always_inline]] inline bool pack_and_break(const services& sv, std::int64_t n, scan_state& st,
                                                  knuth::plist_builder<knuth::knuth>&& cell, const page_info* moved,
                                                  const items& after, break_point& out, bool defer_state = false) {
  if (!moved) {
    const knuth::knuth_box* b = knuth::as_box(cell.back());
    const knuth::text_common* t = nullptr;
    if (b) {
      if (const auto* w = std::get_if<knuth::box_alt::word>(b)) t = &w->t;
      else if (const auto* nw = std::get_if<knuth::box_alt::non_word>(b)) t = &nw->t;
    }
    if (t) {
      cell.link_onto(st.packed);
      detail::add_word_to_sums(st, *t);
      return false;
    }
    if (const auto* g = std::get_if<knuth::knuth_alt::glue>(&cell.back())) {
      if (const auto* sp = std::get_if<knuth::glue_alt::glue>(&g->g)) {
        // Whether the space breaks is asked of the line before it is
        // packed, as for any item; only then is the point made.
        const auto bt = knuth::break_type_after(st.packed.empty() ? nullptr : &st.packed.head(), cell.back());
        cell.link_onto(st.packed);
        detail::add_space_to_sums(st, *sp);
        if (!bt) return false;
        break_at_packed(sv, n, st, *bt, after, out, defer_state);
        return true;
      }
    }
  }
  return pack_or_break(sv, n, st, std::move(cell), moved, after, out, defer_state);
}
// The finished line of a break point, in reading order (the one measuring
// kept, when it made one). Only tests use it now, to check the points the
// scan makes; the breakers take their chosen line with take_finished_line.
items finished_line(const services& sv, std::int64_t n, const break_point& bp);
// The same for the break a breaker chose, taking the point's line: most
// lines (no word pieces, no joiner, a line end of spaces and forced breaks
// after a word) are turned round in their own cells, which only the point
// holds once the scan is over, instead of copied into new ones. The point's
// line, packed items and kept finished line may be taken; its other fields
// stay.
items take_finished_line(const services& sv, std::int64_t n, break_point& bp);
// The measures of a line finished the long way, for checking the sums.
knuth::line_measure finished_measure_slow(const services& sv, std::int64_t n, const break_point& bp);

// The line a breaker returns: its items in reading order, natural width,
// and how it ended.
struct line_out {
  items line;
  real width = 0;
  knuth::break_type type = knuth::break_type::other_break_type_zero_width;
};
struct line_result {
  std::vector<parabox> boxes;  // placed for out-of-flow items before the line
  std::optional<line_out> line;
};
struct breaker_out {
  std::optional<line_result> result;  // none: no line can be formed here
  items remaining;
  page_info pi;
  areas::areas areas;
  // Constructors, not aggregate initialisation: GCC cleared the whole
  // result before setting its fields, at every line.
  breaker_out() {}  // NOLINT(modernize-use-equals-default): = default clears it again
  template <class R, class I, class P, class A>
  breaker_out(R&& r, I&& rest, P&& p, A&& a)
      : result(std::forward<R>(r)), remaining(std::forward<I>(rest)), pi(std::forward<P>(p)),
        areas(std::forward<A>(a)) {}
};

// How many times a line is restarted for one cause (a script function's
// result changing, an overflow-wrap cut) before it stands as it is.
inline constexpr int max_line_restarts = 3;

// The items of a state in reading order, then its held-back floats in
// order, then `tail`.
items line_then_floats(const scan_state& s, const items& tail);

inline bool fits(real a, real b) { return a <= b + 1e-4; }

// An out-of-flow inline block met while a line is scanned: a positioned box
// stops the scan, and so does a float that may go now (nothing held back,
// and nothing packed, or it fits beside the line, or only the indent is
// packed); any other float is held back until after the line.
struct outflow_stop {
  real x = 0;          // where it was met, from the line's start edge
  knuth::knuth item;   // as it came, before evaluation
  // What to pack again: the line and the held-back floats (latest first),
  // then the items after the block. Joined only when the line is set again
  // (rest()): a scan that reads on past the block joins none of them, and
  // joining them at each of a long line's blocks cost its length squared.
  items packed, floats, after;
  items rest() const { return reverse_onto(packed, reverse_onto(floats, after)); }
};
enum class met { in_flow, held_back, stop };
// The stop is made only where the scan stops: an empty one, made at every
// line, was cleared whole (its item, the largest part) for nothing.
met meet_outflow(scan_state& st, const knuth::knuth& unevaluated, const knuth::knuth& c, const items& after,
                 real line_width, made_later<outflow_stop>& stop);

// The items a scan has still to pack, read where they lie: the list the
// scan was given stays held by its caller for the whole scan, and a list
// the scan makes itself (hyphenated pieces, a restart, a cut) is held
// here. Stepping from one item to the next then counts no cell up, and
// the one before down, as a list handle would at every item.
class scan_rest {
 public:
  explicit scan_rest(const items& given) : at_(given) {}
  // A temporary list would be freed while the scan still reads it.
  scan_rest(items&&) = delete;
  scan_rest(const scan_rest&) = delete;
  scan_rest& operator=(const scan_rest&) = delete;
  bool empty() const { return at_.empty(); }
  // Whether the rest is at its end or at the cell set_stop gave, in the
  // one test the scan's loop makes at every item.
  bool at_end_or_stop() const { return at_.same(stop_); }
  // The cell to stop at, which lies ahead in this rest (none: the end);
  // taking a list clears it. `cut`: the run starting there is one whose
  // words may be cut (plain_run::from[1]); `narrows`: one whose text may be
  // narrower than nothing (plain_run::narrows).
  void set_stop(const borrowed_items& s, bool cut = false, bool narrows = false) {
    stop_ = s;
    stop_cuts_ = cut;
    stop_narrows_ = narrows;
  }
  bool stop_cuts_words() const { return stop_cuts_; }
  bool stop_narrows() const { return stop_narrows_; }
  // Whether the scan has gone on through items an evaluation rewrote
  // without starting again: its packed items then no longer match the
  // cells of the list it started from.
  bool rewrote() const { return !replaced_.empty(); }
  const knuth::knuth& head() const { return at_.head(); }
  const items& list() const { return at_.list(); }
  // The items after the first, read in place as well.
  borrowed_items after() const {
    borrowed_items a = at_;
    a.pop_front();
    return a;
  }
  // On to `a`, which lies in this rest's items (after() of it).
  void step_to(const borrowed_items& a) { at_ = a; }
  // On to a list the scan made, held here from now on.
  void take(items l) {
    own_ = std::move(l);
    at_ = borrowed_items(own_);
    stop_ = borrowed_items();
  }
  // The same for the items an evaluation rewrote, while points not yet
  // taken may still read the rest they replace (their items after the
  // break): that rest is held too until the scan ends. Only a script
  // function's changed result rewrites them, so this is seldom run, and
  // out of line.
  void take_rewritten(items l);

 private:
  items own_;
  borrowed_items at_;
  borrowed_items stop_;
  bool stop_cuts_ = false;
  bool stop_narrows_ = false;
  std::vector<items> replaced_;
};

// Takes the next item of `rest` and evaluates it. A changed item restarts
// the line (st back to the start state at start_pi, rest rewritten) until
// max_line_restarts; an out-of-flow block stops the scan or is held back
// (rest moves on); any other item comes back evaluated with the items
// after it, rest unchanged.
enum class step { restarted, outflow, held_back, item };
struct scan_step {
  eval_result ev;
  // The items after the evaluated one, read in place: in the rest's items,
  // or in ev.rewritten when evaluation rewrote them.
  borrowed_items after;
  // Set after the evaluation, which is handed the step's address: set
  // before, it would be read back after it, and the loop would ask again
  // what kind of step every item took.
  step kind = step::item;
  // A constructor, so the evaluation is made in place; aggregate
  // initialisation would clear the whole step first.
  scan_step(const services& sv, const knuth::eval_in& in, const page_info& pi, const items& at,
            const borrowed_items& after_item)
      : ev(sv.eval(in, pi, at)), after(after_item) {}
};
namespace detail {
// A paragraph's item cells lie apart and have left the cache by the time
// a line reaches them, and a word's text lies apart from its cell: each
// step waited on them in turn. What the steps ahead read is fetched while
// this item is evaluated and packed, each part a step after what names it
// came: the cell three items on (its link, just before the item, the
// item, and the item's end, where the variant keeps its kind) and the
// text of the word two items on, whose cell came a step ago, which
// evaluation reads and counts up for the evaluated word.
[[gnu::always_inline]] inline void fetch_ahead(const borrowed_items& after) {
  if (after.empty()) return;
  borrowed_items ahead = after;
  ahead.pop_front();
  if (ahead.empty()) return;
  if (const knuth::shared_text* t = knuth::word_text(ahead.head())) __builtin_prefetch(&t->str());
  ahead.pop_front();
  if (ahead.empty()) return;
  const char* cell = reinterpret_cast<const char*>(&ahead.head());
  __builtin_prefetch(cell - 1);
  __builtin_prefetch(cell + 64);
  __builtin_prefetch(cell + sizeof(knuth::knuth) - 1);
}
// What next_step does for an item that evaluation rewrote the items after,
// or an inline block, which may be out of flow: both seldom met.
void step_met_rarely(scan_step& r, const knuth::knuth& unevaluated, scan_state& st, const page_info& start_pi,
                     scan_rest& rest, int& changed_restarts, real line_width, made_later<outflow_stop>& stop);
}  // namespace detail
// Set into the breakers' loops, as every item a line reads takes this
// step: only the rare items above go out of line.
[[gnu::always_inline]] inline scan_step next_step(const services& sv, const knuth::eval_in& in, scan_state& st,
                                                  const page_info& start_pi, scan_rest& rest, int& changed_restarts,
                                                  real line_width, made_later<outflow_stop>& stop) {
  const knuth::knuth& s = rest.head();
  const borrowed_items after = rest.after();
  detail::fetch_ahead(after);
  scan_step r(sv, in, st.pi, rest.list(), after);
  const knuth::knuth_box* b = knuth::as_box(r.ev.ev.item());
  if (r.ev.rewritten || (b && std::holds_alternative<knuth::box_alt::inline_block>(*b))) [[unlikely]]
    detail::step_met_rarely(r, s, st, start_pi, rest, changed_restarts, line_width, stop);
  return r;
}
// The rest moves past the item of `stp` (taking the items evaluation
// rewrote, when it did).
[[gnu::always_inline]] inline void move_past(scan_rest& rest, scan_step& stp) {
  if (stp.ev.rewritten) rest.take_rewritten(std::move(*stp.ev.rewritten));
  else rest.step_to(stp.after);
}

// The items a line goes on from once an out-of-flow block is placed before
// it: a list, or the line packed so far and the floats held back (both
// latest first) and the items after the block, joined only when read, the
// first item packed left out where `drop_first` (an indent box the next
// search puts back). A scan that reads on past the block (outflow_read_on)
// seldom reads them.
class rest_after_blocks {
 public:
  void set(items l) {
    own_ = std::move(l);
    packed_ = floats_ = after_ = items();
    joined_ = true;
  }
  void set_later(items packed, items floats, items after, bool drop_first = false) {
    packed_ = std::move(packed);
    floats_ = std::move(floats);
    after_ = std::move(after);
    drop_first_ = drop_first;
    joined_ = false;
  }
  const items& get() {
    if (!joined_) {
      items l = reverse_onto(packed_, reverse_onto(floats_, after_));
      set(drop_first_ && !l.empty() ? l.tail() : std::move(l));
    }
    return own_;
  }

 private:
  items own_, packed_, floats_, after_;
  bool joined_ = true;
  bool drop_first_ = false;
};

// Where a breaker places the out-of-flow blocks its scan stops at. Placing
// one, the breaker sets the line again from its start: the items packed so
// far and the rest, in the page state after the block. A scan that has
// taken no break yet and packed only items that evaluate to themselves and
// read nothing of the page state that a block changes (outflow_read_on)
// would pack them again to the very state it is in, but for that page
// state: it may hand the placement to the breaker at the stop and read on
// past the block from there, where the breaker finds the line's area the
// same after it.
class outflow_placer {
 public:
  enum class placed { failed, set_again, read_on };
  // Places the block `stop` names and sets everything the line goes on
  // from as for setting the line again; read_on, that the scan may read on,
  // only where `may_read_on` (the rest is then stop.rest(), nothing of it
  // dropped at the line's start). The outcome is kept in `taken` for the
  // breaker, unless the scan reads on.
  virtual placed place(outflow_stop& stop, bool may_read_on) = 0;
  // The page state and the items the line goes on from.
  virtual const page_info& line_pi() const = 0;
  virtual const items& line_items() = 0;
  // The items the line's search set again would start from: line_items
  // with the indent box the search puts in front, where it puts one.
  virtual items line_start_items() { return line_items(); }
  // The head of `at` evaluated as the line's scan evaluates, in line_pi(),
  // and the width of the line's area the scan is set at. Asked only at a
  // stop read on past: handed to the scan's stops, they cost its loop
  // instructions at every item.
  virtual eval_result evaluate_again(const items& at) = 0;
  virtual real line_area_width() const = 0;
  std::optional<placed> taken;

 protected:
  ~outflow_placer() = default;
};

// What a breaker's search for one line shares with the other breaker's: its
// arguments, items, page state and areas read where the caller holds them,
// and after out-of-flow blocks placed before the line the ones it goes on
// from, the blocks' boxes, and the line's area its scan is set at now.
template <class Args>
class line_search_base : public outflow_placer {
 public:
  line_search_base(const Args& args, const items& its, const page_info& pi, const areas::areas& ars)
      : args_(args), its_(its), pi_(pi), ars_(ars), a_(&args), cur_pi_(&pi), cur_areas_(&ars) {}
  const page_info& line_pi() const override { return *cur_pi_; }
  real line_area_width() const override { return areas::area_width(h_); }

 protected:
  ~line_search_base() = default;
  // Places the block `stop` names before the line, in the page state and
  // areas the line is set in now, its boxes kept with the line's; none
  // where it could not be placed.
  std::optional<outflow_placed> place_block(const services& sv, const outflow_stop& stop, css::box::direction d) {
    const real x = d == css::box::direction::rtl ? h_.right - stop.x : h_.left + stop.x;
    auto done = sv.place_outflow(
        outflow_request{x, stop.item, a_->used_height, d, *cur_pi_, *cur_areas_, a_->container_width});
    if (done) {
      boxes_.insert(boxes_.end(), std::make_move_iterator(done->boxes.begin()),
                    std::make_move_iterator(done->boxes.end()));
      any_placed_ = true;
    }
    return done;
  }
  // Whether the areas after a block placed set the line at its area as
  // now, bit for bit.
  bool same_line_area(const areas::area& h) const {
    const auto bits = [](real v) { return std::bit_cast<std::uint64_t>(v); };
    return bits(h.top) == bits(h_.top) && bits(h.bottom) == bits(h_.bottom) && bits(h.left) == bits(h_.left) &&
           bits(h.right) == bits(h_.right);
  }
  const Args& args_;
  const items& its_;
  const page_info& pi_;
  const areas::areas& ars_;
  const Args* a_;
  const page_info* cur_pi_;
  const areas::areas* cur_areas_;
  std::vector<parabox> boxes_;
  bool any_placed_ = false;
  areas::area h_;
};

// What a scan keeps to read on past the out-of-flow blocks it stops at.
// The breaker's setting again would evaluate the items packed so far once
// more, from the page state after the block; a scan reads on only where
// that gives back what it packed:
//  - no break taken and nothing set anew since the line's start (no
//    restart, cut or hyphenation), so the line holds no break point but its
//    start;
//  - every float held back is one whose evaluation reads of the page state
//    what it reads whatever the positioned blocks met, a list its packing,
//    if any (an orthogonal float's), starts empty (sized_alone_float), and
//    the block placed leaves what they read as it was: an empty float in
//    the fragmentainer's writing mode reads only the general record, which
//    with the flags must stand; any other may read all of the page state
//    but the positioned blocks met, which alone may have moved. What a held
//    float's evaluation moves the line drops. Set again, the line evaluates
//    each such float to what it was, and holds them back again, as the
//    first is held again at the line's width now (evaluated again, to see)
//    and the others follow it;
//  - every item packed is of a kind whose evaluation sets it from its own
//    fields alone, and so gives back itself, reading of the page state at
//    most the footnote counter (checked to stand) and moving none of it
//    (settled_alone, checked item by item as the line grows), and nothing
//    was logged and no column identity taken since the line's start, which
//    an evaluation again would log or take again;
//  - the line's start drops none of the items and has passed one that
//    ends it, so drops none set again either; an indent box there is one
//    the breaker drops and its search puts back alike, and no hyphen comes
//    before it (the line set again starts after the block);
//  - no noted plain run, which the line set again would look for.
// The line's start point then stands for the one set again but for its
// items, which are read from the breaker only where the scan reads the
// point (settle).
class outflow_read_on {
 public:
  // `kept_whole`: the line set again starts with all the items packed, or
  // with an indent box its search puts back for the one dropped (a placed
  // block already cleared any hyphen before the line, since the line goes
  // on after the block). A breaker gives its placer only to a scan after a
  // block is placed before the line: the first stop of a line sets it
  // again, and no other line pays for the marks taken here (nor for
  // setting them: they are read only while the scan may read on).
  outflow_read_on(outflow_placer* placer, bool kept_whole) : placer_(placer), open_(placer && kept_whole) {
    if (open_) mark_start();
  }
  outflow_read_on(const outflow_read_on&) = delete;
  outflow_read_on& operator=(const outflow_read_on&) = delete;
  // The scan reads its last break where that may be the start point made
  // at a stop, and then sets its state or rest anew (at an overflow, a
  // plain run gone through or the line's end): the point's items are the
  // breaker's, and no stop after reads on. Only the test is inline: set
  // whole into the scan's loop, it made every item's step cost more.
  void settle_and_close(break_point& last) {
    if (open_ || stale_) settle_rarely(last);
  }
  // The same for the break the scan ended the line at, in its breaker.
  void settle_chosen(break_point& chosen) {
    if (stale_) settle_rarely(chosen);
  }
  // A restart (evaluation rewrote the items after an item): no stop after
  // reads on, and st, set again from `given`, is set from the page state
  // the line now starts from.
  [[gnu::cold, gnu::noinline]] void restarted(scan_state& st, const page_info& given);
  // At a stop whose block the breaker is to place: true where the scan
  // reads on past it, in the page state after it (st's and line_pi's now),
  // with `start` the line's start point again; false where the scan is to
  // end and the breaker to place the block (or it is placed: placer's
  // taken).
  // `after`: the items after the block; `rewritten`, that evaluating it
  // rewrote them.
  bool read_on(const services& sv, scan_state& st, break_point& start, scan_rest& rest, borrowed_items after,
               bool rewritten);
  // The page state the line starts from: `given`, the one the scan was
  // given, until the scan reads on past a block.
  [[gnu::noinline]] const page_info& line_pi(const page_info& given) const;
  // Made only where the scan stops at an out-of-flow block: one place
  // serves every item. Kept here, so that the scan's loop holds no more
  // than it did before it could read on.
  made_later<outflow_stop> stop;

 private:
  bool may_read_on(const services& sv, const scan_state& st, const break_point& start, bool rewritten);
  bool floats_sized_alone(const scan_state& st);
  // Whether the block placed, leaving the page state `pi`, left what the
  // floats held back read of it as it was.
  bool floats_read_alike(const scan_state& st, const page_info& pi);
  // Whether the line set again after the block placed would hold its
  // first float held back again.
  bool holds_first_float_again(const scan_state& st);
  [[gnu::noinline]] void settle_rarely(break_point& last);
  // Notes the messages logged and the column identities taken so far.
  [[gnu::noinline]] void mark_start();
  outflow_placer* placer_;
  const page_info* pi_ = nullptr;
  bool open_;
  bool stale_ = false;  // the start point's items are the breaker's
  // The messages logged and the column identities taken by the line's
  // start or the last block read past; unset where the scan may not read on.
  std::uint64_t logged_;
  std::int64_t ids_;
  borrowed_items checked_;  // the packed items from here on are settled alone
  // The held-back floats from here on are sized alone; the first held back,
  // a list of its cell alone. Made at the first stop after a float is held
  // back: nearly every line holds none.
  struct held_floats {
    borrowed_items checked, first;
    bool with_content = false;  // one of them holds content
  };
  made_later<held_floats> floats_;
};

// The items to break again after an overflow-wrap cut of the overflowing
// break g: the kept items, a hard penalty, the cut items, the held-back
// floats, the break item and the rest; none when no cut is possible. The
// run the cut items start, if they start one, is noted in the services.
std::optional<items> cut_overflow(const services& sv, std::int64_t n, const break_point& g, real line_width);

// Where the line `start` meets a noted run, if one of its first cells
// starts one (a line whose cut items were kept starts a few cells before
// its run): the cell a scan stops at, through scan_rest::set_stop, to go
// on through the run (the breakers' through_run). Empty for none. Each
// line asked counts towards forgetting the runs (plain_run::unmet).
// `before`: cells of `start` known to come before any run, looked past
// (a line set again after an open cut: its kept items and the hard
// penalty, however many, before the cut items its run starts with).
// pi: the page state the line starts in, whose footnote counter the line
// counts on (plain_run::footnote_at).
// n: the line, at whose evaluation the run's numbers are tried at other
// counts (plain_run::calls_to_end).
struct run_met {
  borrowed_items at;
  bool words_cut = false;  // the run met is one whose words may be cut (plain_run::from[1])
  bool narrows = false;    // its text may be narrower than nothing (plain_run::narrows)
};
run_met run_start(const services& sv, std::int64_t n, const page_info& pi, const items& start,
                  std::size_t before = 0);
inline void set_stop(scan_rest& rest, const run_met& r) { rest.set_stop(r.at, r.words_cut, r.narrows); }
// Whether the scan, in a plain run, may stop before the head of its rest
// as if it had read on to the run's end: past the edge by more than any
// rounding of the sums (each item still to read then starts beyond it,
// and the break at the run's end cannot fit), its last item a word with
// graphemes (a line end's trim stops there, and the style context of every
// item read is known), and no seam, held-back float or first-line styling
// that could make the rest count otherwise.
// In a run whose words may be cut, a line holding word pieces is finished
// to see that it is past the edge too: the word after a seam is shaped
// whole again. Such a line's items after the edge join nothing, and add
// no less than nothing to it.
// `shrunk`: past the edge even shrunk as far as the line's shrink goes, as
// a justified line must be: the run's items shrink nothing, so the break at
// its end is then too tight to weigh, as a ragged line's cannot fit.
// `back`: how far the run's items still to read may take the line back
// (run_back; 0 in a run of no narrower text): the line must be past the
// edge by that much more.
bool at_run_edge(std::int64_t n, const scan_state& st, real line_width);
bool at_run_edge(const services& sv, std::int64_t n, const scan_state& st, real line_width, bool words_cut,
                 bool shrunk = false, real back = 0);
// How far the items of a run from the head of `rest` on may take a line
// back from where it stands (0 or more), for at_run_edge: 0 where the run
// holds no narrower text (`narrows` false), else what plain_run::lows
// knows of that cell; none where it does not know it, or where st's
// footnote counter stands elsewhere there than the low was read at, and
// the line may not stop there.
namespace detail {
std::optional<real> lows_back(const services& sv, const scan_rest& rest, const scan_state& st);
}
inline std::optional<real> run_back(const services& sv, bool narrows, const scan_rest& rest, const scan_state& st) {
  if (!narrows) return real(0);
  return detail::lows_back(sv, rest, st);
}
// Evaluates the head of `rest`, an item of a plain run, for st; then packs
// it onto st and moves past it. Such an item evaluates to what it was and
// breaks nowhere: the scan's general step is not needed. Only a footnote
// call or its number moves the page state (knuth::in_numbered_run), and
// the caller's points take the scan's handles before it is packed, as
// before any item that moves it. Out of line, so that the breakers' loops
// stay as they were.
eval_result eval_run_item(const services& sv, const knuth::eval_in& in, const scan_state& st, const scan_rest& rest);
void pack_run_item(eval_result&& ev, scan_state& st, scan_rest& rest);
// The items to break again after an overflow-wrap cut of the line st has
// packed, for a scan stopped by at_run_edge: the kept items, a hard
// penalty, the cut items and `rest` (what the scan has not read); none when
// the cut would read the items not scanned. Taking the cut notes the run
// its cut items start (take_open_cut).
struct open_cut {
  items again;
  std::size_t skip = 0, cut = 0;  // cells before the cut items, and of them
  std::int64_t n = 0;             // the line cut, whose evaluation the cut items hold
  const general* pass = nullptr;  // the pass's state, the scan's, held while the cut is taken
  std::int64_t footnote = 0;      // the footnote counter after the cut items
  bool words_cut = false;         // the run's words may be cut (plain_run::from[1])
  // The calls in `rest` to the run's end (-1: not known) and the run's
  // counter boxes, from where the line entered it.
  std::int64_t rest_calls = -1;
  std::shared_ptr<run_numbers> rest_numbers;
  bool narrows = false;  // the run's text may be narrower than nothing (plain_run::narrows)
};
// entered: the cell the line entered the run at (through_run).
std::optional<open_cut> cut_open_line(const services& sv, std::int64_t n, const scan_state& st, const items& rest,
                                      real line_width, bool words_cut = false, const items& entered = {},
                                      bool narrows = false);
items take_open_cut(const services& sv, open_cut&& c);
// How many items of `from`'s remaining items the scan has packed since
// `from`: a hyphenation walk from there need read no further, as the rest
// of the run holds no break and no word to cut.
inline std::size_t packed_since(const scan_state& st, const break_point& from) {
  return st.count - from.state.count;
}
// The first word after a break cut at hyphens (knuth::hyphenate_next_word
// over `remain`, the items after it), as a word in the middle of a line is:
// `packed` is the line before the break (latest first), and where it holds
// nothing yet, or only the line's indent box, the word is cut after
// `before_line`, the paragraph's item before the line (null: none that
// matters). The word after a soft hyphen that ended the line before then
// stays whole, and the one after an explicit hyphen keeps its wider margin,
// as either does inside a line; an indent box (a hanging indent's, on
// every line but the first) stands in front of the line's text, not
// between the hyphen and the word.
// Asked at every break a line overflows at: the line that starts after
// no hyphen, nearly every one, goes straight to the cut.
std::optional<items> hyphenate_after_hyphen(std::int64_t n, const general& g, const items& packed,
                                            const items& before_line, const items& remain, std::size_t within,
                                            std::size_t* word_at);
inline std::optional<items> hyphenate_after_break(std::int64_t n, const general& g, const items& packed,
                                                  const items* before_line, const items& remain,
                                                  std::size_t within = static_cast<std::size_t>(-1),
                                                  std::size_t* word_at = nullptr) {
  if (!before_line) return knuth::hyphenate_next_word(n, g, packed, remain, within, word_at);
  return hyphenate_after_hyphen(n, g, packed, *before_line, remain, within, word_at);
}

// Runs of words that hyphenation may cut. The items a line reads from
// `last` (its last break) to the break `st` overflowed at hold a word cut
// now at index `word_at` of last.remain; where they are many and those
// after the word are boxes a run lets in (plain_in_run's words_cut) up
// to that break, which ends the run, the run from the cell after the word
// is noted and returned, for the scan to stop at. `after`: the items
// after the break, to check that the packed items are last.remain's.
run_met note_words_run(const services& sv, std::int64_t n, const scan_state& st, const scan_rest& rest,
                       const break_point& last, const items& after, std::size_t word_at);
// The same inside a noted run entered at `entered`: the run from the cell
// after the word cut (index word_at of `remain`), noted, where that word
// lies in the run.
run_met note_words_run_on(const services& sv, const items& remain, std::size_t word_at,
                          const borrowed_items& entered);

}  // namespace zelvar::pack::line_scan
