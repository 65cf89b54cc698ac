#include "pack/para/para_halign.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#include "base/abort.h"
#include "css/page/page.h"
#include "css/style/style.h"
#include "fonts/glyphs.h"
#include "pack/block/util.h"
#include "pack/knuth/measure.h"
#include "pack/para/span_kids.h"

namespace zelvar::pack::para_halign {

namespace {

using boxes_t = std::vector<proto_spanbox>;
using proto_spanbox_alt::proto_inline_box;
using span_t = proto_spanbox_alt::proto_spanbox;
namespace ct = charsbox_type_alt;
using span_kids::kids;
using span_kids::with_kids;

template <class T>
bool is(const charsbox& c) {
  return std::holds_alternative<T>(c.charsbox_type);
}
bool bare_extras(const charsbox& c) { return c.charsbox_extra->empty(); }
bool bare_space(const charsbox& c) { return std::holds_alternative<charsbox_lrspace_alt::no_lrspace>(c.charsbox_lrspace); }
void check_bare(const charsbox& c, const char* extras_msg, const char* space_msg) {
  if (!bare_extras(c)) abort::abort(extras_msg);
  if (!bare_space(c)) abort::abort(space_msg);
}

// The boxes of a line are changed where they lie: a box that only moves
// keeps its shared graphemes, and a span's children, which it shares, are
// copied (their pointers) only when one of them changes.
void shift(proto_spanbox& b, real dx) { util::move_proto_spanbox_in_place(b, dx, 0); }

// What trimming does with a character box at a line's edge: white space
// goes, an empty text box is passed over, anything else ends the trimming.
enum class edge { drop, pass, stop };
edge edge_of(const charsbox& c, const char* extras_msg, const char* space_msg) {
  check_bare(c, extras_msg, space_msg);
  if (is<ct::glue>(c) || is<ct::newline>(c)) return edge::drop;
  return is<ct::normal>(c) && c.charsbox_cs.items.empty() ? edge::pass : edge::stop;
}

// Whether a character box shows anything (see has_content).
bool chars_content(const charsbox& c) {
  if (is<ct::glue>(c)) return false;
  if (is<ct::charlike_space>(c) || is<ct::leader>(c)) return true;
  return !c.charsbox_cs.items.empty() && !is<ct::pre_space>(c) && !is<ct::newline>(c) && !is<ct::indent>(c);
}

bool any_content(boxes_t::const_iterator from, boxes_t::const_iterator to);

// Trimming takes only glue and line feeds, which show nothing, so whether
// a list shows anything is the same before and after. Each trim of a
// span's kids gives that answer in `content`, from the boxes it read and a
// walk over only those it passed by: a span's parent asking its kids again
// would read a deep nest of spans once for every level. The line itself
// passes no `content`: nobody asks it.

// Leading glue and line feeds go, also inside spans, and what stays moves
// left by what went before it; gives the width removed.
real trim_front(boxes_t& bs, bool* content) {
  real removed = 0;
  bool trimming = true;
  bool found = false;
  std::size_t unread = bs.size();  // from here on (once closed up), not asked
  std::size_t kept = 0;
  for (std::size_t i = 0; i < bs.size(); ++i) {
    proto_spanbox& b = bs[i];
    if (!trimming && removed == 0 && kept == i) {
      // Nothing went before the first box that stays: the rest stays as
      // it lies.
      kept = bs.size();
      break;
    }
    const bool asked = trimming;
    if (!trimming) {
      shift(b, -removed);
    } else if (auto* c = std::get_if<charsbox>(&b)) {
      edge e = edge_of(*c, "trim_line_frontspace: Extras != []", "trim_line_frontspace: LRSpace != no_lrspace");
      trimming = e != edge::stop;
      if (e == edge::drop) {
        removed += c->charsbox_w;
        continue;
      }
      found = found || chars_content(*c);
      shift(b, -removed);
    } else if (auto* s = std::get_if<span_t>(&b)) {
      shift(b, -removed);
      bool inner_content = false;
      const real inner = with_kids(*s, [&](boxes_t& k) { return trim_front(k, &inner_content); });
      if (inner_content) trimming = false;
      found = found || inner_content;
      s->span.spanbox_w -= inner;
      removed += inner;
    } else {
      shift(b, -removed);
      trimming = false;
      found = true;
    }
    if (asked && !trimming) unread = kept + 1;
    if (kept != i) bs[kept] = std::move(b);
    ++kept;
  }
  bs.erase(bs.begin() + static_cast<std::ptrdiff_t>(kept), bs.end());
  if (content)
    *content = found || (unread < bs.size() && any_content(bs.begin() + static_cast<std::ptrdiff_t>(unread), bs.end()));
  return removed;
}

// Trailing glue and line feeds go, also inside spans; nothing before them
// moves, except a span they emptied, which slides left to stay at the end
// of what precedes it. Gives the width removed.
real trim_end(boxes_t& bs, bool* content) {
  real removed = 0;
  bool found = false;
  std::size_t unread = 0;  // the boxes before it were not asked
  std::vector<std::size_t> dropped;                   // descending
  std::vector<std::pair<std::size_t, real>> emptied;  // a span, and what had gone when it emptied
  for (std::size_t i = bs.size(); i-- > 0;) {
    proto_spanbox& b = bs[i];
    if (auto* c = std::get_if<charsbox>(&b)) {
      edge e = edge_of(*c, "trim_line_endspace_reverse: Extras != []", "trim_line_endspace_reverse: LRSpace != no_lrspace");
      if (e == edge::drop) {
        removed += c->charsbox_w;
        dropped.push_back(i);
      }
      if (e == edge::stop) {
        found = chars_content(*c);
        unread = i;
        break;
      }
      continue;
    }
    auto* s = std::get_if<span_t>(&b);
    if (!s) {
      found = true;
      unread = i;
      break;
    }
    bool inner_content = false;
    const real inner = with_kids(*s, [&](boxes_t& k) { return trim_end(k, &inner_content); });
    s->span.spanbox_w -= inner;
    removed += inner;
    if (inner_content) {
      found = true;
      unread = i;
      break;
    }
    emptied.emplace_back(i, removed);
  }
  for (auto [i, at] : emptied) shift(bs[i], -(removed - at));
  if (!dropped.empty()) {
    // The dropped boxes lie in the line's tail: close the gaps in one pass.
    std::size_t next_drop = dropped.size() - 1, kept = dropped.back();
    for (std::size_t i = dropped.back(); i < bs.size(); ++i) {
      if (next_drop != static_cast<std::size_t>(-1) && dropped[next_drop] == i) {
        --next_drop;
        continue;
      }
      bs[kept++] = std::move(bs[i]);
    }
    bs.erase(bs.begin() + static_cast<std::ptrdiff_t>(kept), bs.end());
  }
  if (content) *content = found || (unread > 0 && any_content(bs.begin(), bs.begin() + static_cast<std::ptrdiff_t>(unread)));
  return removed;
}

void glue_totals(const boxes_t& bs, real& stretch, real& shrink) {
  for (const proto_spanbox& b : bs) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      if (auto* g = std::get_if<ct::glue>(&c->charsbox_type)) {
        stretch += g->stretchability;
        shrink += g->shrinkability;
      }
    } else if (auto* s = std::get_if<span_t>(&b)) {
      glue_totals(kids(*s), stretch, shrink);
    }
  }
}

