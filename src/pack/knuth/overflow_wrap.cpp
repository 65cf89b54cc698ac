#include "pack/knuth/overflow_wrap.h"

#include <algorithm>
#include <vector>

#include "base/abort.h"
#include "base/utf8.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/hyphenate.h"
#include "pack/knuth/line_ends.h"
#include "unicode/unicode_case.h"
#include "unicode/unicode_props.h"

namespace zelvar::pack::knuth {

namespace {

// A grapheme's code points: its base characters, then those of its marks.
void code_points(const fonts::grapheme& g, std::u32string& out) {
  fonts::walk_in_order(g, [&out](const fonts::grapheme& m) {
    if (m.base_glyph)
      out += m.base_glyph->unicodes.empty() && m.base_glyph->origin ? std::u32string(1, m.base_glyph->origin)
                                                                    : m.base_glyph->unicodes;
    return false;
  });
}

bool is_punct(char32_t c) {
  auto gc = unicode_props::general_category(c);
  return gc >= 12 && gc <= 18;
}

std::u32string mapped(const codepoint::unicodes& cps) { return std::u32string(cps.begin(), cps.end()); }

// G's code points under the transform; `capitalizing` is cleared once a
// letter took its title case.
std::u32string transformed(const std::u32string& g, css::text::text_transform t, bool& capitalizing) {
  using tt = css::text::text_transform;
  std::u32string out;
  for (char32_t c : g) {
    if (t == tt::uppercase) {
      out += mapped(unicode_case::to_upper(c));
    } else if (t == tt::lowercase) {
      out += mapped(unicode_case::to_lower(c));
    } else if (t == tt::capitalize && capitalizing && !is_punct(c)) {
      out += mapped(unicode_case::to_title(c));
      capitalizing = false;
    } else {
      out += c;
    }
  }
  return out;
}

// How many pairs match from the start (or from the end when `backwards`).
// `capitalizing` carries the capitalize state in and out: a word's rest,
// matched after its start, has its letter in title case already behind
// it, or still ahead of it at its own start when the start held only
// punctuation; so the rest is transformed in reading order before it is
// compared from its end.
std::size_t matched_pairs(const grapheme_view& f, const grapheme_view& g, css::text::text_transform t, bool backwards,
                          bool& capitalizing) {
  std::size_t n = std::min(f.size(), g.size()), i = 0;
  if (backwards) {
    std::vector<std::u32string> bt(g.size());
    for (std::size_t k = 0; k < g.size(); ++k) {
      std::u32string b;
      code_points(g[k], b);
      bt[k] = transformed(b, t, capitalizing);
    }
    for (; i < n; ++i) {
      std::u32string a;
      code_points(f[f.size() - 1 - i], a);
      if (a != bt[g.size() - 1 - i]) break;
    }
    return i;
  }
  for (; i < n; ++i) {
    std::u32string a, b;
    code_points(f[i], a);
    code_points(g[i], b);
    bool was = capitalizing;
    std::u32string bt = transformed(b, t, capitalizing);
    if (a != bt) {
      capitalizing = was;
      break;
    }
  }
  return i;
}

std::string text_of(const grapheme_view& a, const grapheme_view& b = {}) {
  std::u32string s;
  for (const auto& g : a) code_points(g, s);
  for (const auto& g : b) code_points(g, s);
  return utf8::code_points_to_string(codepoint::unicodes(s.begin(), s.end()));
}

bool breaks_words(const style_ref& s) {
  return s.ptr() && s->text->overflow_wrap == css::text::overflow_wrap::break_word &&
         css::text::white_space_wraps(css::style::white_space(*s));
}

// The text a text box carries, for boxes that have one.
const shared_text* carried_text(const knuth& k) {
  if (auto* t = word_text(k)) return t;
  if (auto* c = box_as<box_alt::counter>(k)) return &c->text.get();
  return nullptr;
}

knuth seq(const text_common& source, grapheme_view gs, real width, style_ref style) {
  const text_common& base = every_field_listed(source);
  // Shares the base's styles record where the piece keeps its style.
  styles_ref styles = style.ptr() == base.style().ptr()
                          ? base.styles
                          : text_styles_of(base.font_req(), std::move(style), base.first_line());
  return make_box(
      box_alt::grapheme_seq{text_common{width, std::move(gs), std::move(styles), base.direction, base.writing_mode}});
}

struct split_pieces {
  knuth first, second;
  real second_width = 0;
};

std::optional<split_pieces> split_box(const log::log* g, const text_measurer& m, std::int64_t n, const knuth& c,
                                      real wc, real fit) {
  const text_common* t = text_box_fields(c);
  if (!t || t->graphemes.empty() || !breaks_words(t->style())) return std::nullopt;
  bool first_line = n == 1 && t->first_line();
  const css::style::style& split_style = first_line ? *t->first_line()->style : *t->style();
  bool vertical = t->writing_mode == css::box::writing_mode::vertical;
  auto sp = m.split_to_fit(t->graphemes, util::letter_spacing(split_style), util::font_size(split_style), vertical,
                           fit);
  if (!sp) return std::nullopt;
  knuth first = seq(*t, sp->leading, sp->leading_advance, t->style());
  const shared_text* text = carried_text(c);
  if (first_line && text) {
    // The rest goes to a later line: take it from the text mapped in the
    // box's own style, matched against the first-line pieces.
    mapped_text own = m.map(t->font_req(), *t->style(), t->direction, t->writing_mode, text->str());
    auto transform = css::style::text_transform(split_style);
    if (css::style::font_variant_caps(split_style) == css::fonts::font_variant_caps::small_caps)
      transform = css::text::text_transform::uppercase;
    bool capitalizing = transform == css::text::text_transform::capitalize;
    std::size_t a = matched_pairs(sp->leading, own.graphemes, transform, false, capitalizing);
    grapheme_view rest_g = own.graphemes.slice(a, own.graphemes.size());
    std::size_t b = matched_pairs(sp->rest, rest_g, transform, true, capitalizing);
    if (a == sp->leading.size() && b == sp->rest.size()) {
      grapheme_view second = rest_g.slice(rest_g.size() - b, rest_g.size());
      real w2 = m.advance(second, util::letter_spacing(*t->style()), util::font_size(*t->style()), vertical);
      return split_pieces{first, seq(*t, second, w2, t->style()), w2};
    }
    if (g) {
      std::string t1 = text_of(sp->leading.slice(a, sp->leading.size()), sp->rest.slice(0, sp->rest.size() - b));
      std::string t2 = text_of(rest_g.slice(0, rest_g.size() - b));
      log::warning(*g, log::internal{},
                   "Overflow-wrap of text with ::first-line styling failed to map between first-line text `" + t1 +
                       "' and second-line text `" + t2 +
                       "'; so will use first-line styling for the continuation.");
    }
    real w2 = wc - sp->leading_advance;
    return split_pieces{first, seq(*t, sp->rest, w2, t->first_line()->style), w2};
  }
  real w2 = wc - sp->leading_advance;
  return split_pieces{first, seq(*t, sp->rest, w2, t->style()), w2};
}

// The style governing a cut at an item's start edge: none, or a depth and
// a style (depth 0: known; k > 0: inside k elements whose text is later).
struct style_context {
  bool known = false;
  std::int64_t depth = 0;
  style_ref style;
};

style_context context_before(const knuth& c, const style_context& after) {
  if (auto* l = std::get_if<knuth_alt::leader>(&c)) return {true, 0, l->l->leader_style};
  if (auto* t = text_box_fields(c)) return t->graphemes.empty() ? after : style_context{true, 0, t->style()};
  if (auto* p = box_as<box_alt::pre_space>(c)) return p->graphemes.empty() ? after : style_context{true, 0, p->style};
  if (auto* o = box_as<box_alt::open>(c)) {
    if (!after.known) return after;
    if (after.depth == 0) return {true, 0, o->box_parent_style};
    return {true, after.depth - 1, after.style};
  }
  if (box_as<box_alt::close>(c)) {
    if (!after.known) return after;
    return {true, after.depth + 1, after.style};
  }
  return {};
}

struct pending {
  real e = 0;
  const knuth* c = nullptr;
  items::iterator before;  // the items before c, latest first, where they lie in the line
  real wc = 0;
  std::optional<split_pieces> split;
  style_context ctx;
  bool held = false;  // in_call_before_number
};

enum class state_kind { nothing_yet, content_seen, truncated };
struct wrap_state {
  state_kind kind = state_kind::nothing_yet;
  items stay, cut;  // reversed
};

// Walking back from c over the items before it, an item with content is met
// before an unmatched element start.
bool content_before(items::iterator it) {
  std::int64_t depth = 0;
  for (; it != items::iterator(); ++it) {
    const knuth& k = *it;
    if (box_as<box_alt::close>(k)) {
      ++depth;
    } else if (box_as<box_alt::open>(k)) {
      if (depth == 0) return false;
      --depth;
    }
    if (has_content(k)) return true;
  }
  return false;
}

// Whether the style context at an item's start edge is the same whatever
// follows it: an element's start or end, and a text box or pre-space
// without graphemes, hand on the context after them; everything else sets
// its own.
bool sets_context(const knuth& c) {
  if (auto* t = text_box_fields(c)) return !t->graphemes.empty();
  if (auto* p = box_as<box_alt::pre_space>(c)) return !p->graphemes.empty();
  return !box_as<box_alt::open>(c) && !box_as<box_alt::close>(c);
}

// Whether some item of the line carries a style under which words break:
// every style a cut can be allowed by (context_before's) or a box split
// under (split_box's) is one of these. Without one the cut finds nothing,
// and a line that cannot wrap (nowrap, pre) is often the whole paragraph:
// gathering its items first cost hundreds of bytes an item.
bool any_breaking_style(const items& line_reversed) {
  for (const knuth& c : line_reversed) {
    const style_ref* s = nullptr;
    if (auto* l = std::get_if<knuth_alt::leader>(&c)) s = &l->l->leader_style;
    else if (auto* t = text_box_fields(c)) s = &t->style();
    else if (auto* p = box_as<box_alt::pre_space>(c)) s = &p->style;
    else if (auto* o = box_as<box_alt::open>(c)) s = &o->box_parent_style;
    if (s && breaks_words(*s)) return true;
  }
  return false;
}

// For each item of the line (latest first, as `at` lists them), whether a
// cut before it would fall between a footnote and the number its call
// shows: the call's number is counted when the footnote is, so a number
// sent to the next line, maybe to the next page, would show that page's
// count instead. The call is the element that starts right after the
// footnote; a cut before its number, or before any item of it that comes
// first, is kept out. Empty when the line holds no footnote.
std::vector<char> in_call_before_number(const std::vector<items::iterator>& at) {
  std::vector<char> held;
  enum class where { outside, after_footnote, in_call } w = where::outside;
  std::int64_t depth = 0;
  for (std::size_t i = at.size(); i-- > 0;) {
    const knuth& c = *at[i];
    if (w == where::after_footnote) {
      w = box_as<box_alt::open>(c) ? where::in_call : where::outside;
      depth = 0;
    }
    if (w == where::in_call) {
      held[i] = 1;
      if (box_as<box_alt::open>(c)) {
        ++depth;
      } else if (box_as<box_alt::close>(c)) {
        if (--depth == 0) w = where::outside;
      } else if (const auto* n = box_as<box_alt::counter>(c);
                 n && n->content.ptr() &&
                 std::holds_alternative<prepack::counter_content_alt::footnote_counter>(*n->content.ptr())) {
        w = where::outside;
      }
    }
    if (std::holds_alternative<knuth_alt::footnote>(c)) {
      w = where::after_footnote;
      if (held.empty()) held.assign(at.size(), 0);
    }
  }
  return held;
}

// The cut of the items before the break (latest first). An open line goes
// on past them with items that start beyond the edge: none comes back when
// the cut could depend on those.
std::optional<wrap_state> cut_line(const log::log* g, const text_measurer& m, std::int64_t n, const items& before_k,
                                   real available, bool open) {
  if (open && (before_k.empty() || !sets_context(before_k.head()))) return std::nullopt;
  if (!any_breaking_style(before_k)) return std::nullopt;
  // Each item's overflow at its end edge from the widths before it, as
  // the scan that packed them summed them: the same for a line cut where
  // its break lies and for one whose scan stopped at the edge.
  std::vector<items::iterator> at;
  for (auto it = before_k.begin(); it != before_k.end(); ++it) at.push_back(it);
  std::vector<real> ends(at.size());
  real sum = 0;
  for (std::size_t i = at.size(); i-- > 0;) {
    sum += item_width_in_line(*at[i]);
    ends[i] = sum - available;
  }

  const std::vector<char> held = in_call_before_number(at);

  std::vector<pending> steps;  // latest item first
  wrap_state start;
  style_context ctx;
  for (std::size_t i = 0; i < at.size(); ++i) {
    const knuth& c = *at[i];
    items::iterator before = at[i];
    ++before;
    const real e = ends[i];
    real wc = item_width_in_line(c);
    const bool in_call = !held.empty() && held[i];
    auto split = in_call ? std::nullopt : split_box(g, m, n, c, wc, wc - e);
    if (split && e <= split->second_width + 0.0001) {
      start = {state_kind::truncated, cons(split->first, items::from(before)), cons(split->second, items())};
      break;
    }
    ctx = context_before(c, ctx);
    steps.push_back(pending{e, &c, before, wc, std::move(split), ctx, in_call});
  }

  wrap_state r = start;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const pending& p = *it;
    bool allowed = r.kind != state_kind::nothing_yet && !p.held && p.ctx.known && p.ctx.depth == 0 &&
                   breaks_words(p.ctx.style) && p.before != items::iterator() && content_before(p.before);
    if (allowed) {
      if (r.kind == state_kind::truncated && p.wc + 0.0001 < p.e)
        r.cut = cons(*p.c, r.cut);
      else
        r = {state_kind::truncated, items::from(p.before), cons(*p.c, items())};
    } else if (!p.split) {
      if (r.kind == state_kind::truncated)
        r.cut = cons(*p.c, r.cut);
      else if (r.kind == state_kind::nothing_yet && has_content(*p.c))
        r.kind = state_kind::content_seen;
    } else if (r.kind == state_kind::truncated) {
      r.cut = cons(*p.c, r.cut);
    } else {
      r = {state_kind::truncated, cons(p.split->first, items::from(p.before)), cons(p.split->second, items())};
    }
  }
  if (r.kind != state_kind::truncated) return std::nullopt;
  if (r.stay.empty()) abort::abort("do_overflow_wrap: InclTsRev = []");
  return r;
}

}  // namespace

