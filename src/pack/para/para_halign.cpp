#include "pack/para/para_halign.h"

#include <cmath>
#include <utility>

#include "base/abort.h"
#include "css/page/page.h"
#include "css/style/style.h"
#include "fonts/glyphs.h"
#include "pack/block/util.h"
#include "pack/knuth/measure.h"

namespace zelvar::pack::para_halign {

namespace {

using boxes_t = std::vector<proto_spanbox>;
using proto_spanbox_alt::proto_inline_box;
using span_t = proto_spanbox_alt::proto_spanbox;
namespace ct = charsbox_type_alt;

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

proto_spanbox moved(const proto_spanbox& b, real dx) {
  if (dx == 0) return b;
  if (auto* c = std::get_if<charsbox>(&b)) {
    charsbox m = *c;
    m.charsbox_x += dx;
    return m;
  }
  return (*util::move_proto_spanboxes(proto_spanboxes(boxes_t{b}), dx, 0)).front();
}

const boxes_t& kids(const span_t& s) { return *s.children; }

// What trimming does with a character box at a line's edge: white space
// goes, an empty text box is passed over, anything else ends the trimming.
enum class edge { drop, pass, stop };
edge edge_of(const charsbox& c, const char* extras_msg, const char* space_msg) {
  check_bare(c, extras_msg, space_msg);
  if (is<ct::glue>(c) || is<ct::newline>(c)) return edge::drop;
  return is<ct::normal>(c) && c.charsbox_cs.items.empty() ? edge::pass : edge::stop;
}

struct trim_out {
  boxes_t boxes;
  real removed = 0;
};

trim_out trim_front(const boxes_t& in) {
  trim_out t;
  bool trimming = true;
  for (const proto_spanbox& b : in) {
    if (!trimming) {
      t.boxes.push_back(moved(b, -t.removed));
      continue;
    }
    if (auto* c = std::get_if<charsbox>(&b)) {
      edge e = edge_of(*c, "trim_line_frontspace: Extras != []", "trim_line_frontspace: LRSpace != no_lrspace");
      if (e == edge::drop) t.removed += c->charsbox_w;
      else t.boxes.push_back(moved(b, -t.removed));
      trimming = e != edge::stop;
      continue;
    }
    if (auto* s = std::get_if<span_t>(&b)) {
      span_t m = std::get<span_t>(moved(b, -t.removed));
      trim_out inner = trim_front(kids(m));
      m.span.spanbox_w -= inner.removed;
      t.removed += inner.removed;
      if (has_content(inner.boxes)) trimming = false;
      m.children = proto_spanboxes(std::move(inner.boxes));
      t.boxes.push_back(std::move(m));
      (void)s;
      continue;
    }
    t.boxes.push_back(moved(b, -t.removed));
    trimming = false;
  }
  return t;
}

// On the reversed list: trailing glue and line feeds go; nothing before
// them moves, except an emptied span, which slides left to stay at the end
// of what precedes it.
trim_out trim_end_reversed(const boxes_t& in) {
  trim_out t;
  bool trimming = true;
  std::vector<std::pair<std::size_t, real>> emptied;  // index in t.boxes, removed when it emptied
  for (const proto_spanbox& b : in) {
    if (!trimming) {
      t.boxes.push_back(b);
      continue;
    }
    if (auto* c = std::get_if<charsbox>(&b)) {
      edge e = edge_of(*c, "trim_line_endspace_reverse: Extras != []", "trim_line_endspace_reverse: LRSpace != no_lrspace");
      if (e == edge::drop) t.removed += c->charsbox_w;
      else t.boxes.push_back(b);
      trimming = e != edge::stop;
      continue;
    }
    if (auto* s = std::get_if<span_t>(&b)) {
      span_t m = *s;
      boxes_t rev(kids(m).rbegin(), kids(m).rend());
      trim_out inner = trim_end_reversed(rev);
      m.span.spanbox_w -= inner.removed;
      t.removed += inner.removed;
      bool content = has_content(inner.boxes);
      m.children = proto_spanboxes(boxes_t(inner.boxes.rbegin(), inner.boxes.rend()));
      if (content) trimming = false;
      else emptied.emplace_back(t.boxes.size(), t.removed);
      t.boxes.push_back(std::move(m));
      continue;
    }
    t.boxes.push_back(b);
    trimming = false;
  }
  for (auto [i, at] : emptied) t.boxes[i] = moved(t.boxes[i], -(t.removed - at));
  return t;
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
boxes_t apply_adjustment(const boxes_t& bs, std::optional<real> ratio, real& offset) {
  boxes_t out;
  out.reserve(bs.size());
  for (const proto_spanbox& b : bs) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      if (!bare_extras(*c)) abort::abort("combine_text: Extras != []");
      charsbox m = *c;
      m.charsbox_x += offset;
      if (auto* g = std::get_if<ct::glue>(&c->charsbox_type); g && ratio) {
        real change = *ratio > 0 ? *ratio * g->stretchability : *ratio < 0 ? *ratio * g->shrinkability : 0;
        m.charsbox_w += change;
        offset += change;
      }
      out.push_back(std::move(m));
    } else if (auto* s = std::get_if<span_t>(&b)) {
      span_t m = *s;
      m.span.spanbox_x += offset;
      real before = offset;
      m.children = proto_spanboxes(apply_adjustment(kids(*s), ratio, offset));
      m.span.spanbox_w += offset - before;
      out.push_back(std::move(m));
    } else {
      const auto& ib = std::get<proto_inline_box>(b);
      auto [box, abs] = util::move_box_with_abs(ib.box, ib.abs_blocks, offset, 0);
      out.push_back(proto_inline_box{std::move(box), std::move(abs)});
    }
  }
  return out;
}

bool word_spacing_set(const css::style::style& s) {
  return !std::holds_alternative<css::box::word_spacing_normal>(css::style::word_spacing(s));
}

struct run {
  charsbox box;
  std::vector<fonts::grapheme> trailing;  // spaces after the run
  std::size_t next = 0;                   // the first box after it
};

// A run of text from the normal box at i, with the spaces inside it.
run combine_chars(bool no_ratio, const css::style::style& s, const boxes_t& bs, std::size_t i) {
  const charsbox& first = std::get<charsbox>(bs[i]);
  run r{first, {}, i + 1};
  std::vector<fonts::grapheme>& cs = r.box.charsbox_cs.items;
  std::vector<fonts::grapheme> pending;
  const bool spaced = word_spacing_set(s);
  while (r.next < bs.size()) {
    const auto* c = std::get_if<charsbox>(&bs[r.next]);
    if (!c) break;
    check_bare(*c, "combine_chars: BoxExtras != []", "combine_chars: LRSpace != no_lrspace");
    if (is<ct::glue>(*c)) {
      if (!no_ratio) break;
      pending.insert(pending.end(), c->charsbox_cs.items.begin(), c->charsbox_cs.items.end());
      ++r.next;
      if (spaced) break;
      r.box.charsbox_w += c->charsbox_w;
      continue;
    }
    if (is<ct::pre_space>(*c)) {
      pending.insert(pending.end(), c->charsbox_cs.items.begin(), c->charsbox_cs.items.end());
      r.box.charsbox_w += c->charsbox_w;
      ++r.next;
      continue;
    }
    if (!is<ct::normal>(*c)) break;
    cs.insert(cs.end(), pending.begin(), pending.end());
    pending.clear();
    cs.insert(cs.end(), c->charsbox_cs.items.begin(), c->charsbox_cs.items.end());
    r.box.charsbox_w += c->charsbox_w;
    ++r.next;
  }
  r.trailing = std::move(pending);
  return r;
}

charsbox_lrspace rspace_of(const fonts::grapheme& g) { return charsbox_lrspace_alt::rspace{grapheme_array{{g}}}; }

boxes_t combine_text(bool tagged, bool no_ratio, const css::style::style& s, const boxes_t& bs) {
  boxes_t out;
  // A run set by a ratio that the next run on its baseline joins, and the
  // space between them.
  constexpr std::size_t no_run = static_cast<std::size_t>(-1);
  std::size_t open_run = no_run;
  std::optional<fonts::grapheme> open_space;
  std::size_t i = 0;
  while (i < bs.size()) {
    const proto_spanbox& b = bs[i];
    if (auto* sp = std::get_if<span_t>(&b)) {
      span_t m = *sp;
      m.children = proto_spanboxes(combine_text(tagged, no_ratio, *sp->span.spanbox_style, kids(*sp)));
      out.push_back(std::move(m));
      open_run = no_run;
      ++i;
      continue;
    }
    const auto* c = std::get_if<charsbox>(&b);
    if (!c) {
      out.push_back(b);
      open_run = no_run;
      ++i;
      continue;
    }
    check_bare(*c, "combine_text: Extras0 != []", "combine_text: LRSpace0 != no_lrspace");
    if (is<ct::glue>(*c) || is<ct::pre_space>(*c) || is<ct::indent>(*c)) {
      if (tagged) {
        out.push_back(b);
        open_run = no_run;
      }
      ++i;
      continue;
    }
    if (!is<ct::normal>(*c)) {
      out.push_back(b);
      open_run = no_run;
      ++i;
      continue;
    }
    run r = combine_chars(no_ratio, s, bs, i);
    i = r.next;
    std::optional<fonts::grapheme> space;
    if (!no_ratio) {
      // The glue after a justified run is dropped; its first glyph stays as
      // the run's trailing space.
      while (i < bs.size()) {
        const auto* g = std::get_if<charsbox>(&bs[i]);
        if (!g || !is<ct::glue>(*g)) break;
        if (!space && !g->charsbox_cs.items.empty()) space = g->charsbox_cs.items.front();
        ++i;
      }
    }
    if (!space && !r.trailing.empty()) space = r.trailing.front();
    r.box.charsbox_lrspace = space ? rspace_of(*space) : charsbox_lrspace{charsbox_lrspace_alt::no_lrspace{}};
    if (open_run != no_run) {
      charsbox& host = std::get<charsbox>(out[open_run]);
      if (host.charsbox_y == r.box.charsbox_y && host.direction == r.box.direction &&
          host.charsbox_writing_mode == r.box.charsbox_writing_mode) {
        charsbox_content seg{r.box.charsbox_x, grapheme_array{r.box.charsbox_cs.items}};
        if (tagged && open_space) {
          if (host.direction == css::box::direction::rtl) {
            const bool vertical = host.charsbox_writing_mode != css::box::writing_mode::horizontal;
            auto [n, w] = fonts::graphemes_advance(true, vertical, std::span<const fonts::grapheme>(&*open_space, 1),
                                                  util::letter_spacing(s), util::font_size(s));
            (void)n;
            seg.content_cs.items.insert(seg.content_cs.items.begin(), *open_space);
            seg.content_x -= w;
          } else if (host.charsbox_extra->empty()) {
            host.charsbox_cs.items.push_back(*open_space);
          } else {
            auto extra = *host.charsbox_extra;
            extra.back().content_cs.items.push_back(*open_space);
            host.charsbox_extra = std::move(extra);
          }
        }
        auto extra = *host.charsbox_extra;
        extra.push_back(std::move(seg));
        host.charsbox_extra = std::move(extra);
        host.charsbox_w = r.box.charsbox_x + r.box.charsbox_w - host.charsbox_x;
        host.charsbox_lrspace = r.box.charsbox_lrspace;
        open_space = space;
        if (no_ratio) open_run = no_run;
        continue;
      }
    }
    out.push_back(std::move(r.box));
    if (no_ratio) {
      open_run = no_run;
    } else {
      open_run = out.size() - 1;
      open_space = space;
    }
  }
  return out;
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
    case ta::justify: return justified_para ? used_text_align::justify : used_text_align::left;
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

bool has_content(const std::vector<proto_spanbox>& bs) {
  for (const proto_spanbox& b : bs) {
    if (std::holds_alternative<proto_inline_box>(b)) return true;
    if (auto* s = std::get_if<span_t>(&b)) {
      if (has_content(kids(*s))) return true;
      continue;
    }
    const charsbox& c = std::get<charsbox>(b);
    if (is<ct::glue>(c)) continue;
    if (is<ct::charlike_space>(c) || is<ct::leader>(c)) return true;
    if (!c.charsbox_cs.items.empty() && !is<ct::pre_space>(c) && !is<ct::newline>(c) && !is<ct::indent>(c)) return true;
  }
  return false;
}

used_text_align choose_alignment(const css::style::style& s, line_break brk, bool left_page) {
  const bool rtl = css::style::direction(s) == css::box::direction::rtl;
  const bool justified = css::style::text_align_all(s) == css::text::text_align::justify;
  css::text::text_align v = brk == line_break::implicit ? css::style::text_align_all(s) : last_line_value(s);
  return map_alignment(v, rtl, left_page, justified);
}

aligned_line align_line(const page_info& pi, const css::style::style& s, const areas::area& area, line_break brk,
                        bool has_leader, real natural_width, const std::vector<proto_spanbox>& boxes) {
  trim_out front = trim_front(boxes);
  boxes_t rev(front.boxes.rbegin(), front.boxes.rend());
  trim_out end = trim_end_reversed(rev);
  boxes_t line(end.boxes.rbegin(), end.boxes.rend());
  const double x = natural_width - front.removed - end.removed;
  real stretch = 0, shrink = 0;
  glue_totals(line, stretch, shrink);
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
    if (slack >= -3.01 * shrink) {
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
  real offset = xpos - left;
  boxes_t adjusted = apply_adjustment(line, has_ratio ? std::optional<real>(ratio) : std::nullopt, offset);
  const bool tagged = pi.general->generate_tagged_pdf.has_value();
  return {combine_text(tagged, !has_ratio, s, adjusted), xpos, width};
}

}  // namespace zelvar::pack::para_halign