// Moves every box right by the running offset and sets the glue by the
// ratio; the offset comes back grown by what the glue gained.
void apply_adjustment(boxes_t& bs, std::optional<real> ratio, real& offset) {
  for (proto_spanbox& b : bs) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      if (!bare_extras(*c)) abort::abort("combine_text: Extras != []");
      c->charsbox_x += offset;
      if (auto* g = std::get_if<ct::glue>(&c->charsbox_type); g && ratio) {
        real change = *ratio > 0 ? *ratio * g->stretchability : *ratio < 0 ? *ratio * g->shrinkability : 0;
        c->charsbox_w += change;
        offset += change;
      }
    } else if (auto* s = std::get_if<span_t>(&b)) {
      s->span.spanbox_x += offset;
      if (offset == 0 && !ratio) continue;  // nothing inside moves or grows
      const real before = offset;
      with_kids(*s, [&](boxes_t& k) { apply_adjustment(k, ratio, offset); });
      s->span.spanbox_w += offset - before;
    } else {
      shift(b, offset);
    }
  }
}

bool word_spacing_set(const css::style::style& s) {
  return !std::holds_alternative<css::box::word_spacing_normal>(css::style::word_spacing(s));
}

// A run of text grown over the box it starts at, which stays where it lies.
struct run {
  charsbox& box;
  std::size_t spaces = 0;  // the boxes [spaces, next) are the spaces after the run
  std::size_t next = 0;    // the first box after it
};

// The graphemes of the first of the pieces [from, to) that has any, where
// they lie; cs_at(i) gives piece i's. Null when none has.
template <class Cs>
const grapheme_view* first_with_graphemes(std::size_t from, std::size_t to, Cs cs_at) {
  for (std::size_t i = from; i < to; ++i) {
    const grapheme_view& g = cs_at(i);
    if (!g.empty()) return &g;
  }
  return nullptr;
}
// Their first grapheme, or none.
template <class Cs>
grapheme_view first_grapheme_of(std::size_t from, std::size_t to, Cs cs_at) {
  const grapheme_view* g = first_with_graphemes(from, to, cs_at);
  return g ? g->slice(0, 1) : grapheme_view{};
}
const grapheme_view& cs_of(const boxes_t& bs, std::size_t i) { return std::get<charsbox>(bs[i]).charsbox_cs.items; }
grapheme_view first_grapheme(const boxes_t& bs, std::size_t from, std::size_t to) {
  return first_grapheme_of(from, to, [&](std::size_t i) -> const grapheme_view& { return cs_of(bs, i); });
}