grapheme_match match_graphemes(const grapheme_view& f, const grapheme_view& g, css::text::text_transform t) {
  bool capitalizing = t == css::text::text_transform::capitalize;
  std::size_t i = matched_pairs(f, g, t, false, capitalizing);
  return {f.slice(i, f.size()), g.slice(i, g.size())};
}

std::optional<overflow_cut> do_overflow_wrap(const log::log* g, const text_measurer& m, std::int64_t n,
                                             const items& line_reversed, real available, real) {
  if (line_reversed.empty() || line_reversed.tail().empty()) return std::nullopt;
  auto r = cut_line(g, m, n, line_reversed.tail(), available, false);
  if (!r) return std::nullopt;
  return overflow_cut{std::move(r->stay), std::move(r->cut), line_reversed.head()};
}

std::optional<open_line_cut> overflow_wrap_open_line(const text_measurer& m, std::int64_t n,
                                                     const items& line_reversed, real available) {
  auto r = cut_line(nullptr, m, n, line_reversed, available, true);
  if (!r) return std::nullopt;
  return open_line_cut{std::move(r->stay), std::move(r->cut)};
}

namespace {

// A text box of a run: past the first line, first-line styling is not
// read, so an item evaluated for a later line comes out the same on every
// line after it. `narrower`: its width, and its first grapheme's, may be
// below nothing.
bool text_in_run(const text_measurer& m, const text_common& t, std::int64_t n, bool narrower = false) {
  const auto in_bounds = [narrower](real w) { return (narrower ? w >= -1e7 : w >= 0) && w <= 1e7; };
  if ((n == 1 && t.first_line()) || !t.style().ptr() || t.graphemes.empty() || !in_bounds(t.width)) return false;
  if (narrower) return true;
  const css::style::style& s = *t.style();
  // What a cut beyond the edge keeps of the box: its first grapheme.
  const bool vertical = t.writing_mode == css::box::writing_mode::vertical;
  return m.advance(t.graphemes.slice(0, 1), util::letter_spacing(s), util::font_size(s), vertical) >= 0;
}

}  // namespace

