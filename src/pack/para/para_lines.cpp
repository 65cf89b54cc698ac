#include "pack/para/para_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "base/abort.h"
#include "base/canon.h"
#include "base/made_by.h"
#include "base/rlist.h"
#include "css/style/queries.h"
#include "css/syntax/parse_values.h"
#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/stages.h"
#include "pack/block/static_pos.h"
#include "pack/breakers/first_fit.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/eval_inline.h"
#include "pack/knuth/line_ends.h"
#include "pack/para/kept_slots.h"
#include "pack/para/para_items.h"
#include "pack/para/para_valign.h"
#include "prepack/origin.h"
#include "fonts/glyphs.h"
#include "log/log.h"
#include "pack/paginator/eval_text.h"
#include "xml/dom.h"

namespace zelvar::pack::para_main {

namespace {

namespace ba = knuth::box_alt;
using knuth::break_type;

items without_leading_indent(const items& l) {
  if (!l.empty() && knuth::box_as<ba::indent>(l.head())) return l.tail();
  return l;
}

const pending_list<footnote_thing>* column_footnotes_of(const page_info& pi, std::int64_t key) {
  for (const auto& e : *pi.accum->column_footnotes)
    if (e.key == key) return &e.items;
  return nullptr;
}
bool column_floats_pending(const page_info& pi, std::int64_t key) {
  for (const auto& e : *pi.accum->column_floats)
    if (e.key == key) return !e.items.is_empty();
  return false;
}

// The footnotes and floats a line brought in, fitted after it; false when
// the line must go (its footnote cannot stay with it). The line's page
// state and areas are changed where they lie, and only when the line
// brought something in: most lines bring nothing, and then nothing of
// them is moved or copied. On false both are left as they came, as the
// caller drops the line and packs on from them.
bool fit_after_line(const para_setting& p, const flags& started, page_info& pi, areas::areas& a, bool never_reject) {
  // Read from the style only where something was brought in: most lines
  // bring nothing, and the reading came before every line's early return.
  const auto may_reject = [&] {
    return css::style::zelvar_footnote_policy(*p.style) == css::box::zelvar_footnote_policy::keep_with_line &&
           !started.max_page_area && !never_reject;
  };
  if (started.pack_page_stuff) {
    // Only whether footnotes wait is asked, never how many: a count would
    // copy the waiting list after every line.
    if (pi.accum->page_footnotes.is_empty() && pi.accum->page_floats.is_empty()) return true;
    const auto& place = stages::stages().place_page_stuff;
    if (!place) stages::not_built("placing page floats and footnotes (the paginator)");
    auto [npi, na] = place(pi, a);
    if (!npi.accum->page_footnotes.is_empty() && may_reject()) return false;
    pi = std::move(npi);
    a = std::move(na);
    return true;
  }
  if (started.pack_column_stuff && pi.general->column_id) {
    const std::int64_t key = *pi.general->column_id;
    const auto* fn = column_footnotes_of(pi, key);
    if ((!fn || fn->is_empty()) && !column_floats_pending(pi, key)) return true;
    const auto& place = stages::stages().place_column_stuff;
    if (!place) stages::not_built("placing column floats and footnotes (the paginator)");
    auto [npi, na] = place(pi, a);
    const auto* left = column_footnotes_of(npi, key);
    if (started.last_column && left && !left->is_empty() && may_reject()) return false;
    pi = std::move(npi);
    a = std::move(na);
    return true;
  }
  return true;
}

struct found_line {
  std::vector<parabox> floats;
  // The line as pack_line set it, taken whole: its box (none for an empty
  // line; no result at all where the breaker found only floats), the tags
  // it leaves open, and the page state and areas after it (the breaker's,
  // where it found only floats). Made where it stays, so that the page
  // state and areas move once, into the packing, and not on the way.
  line_out set;
  // Whether the line's open tags replace the caller's: not where the
  // breaker found only floats, or the line set nothing and leaves no tag
  // open, and the caller's then go on as they were.
  bool continued = false;
  std::int64_t hyphens = 0;
  // The text hyphen the line ends at (ends_at_text_hyphen), as a one-item
  // list, where no trailing items were set after it (else empty): what the
  // next line starts right after.
  items ends_at_penalty;
  items rest;
  best_fit::badness::maybe_line_cache cache;
  const parabox* box() const { return set.result && *set.result ? &**set.result : nullptr; }
  // Made by a constructor, set by make_set where it stays: GCC cleared the
  // whole record before building it as an aggregate, at every line.
  template <class MakeSet>
  found_line(std::vector<parabox>&& fl, MakeSet&& make_set, std::int64_t hy, items&& r,
             best_fit::badness::maybe_line_cache&& c)
      : floats(std::move(fl)), set(make_set()), hyphens(hy), rest(std::move(r)), cache(std::move(c)) {}
};

// One line found by the breaker and set, made in `out` (empty on entry);
// out stays empty when there is no line here or it does not fit the area's
// height. The caller keeps one `out` for all its lines: an optional of the
// record made empty, GCC clears it whole, and each line made one.
void find_line(line_scan::made_later<found_line>& out, const para_services& sv, const para_setting& p,
               const pack_method& method, std::int64_t n, std::int64_t hyphens, bool force,
               const std::vector<knuth::knuth>& open_tags, const items& rest, const items* before_line,
               const best_fit::badness::maybe_line_cache& cache, const page_info& pi, const areas::areas& a,
               const held<metrics>* strut_record) {
  const css::style::style& st = *p.style;
  const real width = areas::container_width(a);
  // The breaker's result and the line found are made where they stay, and
  // every way out returns the one result: each holds a page state and
  // areas, which a default made first clears and a move after copies.
  best_fit::best_fit_out r = [&]() -> best_fit::best_fit_out {
    if (const auto* bf = std::get_if<best_fit_method>(&method)) {
      best_fit::line_args la{p.used_height, p.style, bf->goal, n, hyphens, p.indent, width, before_line};
      return best_fit::best_fit_line_with(sv.scan, sv.best_fit_total_fit, la, rest, cache, pi, a);
    }
    const auto limit = css::style::hyphenate_lines(st);
    first_fit::line_args la{p.used_height, css::style::direction(st), n, !(limit && hyphens >= *limit),
                            p.indent, width, before_line};
    return {[&] { return first_fit::first_fit_line_with(sv.scan, la, rest, pi, a); }, cache};
  }();
  line_scan::breaker_out& bo = r.out;
  if (!bo.result) return;
  // What the breaker made moves on into the line found.
  if (!bo.result->line) {
    out.emplace(std::move(bo.result->boxes), [&] {
      line_out set;
      set.pi = std::move(bo.pi);
      set.areas = std::move(bo.areas);
      return set;
    }, hyphens, std::move(bo.remaining), std::move(r.cache));
    return;
  }
  line_scan::line_out& lo = *bo.result->line;
  items after = std::move(bo.remaining);
  items trailing;
  real natural = lo.width;
  const auto ws = css::style::white_space(st);
  if ((lo.type == break_type::hyphen || lo.type == break_type::other_break_type_zero_width) &&
      ws != css::text::white_space::pre) {
    knuth::trailing_space t = knuth::take_trailing_space_stuff(after);
    const handle_pre_space pre =
        ws == css::text::white_space::pre_wrap ? handle_pre_space::eval_pre_space : handle_pre_space::ignore_pre_space;
    trailing = eval_line_items(*sv.scan.measurer, n, pre, t.taken);
    after = t.stay;
    natural += knuth::line_width(trailing);
  }
  items ends_at;
  if (lo.type == break_type::hyphen && trailing.empty() && !lo.line.empty()) {
    const knuth::knuth *end = nullptr, *before_end = nullptr;
    for (const knuth::knuth& k : lo.line) {
      before_end = end;
      end = &k;
    }
    if (ends_at_text_hyphen(before_end, *end)) ends_at = cons(*end, items());
  }
  line_args la{p.used_height, p.style, p.first_line, p.strut, force, n, natural, std::move(lo.line),
               std::move(trailing), lo.type, {}, {}, strut_record, &open_tags};
  found_line& f = out.emplace(std::move(bo.result->boxes), [&] { return pack_line(sv.line, la, bo.pi, bo.areas); },
                              lo.type == break_type::hyphen ? hyphens + 1 : 0, std::move(after), std::move(r.cache));
  if (!f.set.result) {
    out.reset();
    return;
  }
  f.continued = f.set.result->has_value() || !f.set.open_tags.empty();
  if (!ends_at.empty()) f.ends_at_penalty = std::move(ends_at);
}

// The text of a box, and the space of a glue, whose measure total fit has
// already taken and which reads neither the page nor, without first-line
// styles, the line's number; null for any other. already_measured and
// measure_as_broken's branch for text and spaces both ask these, so that
// the two cannot drift apart on which items keep their measure.
[[gnu::always_inline]] inline const knuth::text_common* measured_text(const knuth::knuth_alt::box& b) {
  const knuth::text_common* t = nullptr;
  if (const auto* w = std::get_if<ba::word>(&b.b)) t = &w->t;
  else if (const auto* nw = std::get_if<ba::non_word>(&b.b)) t = &nw->t;
  return t && !t->first_line() && !t->graphemes.empty() ? t : nullptr;
}
[[gnu::always_inline]] inline const knuth::glue_alt::glue* measured_space(const knuth::knuth_alt::glue& g) {
  const auto* s = std::get_if<knuth::glue_alt::glue>(&g.g);
  return s && !s->glue_first_line_style() && !s->glue_content.empty() ? s : nullptr;
}

// Whether evaluating a line's item again would give it back unchanged:
// text, spaces and hyphens already measured as above. Shaping them again
// is most of a line's evaluation. Asked of every item of every total-fit
// line, so it is set into its callers rather than called.
[[gnu::always_inline]] inline bool already_measured(const knuth::knuth& k) {
  if (const auto* b = std::get_if<knuth::knuth_alt::box>(&k)) return measured_text(*b);
  if (const auto* g = std::get_if<knuth::knuth_alt::glue>(&k)) return measured_space(*g);
  if (const auto* p = std::get_if<knuth::knuth_alt::penalty>(&k)) {
    const auto* s = std::get_if<knuth::penalty_alt::soft>(&p->p);
    return s && !s->penalty_first_line_style() && !s->penalty_content.empty();
  }
  return false;
}

// Whether evaluating the item gives it back unchanged whatever the line:
// measured text and spaces, breaks, and the boxes that carry no text.
bool evaluates_to_itself(const knuth::knuth& k) {
  if (already_measured(k)) return true;
  if (std::holds_alternative<knuth::knuth_alt::forced_break>(k) ||
      std::holds_alternative<knuth::knuth_alt::prohibited_break>(k))
    return true;
  if (const auto* p = std::get_if<knuth::knuth_alt::penalty>(&k))
    return !std::holds_alternative<knuth::penalty_alt::soft>(p->p);
  if (const auto* g = std::get_if<knuth::knuth_alt::glue>(&k))
    return std::holds_alternative<knuth::glue_alt::wrap_opportunity>(g->g) ||
           std::holds_alternative<knuth::glue_alt::zwsp>(g->g);
  if (const auto* o = knuth::box_as<ba::open>(k)) return !knuth::open_tooltip_stuff(*o);
  return knuth::box_as<ba::close>(k) || knuth::box_as<ba::indent>(k) || knuth::box_as<ba::newline>(k);
}

// Every paragraph and every inline element in a line asks for the strut of
// its font at its size, and a book has a handful of those: mapping the space
// glyph and reading its font's metrics again each time is most of what
// setting an element's span costs. A request's glyphs are fixed once it has
// mapped them, so its strut at a size is too. The slot holds the request,
// which keeps the key's identity from passing to another; a request without
// fonts (a test's fixed advances) is never kept, as its glyphs come from the
// measurer alone.
struct strut_memo final : canon::table_base {
  struct slot {
    knuth::req_ref req;  // none in a free slot
    std::uint64_t size_bits = 0;  // the size's bits: a size is found again only as itself
    metrics strut;
  };
  kept_slots<slot, 16, 4> table;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<strut_memo>(*this); }
  static std::size_t hash_of(const knuth::req_ref& req, double size) {
    const auto p = reinterpret_cast<std::uintptr_t>(req.ptr().get());
    // The size's bits mixed whole: common sizes differ only in a few high
    // mantissa bits, which a plain shift would leave out of the slot.
    return (p >> 4) ^ (p >> 10) ^ ((std::bit_cast<std::uint64_t>(size) * 0x9e3779b97f4a7c15ull) >> 58);
  }
};

// Measured text and spaces, nearly every item of a line, added to a line's
// measure in the one branch that knows their kind: what knuth::add_line_item
// adds for them, in the same order (for either, whether the item is the
// line's last makes no difference). False, with nothing added, for any
// other item, which takes the general way.
[[gnu::always_inline]] inline bool add_measured(knuth::line_measure& sum, const knuth::knuth& k) {
  if (const auto* b = std::get_if<knuth::knuth_alt::box>(&k)) {
    if (const auto* t = measured_text(*b)) {
      sum.width += t->width;
      return true;
    }
  } else if (const auto* g = std::get_if<knuth::knuth_alt::glue>(&k)) {
    if (const auto* s = measured_space(*g)) {
      sum.width += s->glue_width;
      sum.stretch += s->stretchability;
      sum.shrink += s->shrinkability;
      return true;
    }
  }
  return false;
}

// A line's measure summed item by item as its items are met, in order,
// before it is known which item is the line's last. That matters only for a
// penalty, whose width counts only there: every item is added as one before
// the last (a penalty then adds a zero to the width), and a penalty that
// turns out to be the last adds its width once the line has ended. The
// width takes the same additions in the same order as line_measures gives
// it, but for that zero, which changes no sum: no sum started from a
// positive zero is ever a negative one.
struct running_measure {
  knuth::line_measure sum;
  real last_penalty_width = 0;
  bool last_is_penalty = false;
  [[gnu::always_inline]] void add(const knuth::knuth& k) {
    last_is_penalty = false;
    if (add_measured(sum, k)) return;
    knuth::add_line_item(sum, k, false);
    if (std::holds_alternative<knuth::knuth_alt::penalty>(k)) {
      last_is_penalty = true;
      last_penalty_width = knuth::item_line_width(k, true);
    }
  }
  knuth::line_measure done() const {
    knuth::line_measure m = sum;
    if (last_is_penalty) m.width += last_penalty_width;
    return m;
  }
};

}  // namespace