// The graphemes of a run: `first`, then those of the pieces [from, to)
// end to end, cs_at(i) giving piece i's. They share one array only where
// each piece continues the one before it there; words are mostly shaped
// apart, so a run mostly takes an array of its own, which borrows the
// pieces' graphemes (grapheme_view::run_of). The copies are one loop with
// nothing called but the copying (flattened), and kept out of the line's
// combining (not inlined), which most justified lines pass without a
// join: inlined, the join's loop made the combining of those lines slower.
// Each word's graphemes lie in an array of their own, apart from the
// others and long out of the cache, and the copies waited on them one
// after another: every piece's are asked for before the first is copied.
template <class Cs>
[[gnu::noinline, gnu::flatten]] grapheme_view join_run_of(const grapheme_view& first, std::size_t from,
                                                          std::size_t to, Cs cs_at) {
  for (std::size_t p = from; p < to; ++p) __builtin_prefetch(cs_at(p).begin());
  return grapheme_view::run_of([&](auto add) {
    add(first);
    for (std::size_t p = from; p < to; ++p) add(cs_at(p));
  });
}
grapheme_view join_run(const grapheme_view& first, const boxes_t& bs, std::size_t from, std::size_t to) {
  return join_run_of(first, from, to, [&](std::size_t i) -> const grapheme_view& { return cs_of(bs, i); });
}

// A run of text from the normal box at i, with the spaces inside it; the
// box at i becomes the run's.
run combine_chars(bool no_ratio, const css::style::style& s, boxes_t& bs, std::size_t i) {
  run r{std::get<charsbox>(bs[i]), i + 1, i + 1};
  const bool spaced = word_spacing_set(s);
  while (r.next < bs.size()) {
    const auto* c = std::get_if<charsbox>(&bs[r.next]);
    if (!c) break;
    check_bare(*c, "combine_chars: BoxExtras != []", "combine_chars: LRSpace != no_lrspace");
    if (is<ct::glue>(*c)) {
      if (!no_ratio) break;
      ++r.next;
      if (spaced) break;
      r.box.charsbox_w += c->charsbox_w;
      continue;
    }
    if (is<ct::pre_space>(*c)) {
      r.box.charsbox_w += c->charsbox_w;
      ++r.next;
      continue;
    }
    if (!is<ct::normal>(*c)) break;
    r.box.charsbox_w += c->charsbox_w;
    r.spaces = ++r.next;
  }
  // Every box from the first to the last text box of the run joins it: the
  // text boxes and the spaces between them. A run of one box (each word of
  // a justified line) keeps its graphemes as they are; an empty run still
  // goes through the join, which stores an empty view as the default one.
  if (r.spaces > i + 1 || r.box.charsbox_cs.items.empty())
    r.box.charsbox_cs.items = join_run(r.box.charsbox_cs.items, bs, i + 1, r.spaces);
  return r;
}

charsbox_lrspace rspace_of(const grapheme_view& g) { return charsbox_lrspace_alt::rspace{grapheme_array{g}}; }

// The boxes are combined where they lie: what stays is written over what
// was read before it (a box written never lies after the next box read), so
// a ragged line's single run and the first run of a justified one move
// nowhere, and no second list is made.
void combine_text(bool tagged, bool no_ratio, const css::style::style& s, boxes_t& bs) {
  std::size_t kept = 0;  // boxes [0, kept) are the combined ones
  auto keep = [&](std::size_t at) {
    if (at != kept) bs[kept] = std::move(bs[at]);
    return kept++;
  };
  // A run set by a ratio that the next run on its baseline joins, the
  // segments joined so far (written to it when it closes) and the space
  // after it.
  constexpr std::size_t no_run = static_cast<std::size_t>(-1);
  std::size_t open_run = no_run;
  charsbox_segment_list open_extras;
  // Runs join only under a ratio; their segments then grow one by one.
  if (!no_ratio) open_extras.reserve(bs.size());
  grapheme_view open_space;
  auto close_run = [&] {
    // The line box keeps the segments until the page is written: they go
    // into a list of their own size, and this one keeps its room for the
    // next run.
    if (open_run != no_run && !open_extras.empty())
      std::get<charsbox>(bs[open_run]).charsbox_extra = charsbox_segments(charsbox_segment_list(
          std::make_move_iterator(open_extras.begin()), std::make_move_iterator(open_extras.end())));
    open_extras.clear();
    open_run = no_run;
  };
  std::size_t i = 0;
  while (i < bs.size()) {
    proto_spanbox& b = bs[i];
    if (auto* sp = std::get_if<span_t>(&b)) {
      close_run();
      with_kids(*sp, [&](boxes_t& k) { combine_text(tagged, no_ratio, *sp->span.spanbox_style, k); });
      keep(i++);
      continue;
    }
    const auto* c = std::get_if<charsbox>(&b);
    if (!c) {
      close_run();
      keep(i++);
      continue;
    }
    check_bare(*c, "combine_text: Extras0 != []", "combine_text: LRSpace0 != no_lrspace");
    if (is<ct::glue>(*c) || is<ct::pre_space>(*c) || is<ct::indent>(*c)) {
      if (tagged) {
        close_run();
        keep(i);
      }
      ++i;
      continue;
    }
    if (!is<ct::normal>(*c)) {
      close_run();
      keep(i++);
      continue;
    }
    const std::size_t at = i;
    run r = combine_chars(no_ratio, s, bs, i);
    i = r.next;
    grapheme_view space;
    if (!no_ratio) {
      // The glue after a justified run is dropped; its first glyph stays as
      // the run's trailing space.
      const std::size_t from = i;
      while (i < bs.size()) {
        const auto* g = std::get_if<charsbox>(&bs[i]);
        if (!g || !is<ct::glue>(*g)) break;
        ++i;
      }
      space = first_grapheme(bs, from, i);
    }
    if (space.empty()) space = first_grapheme(bs, r.spaces, r.next);
    r.box.charsbox_lrspace = space.empty() ? charsbox_lrspace{charsbox_lrspace_alt::no_lrspace{}} : rspace_of(space);
    if (open_run != no_run) {
      charsbox& host = std::get<charsbox>(bs[open_run]);
      if (host.charsbox_y == r.box.charsbox_y && host.direction == r.box.direction &&
          host.charsbox_writing_mode == r.box.charsbox_writing_mode) {
        charsbox_content seg{r.box.charsbox_x, std::move(r.box.charsbox_cs)};
        if (tagged && !open_space.empty()) {
          if (host.direction == css::box::direction::rtl) {
            const bool vertical = host.charsbox_writing_mode != css::box::writing_mode::horizontal;
            auto [n, w] = fonts::graphemes_advance(true, vertical, open_space, util::letter_spacing(s),
                                                  util::font_size(s));
            (void)n;
            seg.content_cs.items = open_space.joined(seg.content_cs.items);
            seg.content_x -= w;
          } else if (open_extras.empty()) {
            host.charsbox_cs.items = host.charsbox_cs.items.joined(open_space);
          } else {
            grapheme_view& last = open_extras.back().content_cs.items;
            last = last.joined(open_space);
          }
        }
        open_extras.push_back(std::move(seg));
        host.charsbox_w = r.box.charsbox_x + r.box.charsbox_w - host.charsbox_x;
        host.charsbox_lrspace = std::move(r.box.charsbox_lrspace);
        open_space = space;
        continue;
      }
    }
    close_run();
    const std::size_t placed = keep(at);
    if (!no_ratio) {
      open_run = placed;
      open_space = space;
    }
  }
  close_run();
  bs.erase(bs.begin() + static_cast<std::ptrdiff_t>(kept), bs.end());
}

