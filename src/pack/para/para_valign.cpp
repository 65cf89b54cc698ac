#include "pack/para/para_valign.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/abort.h"
#include "css/sheets/quirks.h"
#include "css/style/style.h"
#include "fonts/glyphs.h"
#include "pack/block/baseline.h"
#include "pack/block/util.h"
#include "pack/knuth/measure.h"
#include "pack/para/span_kids.h"
#include "prepack/used_style.h"

namespace zelvar::pack::para_valign {

namespace {

using boxes_t = std::vector<proto_spanbox>;
using span_t = proto_spanbox_alt::proto_spanbox;
using proto_spanbox_alt::proto_inline_box;
using va = css::box::vertical_align_keyword;
using fm = font_metrics::font_metrics_scaled;
namespace lh = css::fonts::lh;

bool quirk(const css::style::style& block) {
  return css::style::quirks(block).count(quirks::quirk::line_height_12) > 0;
}
bool inline_strategy(const css::style::style& block) {
  return css::style::line_stacking_strategy(block) == css::box::line_stacking_strategy::inline_line_height;
}
double used_line_height(const css::style::style& s) { return util::line_height(s).second; }
bool normal_or_none(const css::style::style& s) {
  const auto& v = css::style::line_height(s).v;
  return std::holds_alternative<lh::normal>(v) || std::holds_alternative<lh::none>(v);
}
bool line_height_none(const css::style::style& s) { return std::holds_alternative<lh::none>(css::style::line_height(s).v); }

// The keyword of a vertical-align, or none for a length.
std::optional<va> keyword(const css::style::style& s) {
  const auto& v = s.vertical_align;
  if (auto* k = std::get_if<va>(&v)) return *k;
  return std::nullopt;
}
double length_of(const css::style::style& s) {
  const auto& v = s.vertical_align;
  auto* l = std::get_if<css::box::vertical_align_length>(&v);
  return l ? double(l->value) : double(0);
}
bool to_line(std::optional<va> k) { return k && (*k == va::top || *k == va::center || *k == va::bottom); }

const fm& metrics_of(const span_t& s) {
  if (!s.span.spanbox_font_metrics.ptr()) abort::abort("valign_line: span without font metrics");
  return *s.span.spanbox_font_metrics.ptr();
}
const css::style::style& style_of(const style_ref& s, const char* what) {
  if (!s) abort::abort(std::string("valign_line: ") + what + " without a style");
  return *s;
}

// The text's fonts raise the ascent and descent of the inline context.
void text_extent(const css::style::style& block, const css::style::style& s, const charsbox& c, vinfo& r) {
  const bool q = quirk(block);
  const bool inl = inline_strategy(block);
  if (inl && !q && !normal_or_none(s)) return;
  const double size = util::font_size(s);
  double a = 0, d = 0;
  // A font's metrics depend on the font alone: a run in one font is
  // measured once.
  const fonts::used_font* last = nullptr;
  auto take = [&](const grapheme_view& gs) {
    for (const fonts::grapheme& g : gs) {
      if (!g.base_glyph || (last && g.base_glyph->glyph.font_ref.font.get() == last)) continue;
      last = g.base_glyph->glyph.font_ref.font.get();
      fm m = fonts::glyph_font_metrics(*g.base_glyph, size);
      if (inl && q) {
        a = std::max<double>(a, m.up);
        d = std::max<double>(d, m.down);
      } else {
        r.text_ascent = std::max<double>(r.text_ascent, m.up + m.gap / 2);
        r.text_descent = std::max<double>(r.text_descent, m.down + m.gap / 2);
      }
    }
  };
  take(c.charsbox_cs.items);
  for (const auto& e : *c.charsbox_extra) take(e.content_cs.items);
  if (inl && q) {
    double h = (used_line_height(s) - a - d) / 2;
    r.text_ascent = std::max(r.text_ascent, a + h);
    r.text_descent = std::max(r.text_descent, d + h);
  }
}

// The boxes of a line are placed where they lie; a span's children, which
// it shares, are copied (their pointers) only to be changed.
void move_down(proto_spanbox& b, double dy_down) { util::move_proto_spanbox_in_place(b, 0, dy_down); }

using span_kids::kids;

void place(const css::style::style& block, const css::style::style& s, const fm& m, vinfo& r, boxes_t& bs);

// Whether placing the boxes only reads them: text is measured where it
// lies, and only spans and inline boxes move.
bool only_text(const boxes_t& bs) {
  return std::all_of(bs.begin(), bs.end(), [](const proto_spanbox& b) { return std::holds_alternative<charsbox>(b); });
}

// How far a span is raised from its parent's baseline by its vertical-align.
double raise_of(const css::style::style& p, std::optional<va> k, const fm& parent, const vinfo& v) {
  if (!k) return length_of(p);
  if (*k == va::sub) return -parent.down / 2;
  if (*k == va::super) return parent.up / 2;
  if (*k == va::text_top) return parent.up - v.text_ascent;
  if (*k == va::text_bottom) return v.text_descent - parent.down;
  if (*k == va::middle) return (parent.up / 2 - v.text_ascent + v.text_descent) / 2;
  return 0;
}

// A placed span's own fields from its extent, which then joins the line's.
// Both span records (proto_nested_spanbox, nested_spanbox) are set here.
template <class Span>
void set_span_extent(Span& s, const css::style::style& p, std::optional<va> k, const vinfo& v, double a, vinfo& r) {
  const double t = std::max(v.text_ascent, v.top), b = std::max(v.text_descent, -v.bottom);
  s.spanbox_y = t + a;
  s.spanbox_h = t + b;
  s.spanbox_base = a;
  if (!line_height_none(p)) {
    if (to_line(k)) {
      r.line_relative = std::max({r.line_relative, v.line_relative, t + b});
    } else {
      r.top = std::max(r.top, t + a);
      r.bottom = std::min(r.bottom, a - b);
      r.line_relative = std::max(r.line_relative, v.line_relative);
    }
  }
}

// Also in place_open_span, which must give the same boxes to the last bit.
void place_span(const css::style::style& block, const fm& parent, span_t& sp, vinfo& r) {
  const css::style::style& p = style_of(sp.span.spanbox_style, "span");
  const fm& n = metrics_of(sp);
  vinfo v = strut_vinfo(block, p, n);
  const auto k = keyword(p);
  double a = 0;
  if (only_text(kids(sp))) {
    // Most spans hold only text on their own baseline: their children are
    // copied only when they move.
    for (const proto_spanbox& b : kids(sp))
      if (const auto& c = std::get<charsbox>(b); !c.charsbox_cs.items.empty()) text_extent(block, p, c, v);
    a = raise_of(p, k, parent, v);
    if (a != 0)
      span_kids::with_kids(sp, [&](boxes_t& kids) {
        for (auto& kid : kids) move_down(kid, -a);
      });
  } else {
    span_kids::with_kids(sp, [&](boxes_t& kids) {
      place(block, p, n, v, kids);
      a = raise_of(p, k, parent, v);
      for (auto& kid : kids) move_down(kid, -a);
    });
  }
  set_span_extent(sp.span, p, k, v, a, r);
}

void place_inline_box(const css::style::style& block, const fm& parent, proto_spanbox& item, vinfo& r) {
  const proto_inline_box& ib = std::get<proto_inline_box>(item);
  const css::style::style& q = style_of(ib.box.box_style, "inline box");
  const used_style::used_style* u = ib.box.box_used_style.ptr().get();
  const double m = u ? double(used_style::used_margin_top(*u)) : double(0);
  const double h = util::box_margin_height(ib.box).first;
  auto k = keyword(q);
  if (to_line(k)) {
    if (!line_height_none(q)) r.line_relative = std::max(r.line_relative, h);
    return;
  }
  vinfo nr = r;
  double t = 0;
  if (!k || *k == va::baseline) {
    // On the box's own baseline, or on the bottom of its margin box when
    // it has none (an image, an empty block, a baseline below its bottom).
    const double margin_bottom = ib.box.box_y - ib.box.box_h - (u ? double(used_style::used_margin_bottom(*u)) : 0.0);
    // Its baseline is read from its content.
    util::settle_inline_box(std::get<proto_inline_box>(item));
    const double beta = baseline::inline_box_baseline(block, ib.box).value_or(margin_bottom);
    t = (ib.box.box_y + m) - beta + length_of(q);
    nr.top = std::max(nr.top, t);
    nr.bottom = std::min(nr.bottom, t - h);
  } else switch (*k) {
    case va::sub: t = h - parent.down / 2; nr.top = std::max(nr.top, t); break;
    case va::super: t = h + parent.up / 2; nr.top = std::max(nr.top, t); break;
    case va::text_top:
      t = parent.up;
      nr.top = std::max(nr.top, t);
      nr.bottom = std::min(nr.bottom, t - h);
      break;
    case va::text_bottom:
      t = h - parent.down;
      nr.top = std::max(nr.top, t);
      nr.bottom = std::min<double>(nr.bottom, -parent.down);
      break;
    default:  // middle
      t = h / 2 + parent.up / 4;
      nr.top = std::max(nr.top, t);
      nr.bottom = std::min(nr.bottom, parent.up / 4 - h / 2);
      break;
  }
  if (!line_height_none(q)) r = nr;
  // The border box's top goes to t - m.
  move_down(item, ib.box.box_y - (t - m));
}

// Also in place_open, which must give the same boxes to the last bit.
void place(const css::style::style& block, const css::style::style& s, const fm& m, vinfo& r, boxes_t& bs) {
  for (proto_spanbox& b : bs) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      if (!c->charsbox_cs.items.empty()) text_extent(block, s, *c, r);
    } else if (auto* sp = std::get_if<span_t>(&b)) {
      place_span(block, m, *sp, r);
    } else {
      place_inline_box(block, m, b, r);
    }
  }
}