namespace {

// measure_as_broken from the first item that is not measured text or a
// measured space on, with `sum` what the items before it gave. Kept out of
// the loop over those items, which are nearly all of a line: with the calls
// made here inside it, the stretch and shrink sums lived in memory there,
// loaded and stored again at every space.
template <class It>
[[gnu::noinline]] bool measure_as_broken_from(It it, It end, knuth::line_measure sum, knuth::line_measure& m) {
  for (; it != end; ++it) {
    const knuth::knuth& k = *it;
    if (add_measured(sum, k)) continue;
    if (!evaluates_to_itself(k)) {
      m = sum;
      return false;
    }
    auto next = it;
    ++next;
    knuth::add_line_item(sum, k, next == end);
  }
  m = sum;
  return true;
}

template <class It>
bool measure_items_as_broken(It it, It end, knuth::line_measure& m) {
  // Summed here and stored once: sums kept in `m` went back to memory at
  // every item.
  knuth::line_measure sum;
  for (; it != end; ++it) {
    if (!add_measured(sum, *it)) return measure_as_broken_from(it, end, sum, m);
  }
  m = sum;
  return true;
}

}  // namespace

bool measure_as_broken(const knuth::line_items& line, knuth::line_measure& m) {
  // Nearly every line has no kept end: its items are read as the list's.
  if (line.kept_end().empty()) return measure_items_as_broken(line.first_begin(), line.stretch_end(), m);
  return measure_items_as_broken(line.begin(), line.end(), m);
}