used_text_align map_alignment(css::text::text_align v, bool rtl, bool left_page, bool justified_para) {
  using ta = css::text::text_align;
  switch (v) {
    case ta::start: return rtl ? used_text_align::right : used_text_align::left;
    case ta::end: return rtl ? used_text_align::left : used_text_align::right;
    case ta::left: return used_text_align::left;
    case ta::right: return used_text_align::right;
    case ta::inside: return left_page ? used_text_align::left : used_text_align::right;
    case ta::outside: return left_page ? used_text_align::right : used_text_align::left;
    case ta::center: return used_text_align::center;
    // A ragged paragraph cannot justify its last line; it goes to the start
    // edge, which is the right one in right-to-left text.
    case ta::justify:
      if (justified_para) return used_text_align::justify;
      return rtl ? used_text_align::right : used_text_align::left;
    default: abort::abort("R7877");
  }
}

// text-align-last with auto taken from zelvar-text-align-all, whose justify
// then means the start edge.
css::text::text_align last_line_value(const css::style::style& s) {
  using ta = css::text::text_align;
  ta last = css::style::text_align_last(s);
  if (last != ta::auto_) return last;
  ta all = css::style::text_align_all(s);
  return all == ta::justify ? ta::start : all;
}

bool page_is_left(const page_info& pi) {
  return css::page::is_left_page(pi.general->document_progression_flags, pi.general->pdf_page_num);
}

}  // namespace

namespace {

bool any_content(boxes_t::const_iterator from, boxes_t::const_iterator to) {
  for (; from != to; ++from) {
    const proto_spanbox& b = *from;
    if (std::holds_alternative<proto_inline_box>(b)) return true;
    if (auto* s = std::get_if<span_t>(&b)) {
      if (has_content(kids(*s))) return true;
      continue;
    }
    if (chars_content(std::get<charsbox>(b))) return true;
  }
  return false;
}

}  // namespace

bool has_content(const std::vector<proto_spanbox>& bs) { return any_content(bs.begin(), bs.end()); }

used_text_align choose_alignment(const css::style::style& s, line_break brk, bool left_page) {
  const bool rtl = css::style::direction(s) == css::box::direction::rtl;
  const bool justified = css::style::text_align_all(s) == css::text::text_align::justify;
  css::text::text_align v = brk == line_break::implicit ? css::style::text_align_all(s) : last_line_value(s);
  return map_alignment(v, rtl, left_page, justified);
}