// Moves an item down by d, leaving line-relative content where it is.
// Also in shift_open, which must give the same boxes to the last bit.
void shift(proto_spanbox& b, double d) {
  if (auto* sp = std::get_if<span_t>(&b)) {
    if (to_line(keyword(style_of(sp->span.spanbox_style, "span")))) return;
    sp->span.spanbox_y -= d;
    sp->span.spanbox_base -= d;
    span_kids::with_kids(*sp, [&](boxes_t& kids) {
      for (auto& k : kids) shift(k, d);
    });
    return;
  }
  if (auto* ib = std::get_if<proto_inline_box>(&b))
    if (to_line(keyword(style_of(ib->box.box_style, "inline box")))) return;
  move_down(b, d);
}

// How far a span aligned to the line moves down, by its keyword.
double line_delta(std::optional<va> k, double y, double h, double top, double bottom) {
  if (k == va::top) return y - top;
  if (k == va::bottom) return y - (h + bottom);
  if (k == va::center) return y - (top + bottom + h) / 2;
  return 0;
}

// A span's top and height once the line is aligned: its baseline's and its
// font's, with its padding and borders.
template <class Span>
void set_line_fields(Span& s, const fm& n) {
  double pt = 0, bt = 0, pb = 0, bb = 0;
  if (auto u = s.spanbox_used_style.ptr()) {
    pt = u->used_padding_top;
    pb = u->used_padding_bottom;
    bt = used_style::border_top_width(*u);
    bb = used_style::border_bottom_width(*u);
  }
  s.spanbox_y = s.spanbox_base + n.up + pt + bt;
  s.spanbox_h = n.up + n.down + pt + pb + bt + bb;
}