bool has_at_least(const items& l, std::int64_t n) {
  std::int64_t i = 0;
  for (auto it = l.begin(); it != l.end() && i < n; ++it) ++i;
  return i >= n;
}

namespace {

// The strut of a request at the style's size, kept per thread (strut_memo).
metrics kept_strut(const page_info& pi, const knuth::text_measurer& m, const knuth::req_ref& req,
                   const css::style::style& st) {
  const double size = util::font_size(st);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(size);
  strut_memo::slot* e = nullptr;
  if (req) {
    const auto [slot, kept] = canon::side_table<strut_memo>().table.find(
        strut_memo::hash_of(req, size), [&](const strut_memo::slot& k) { return k.req == req && k.size_bits == bits; });
    if (kept) return slot->strut;
    e = slot;
  }
  const knuth::grapheme_view g = m.map_char(req, U' ');
  if (g.empty() || !g[0].base_glyph) abort::abort("pack_para: the paragraph's font has no space glyph for its strut");
  const metrics strut = fonts::glyph_font_metrics(*g[0].base_glyph, size);
  if (!std::isfinite(strut.up) || !std::isfinite(strut.down) || !std::isfinite(strut.gap))
    stop_on_unscalable_font(pi, size);
  if (e) *e = {req, bits, strut};
  return strut;
}

}  // namespace