bool plain_in_run(const text_measurer& m, const knuth& k, std::int64_t n, const general& g, bool words_cut,
                  bool narrower) {
  const knuth_box* b = as_box(k);
  if (!b) return false;
  const auto in_bounds = [](real w) { return w >= 0 && w <= 1e7; };
  // An element's start or end: its margin, border and padding on that
  // side, set when the items were made and never split by a cut, which
  // falls before or after it; whatever its width, it hands on the style
  // context after it.
  if (const box_alt::open* o = open_of(*b)) return !open_tooltip_stuff(*o) && in_bounds(item_width_in_line(k));
  if (std::holds_alternative<box_alt::close>(*b)) return in_bounds(item_width_in_line(k));
  // Past the first line, first-line styling is not read: an item evaluated
  // for a later line comes out the same on every line after it.
  const bool first_line_read = n == 1;
  // A no-break or other space-like character: its width is its font's and
  // letter spacing's alone, and a cut neither splits it nor starts at it.
  if (const auto* c = std::get_if<box_alt::charlike_space>(b))
    return !(first_line_read && c->first_line.get()) && c->style.ptr() &&
           (in_bounds(c->width) || (narrower && in_bounds(-c->width)));
  const bool is_word = std::holds_alternative<box_alt::word>(*b);
  if (!is_word && !std::holds_alternative<box_alt::non_word>(*b) && !std::holds_alternative<box_alt::grapheme_seq>(*b))
    return false;
  // A word that layout cuts at hyphens would put breaks into the run,
  // unless the run is taken as one whose words may be cut.
  if (is_word && !words_cut && !left_whole(g, k)) return false;
  return text_in_run(m, *text_box_fields(k), n, narrower);
}

