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
  const fonts::shaped_glyph* last = nullptr;
  auto take = [&](const std::vector<fonts::grapheme>& gs) {
    for (const fonts::grapheme& g : gs) {
      if (!g.base_glyph || g.base_glyph.get() == last) continue;
      last = g.base_glyph.get();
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

proto_spanbox moved(const proto_spanbox& b, double dy_down) {
  return (*util::move_proto_spanboxes(proto_spanboxes(boxes_t{b}), 0, dy_down)).front();
}

boxes_t place(const css::style::style& block, const css::style::style& s, const fm& m, vinfo& r, const boxes_t& in);

span_t place_span(const css::style::style& block, const fm& parent, const span_t& sp, vinfo& r) {
  const css::style::style& p = style_of(sp.span.spanbox_style, "span");
  const fm& n = metrics_of(sp);
  vinfo v = strut_vinfo(block, p, n);
  boxes_t kids = place(block, p, n, v, *sp.children);
  const double t = std::max(v.text_ascent, v.top), b = std::max(v.text_descent, -v.bottom);
  auto k = keyword(p);
  double a = 0;
  if (!k) a = length_of(p);
  else if (*k == va::sub) a = -parent.down / 2;
  else if (*k == va::super) a = parent.up / 2;
  else if (*k == va::text_top) a = parent.up - v.text_ascent;
  else if (*k == va::text_bottom) a = v.text_descent - parent.down;
  else if (*k == va::middle) a = (parent.up / 2 - v.text_ascent + v.text_descent) / 2;
  span_t out = sp;
  out.children = util::move_proto_spanboxes(proto_spanboxes(std::move(kids)), 0, -a);
  out.span.spanbox_y = t + a;
  out.span.spanbox_h = t + b;
  out.span.spanbox_base = a;
  if (!line_height_none(p)) {
    if (to_line(k)) {
      r.line_relative = std::max({r.line_relative, v.line_relative, t + b});
    } else {
      r.top = std::max(r.top, t + a);
      r.bottom = std::min(r.bottom, a - b);
      r.line_relative = std::max(r.line_relative, v.line_relative);
    }
  }
  return out;
}

proto_inline_box place_inline_box(const css::style::style& block, const fm& parent, const proto_inline_box& ib,
                                   vinfo& r) {
  const css::style::style& q = style_of(ib.box.box_style, "inline box");
  const used_style::used_style* u = ib.box.box_used_style.ptr().get();
  const double m = u ? double(used_style::used_margin_top(*u)) : double(0);
  const double h = util::box_margin_height(ib.box).first;
  auto k = keyword(q);
  if (to_line(k)) {
    if (!line_height_none(q)) r.line_relative = std::max(r.line_relative, h);
    return ib;
  }
  vinfo nr = r;
  double t = 0;
  if (!k || *k == va::baseline) {
    // On the box's own baseline, or on the bottom of its margin box when
    // it has none (an image, an empty block, a baseline below its bottom).
    const double margin_bottom = ib.box.box_y - ib.box.box_h - (u ? double(used_style::used_margin_bottom(*u)) : 0.0);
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
  auto [box, abs] = util::move_box_with_abs(ib.box, ib.abs_blocks, 0, ib.box.box_y - (t - m));
  return proto_inline_box{std::move(box), std::move(abs)};
}

boxes_t place(const css::style::style& block, const css::style::style& s, const fm& m, vinfo& r, const boxes_t& in) {
  boxes_t out;
  out.reserve(in.size());
  for (const proto_spanbox& b : in) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      if (!c->charsbox_cs.items.empty()) text_extent(block, s, *c, r);
      out.push_back(b);
    } else if (auto* sp = std::get_if<span_t>(&b)) {
      out.push_back(place_span(block, m, *sp, r));
    } else {
      out.push_back(place_inline_box(block, m, std::get<proto_inline_box>(b), r));
    }
  }
  return out;
}

// Moves an item down by d, leaving line-relative content where it is.
proto_spanbox shift(const proto_spanbox& b, double d) {
  if (auto* sp = std::get_if<span_t>(&b)) {
    if (to_line(keyword(style_of(sp->span.spanbox_style, "span")))) return b;
    span_t out = *sp;
    out.span.spanbox_y -= d;
    out.span.spanbox_base -= d;
    boxes_t kids;
    for (const auto& k : *sp->children) kids.push_back(shift(k, d));
    out.children = proto_spanboxes(std::move(kids));
    return out;
  }
  if (auto* ib = std::get_if<proto_inline_box>(&b))
    if (to_line(keyword(style_of(ib->box.box_style, "inline box")))) return b;
  return moved(b, d);
}

proto_spanbox align_to_line(const proto_spanbox& b, double top, double bottom) {
  if (std::holds_alternative<charsbox>(b)) return b;
  if (auto* sp = std::get_if<span_t>(&b)) {
    span_t out = *sp;
    boxes_t kids;
    for (const auto& k : *sp->children) kids.push_back(align_to_line(k, top, bottom));
    auto k = keyword(style_of(sp->span.spanbox_style, "span"));
    const double y = out.span.spanbox_y, h = out.span.spanbox_h;
    double d = 0;
    if (k == va::top) d = y - top;
    else if (k == va::bottom) d = y - (h + bottom);
    else if (k == va::center) d = y - (top + bottom + h) / 2;
    if (d != 0)
      for (auto& c : kids) c = shift(c, d);
    out.children = proto_spanboxes(std::move(kids));
    out.span.spanbox_base -= d;
    const fm& n = metrics_of(*sp);
    double pt = 0, bt = 0, pb = 0, bb = 0;
    if (auto u = sp->span.spanbox_used_style.ptr()) {
      pt = u->used_padding_top;
      pb = u->used_padding_bottom;
      bt = used_style::border_top_width(*u);
      bb = used_style::border_bottom_width(*u);
    }
    out.span.spanbox_y = out.span.spanbox_base + n.up + pt + bt;
    out.span.spanbox_h = n.up + n.down + pt + pb + bt + bb;
    return out;
  }
  const auto& ib = std::get<proto_inline_box>(b);
  auto k = keyword(style_of(ib.box.box_style, "inline box"));
  if (!to_line(k)) return b;
  const double mt = ib.box.box_used_style.ptr() ? double(used_style::used_margin_top(*ib.box.box_used_style.ptr())) : double(0);
  const double mb = ib.box.box_used_style.ptr() ? double(used_style::used_margin_bottom(*ib.box.box_used_style.ptr())) : double(0);
  const double bh = ib.box.box_h;
  double border_top = *k == va::top ? top - mt : *k == va::bottom ? bottom + mb + bh : (top + bottom + mb + mt + bh) / 2 - mt;
  auto [box, abs] = util::move_box_with_abs(ib.box, ib.abs_blocks, 0, ib.box.box_y - border_top);
  return proto_inline_box{std::move(box), std::move(abs)};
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

pre_line valign_line(const css::style::style& block, const fm& m, const std::vector<proto_spanbox>& boxes, double y) {
  vinfo v = strut_vinfo(block, block, m);
  boxes_t placed = place(block, block, m, v, boxes);
  const double top = std::max(v.text_ascent, v.top);
  const double bottom = std::min({top - v.line_relative, v.bottom, -v.text_descent});
  const double c = top - bottom;
  for (auto& b : placed) b = align_to_line(b, top, bottom);
  const bool inl = inline_strategy(block);
  const double H = inl && !quirk(block) ? v.text_ascent + v.text_descent : used_line_height(block);
  double b = 0, h = 0;
  using lss = css::box::line_stacking_strategy;
  lss strategy = css::style::line_stacking_strategy(block);
  if (strategy == lss::grid_height && H == 0) strategy = lss::inline_line_height;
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
  pre_line out;
  out.line_boxes = *util::move_proto_spanboxes(proto_spanboxes(std::move(placed)), 0, -b);
  out.line_base = b;
  out.line_height = h;
  return out;
}

}  // namespace zelvar::pack::para_valign