// The services are made in place, as the scan's are (product_services):
// a paragraph makes them once, and each function set after it was made
// was a temporary swapped in and destroyed.
product_para_services::product_para_services(const page_info& pi)
    : base_(pi),
      s_{std::move(base_).take(),
         line_services{base_.measurer(),
                       [m = base_.measurer()](const page_info& pi, const knuth::req_ref& req,
                                              const css::style::style& st) { return kept_strut(pi, *m, req, st); }},
         [](const total_fit::total_fit_args& a, std::int64_t start, std::int64_t count) {
           return total_fit::total_fit_from(a, start, count);
         },
         best_fit::total_fit_for_layout()} {}

items eval_line_items(const knuth::text_measurer& m, std::int64_t n, handle_pre_space pre, const items& line) {
  // Most lines end in spaces that need no evaluating: they stay as they are,
  // with nothing copied.
  const auto evaluated = [pre](const knuth::knuth& k) {
    return knuth::box_as<ba::charlike_space>(k) || (pre == handle_pre_space::eval_pre_space && knuth::box_as<ba::pre_space>(k));
  };
  if (std::none_of(line.begin(), line.end(), evaluated)) return line;
  std::vector<knuth::knuth> out;
  for (const knuth::knuth& k : line) {
    if (!evaluated(k)) out.push_back(k);
    else if (auto* c = knuth::box_as<ba::charlike_space>(k))
      out.push_back(knuth::make_box(knuth::eval_charlike_space(m, n, *c).box));
    else
      out.push_back(knuth::make_box(knuth::eval_pre_space(m, n, *knuth::box_as<ba::pre_space>(k)).box));
  }
  return knuth::from_vector(out);
}

bool ends_at_text_hyphen(const knuth::knuth* before, const knuth::knuth& end) {
  const auto* p = std::get_if<knuth::knuth_alt::penalty>(&end);
  if (!p) return false;
  if (std::holds_alternative<knuth::penalty_alt::soft>(p->p) || p->cost != 0) return true;
  if (!before) return false;
  const knuth::shared_text* text = nullptr;
  if (const auto* w = knuth::box_as<ba::word>(*before)) text = &w->text;
  else if (const auto* nw = knuth::box_as<ba::non_word>(*before)) text = &nw->text;
  return text && !text->empty() && text->str().back() == U'-';
}

lines_out pack_lines(const para_services& sv, const para_setting& p, const lines_in& in, const page_info& pi,
                     const areas::areas& a) {
  // The rest is set at each line's start.
  lines_out out{in.open_tags, {}, in.cache, {}, pi, a, {}};
  // The float rests held so far are an outer pass's, set aside while these
  // lines are found: a float's or a footnote's paragraph, met in that
  // pass's line, stands in an area of its own, and the list then holds only
  // the rests cut at this pass's area foot. Seldom any: most paragraphs
  // copy nothing here.
  const auto outer_rests = pi.accum->float_rests;
  if (!outer_rests.is_empty()) {
    pack::accum acc = *pi.accum;
    acc.float_rests = {};
    out.pi.accum = shared<pack::accum>(std::move(acc));
  }
  const shared<pack::accum> set_aside = out.pi.accum;
  // What changes from line to line, kept apart: a copy of the whole input
  // copied its open tags and line cache once more for every paragraph.
  items para = in.para;
  std::optional<std::int64_t> budget = in.budget;
  std::int64_t n = in.n;
  bool force_next = in.force;
  std::int64_t hyphens = 0;
  const std::int64_t orphans = css::style::orphans(*p.style);
  // The line found, made again for each line (empty between them), and
  // the page state and areas of a lower try, seldom made: each has one
  // place for the paragraph, made only when needed, as GCC clears an
  // optional of a record whole where it is made empty.
  line_scan::made_later<found_line> f;
  line_scan::made_later<page_info> lower_pi;
  line_scan::made_later<areas::areas> lower_areas;
  // The paragraph's strut record, found once for all its lines.
  const held<metrics> strut_record = shared_metrics(p.strut);
  // The hyphen the last line ended at (see found_line), or the one the
  // paragraph's rest starts after, and the soft one dropped from the next
  // line's start, if any.
  items ended_at = in.hyphen_before;
  items dropped_penalty;
  // The hyphen just before the next line, where there is a next line: the
  // rest handed on starts after it.
  const items* before_line = nullptr;
  for (;;) {
    out.rest = without_leading_indent(para);
    items rest = knuth::drop_leading_discardables(out.rest);
    before_line = nullptr;
    if (rest.empty()) break;
    // The last item dropped from the line's start, where any were, else the
    // hyphen the line before ended at.
    before_line = &ended_at;
    if (&out.rest.head() != &rest.head()) {
      // Read only through the discardables dropped: where the line's start
      // kept an item before its first (an open, say), none is right before.
      const knuth::knuth* prev = nullptr;
      for (const knuth::knuth& k : out.rest) {
        if (&k == &rest.head()) break;
        if (!std::holds_alternative<knuth::knuth_alt::penalty>(k) &&
            !std::holds_alternative<knuth::knuth_alt::glue>(k) &&
            !std::holds_alternative<knuth::knuth_alt::prohibited_break>(k)) {
          prev = nullptr;
          break;
        }
        prev = &k;
      }
      // Only a soft hyphen is known to be the text's here.
      const auto* pen = prev ? std::get_if<knuth::knuth_alt::penalty>(prev) : nullptr;
      dropped_penalty =
          pen && std::holds_alternative<knuth::penalty_alt::soft>(pen->p) ? cons(*prev, items()) : items();
      before_line = &dropped_penalty;
    }
    if (before_line->empty()) before_line = nullptr;
    if (budget && *budget < 1) break;
    // Tried here, then lower down beside floats in the next wider area; the
    // page state and areas are read in place until a lower area needs its
    // own copy of them.
    const page_info* try_pi = &out.pi;
    const areas::areas* try_areas = &out.areas;
    lower_pi.reset();
    lower_areas.reset();
    bool force = force_next;
    // The first try, nearly always the one taken, is made in place.
    find_line(f, sv, p, in.method, n, hyphens, force, out.open_tags, rest, before_line, out.cache, *try_pi, *try_areas,
              &strut_record);
    while (!f) {
      auto lower = areas::skip_to_wider(*try_areas);
      if (!lower) break;
      lower_areas.emplace(std::move(*lower));
      if (!lower_pi) lower_pi.emplace(out.pi);
      lower_pi->flags.max_page_area = false;
      try_pi = &*lower_pi;
      try_areas = &*lower_areas;
      force = false;
      find_line(f, sv, p, in.method, n, hyphens, force, out.open_tags, rest, before_line, out.cache, *try_pi,
                *try_areas, &strut_record);
    }
    if (!f) break;
    if (n >= orphans) {
      if (!fit_after_line(p, out.pi.flags, f->set.pi, f->set.areas, false)) break;
    }
    // The line found is taken whole into the packing.
    out.boxes.insert(out.boxes.end(), std::make_move_iterator(f->floats.begin()),
                     std::make_move_iterator(f->floats.end()));
    const bool boxed = f->box();
    if (boxed) {
      // A paragraph past its second line mostly runs on for several more:
      // its list takes room for them at once instead of doubling from two,
      // each step moving every box made so far. The content keeps only the
      // room its boxes fill (own_boxes), so the rest is given back.
      constexpr std::size_t usual_lines = 16;
      if (out.boxes.size() == 2 && out.boxes.capacity() == 2) out.boxes.reserve(usual_lines);
      out.boxes.push_back(std::move(**f->set.result));
    }
    hyphens = f->hyphens;
    // A search that found only floats ends no line.
    if (f->set.result && (!ended_at.empty() || !f->ends_at_penalty.empty())) ended_at = std::move(f->ends_at_penalty);
    out.pi = std::move(f->set.pi);
    out.areas = std::move(f->set.areas);
    out.cache = std::move(f->cache);
    if (f->continued) out.open_tags = std::move(f->set.open_tags);
    para = std::move(f->rest);
    f.reset();
    if (boxed) {
      if (budget) --*budget;
      ++n;
      force_next = false;
    }
  }
  if (before_line) out.hyphen_before = *before_line;
  // Where these lines changed nothing of it, the caller's own state goes
  // back: what keys on its identity (kept packings of the inline blocks,
  // footnotes and floats beside) still meets it.
  if (out.pi.accum.same(set_aside)) {
    out.pi.accum = pi.accum;
  } else if (!outer_rests.is_empty()) {
    pack::accum acc = *out.pi.accum;
    acc.float_rests = rlist::append(outer_rests, acc.float_rests);
    out.pi.accum = shared<pack::accum>(std::move(acc));
  }
  return out;
}