real least_kept_start(const text_measurer& m, const knuth& k) {
  const text_common* t = text_box_fields(k);
  if (!t || t->graphemes.size() < 2 || !t->style().ptr()) return 0;
  // A cut keeps at least the box's first grapheme, and then the rest of
  // the character that grapheme starts (split_to_fit): measured from the
  // box's start, the piece kept ends at one of those two edges, or beyond
  // where it fits.
  const css::style::style& s = *t->style();
  const bool vertical = t->writing_mode == css::box::writing_mode::vertical;
  const real ls = util::letter_spacing(s), size = util::font_size(s);
  std::size_t whole = 1;
  while (whole < t->graphemes.size() && fonts::continues_cluster(t->graphemes[whole - 1], t->graphemes[whole]))
    ++whole;
  double least = std::min(0.0, double(m.advance(t->graphemes.slice(0, 1), ls, size, vertical)));
  if (whole > 1) least = std::min(least, double(m.advance(t->graphemes.slice(0, whole), ls, size, vertical)));
  return least;
}

std::vector<double> run_lows(const text_measurer& m, const std::vector<const knuth*>& cells, const knuth& end) {
  std::vector<double> lows(cells.size());
  double low = 0;
  if (std::holds_alternative<knuth_alt::penalty>(end)) low = std::min(0.0, double(item_width(end)));
  for (std::size_t i = cells.size(); i-- > 0;) {
    const knuth& k = *cells[i];
    const double kept = least_kept_start(m, k), past = item_width_in_line(k) + low;
    low = std::min({0.0, kept, past});
    lows[i] = low;
  }
  return lows;
}

bool in_numbered_run(const text_measurer& m, const knuth& k, std::int64_t n, const general& g, bool narrower,
                     bool narrower_numbers) {
  if (const auto* f = std::get_if<knuth_alt::footnote>(&k)) {
    if (!f->style.ptr()) return false;
    for (const auto& reset : css::style::counter_reset(*f->style))
      if (reset.first == "footnote") return false;
    return true;
  }
  if (const auto* c = box_as<box_alt::counter>(k))
    return c->content.ptr() && std::holds_alternative<prepack::counter_content_alt::footnote_counter>(
                                   *c->content.ptr()) &&
           text_in_run(m, c->t, n, narrower && narrower_numbers);
  return plain_in_run(m, k, n, g, false, narrower);
}

}  // namespace zelvar::pack::knuth