namespace {

// Where a line of natural width x (its ends trimmed) with the given glue
// goes in its area, and the ratio its glue is set by, if any.
struct placement {
  std::optional<real> ratio;
  double xpos = 0, width = 0;
};

placement place_in_area(const page_info& pi, const css::style::style& s, const areas::area& area, line_break brk,
                        bool has_leader, double x, real stretch, real shrink) {
  const double left = area.left, right = area.right, w = right - left, slack = w - x;
  const bool rtl = css::style::direction(s) == css::box::direction::rtl;
  const bool left_page = page_is_left(pi);
  const bool justified_para = css::style::text_align_all(s) == css::text::text_align::justify;

  bool has_ratio = false;
  double ratio = 0;
  auto set_ratio = [&](double r) {
    has_ratio = true;
    ratio = r;
  };
  double xpos = left, width = x;
  auto at = [&](used_text_align a) {
    xpos = a == used_text_align::right ? right - x : a == used_text_align::center ? left + slack / 2 : left;
  };
  auto shrink_overflow = [&] {
    if (slack >= -knuth::k_justified_shrink_reach * shrink) {
      set_ratio(slack / shrink);
      xpos = left;
      width = w;
      return;
    }
    if (shrink > 0) {
      set_ratio(-1);
      width = x - shrink;
    }
    xpos = rtl ? right - width : left;
  };
  used_text_align a = choose_alignment(s, brk, left_page);
  if (a != used_text_align::justify) {
    if (justified_para && slack < 0 && shrink > 0) shrink_overflow();
    else if (slack < 0) xpos = rtl ? right - x : left;
    else at(a);
  } else if (slack < 0) {
    if (shrink > 0) shrink_overflow();
    else xpos = rtl ? right - x : left;
  } else if (stretch > 0) {
    set_ratio(slack / stretch);
    width = w;
  } else {
    auto fallback = map_alignment(last_line_value(s), rtl, left_page, false);
    css::text::text_align v = last_line_value(s);
    if (v == css::text::text_align::justify || v == css::text::text_align::center) fallback = used_text_align::center;
    at(fallback);
  }
  if (has_leader) has_ratio = false;  // the leader already fills the line
  return {has_ratio ? std::optional<real>(ratio) : std::nullopt, xpos, width};
}

// ---- Plain lines ----
// The steps of align_line over plain pieces, in the same order and with the
// same arithmetic, so that both give the same boxes to the last bit.

using piece = plain_piece;
using pk = plain_piece::kind;

edge edge_of(const piece& p) {
  if (p.k >= pk::newline) return edge::drop;  // or glue
  return p.k == pk::text && p.cs->empty() ? edge::pass : edge::stop;
}

// Whether a piece that stops the trimming shows anything, as chars_content
// answers for its box: text with graphemes and a character-like space.
bool shows(const piece& p) { return p.k == pk::charlike || (p.k == pk::text && !p.cs->empty()); }

// A piece moved along the line, a span with all it holds.
void shift(piece& p, real dx) {
  if (dx == 0) return;
  if (p.k != pk::span) {
    p.x += dx;
    return;
  }
  p.span->head.spanbox_x += dx;
  for (piece& k : p.span->kids) shift(k, dx);
}

bool has_content(const piece* from, const piece* to) {
  for (; from != to; ++from)
    if (from->k == pk::span ? has_content(from->span->kids.data(), from->span->kids.data() + from->span->kids.size())
                            : shows(*from))
      return true;
  return false;
}

// As with the general boxes, only glue goes, so `content`, whether a
// span's kids hold text, comes from the pieces read and a walk over only
// the rest. `dropped` is set when a piece goes, here or inside a span.
real trim_front(std::vector<piece>& ps, bool& dropped, bool* content) {
  real removed = 0;
  bool trimming = true;
  bool found = false;
  std::size_t unread = ps.size();  // from here on (once closed up), not asked
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    piece& p = ps[i];
    if (!trimming && removed == 0 && kept == i) {
      kept = ps.size();
      break;
    }
    const bool asked = trimming;
    if (trimming && p.k == pk::span) {
      shift(p, -removed);
      bool inner_content = false;
      const real inner = trim_front(p.span->kids, dropped, &inner_content);
      if (inner_content) {
        trimming = false;
        found = true;
      }
      p.span->head.spanbox_w -= inner;
      removed += inner;
    } else {
      if (trimming) {
        const edge e = edge_of(p);
        trimming = e != edge::stop;
        if (e == edge::drop) {
          removed += p.w;
          continue;
        }
        if (!trimming && shows(p)) found = true;
      }
      shift(p, -removed);
    }
    if (asked && !trimming) unread = kept + 1;
    if (kept != i) ps[kept] = std::move(p);
    ++kept;
  }
  dropped |= kept != ps.size();
  ps.erase(ps.begin() + static_cast<std::ptrdiff_t>(kept), ps.end());
  if (content) *content = found || (unread < ps.size() && has_content(ps.data() + unread, ps.data() + ps.size()));
  return removed;
}