outflows_out eval_line_outflows(const para_services& sv, std::int64_t n, std::optional<real> used_height,
                                css::box::direction dir, const page_info& pi, const areas::areas& a,
                                real container_width, const items& given) {
  // Held here for the whole walk, which reads its cells uncounted: an
  // evaluation runs code of its own (an inline block packs, a footnote
  // queues), and a caller's list it could reach would otherwise be freed
  // under the walk. One count for the line, none per cell.
  const items line = given;
  outflows_out out{pi, {}, false, std::nullopt};
  const bool r = dir == css::box::direction::rtl;
  const areas::area& c = a.container;
  // The widths are summed only to place out-of-flow blocks: a line without
  // one asks none of its items for theirs. Only an inline block can be one,
  // and the kind is asked here, where the look at each item costs no call.
  const bool outflows = std::any_of(line.begin(), line.end(), [](const knuth::knuth& k) {
    return knuth::box_as<ba::inline_block>(k) && knuth::is_outflow_inline_block(k);
  });
  // The line's measure, summed as its items go into the result, so that
  // the caller need not walk the result again for it.
  running_measure measure;
  real x = 0;
  knuth::eval_in ein{n, used_height, dir, container_width};
  // The line is read in place, `line` holding its cells, so that walking
  // it counts no cell up and down. Measured items are copied only once an
  // item after them is evaluated or placed, as cells link only forward:
  // the measured run that ends the line (most of it, after an early
  // counter or tooltip) and the rest an evaluation rewrote go on as the
  // line's own cells. Evaluated items move straight into their cells.
  knuth::plist_builder<knuth::knuth> made;
  knuth::plist_borrowed<knuth::knuth> at(line);
  knuth::plist_borrowed<knuth::knuth> kept = at;  // the first measured item not yet copied
  const auto copy_kept = [&] {
    for (; !kept.same(at); kept.pop_front()) made.push_back(kept.head());
  };
  for (; !at.empty(); at.pop_front()) {
    const knuth::knuth& k = at.head();
    if (outflows && knuth::is_outflow_inline_block(k)) {
      copy_kept();
      kept.pop_front();
      const real left_at = r ? c.right - x : c.left + x;
      out.pi = pack_outflow(used_height, dir, out.pi, a, container_width, left_at, k).pi;
      continue;
    }
    if (already_measured(k)) {
      if (outflows) x += knuth::item_width_in_line(k);
      measure.add(k);
      continue;
    }
    copy_kept();
    kept.pop_front();
    line_scan::eval_result ev = sv.scan.eval(ein, out.pi, at.list());
    if (ev.ev.pi) out.pi = std::move(*ev.ev.pi);
    if (outflows) x += knuth::item_width_in_line(ev.ev.item());
    measure.add(ev.ev.item());
    made.append(std::move(ev.ev.cell));
    if (ev.changed()) {
      out.changed = true;
      out.items = made.take_onto(std::move(*ev.rewritten));
      return out;
    }
  }
  out.items = made.take_onto(kept.list());
  out.measure = measure.done();
  return out;
}