// Also in align_open_to_line, which must give the same boxes to the last bit.
void align_to_line(proto_spanbox& b, double top, double bottom) {
  if (std::holds_alternative<charsbox>(b)) return;
  if (auto* sp = std::get_if<span_t>(&b)) {
    auto k = keyword(style_of(sp->span.spanbox_style, "span"));
    const double d = line_delta(k, sp->span.spanbox_y, sp->span.spanbox_h, top, bottom);
    // Text aligns with its span: children of text alone that do not move
    // are left as they are.
    if (d != 0 || !only_text(kids(*sp)))
      span_kids::with_kids(*sp, [&](boxes_t& kids) {
        for (auto& c : kids) align_to_line(c, top, bottom);
        if (d != 0)
          for (auto& c : kids) shift(c, d);
      });
    sp->span.spanbox_base -= d;
    set_line_fields(sp->span, metrics_of(*sp));
    return;
  }
  const auto& ib = std::get<proto_inline_box>(b);
  auto k = keyword(style_of(ib.box.box_style, "inline box"));
  if (!to_line(k)) return;
  const double mt = ib.box.box_used_style.ptr() ? double(used_style::used_margin_top(*ib.box.box_used_style.ptr())) : double(0);
  const double mb = ib.box.box_used_style.ptr() ? double(used_style::used_margin_bottom(*ib.box.box_used_style.ptr())) : double(0);
  const double bh = ib.box.box_h;
  double border_top = *k == va::top ? top - mt : *k == va::bottom ? bottom + mb + bh : (top + bottom + mb + mt + bh) / 2 - mt;
  move_down(b, ib.box.box_y - border_top);
}

// ---- Open lines ----
// The steps above over open_boxes, which hold text and spans only. A box
// moves as util::move_proto_spanbox_in_place moves it (x by a zero, too,
// which a negative zero would show), a span with all its children.

void move_open(spanbox& b, open_boxes* kids, double dy) {
  if (dy == 0) return;
  if (auto* c = std::get_if<charsbox>(&b)) {
    c->charsbox_x += 0.0;
    c->charsbox_y -= dy;
    return;
  }
  auto& n = std::get<nested_spanbox>(b);
  n.spanbox_x += 0.0;
  n.spanbox_y -= dy;
  n.spanbox_base -= dy;
  std::size_t s = 0;
  for (spanbox& k : kids->boxes) move_open(k, std::holds_alternative<nested_spanbox>(k) ? kids->kids[s++] : nullptr, dy);
}