real trim_end(std::vector<piece>& ps, bool& dropped, bool* content) {
  real removed = 0;
  bool found = false;
  std::size_t unread = 0;  // the pieces before it were not asked
  std::size_t from = ps.size();  // the dropped pieces lie in [from, size)
  std::vector<std::pair<std::size_t, real>> emptied;  // a span, and what had gone when it emptied
  for (std::size_t i = ps.size(); i-- > 0;) {
    piece& p = ps[i];
    if (p.k == pk::span) {
      bool inner_content = false;
      const real inner = trim_end(p.span->kids, dropped, &inner_content);
      p.span->head.spanbox_w -= inner;
      removed += inner;
      if (inner_content) {
        found = true;
        unread = i;
        break;
      }
      emptied.emplace_back(i, removed);
      continue;
    }
    const edge e = edge_of(p);
    if (e == edge::stop) {
      found = shows(p);
      unread = i;
      break;
    }
    if (e == edge::drop) {
      removed += p.w;
      from = i;
    }
  }
  for (auto [i, at] : emptied) shift(ps[i], -(removed - at));
  std::size_t out = from;
  for (std::size_t i = from; i < ps.size(); ++i)
    if (ps[i].k == pk::span || edge_of(ps[i]) != edge::drop) ps[out++] = std::move(ps[i]);
  dropped |= out != ps.size();
  ps.erase(ps.begin() + static_cast<std::ptrdiff_t>(out), ps.end());
  if (content) *content = found || (unread > 0 && has_content(ps.data(), ps.data() + unread));
  return removed;
}

// Also counts the boxes the list combines into, and stores in each span
// the counts of its own kids. combine_plain sizes its lists by these
// counts, and the line boxes keep them: a wrong count costs time and
// memory, not correctness.
plain_counts glue_totals(const std::vector<piece>& ps, real& stretch, real& shrink) {
  plain_tally t;
  for (const piece& p : ps) {
    if (p.k == pk::glue) {
      stretch += p.stretch;
      shrink += p.shrink;
    } else if (p.k == pk::span) {
      p.span->kid_counts = glue_totals(p.span->kids, stretch, shrink);
    }
    t.add(p.k);
  }
  return t.n;
}

// How a plain line moves as combine_plain reads it: every piece right by
// the running offset, which each glue grows by what the ratio gives it.
// Moving each piece as it is read spares a pass over the line before it;
// the steps and their order are the general path's apply_adjustment.
struct line_move {
  bool on = false;  // off: set where it was placed, nothing moves
  std::optional<real> ratio;
  real offset = 0;
  real x_of(const piece& p) const { return on ? real(p.x + offset) : p.x; }
  // A glue piece passed: its width is read no more, so only the offset grows.
  void pass_glue(const piece& p) {
    if (!on || !ratio) return;
    const real r = *ratio;
    offset += r > 0 ? r * p.stretch : r < 0 ? r * p.shrink : 0;
  }
};

// A run's box made where it stays, at the end of `out`: one moved into its
// place costs more than filling it. Made from its fields, each written
// once: made empty first, the box was cleared whole in one string store,
// and the stores that set its fields then waited on it.
void run_box(spanbox_list& out, const page_info& pi, real x, real w, grapheme_view cs,
             charsbox_lrspace space) {
  out.emplace_back(std::in_place_type<charsbox>, x, real(0), w, grapheme_array{std::move(cs)}, charsbox_segments{},
                   charsbox_type{},
                   css::box::direction::ltr,  // every plain piece is left to right
                   pi.general->writing_mode, std::move(space), pdf::content_item::content_item{});
}

// The box of a character-like space or a line feed, untagged as the
// general conversion makes it: no graphemes, a space's code point kept.
// Kept out of combine_plain, whose loop over every line's pieces it only
// burdened: most lines hold neither.
[[gnu::noinline]] void apart_box(spanbox_list& out, const page_info& pi, real x, const piece& p) {
  // The rest stays as a new box has it: at y 0, left to right, no space
  // beside it, no content item.
  charsbox& c = std::get<charsbox>(out.emplace_back(std::in_place_type<charsbox>));
  c.charsbox_x = x;
  c.charsbox_w = p.w;
  if (p.k == pk::charlike) c.charsbox_type = charsbox_type_alt::charlike_space{*p.code_point};
  else c.charsbox_type = charsbox_type_alt::newline{};
  c.charsbox_writing_mode = pi.general->writing_mode;
}

// Whether a piece is a box apart from the runs around it, which it ends.
bool apart(const piece& p) { return p.k == pk::charlike || p.k == pk::newline; }
// Whether a piece is a box of its own: a span or a piece apart.
bool own_box(const piece& p) { return p.k >= pk::span && p.k <= pk::newline; }

// The runs that start from ps[from] on, before the first span or piece
// apart: under a ratio all but the first of them join it.
std::size_t runs_before_span(const std::vector<piece>& ps, std::size_t from) {
  std::size_t runs = 0;
  for (std::size_t i = from; i < ps.size() && ps[i].k != pk::span && !apart(ps[i]); ++i)
    if (ps[i].k == pk::text && (i == from || ps[i - 1].k != pk::text)) ++runs;
  return runs;
}

// A run joined to the open run `host` as its segment from x, the host grown
// to the run's end.
void add_segment(charsbox& host, charsbox_segment_list& extras, real x, real w, const grapheme_view& cs) {
  extras.push_back(charsbox_content{x, grapheme_array{cs}});
  host.charsbox_w = x + w - host.charsbox_x;
}