namespace {

// How far past its start a re-break's walk goes before it may end at the
// lines every live solution shares: far enough that the page after takes
// its lines from the settled ones, mostly.
constexpr std::int64_t k_settled_span = 4096;
// In a text with a break between nearly every two letters (zero width
// spaces, <wbr>, soft hyphens) a line holds a hundred items and more, and
// that span settled less than a page's lines: a page that read past them
// made the walk to the end, and the next two pages' walks went to the end
// too, so the time grew with the square of the text. The span is taken as
// at least as many lines as the lines before hold (their first few,
// measured): twice the page before's and a few more (a page may take more
// lines than the one before, and under soft hyphens a span of one page
// and a half still read past every few pages), or where that is not
// known, 128 lines; never less than the fixed span, which plain prose on
// pages of up to some hundred lines keeps (small type on large pages
// goes further, at no cost that shows). Not more: on small
// pages each walk would go pages further than the next pages read, and
// paths that stay apart long carry it on further still.
constexpr std::int64_t k_settled_lines = 128;
constexpr std::int64_t k_spare_lines = 8;
constexpr std::size_t k_density_lines = 32;
// The last lines of a walk that ended early are read from the walk to the
// end all the same: they are that walk's too (total_fit_result::
// settled_only), but lie next to where the walk stopped, and the margin
// costs only the walk to the end a little sooner.
constexpr std::size_t k_unsettled_end = 2;

// Whether evaluating the items changes nothing outside a walk that
// anything reads, but what the log and the count of total reads show: an
// inline or floated block is packed there (keeping what it packed for
// later, taking column identities), but for a picture or plain text whose
// packing leaves no mark (knuth::packs_without_marks), which the line
// packs again where it is placed; and a note call gives its element its
// number, which a reference to the element reads. Only a target-counter()
// of the counter "footnote" reads that number, by the element's id (the
// call sets no other counter there), and so does the anchors' table, whose
// copy is taken at a finished page, after its placed lines numbered their
// calls again, and read by the same target-counter()s: where no value
// parsed in this process names that counter, in whatever rule or
// document, a call with an id leaves its number unread.
bool evaluated_unread_outside_walk(const page_info& pi, const items& rest) {
  const bool numbers_read = css::parser::footnote_numbers_targeted();
  for (const knuth::knuth& k : rest) {
    if (knuth::box_as<ba::outflow_block>(k)) return false;
    if (const auto* ib = knuth::box_as<ba::inline_block>(k);
        ib && !knuth::packs_without_marks(pi, *ib->block))
      return false;
    if (const auto* f = std::get_if<knuth::knuth_alt::footnote>(&k);
        numbers_read && f && f->element.ptr() &&
        !dom::element_ids(std::const_pointer_cast<dom::dom_element>(f->element.ptr())).empty())
      return false;
  }
  return true;
}

// Whether a walk from `start` met a walk before within the span it could
// have settled its lines in: one that met only further on, or at the
// paragraph's end, walked more than settling them costs, as long as
// nothing reads past the settled lines (which the walk to the end made
// then answers by setting the count back).
bool met_within_span(const knuth::line_store& s, std::int64_t start, std::int64_t span) {
  if (s.runs() == 0) return false;
  const knuth::line_store::lines& own = s.own();
  return own.empty() || own.back().end_index - start <= span;
}

items items_from(const items& l, std::int64_t n) {
  auto at = l.begin();
  for (std::int64_t i = 0; i < n && at != l.end(); ++i) ++at;
  return items::from(at);
}

}  // namespace

// Read among the settled lines, so that a store that ended early is not
// made whole here.
std::int64_t settled_span(const knuth::line_store& before, std::size_t page_lines) {
  const std::size_t n = std::min(before.settled(), k_density_lines);
  if (n == 0) return k_settled_span;
  const std::int64_t items = before.end_index(n - 1) - before.start_index(0);
  const std::int64_t lines =
      page_lines > 0 ? 2 * static_cast<std::int64_t>(page_lines) + k_spare_lines : k_settled_lines;
  return std::max(k_settled_span, lines * items / static_cast<std::int64_t>(n));
}

// The pages after take only the first lines of a walk over a rest before
// the rest is broken again, and those are settled long before the
// paragraph's end: a walk to the end at every page made a long
// paragraph's time grow with its length squared. A walk may end early only
// where the walk to the end, made when anything reads past its settled
// lines, comes out as it would have here: it cannot give up, and the items
// it passes log nothing (a walk from here over items that did not once
// does not again). The walk to the end reads the same totals whenever it
// is made, from the page state it was asked from; but a page's reuse of its
// packing, and the other keepings of packings, test that their packing
// read none, so a walk that ends early where a walk to the end over the
// rest read a total counts a read as made, as that walk would have (more
// than it, where the reading item is behind it, or counted again where the
// walk to the end is made: that only keeps less).
rest_break break_rest(const total_fit_fn& walk, total_fit::total_fit_args args, std::int64_t start, double widest,
                      const knuth::line_store& before, std::size_t page_lines, std::int64_t unmet_needed,
                      store_of_walk store_of) {
  const double within = before.ends_early_within();
  const bool holds = widest <= within;
  const bool past_totals = before.ends_early_past_totals();
  const std::int64_t span = settled_span(before, page_lines);
  if (holds && before.walks_unmet() >= unmet_needed) args.settled_stop = start + span;
  const std::int64_t unmet = before.walks_unmet() + 1;
  const std::uint64_t messages = log::messages_logged(), reads = total_reads();
  rest_break out{walk(args, start, 0), nullptr};
  total_fit::total_fit_result& r = out.walk;
  if (r.gave_up) return out;
  if (r.settled_only) {
    if (past_totals) count_total_read();
    args.settled_stop = -1;
    const std::size_t settled = r.lines.size() > k_unsettled_end ? r.lines.size() - k_unsettled_end : 0;
    auto rest = [walk, args = std::move(args), start, within, past_totals, unmet, store_of] {
      total_fit::total_fit_result w = walk(args, start, 0);
      if (w.gave_up || w.settled_only) abort::abort("break_rest: the walk to the end gave up");
      knuth::line_store whole = store_of(w);
      whole.let_end_early_within(within);
      whole.let_end_early_past_totals(past_totals);
      // Reading past the settled lines cost a walk to the end that had
      // nothing to meet: more than meeting the walk before would have.
      // Early ends pay off where the pages after take only settled lines,
      // which this page shows they do not here; the next walks go to the
      // end again and leave trails, and early ends come back only after
      // two of them miss again.
      whole.set_walks_unmet(0);
      return knuth::line_store::whole{prepack::make_record<const knuth::line_store>(std::move(whole)),
                                      std::move(w.worked_on)};
    };
    knuth::line_store part(std::move(r.lines), settled, std::move(rest));
    part.let_end_early_within(within);
    part.let_end_early_past_totals(past_totals);
    part.set_walks_unmet(unmet);
    out.lines = prepack::make_record<const knuth::line_store>(std::move(part));
    return out;
  }
  knuth::line_store whole = store_of(r);
  whole.set_walks_unmet(met_within_span(whole, start, span) ? 0 : unmet);
  // Read only where a walk after this one could end early: the reading
  // walks every item of the rest.
  const bool read_totals = total_reads() != reads;
  if (holds) {
    whole.let_end_early_within(within);
    whole.let_end_early_past_totals(past_totals || read_totals);
  } else if (whole.walks_unmet() >= unmet_needed && log::messages_logged() == messages) {
    const items rest = items_from(args.para, start);
    if (evaluated_unread_outside_walk(args.page_info, rest) && total_fit::never_gives_up(rest, widest)) {
      whole.let_end_early_within(widest);
      whole.let_end_early_past_totals(past_totals || read_totals);
    }
  }
  out.lines = prepack::make_record<const knuth::line_store>(std::move(whole));
  return out;
}