bool only_text(const open_boxes& bs) { return bs.kids.empty(); }

void place_open(const css::style::style& block, const css::style::style& s, const fm& m, vinfo& r, open_boxes& bs);

const fm& metrics_of(const nested_spanbox& s) {
  if (!s.spanbox_font_metrics.ptr()) abort::abort("valign_line: span without font metrics");
  return *s.spanbox_font_metrics.ptr();
}

void place_open_span(const css::style::style& block, const fm& parent, nested_spanbox& sp, open_boxes& kids, vinfo& r) {
  const css::style::style& p = style_of(sp.spanbox_style, "span");
  const fm& n = metrics_of(sp);
  vinfo v = strut_vinfo(block, p, n);
  const auto k = keyword(p);
  if (only_text(kids)) {
    for (const spanbox& b : kids.boxes)
      if (const auto& c = std::get<charsbox>(b); !c.charsbox_cs.items.empty()) text_extent(block, p, c, v);
  } else {
    place_open(block, p, n, v, kids);
  }
  const double a = raise_of(p, k, parent, v);
  std::size_t s = 0;
  for (spanbox& kid : kids.boxes)
    move_open(kid, std::holds_alternative<nested_spanbox>(kid) ? kids.kids[s++] : nullptr, -a);
  set_span_extent(sp, p, k, v, a, r);
}

void place_open(const css::style::style& block, const css::style::style& s, const fm& m, vinfo& r, open_boxes& bs) {
  std::size_t k = 0;
  for (spanbox& b : bs.boxes) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      if (!c->charsbox_cs.items.empty()) text_extent(block, s, *c, r);
    } else {
      place_open_span(block, m, std::get<nested_spanbox>(b), *bs.kids[k++], r);
    }
  }
}

void shift_open(spanbox& b, open_boxes* kids, double d) {
  if (auto* n = std::get_if<nested_spanbox>(&b)) {
    if (to_line(keyword(style_of(n->spanbox_style, "span")))) return;
    n->spanbox_y -= d;
    n->spanbox_base -= d;
    std::size_t s = 0;
    for (spanbox& k : kids->boxes) shift_open(k, std::holds_alternative<nested_spanbox>(k) ? kids->kids[s++] : nullptr, d);
    return;
  }
  move_open(b, nullptr, d);
}

void align_open_to_line(spanbox& b, open_boxes* kids, double top, double bottom) {
  auto* n = std::get_if<nested_spanbox>(&b);
  if (!n) return;
  auto k = keyword(style_of(n->spanbox_style, "span"));
  const double d = line_delta(k, n->spanbox_y, n->spanbox_h, top, bottom);
  if (d != 0 || !only_text(*kids)) {
    std::size_t s = 0;
    for (spanbox& c : kids->boxes)
      if (std::holds_alternative<nested_spanbox>(c)) align_open_to_line(c, kids->kids[s++], top, bottom);
    if (d != 0) {
      s = 0;
      for (spanbox& c : kids->boxes) shift_open(c, std::holds_alternative<nested_spanbox>(c) ? kids->kids[s++] : nullptr, d);
    }
  }
  n->spanbox_base -= d;
  set_line_fields(*n, metrics_of(*n));
}

}  // namespace

vinfo strut_vinfo(const css::style::style& block, const css::style::style& s, const fm& m) {
  double h = m.gap / 2;
  if (inline_strategy(block)) {
    if (quirk(block)) h = (used_line_height(s) - m.up - m.down) / 2;
    else if (!normal_or_none(s)) h = (used_line_height(s) - m.up - m.down) / 2;
  }
  const double a = m.up + h, d = m.down + h;
  return vinfo{a, d, a, -d, 0};
}