// The runs from ps[i] on that join the open run `host` under a ratio as its
// segments, while each is one piece of text with graphemes (so no join to
// make) and the glue after it: nearly all of a justified line. Kept apart
// from combine_plain, whose size left the loop's counters and the line's
// offset on the stack. Gives where it stopped; `space_from` and `space_to`
// bound the glue after the last run taken.
[[gnu::noinline, gnu::flatten]] std::size_t join_single_runs(const piece* ps, std::size_t i, std::size_t n, line_move& mv,
                                                              charsbox& host, charsbox_segment_list& extras,
                                                              std::size_t& space_from, std::size_t& space_to) {
  // What the loop reads and changes, as plain values: held in the line_move,
  // the offset went back to memory at every glue and the ratio was read
  // from it again. The steps are line_move's own, in its order.
  const bool on = mv.on, grows = on && mv.ratio;
  const real r = grows ? *mv.ratio : real(0);
  real offset = mv.offset;
  std::size_t from = space_from, to = space_to;
  // Only the last segment's end sets the host's width: it is written once,
  // after the loop, from the same sums.
  bool joined = false;
  real end_x = 0, end_w = 0;
  while (i < n) {
    const piece& p = ps[i];
    if (p.k != pk::text || p.cs->empty() || (i + 1 < n && ps[i + 1].k == pk::text)) break;
    const real x = on ? real(p.x + offset) : p.x;
    // Made in its place, not moved there from a temporary.
    charsbox_content& seg = extras.emplace_back();
    seg.content_x = x;
    seg.content_cs.items = *p.cs;
    joined = true;
    end_x = x;
    end_w = p.w;
    from = ++i;
    for (; i < n && ps[i].k == pk::glue; ++i)
      if (grows) offset += r > 0 ? r * ps[i].stretch : r < 0 ? r * ps[i].shrink : 0;
    to = i;
  }
  // As add_segment leaves it.
  if (joined) host.charsbox_w = end_x + end_w - host.charsbox_x;
  mv.offset = offset;
  space_from = from;
  space_to = to;
  return i;
}

// combine_text over plain pieces, untagged and without word spacing, as the
// line moves by `mv`: the indent and the spaces go, every run and every
// character-like space becomes a box, under a ratio the runs after the
// first join it as its segments until a span or a character-like space,
// and a span's pieces combine inside it, into its own list.
// `counts`: what glue_totals counted of the pieces; `out`: an empty list.
// All it calls but the join is set into it: left to the compiler, the
// segments' and boxes' emplace_back stayed calls, one for each run.
[[gnu::flatten]] void combine_plain(const page_info& pi, line_move& mv, const plain_counts& counts,
                                    std::vector<piece>& ps, para_valign::open_boxes& out) {
  const bool no_ratio = !mv.ratio;
  // The lists are made once at their size, not grown box by box: the line
  // box keeps them as they are.
  out.boxes.reserve(counts.spans + (no_ratio ? counts.runs : counts.stretches));
  out.kids.reserve(counts.spans);
  constexpr std::size_t no_run = static_cast<std::size_t>(-1);
  std::size_t open_run = no_run;
  charsbox_segment_list open_extras;
  // The pieces are read through a pointer and a count of their own, which
  // no write of the join's copies or of the boxes made can be taken to
  // change: read through the list, its start and end were loaded again for
  // every piece. The list keeps its size: its pieces change in place.
  piece* const pieces = ps.data();
  const std::size_t n = ps.size();
  const auto cs_at = [pieces](std::size_t i) -> const grapheme_view& { return *pieces[i].cs; };
  // The glue pieces [space_from, space_to) after the last run joined to the
  // open one: each joining run replaces the one before, so only the last
  // one's trailing space becomes the host's, and it is looked for only when
  // the run closes, not for every run of the line.
  std::size_t space_from = 0, space_to = 0;
  auto close_run = [&] {
    if (open_run != no_run) {
      charsbox& host = std::get<charsbox>(out.boxes[open_run]);
      if (!open_extras.empty()) {
        host.charsbox_extra = charsbox_segments(std::move(open_extras));
        open_extras = {};
      }
      if (const grapheme_view* space = first_with_graphemes(space_from, space_to, cs_at))
        host.charsbox_lrspace = rspace_of(space->slice(0, 1));
    }
    open_run = no_run;
  };
  std::size_t i = 0;
  while (i < n) {
    if (open_run != no_run) {
      i = join_single_runs(pieces, i, n, mv, std::get<charsbox>(out.boxes[open_run]), open_extras, space_from,
                           space_to);
      if (i == n) break;
    }
    piece& first = pieces[i];
    if (own_box(first)) {
      close_run();
      if (apart(first)) {
        // A box of its own, as combine_text keeps it: like a span it closes
        // the open run, and text after it starts another.
        apart_box(out.boxes, pi, mv.x_of(first), first);
        ++i;
        continue;
      }
      plain_span& sp = *first.span;
      if (!mv.on) {
        combine_plain(pi, mv, sp.kid_counts, sp.kids, sp.set);
      } else {
        sp.head.spanbox_x += mv.offset;
        if (mv.offset == 0 && no_ratio) {
          // Nothing inside moves or grows, and the offset stays as it is.
          mv.on = false;
          combine_plain(pi, mv, sp.kid_counts, sp.kids, sp.set);
          mv.on = true;
        } else {
          const real before = mv.offset;
          combine_plain(pi, mv, sp.kid_counts, sp.kids, sp.set);
          sp.head.spanbox_w += mv.offset - before;
        }
      }
      // Its own list is filled apart from ours: the head goes in once its
      // width has taken what the glue inside gained.
      out.boxes.emplace_back(std::move(sp.head));
      out.kids.push_back(&sp.set);
      ++i;
      continue;
    }
    if (first.k != pk::text) {
      if (first.k == pk::glue) mv.pass_glue(first);
      ++i;
      continue;
    }
    const std::size_t at = i;
    const real first_x = mv.x_of(first);
    real w = first.w;
    std::size_t spaces = i + 1, next = i + 1;
    while (next < n) {
      const piece& c = pieces[next];
      if (c.k == pk::glue) {
        if (!no_ratio) break;
        ++next;
        w += c.w;
        continue;
      }
      if (c.k != pk::text) break;
      w += c.w;
      spaces = ++next;
    }
    grapheme_view cs = *first.cs;
    if (spaces > i + 1 || cs.empty()) cs = join_run_of(cs, i + 1, spaces, cs_at);
    i = next;
    if (!no_ratio) {
      // Under a ratio a run holds no glue: its spaces are the glue after it.
      space_from = i;
      for (; i < n && pieces[i].k == pk::glue; ++i) mv.pass_glue(pieces[i]);
      space_to = i;
    }
    if (open_run != no_run) {
      add_segment(std::get<charsbox>(out.boxes[open_run]), open_extras, first_x, w, cs);
      continue;
    }
    close_run();
    if (no_ratio) {
      const grapheme_view* space = first_with_graphemes(spaces, next, cs_at);
      charsbox_lrspace lr =
          space ? rspace_of(space->slice(0, 1)) : charsbox_lrspace{charsbox_lrspace_alt::no_lrspace{}};
      run_box(out.boxes, pi, first_x, w, std::move(cs), std::move(lr));
    } else {
      // Its trailing space is set when it closes, from the last run it took in.
      run_box(out.boxes, pi, first_x, w, std::move(cs), charsbox_lrspace_alt::no_lrspace{});
      open_run = out.boxes.size() - 1;
      // The runs that will join it are counted, so their segments go
      // straight into a list of their number: with one stretch in the
      // list, as most lines have, they are all its spaced runs.
      const std::size_t runs = counts.stretches == 1 ? counts.spaced_runs : runs_before_span(ps, at);
      if (runs > 1) open_extras.reserve(runs - 1);
    }
  }
  close_run();
}

}  // namespace