std::optional<total_fit_packing> pack_total_fit_lines(const para_services& sv, const para_setting& p,
                                                 const std::vector<knuth::knuth>& open_tags0, std::int64_t n0,
                                                 const page_info& pi0, const areas::areas& a0, const items& para0,
                                                 line_run lines0) {
  if (!lines0.all()) abort::abort("pack_total_fit_lines: no lines");
  const css::style::style& st = *p.style;
  const css::box::direction dir = css::style::direction(st);
  const std::int64_t orphans = css::style::orphans(st);
  // Read from the style once for the paragraph, not at every line: the
  // reading copies the style's language tag.
  const total_fit::goal_params goal = total_fit::style_goal_params(st);
  // The paragraph's strut record, found once for all its lines.
  const held<metrics> strut_record = shared_metrics(p.strut);
  std::int64_t n = n0, hyphens = 0;
  // The state a line starts from is the one the line before left in its
  // split point (or the caller's for the first line): read there in place,
  // it is not copied once more for every line.
  const std::vector<knuth::knuth>* open_tags = &open_tags0;
  const page_info* pi = &pi0;
  const areas::areas* a = &a0;
  items para = para0;
  // The run's own array, from where the run starts: a rest handed on from
  // the page before starts part way into its break's lines.
  shared_lines lines = lines0.all();
  std::size_t next = lines0.from();
  split_points made;
  // Room for the rest's lines, or for the settled ones where its walk
  // ended early: counting the rest would make it to the end.
  const std::size_t expected = lines->partial() ? lines->settled() - std::min(next, lines->settled()) : lines0.size();
  made.reserve(expected);
  std::vector<parabox> boxes;
  boxes.reserve(expected);
  // The points stay in the order they were made, oldest first: turned
  // newest first, each paragraph swapped half its points with the other
  // half, field by field. A paragraph that stops early (or grew past its
  // first breaking) keeps only the room its points fill: a page's cookie
  // holds them while the page is packed.
  auto result = [&]() -> std::optional<total_fit_packing> {
    if (made.empty()) return std::nullopt;
    // A line's box is made in the list before the line is known to stay:
    // a line refused after it must have taken its box out again.
    if (made.back().boxes_end != boxes.size()) abort::abort("pack_total_fit_lines: a refused line left its box");
    if (made.capacity() != made.size()) made.shrink_to_fit();
    return total_fit_packing{std::move(boxes), std::move(made)};
  };
  // What pack_line reads of each line, made once for the paragraph: the
  // style, the strut and the rest stay as they are from line to line, and
  // only what the line changes is written, where a record made for every
  // line was cleared whole and took a share of the style for each.
  line_args la{p.used_height, p.style, p.first_line, p.strut, false, 0,
               0, {}, {}, break_type::other_break_type_zero_width, {}, {}, &strut_record, nullptr};
  para_valign::strut_line kept_line;  // la's style and strut stay as they are for all the lines
  la.strut_line = &kept_line;
  la.boxes_into = &boxes;
  int reruns = 0;  // re-breaks for this line so far
  const bool keeps_notes =
      css::style::zelvar_footnote_policy(st) == css::box::zelvar_footnote_policy::keep_with_block;
  while (lines->holds(next)) {
    // Past the lines a walk that ended early settled, its walk to the end
    // goes on, at the same line: the lines before are that walk's too.
    if (lines->partial() && next >= lines->settled()) {
      shared_lines whole = lines->whole_store();
      // The lines set so far are the settled ones, read from the walk that
      // ended early: the walk to the end must end the last of them where
      // it did, or the pages would join two breakings.
      if (next > 0 && (whole->start_index(next - 1) != lines->start_index(next - 1) ||
                       whole->end_index(next - 1) != lines->end_index(next - 1)))
        abort::abort("pack_total_fit_lines: the walk to the end moved a settled line");
      para = lines->whole_items();
      lines = std::move(whole);
      continue;
    }
    // Its indices are read through the store (see knuth::line_store).
    const knuth::knuth_line& l = lines->as_set(next);
    const std::int64_t start_index = lines->start_index(next);
    const real wc = areas::container_width(*a);
    const real wa = a->available.empty() ? static_cast<double>(wc) : areas::area_width(a->available.front());
    // Most lines of a total-fit solution hold only what the breaker has
    // measured already: they go on as its own list, not item by item, and
    // are measured in the pass that finds so.
    knuth::line_measure m;
    const bool as_broken = measure_as_broken(l.line_content, m);
    // Such a line is set from the page state as it stands, read in place;
    // the evaluation's result is made only for the others, as an empty one
    // holds a page state to clear and free (and an empty optional of it
    // was cleared whole at every line).
    line_scan::made_later<outflows_out> ev;
    // An evaluation may read past an item into the rest of its list, so a
    // line read in place is evaluated as a list of its own.
    if (!as_broken) ev.emplace(eval_line_outflows(sv, n, p.used_height, dir, *pi, *a, wc, l.line_content.list()));
    const page_info& line_pi = as_broken ? *pi : ev->pi;
    knuth::line_items evaluated = as_broken ? l.line_content : knuth::line_items(std::move(ev->items));
    if (!as_broken) m = ev->measure ? *ev->measure : knuth::line_measures(evaluated.list());
    const adj_ratio::adjustment_ratio ratio =
        total_fit::line_items_ratio(goal, l.break_type, evaluated, wa, m.width, m.stretch, m.shrink);
    auto room = [&] { return has_at_least(para, start_index); };
    // Whether the rest was broken again: a walk that gave up leaves the
    // lines as they were, and this one is set as it stands.
    //
    // The walk goes over a list of its own from shortly before the line:
    // over the whole list it passed every item set on the pages before and
    // made each again in its result, work that grew with the paragraph at
    // every re-break. Whether a note is kept with its paragraph reads every
    // item the list holds, so such a paragraph keeps its whole list.
    auto rebreak = [&] {
      const std::int64_t from = keeps_notes ? 0 : total_fit::own_list_from(start_index);
      total_fit::total_fit_args args{*pi, p.used_height, p.style, hyphens, p.indent, n, wc, wa, l.need_zwj,
                                     from == 0 ? para : items_from(para, from)};
      const std::int64_t start = start_index - from;
      const double widest = std::max(wc, wa) + std::max(0.0, -p.indent.indent_amount);
      rest_break r = break_rest(sv.total_fit, std::move(args), start, widest, *lines, 0, 0,
                                [](total_fit::total_fit_result& w) { return knuth::line_store(std::move(w.lines)); });
      if (r.walk.gave_up) return false;
      para = std::move(r.walk.worked_on);
      lines = std::move(r.lines);
      next = 0;
      return true;
    };
    if (ev && ev->changed && room() && rebreak()) {
      reruns = 0;
      continue;
    }
    const auto* old = std::get_if<adj_ratio::ratio>(&l.adjustment_ratio);
    const auto* now = std::get_if<adj_ratio::ratio>(&ratio);
    // Only a line set differently from what the breaker assumed is broken
    // again: a line it chose loose beyond its limit stays as chosen, or
    // every such line would re-run total fit over the whole rest.
    const bool changed = old && now ? std::abs(now->value - old->value) > 1e-4 : ratio.index() != l.adjustment_ratio.index();
    bool off = old && !now;
    if (changed && ((now && now->value < -1) || std::holds_alternative<adj_ratio::negative_infinite>(ratio) ||
                    total_fit::exceeds_art(ratio, l.art)))
      off = true;
    if (off && reruns <= 2 && room()) {
      const int count = reruns + 1;
      if (rebreak()) {
        reruns = count;
        continue;
      }
    }
    // Total fit lets a line overflow where nothing breaks within its
    // width. In a strip a float narrows the line is refused instead, as one
    // set on its own is there, and the paragraph goes on where it is wider.
    if (std::abs(wa - wc) > 1e-4 &&
        knuth::overfull(m, wa, css::style::text_align_all(st) == css::text::text_align::justify))
      return result();
    la.force = pi->flags.max_page_area;
    la.n = n;
    la.natural_width = m.width;
    la.line_end = evaluated.stretch_end();
    // The kept end of a line read in place is set after its stretch.
    if (!la.trailing.empty() || !evaluated.kept_end().empty()) la.trailing = evaluated.kept_end();
    // The line before's items go as this line's take their place.
    la.line = std::move(evaluated).take_from();
    la.break_type = l.break_type;
    la.open_tags_at = open_tags;
    line_out set = pack_line(sv.line, la, line_pi, *a);
    if (!set.result) return result();
    const bool produced = set.in_list || set.result->has_value();
    // What the line leaves moves into its split point, where the next line
    // reads it.
    if (n >= orphans) {
      if (!fit_after_line(p, pi->flags, set.pi, set.areas, !produced)) {
        if (set.in_list) boxes.pop_back();  // the line goes, and its box with it
        return result();
      }
    }
    if (produced && !set.in_list) boxes.push_back(std::move(**set.result));
    // `open_tags` may point into `made`: copied before the list grows, so
    // that no reading depends on the order in which a growing list makes
    // the new point and moves the older ones. They go into the line's own
    // list, empty then, which the point takes as it takes the line's page
    // state, not into a list of their own.
    if (!produced && set.open_tags.empty()) set.open_tags = *open_tags;
    // Made in its place in the list: the line's page state and areas move
    // once, from the line into the point.
    made.emplace_back(made::made_by{[&] {
      return split_point{boxes.size(), split_state{std::move(set.open_tags), std::move(set.pi), std::move(set.areas),
                                                   para, line_run(lines, next + 1)}};
    }});
    if (produced) ++n;
    hyphens = l.break_type == break_type::hyphen ? hyphens + 1 : 0;
    reruns = 0;
    // Taken after the push: a vector that grew has moved its points.
    const split_state& left = made.back().state;
    open_tags = &left.open_tags;
    pi = &left.pi;
    a = &left.areas;
    ++next;
  }
  return result();
}

}  // namespace zelvar::pack::para_main