namespace {

using lss = css::box::line_stacking_strategy;

// The line height a line's stacking strategy reads, and that strategy, from
// the block's style and the line's extent.
struct line_frame {
  double H = 0;
  lss strategy{};
};
line_frame frame_of(const css::style::style& block, const vinfo& v) {
  const bool inl = inline_strategy(block);
  const double H = inl && !quirk(block) ? v.text_ascent + v.text_descent : used_line_height(block);
  lss strategy = css::style::line_stacking_strategy(block);
  if (strategy == lss::grid_height && H == 0) strategy = lss::inline_line_height;
  return {H, strategy};
}

// The line's baseline and height from its extent, by its line-stacking
// strategy.
line_place line_at(const line_frame& f, const fm& m, double top, double bottom, double y) {
  const double c = top - bottom;
  const double H = f.H;
  const lss strategy = f.strategy;
  double b = 0, h = 0;
  if (c == 0) {
    b = y - H;
    h = H;
  } else if (strategy == lss::inline_line_height) {
    b = y - top;
    h = c;
  } else if (strategy == lss::block_line_height) {
    b = y - (H - m.up - m.down) / 2 - m.up;
    h = H;
  } else if (strategy == lss::max_height) {
    h = std::max(H, c);
    b = y - (h - c) / 2 - top;
  } else {
    const double b0 = y - m.up - (H - m.up - m.down) / 2;
    const double k = std::ceil((top - (y - b0)) / H);
    b = b0 - k * H;
    h = H * std::ceil((y - b - bottom) / H);
  }
  return {b, h};
}
pre_line line_of(const css::style::style& block, const fm& m, const vinfo& v, double top, double bottom, double y) {
  const line_place p = line_at(frame_of(block, v), m, top, bottom, y);
  pre_line out;
  out.line_base = p.line_base;
  out.line_height = p.line_height;
  return out;
}

}  // namespace

// Also in valign_open_line_on_zero, which must give the same boxes to the last bit.
pre_line valign_line_on_zero(const css::style::style& block, const fm& m, std::vector<proto_spanbox> boxes, double y) {
  vinfo v = strut_vinfo(block, block, m);
  place(block, block, m, v, boxes);
  const double top = std::max(v.text_ascent, v.top);
  const double bottom = std::min({top - v.line_relative, v.bottom, -v.text_descent});
  for (auto& b : boxes) align_to_line(b, top, bottom);
  pre_line out = line_of(block, m, v, top, bottom, y);
  out.line_boxes = std::move(boxes);
  return out;
}

// With what it calls set into it: a line's few boxes make each call a
// large part of its work, and the block's style is read by several of them.
[[gnu::flatten]] line_place valign_open_line_on_zero(const css::style::style& block, const fm& m, open_boxes& line,
                                                     double y, strut_line* kept) {
  if (kept && line.kids.empty()) {
    if (!kept->known) {
      // Text set in the block's own style leaves the extent alone here
      // (text_extent's first test), and with no span nothing else moves it:
      // the steps below then give every such line the same extent.
      kept->known = true;
      kept->applies = inline_strategy(block) && !quirk(block) && !normal_or_none(block);
      if (kept->applies) {
        const vinfo v = strut_vinfo(block, block, m);
        kept->top = std::max(v.text_ascent, v.top);
        kept->bottom = std::min({kept->top - v.line_relative, v.bottom, -v.text_descent});
        const line_frame f = frame_of(block, v);
        kept->height = f.H;
        kept->strategy = static_cast<int>(f.strategy);
      }
    }
    if (kept->applies)
      return line_at({kept->height, static_cast<lss>(kept->strategy)}, m, kept->top, kept->bottom, y);
  }
  vinfo v = strut_vinfo(block, block, m);
  place_open(block, block, m, v, line);
  const double top = std::max(v.text_ascent, v.top);
  const double bottom = std::min({top - v.line_relative, v.bottom, -v.text_descent});
  std::size_t s = 0;
  for (spanbox& b : line.boxes)
    if (std::holds_alternative<nested_spanbox>(b)) align_open_to_line(b, line.kids[s++], top, bottom);
  const pre_line placed = line_of(block, m, v, top, bottom, y);
  return {placed.line_base, placed.line_height};
}

spanboxes close_open_boxes(open_boxes& line, double down) {
  const auto lowered = [down](double y) { return down != 0 ? y - down : y; };
  std::size_t s = 0;
  for (spanbox& b : line.boxes) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      c->charsbox_y = lowered(c->charsbox_y);
      continue;
    }
    auto& n = std::get<nested_spanbox>(b);
    n.spanbox_y = lowered(n.spanbox_y);
    n.spanbox_base = lowered(n.spanbox_base);
    n.spanbox_content = close_open_boxes(*line.kids[s++], down);
  }
  line.kids.clear();
  // The list goes straight into its record: handed out by value, it was
  // moved twice more on its way there, each list left behind let go.
  return spanboxes::adopt(prepack::make_record<const spanbox_list>(std::move(line.boxes)));
}

pre_line valign_line(const css::style::style& block, const fm& m, std::vector<proto_spanbox> boxes, double y) {
  pre_line out = valign_line_on_zero(block, m, std::move(boxes), y);
  for (auto& box : out.line_boxes) move_down(box, -out.line_base);
  return out;
}

}  // namespace zelvar::pack::para_valign