aligned_line align_line(const page_info& pi, const css::style::style& s, const areas::area& area, line_break brk,
                        bool has_leader, real natural_width, std::vector<proto_spanbox> line) {
  const real front = trim_front(line, nullptr);
  const real end = trim_end(line, nullptr);
  const double x = natural_width - front - end;
  real stretch = 0, shrink = 0;
  glue_totals(line, stretch, shrink);
  const placement pl = place_in_area(pi, s, area, brk, has_leader, x, stretch, shrink);
  real offset = pl.xpos - area.left;
  apply_adjustment(line, pl.ratio, offset);
  const bool tagged = pi.general->generate_tagged_pdf.has_value();
  combine_text(tagged, !pl.ratio, s, line);
  return {std::move(line), pl.xpos, pl.width};
}

// With what it calls set into it (the join aside): each step is a pass over
// a line's few pieces, which a call of its own made dearer.
[[gnu::flatten]] plain_place align_plain_line(const page_info& pi, const css::style::style& s, const areas::area& area,
                                              line_break brk, real natural_width, std::vector<plain_piece>& ps,
                                              para_valign::open_boxes& out, const plain_sums* made) {
  bool dropped = false;
  const real front = trim_front(ps, dropped, nullptr);
  const real end = trim_end(ps, dropped, nullptr);
  const double x = natural_width - front - end;
  real stretch = 0, shrink = 0;
  plain_counts counts;
  if (made && !dropped) {
    // Most lines lose nothing to trimming, and what their pieces' maker
    // summed is what a pass over them would give.
    stretch = made->stretch;
    shrink = made->shrink;
    counts = made->counts;
  } else {
    counts = glue_totals(ps, stretch, shrink);
  }
  const placement pl = place_in_area(pi, s, area, brk, false, x, stretch, shrink);
  line_move mv{false, pl.ratio, pl.xpos - area.left};
  // A line set where it was placed, as most ragged lines are, moves by a
  // zero that changes no position: every one was summed from the area's
  // edge, so none is a negative zero unless that edge is.
  mv.on = pl.ratio || mv.offset != 0 || std::signbit(area.left);
  combine_plain(pi, mv, counts, ps, out);
  return {pl.xpos, pl.width};
}

}  // namespace zelvar::pack::para_halign
