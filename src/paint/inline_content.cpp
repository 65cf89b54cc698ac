// What lies on lines: runs of text with their ellipsis cut and their
// marking, nested spans with their backgrounds, borders and decorations,
// and atomic inline boxes painted as contexts of their own. Decorations are
// drawn stretch by stretch as the walk meets text and inline boxes, from a
// state threaded through the line, so a line under a span and its
// neighbours is one unbroken pattern.
#include <algorithm>
#include <array>
#include <cmath>

#include "base/abort.h"
#include "base/stack_guard.h"
#include "base/utf8.h"
#include "css/style/queries.h"
#include "fonts/font_metrics.h"
#include "fonts/glyphs.h"
#include "paint/page_content.h"
#include "paint/paint_color.h"
#include "paint/paint_parts.h"
#include "paint/text_shadow.h"
#include "pdf/content_item.h"

namespace zelvar::writepdf::page_content {

namespace sc = stacking_context;
namespace nb = sc::sc_node_box_alt;
namespace ci = pdf::content_item;
using fonts::grapheme;
using text::text_segment;

namespace {

// ---- Measuring for the ellipsis cut ----
//
// The width of a sequence of graphemes is a sum of steps, each depending
// only on a grapheme and the one walked before it (a cursive attachment
// starts from its predecessor's start), so every prefix and suffix of a run
// is measured from running sums: one pass per run however long the line.

struct measure {
  bool vertical = false;
  double size = 0, spacing = 0;

  double width0(const grapheme& g) const {
    const double s = fonts::glyph_font_size(*g.base_glyph, size);
    return s * fonts::glyph_advance(vertical, g, size).second + s * g.kerning;
  }
  // How far the pen moves for `cur` walked after `prev` (none: first).
  double step(const grapheme* prev, const grapheme& cur) const {
    // A mark the font left apart from its letter moves the letter's
    // spacing after itself (see fonts::letter_spacings).
    const bool apart = spacing != 0 && prev && fonts::continues_cluster(*prev, cur);
    const double w = width0(cur) + (apart ? 0.0 : spacing);
    const auto* a = std::get_if<fonts::adjust_anchor>(&cur.place.value());
    if (!a) return w;
    const double s = fonts::glyph_font_size(*cur.base_glyph, size);
    if (!prev) return a->first.x * s - a->second.x * s + w;
    const double before = fonts::glyph_font_size(*prev->base_glyph, size);
    return a->first.x * before - a->second.x * s + w - width0(*prev);
  }
  // The steps of a walk over `gs` in the order given, after `prev`.
  double walk(const grapheme* prev, const std::vector<const grapheme*>& gs) const {
    double t = 0;
    for (const grapheme* g : gs) {
      t += step(prev, *g);
      prev = g;
    }
    return t;
  }
  double advance(bool rtl, std::span<const grapheme> gs) const {
    return fonts::graphemes_advance(rtl, vertical, gs, spacing, size).second;
  }
};

std::vector<const grapheme*> in_order(const std::vector<grapheme>& gs, bool reversed) {
  std::vector<const grapheme*> out;
  out.reserve(gs.size());
  for (const auto& g : gs) out.push_back(&g);
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

constexpr double cut_slack = 1e-6;

// Whether a cut before g[k] (0 < k < size) would part a character the font
// left in pieces; right-to-left runs are held in visual order.
bool cut_inside(bool rtl, const std::vector<grapheme>& g, std::size_t k) {
  return rtl ? fonts::continues_cluster(g[k], g[k - 1]) : fonts::continues_cluster(g[k - 1], g[k]);
}

// The longest prefix P (at least one grapheme) with x + advance(P then E)
// <= x1 + slack, as the run (x, P then E); none when no prefix fits.
std::optional<text_segment> cut_prefix(const measure& m, bool rtl, const text_segment& run, const graphemes& e,
                                       double x1) {
  const auto& g = run.second;
  const std::size_t n = g.size();
  if (n == 0) return std::nullopt;
  // total(k) for the walk P_k then E (left to right), or reversed E then
  // reversed P_k (right to left).
  std::vector<double> part(n + 1, 0);  // the P part of the walk, k = 1..n
  double e_fixed = 0;                  // the E part that does not touch P
  if (!rtl) {
    for (std::size_t k = 1; k <= n; ++k) part[k] = part[k - 1] + m.step(k >= 2 ? &g[k - 2] : nullptr, g[k - 1]);
    std::vector<const grapheme*> rest;
    for (std::size_t j = 1; j < e.size(); ++j) rest.push_back(&e[j]);
    e_fixed = m.walk(&e[0], rest);
  } else {
    // Reversed P_k is g[k-1], ..., g[0]: pairs (g[i+1], g[i]) for i < k-1.
    for (std::size_t k = 2; k <= n; ++k) part[k] = part[k - 1] + m.step(&g[k - 1], g[k - 2]);
    e_fixed = m.walk(nullptr, in_order(e, true));
  }
  for (std::size_t k = n; k >= 1; --k) {
    if (k < n && cut_inside(rtl, g, k)) continue;
    const double joint = !rtl ? m.step(&g[k - 1], e[0]) : m.step(&e[0], g[k - 1]);
    const double total = part[k] + joint + e_fixed;
    if (run.first + total <= x1 + cut_slack) {
      std::vector<grapheme> kept(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(k));
      kept.insert(kept.end(), e.begin(), e.end());
      return text_segment{run.first, std::move(kept)};
    }
  }
  return std::nullopt;
}

// The longest suffix S (at least one grapheme) with right - advance(E then
// S) >= x0 - slack, as the run (right - that advance, E then S).
std::optional<text_segment> cut_suffix(const measure& m, bool rtl, const text_segment& run, const graphemes& e,
                                       double x0) {
  const auto& g = run.second;
  const std::size_t n = g.size();
  if (n == 0) return std::nullopt;
  const double right = run.first + m.advance(rtl, g);
  std::vector<double> part(n + 1, 0);  // the S part of the walk for S = g[j..n)
  double e_fixed = 0;
  if (!rtl) {
    // E then g[j], ..., g[n-1]: pairs (g[i-1], g[i]) for i > j.
    for (std::size_t j = n - 1; j-- > 0;) part[j] = part[j + 1] + m.step(&g[j], g[j + 1]);
    e_fixed = m.walk(nullptr, in_order(e, false));
  } else {
    // g[n-1], ..., g[j] then reversed E.
    part[n - 1] = m.step(nullptr, g[n - 1]);
    for (std::size_t j = n - 1; j-- > 0;) part[j] = part[j + 1] + m.step(&g[j + 1], g[j]);
    auto rev = in_order(e, true);
    std::vector<const grapheme*> rest(rev.begin() + 1, rev.end());
    e_fixed = m.walk(rev[0], rest);
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (j > 0 && cut_inside(rtl, g, j)) continue;
    const double joint = !rtl ? m.step(&e.back(), g[j]) : m.step(&g[j], e.back());
    const double total = part[j] + joint + e_fixed;
    if (right - total >= x0 - cut_slack) {
      std::vector<grapheme> kept(e.begin(), e.end());
      kept.insert(kept.end(), g.begin() + static_cast<std::ptrdiff_t>(j), g.end());
      return text_segment{right - total, std::move(kept)};
    }
  }
  return std::nullopt;
}

std::vector<text_segment> cut_right(const measure& m, bool rtl, const std::vector<text_segment>& runs,
                                    const graphemes& e, double x1) {
  if (runs.empty()) return runs;
  const text_segment& last = runs.back();
  if (last.first < x1) {
    if (last.first + m.advance(rtl, last.second) <= x1 + cut_slack) return runs;
    if (auto cut = cut_prefix(m, rtl, last, e, x1)) {
      std::vector<text_segment> out(runs.begin(), runs.end() - 1);
      out.push_back(std::move(*cut));
      return out;
    }
  }
  for (std::size_t i = runs.size() - 1; i-- > 0;) {
    if (runs[i].first >= x1) continue;
    if (auto cut = cut_prefix(m, rtl, runs[i], e, x1)) {
      std::vector<text_segment> out(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(i));
      out.push_back(std::move(*cut));
      return out;
    }
  }
  return runs;
}

std::vector<text_segment> cut_left(const measure& m, bool rtl, const std::vector<text_segment>& runs,
                                   const graphemes& e, double x0) {
  if (runs.empty()) return runs;
  const text_segment& first = runs.front();
  const double first_end = first.first + m.advance(rtl, first.second);
  if (first_end > x0) {
    if (first.first >= x0 - cut_slack) return runs;
    if (auto cut = cut_suffix(m, rtl, first, e, x0)) {
      std::vector<text_segment> out{std::move(*cut)};
      out.insert(out.end(), runs.begin() + 1, runs.end());
      return out;
    }
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (runs[i].first + m.advance(rtl, runs[i].second) <= x0) continue;
    if (auto cut = cut_suffix(m, rtl, runs[i], e, x0)) {
      std::vector<text_segment> out{std::move(*cut)};
      out.insert(out.end(), runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, runs.end());
      return out;
    }
  }
  return runs;
}

// ---- Text runs ----

// Layout's letter spacing (0 for "normal"). Read here rather than through
// layout's text-measure header, which declares the colour-conversion
// setting as a struct and so cannot be included beside the painters.
double letter_spacing_of(const css::style::style& s) {
  if (const auto* l = std::get_if<css::box::letter_spacing_length>(&css::style::letter_spacing(s))) return l->value;
  return 0;
}

run_kind kind_of(const pack::charsbox_type& t, char32_t& code_point) {
  namespace k = pack::charsbox_type_alt;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, k::normal>) return run_kind::normal;
        if constexpr (std::is_same_v<T, k::hyphenate_chars>) return run_kind::hyphenate_chars;
        if constexpr (std::is_same_v<T, k::charlike_space>) {
          code_point = x.code_point;
          return run_kind::charlike_space;
        }
        if constexpr (std::is_same_v<T, k::pre_space>) return run_kind::pre_space;
        if constexpr (std::is_same_v<T, k::newline>) return run_kind::newline;
        if constexpr (std::is_same_v<T, k::leader>) return run_kind::leader;
        if constexpr (std::is_same_v<T, k::indent>) return run_kind::indent;
        return run_kind::glue;
      },
      t);
}

bool is_referenced(const write_info& ctx, const ci::content_item& item) {
  if (!ctx.mark_content) return false;
  const ci::content_item_state st = ci::content_item_state_cell(item);
  if (std::holds_alternative<ci::content_item_finalised>(st))
    abort::abort("write_charsbox: content item already finalised");
  return std::holds_alternative<ci::content_item_referenced>(st);
}

// Puts back the spaces line breaking took off the run's ends.
void restore_spaces(const measure& m, bool rtl, const pack::charsbox_lrspace& lr, std::vector<text_segment>& runs) {
  namespace l = pack::charsbox_lrspace_alt;
  if (runs.empty()) return;
  auto before = [&](const pack::grapheme_array& g) {
    auto& first = runs.front();
    first.first -= m.advance(rtl, g.items);
    first.second.insert(first.second.begin(), g.items.begin(), g.items.end());
  };
  auto after = [&](const pack::grapheme_array& g) {
    auto& last = runs.back().second;
    last.insert(last.end(), g.items.begin(), g.items.end());
  };
  if (const auto* s = std::get_if<l::lspace>(&lr)) before(s->space);
  if (const auto* s = std::get_if<l::rspace>(&lr)) after(s->space);
  if (const auto* s = std::get_if<l::lrspace>(&lr)) {
    before(s->before);
    after(s->after);
  }
}

// ---- Decorations ----

void push_decorations(const write_info& ctx, const text_deco::text_deco_accum& state, double a, double b,
                      drawings& first, drawings& second) {
  // Most stretches of text are under no decorating style: they draw no
  // line, and making the two empty drawings to find that out cost more
  // than the rest of the stretch's bookkeeping.
  if (state.tda_styles.empty()) return;
  auto [under, through] = text_deco::draw_decorations(ctx.info0.color_opts, ctx.info0.color_conversion, state, a, b);
  if (!gir::is_empty(under))
    first.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::layout, std::move(under)));
  if (!gir::is_empty(through))
    second.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::layout, std::move(through)));
}

std::optional<std::pair<double, double>> margins_of(const used_style::used_style& u) {
  if (const auto* m = std::get_if<used_style::four_used_margins>(&u.used_margins))
    return std::pair{m->used_margin_left0, m->used_margin_right0};
  return std::nullopt;
}

// The horizontal extent of a span with its margins.
std::pair<double, double> span_extent(const pack::nested_spanbox& sp) {
  const auto m = margins_of(used_of(sp.spanbox_used_style.ptr())).value_or(std::pair{0.0, 0.0});
  const double x = sp.spanbox_x - sp.spanbox_dx;
  return std::pair{x - m.first, x + double(sp.spanbox_w) + m.second};
}

// The horizontal extent of an inline-level node with its margins.
std::optional<std::pair<double, double>> inline_extent(const sc::sc_node& n) {
  if (const auto* s = std::get_if<nb::spanbox>(&n.info.box)) return span_extent(*s->span);
  if (const auto* b = std::get_if<nb::inline_box>(&n.info.box)) {
    const auto m = margins_of(used_of(*b->box)).value_or(std::pair{0.0, 0.0});
    return std::pair{b->box->box_x - m.first, b->box->box_x + b->box->box_w + m.second};
  }
  return std::nullopt;
}

const graphemes* ellipsis_of(const pack::grapheme_list& l) { return l.items.empty() ? nullptr : &l.items; }

const font_metrics::font_metrics_scaled& metrics_of(const pack::held<font_metrics::font_metrics_scaled>& m) {
  static const font_metrics::font_metrics_scaled none{};
  return m.ptr() ? *m.ptr() : none;
}

// The text shadows of one painted piece, as a layout artifact; nothing for
// a piece that casts none (a nested span draws its own).
void push_text_shadows(const write_info& ctx, const css::style::style& s, const gir::graphics_object& piece,
                       drawings& out) {
  const auto& shadows = css::style::text_shadow(s);
  if (shadows.empty()) return;
  const auto source = text_shadow::shadow_source(piece);
  if (gir::paints_nothing(source)) return;
  const auto g = text_shadow::text_shadows(ctx.info0.color_opts, css::style::zelvar_filter_resolution(s),
                                           paint_color::conversion_flag(ctx.info0.color_conversion, s), source,
                                           shadows);
  if (gir::paints_nothing(g)) return;
  // Readers take every shown glyph for text, whatever its colour: the
  // shadows' copies stand for no text at all, so the text reads once.
  const gir::graphics_object silent = gir::annotated{
      g, gir::marked_content{pdf::marked_content_tag_special{"Span"}, ci::null_content_item(), std::string{}}};
  out.push_back(maybe_mark_artifact(marks_of(ctx), artifact_type::layout, silent));
}

// Each piece after its text shadows; with a clip, each piece is clipped
// and its shadows are not. Without shadows the pieces share one clip. The
// pieces are taken: a line's words pass through here on their way up.
// Without shadows or a clip this is a plain move; paint_linebox and
// paint_nested_spanbox skip it then: change all three together.
void paint_text_shadows_and_clip(const write_info& ctx, const css::style::style& s, drawings& pieces,
                                 const std::optional<gir::subpath>& clip, drawings& out) {
  if (css::style::text_shadow(s).empty()) {
    if (!clip || pieces.empty()) {
      out.insert(out.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
      return;
    }
    drawings clipped{clip_evenodd(*clip)};
    clipped.insert(clipped.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    out.push_back(gir::save(gir::to_graphics_object(std::move(clipped))));
    return;
  }
  for (const auto& piece : pieces) {
    push_text_shadows(ctx, s, piece, out);
    out.push_back(clip ? gir::save(gir::append(clip_evenodd(*clip), piece)) : piece);
  }
}

// A line with its items: those of its node, or for a plain line (which has
// none) its runs.
void paint_linebox(const write_info& ctx, const css::style::style& style, sc::sc_label label,
                   const pack::linebox& line, const sc::inline_item_list& items, drawings& out) {
  double x = line.linebox_x, w = line.linebox_w;
  if (line.linebox_indent) {
    x += *line.linebox_indent;
    w -= *line.linebox_indent;
  }
  auto state = text_deco::line_state(css::style::visibility(style), line.linebox_content_order,
                                     metrics_of(line.linebox_font_metrics), ctx.text_decos, x, x + w,
                                     line.linebox_base);
  // Without shadows the words are the line's drawing as they are, painted
  // where they stay rather than gathered first and moved over.
  if (css::style::text_shadow(style).empty()) {
    paint_line_content(ctx, style, ellipsis_of(line.linebox_ellipsis), label, items.items(), out, state);
    return;
  }
  drawings pieces;
  paint_line_content(ctx, style, ellipsis_of(line.linebox_ellipsis), label, items.items(), pieces, state);
  paint_text_shadows_and_clip(ctx, style, pieces, std::nullopt, out);
}

// A plain line of a paragraph, as paint_inline_node paints the node of a
// line that holds more: only in its own context, and without touching the
// decoration state around it (a line has an extent of none there, and
// starts a state of its own).
void paint_plain_line(const write_info& ctx, const css::style::style& style, sc::sc_label label,
                      const sc::inline_item& item, drawings& out) {
  if (item.label != label) return;
  const pack::linebox& line = *item.line;
  paint_linebox(ctx, style, label, line,
                sc::inline_item_list(line.linebox_content, line.linebox_content_order, item.label), out);
}

// The decorations pending before an inline-level item at `extent`, drawn
// up to it, and the state moved past it.
void decorate_up_to(const write_info& ctx, text_deco::text_deco_accum& state, std::pair<double, double> extent,
                    drawings& out) {
  const auto pend = text_deco::pending(state);
  if (!pend) return;
  const auto [order, p] = *pend;
  const auto [e0, e1] = extent;
  const bool reversed = order == pack::content_order::reverse_of_logical_order;
  if (!reversed ? e0 > p : e1 < p) {
    drawings first, second;
    if (!reversed)
      push_decorations(ctx, state, p, e0, first, second);
    else
      push_decorations(ctx, state, e1, p, first, second);
    move_onto(out, first);
    move_onto(out, second);
    text_deco::advance_in_place(state, e1, e0);
  }
}

// Whether an inline-level item of the given style drops the decorations
// of the line around it.
bool drops_decorations(const write_info& ctx, const css::style::style* own) {
  return own && !ctx.text_decos.empty() && !css::style::queries::is_in_flow(*own);
}

void paint_spanbox(const write_info& ctx, sc::sc_label label, const pack::nested_spanbox& span,
                   const sc::inline_item_list& items, drawings& out, text_deco::text_deco_accum& state);

// ctx, or when `drop` a copy of it without the text decorations, kept in
// `keep`: the context is copied only where decorations are dropped.
const write_info& without_decorations(const write_info& ctx, bool drop, changed_context& keep) {
  if (!drop) return ctx;
  keep = ctx;
  keep->text_decos.clear();
  return *keep;
}

// A plain span, as paint_inline_node paints the node of a span that holds
// more (or begins a context of its own, which a plain span does not).
void paint_plain_span(const write_info& ctx, sc::sc_label label, const sc::inline_item& item, drawings& out,
                      text_deco::text_deco_accum& state) {
  if (item.label != label) return;
  const pack::nested_spanbox& span = *item.span;
  decorate_up_to(ctx, state, span_extent(span), out);
  changed_context undecorated;
  paint_spanbox(without_decorations(ctx, drops_decorations(ctx, span.spanbox_style.ptr().get()), undecorated), label,
                span,
                sc::inline_item_list(span.spanbox_content, span.spanbox_content_order, item.label), out, state);
}

// One item of a line that is not a run of characters, nor a plain line or
// span (paint_plain_line, paint_plain_span); `state` is left as the state
// after it.
void paint_inline_node(const write_info& ctx, const css::style::style& style, sc::sc_label label,
                       const sc::sc_node& node, drawings& out, text_deco::text_deco_accum& state) {
  if (node.label != label || !std::holds_alternative<sc::inlinelevel_descendant>(node.info.descendant_type)) {
    if (node.info.sub_labels.contains(label))
      paint_line_content(ctx, style, nullptr, label,
                         sc::inline_item_list(node, pack::content_order::same_as_logical_order).items(), out, state);
    return;
  }
  const auto extent = inline_extent(node);
  if (extent) decorate_up_to(ctx, state, *extent, out);
  if (const auto* begun = std::get_if<sc::begin_new_context>(&node.type)) {
    // An atomic inline drops the line's decorations; the context is copied
    // only when there are some to drop.
    changed_context undecorated;
    paint_sc_node(without_decorations(ctx, std::holds_alternative<nb::inline_box>(node.info.box) &&
                                               !ctx.text_decos.empty(),
                                      undecorated),
                  begun->label, node, out);
    if (std::holds_alternative<nb::spanbox>(node.info.box) && extent)
      text_deco::advance_in_place(state, extent->first, extent->second);
    return;
  }
  // The context is copied only where the node drops the decorations.
  changed_context undecorated;
  const write_info& c =
      without_decorations(ctx, drops_decorations(ctx, sc::sc_node_style(node.info.box)), undecorated);
  if (std::holds_alternative<nb::inline_box>(node.info.box)) {
    // Its lines cast their own shadows; the line around it must not cast
    // them a second time.
    drawings d;
    paint_box_node(single_layer{self_inline{}}, c, label, node, d);
    if (!d.empty())
      out.push_back(gir::annotated{gir::to_graphics_object(std::move(d)), gir::do_not_apply_text_shadow{}});
  } else if (std::holds_alternative<nb::spanbox>(node.info.box)) {
    paint_nested_spanbox(c, label, node, out, state);
  } else if (const auto* l = std::get_if<nb::linebox>(&node.info.box)) {
    const pack::linebox& line = *l->line;
    paint_linebox(c, style, label, line, sc::inline_item_list(node, line.linebox_content_order), out);
  }
}

}  // namespace

std::vector<text_segment> cut_runs_for_ellipsis(const std::vector<text_segment>& runs, const graphemes& ellipsis,
                                                double x0, double x1, bool right_to_left, bool vertical,
                                                double font_size, double letter_spacing) {
  if (ellipsis.empty()) return runs;
  const measure m{vertical, font_size, letter_spacing};
  return cut_left(m, right_to_left, cut_right(m, right_to_left, runs, ellipsis, x1), ellipsis, x0);
}

namespace {

// What a line's style gives every run of characters painted in it: read
// once for the runs of a line rather than once per word.
struct chars_setting {
  std::optional<paint_color::paint_color> fill;
  gir::conversion conversion{};
  double size = 0, spacing = 0;
  // What the text objects open with, when there is a fill: the words of a
  // line open alike, and finding the shared opening again cost a word as
  // much as its glyphs' bookkeeping.
  std::shared_ptr<const text::text_ops> opening;
};

// Whether two computed colours are the same bit for bit: only RGB colours,
// with or without alpha, are compared; others never match.
bool same_color_bits(const css::color::color& a, const css::color::color& b) {
  namespace computed = css::color::computed;
  using paint_color::same_bits;
  if (const auto* x = std::get_if<computed::rgb>(&a.v)) {
    const auto* y = std::get_if<computed::rgb>(&b.v);
    return y && same_bits(x->red, y->red) && same_bits(x->green, y->green) && same_bits(x->blue, y->blue);
  }
  if (const auto* x = std::get_if<computed::rgba>(&a.v)) {
    const auto* y = std::get_if<computed::rgba>(&b.v);
    return y && same_bits(x->red, y->red) && same_bits(x->green, y->green) && same_bits(x->blue, y->blue) &&
           same_bits(x->alpha, y->alpha);
  }
  return false;
}

// The lines of a paragraph, and most paragraphs of a page, are painted one
// after another in the same colour, size and spacing, and the runs between
// them (links, emphasis in another colour) in one of a few others: the
// settings of the last few kinds are kept per thread, with what each was
// worked out from, and one is worked out again only when none matches.
// Keeping the last one alone worked out the setting again, opening and all,
// at every switch between body text and a link. The answer is the kept one
// itself, good until the next call: painting a run of characters asks for
// no setting.
const chars_setting& chars_setting_of(const write_info& ctx, const css::style::style& s) {
  struct kept {
    bool valid = false;
    metadata::color_options opts{};
    css::color::color colour;
    chars_setting setting;
  };
  constexpr std::size_t kinds = 4;
  thread_local std::array<kept, kinds> kept_kinds;
  thread_local std::size_t last = 0;  // the one answered last, looked at first
  const css::color::color& colour = css::style::color(s);
  const gir::conversion conversion = paint_color::conversion_flag(ctx.info0.color_conversion, s);
  const double size = s.font_size.value, spacing = letter_spacing_of(s);
  auto matches = [&](const kept& k) {
    return k.valid && k.opts == ctx.info0.color_opts && k.setting.conversion == conversion &&
           paint_color::same_bits(k.setting.size, size) && paint_color::same_bits(k.setting.spacing, spacing) &&
           same_color_bits(k.colour, colour);
  };
  for (std::size_t i = 0; i < kinds; ++i) {
    const std::size_t at = (last + i) % kinds;
    if (matches(kept_kinds[at])) {
      last = at;
      return kept_kinds[at].setting;
    }
  }
  // The one after the last answered, in turn.
  last = (last + 1) % kinds;
  kept& k = kept_kinds[last];
  k.valid = false;
  chars_setting& c = k.setting;
  c = {paint_color::css_to_pdf_color(ctx.info0.color_opts, colour), conversion, size, spacing, nullptr};
  if (c.fill)
    c.opening = text::opening_of(c.conversion, text::glyph_info{{}, c.size, c.spacing},
                                 text::normal_info{c.fill->color, c.fill->opacity, c.fill->overprint, 0});
  k.valid = true;
  k.opts = ctx.info0.color_opts;
  k.colour = colour;
  return c;
}

// A box drawing a glyph in a use whose text its font's record does not give
// would copy out as the record's text, and one drawing a cluster's glyphs
// out of text order would copy out its characters in drawing order; the
// box then reads as the text of its own uses, in reading order: a
// right-to-left box keeps its graphemes in the order they are drawn, so
// they are read from its end. Nothing for the common box, whose every
// glyph reads as its record.
std::optional<std::string> own_text(std::span<const text::segment_view> views, bool rtl) {
  const auto differs = [](const fonts::grapheme& g) {
    return fonts::walk_in_order(
        g, [](const fonts::grapheme& m) { return m.base_glyph && (m.base_glyph->own_text || m.base_glyph->reordered); });
  };
  if (std::none_of(views.begin(), views.end(), [&](const text::segment_view& v) {
        return std::any_of(v.graphemes.begin(), v.graphemes.end(), differs);
      }))
    return std::nullopt;
  std::vector<std::string> texts;
  for (const text::segment_view& v : views)
    for (const fonts::grapheme& g : v.graphemes) {
      std::string& t = texts.emplace_back();
      fonts::walk_in_order(g, [&](const fonts::grapheme& m) {
        if (!m.base_glyph) return false;
        const fonts::shaped_glyph& s = *m.base_glyph;
        if (s.reordered)
          for (char32_t c : s.cluster_text) utf8::append_encoded(t, c);
        else if (!s.unicodes.empty())
          for (char32_t c : s.unicodes) utf8::append_encoded(t, c);
        else if (!s.own_text && s.origin != 0)
          utf8::append_encoded(t, s.origin);
        return false;
      });
    }
  if (rtl) std::reverse(texts.begin(), texts.end());
  std::string out;
  for (const std::string& t : texts) out += t;
  return out;
}

gir::graphics_object with_own_text(std::optional<std::string> text, gir::graphics_object g) {
  if (!text || gir::is_empty(g)) return g;
  return gir::annotated{std::move(g), gir::marked_content{pdf::marked_content_tag_special{"Span"},
                                                          ci::null_content_item(), std::move(*text)}};
}

void write_charsbox(const write_info& ctx, const chars_setting& setting, const graphemes* ellipsis,
                    const pack::charsbox& c, drawings& out) {
  const auto& fill = setting.fill;
  // The box's own graphemes are painted where layout keeps them; a copy is
  // made only when an ellipsis cuts them or spaces are put back.
  // Most boxes have no further runs: their one view needs no list.
  const text::segment_view own{c.charsbox_x, c.charsbox_cs.items};
  // A box with further runs (a justified line's, one between every two
  // stretched spaces), or whose runs are copied below, lists its views in
  // one list kept per thread, which keeps its room from one box to the
  // next: nothing painted while the views are read paints another box.
  // The views are written over the list's first places, which it keeps
  // from box to box: appending them one at a time went out of line for
  // every run of a justified line.
  thread_local std::vector<text::segment_view> kept_views;
  std::vector<text::segment_view>& more = kept_views;
  std::size_t count = 1;
  if (!c.charsbox_extra->empty()) {
    count += c.charsbox_extra->size();
    if (more.size() < count) more.resize(count);
    text::segment_view* v = more.data();
    *v = own;
    for (const auto& extra : *c.charsbox_extra) *++v = {extra.content_x, extra.content_cs.items};
  }
  std::span<const text::segment_view> views = count == 1 ? std::span(&own, 1) : std::span(more.data(), count);
  const bool any =
      std::any_of(views.begin(), views.end(), [](const text::segment_view& r) { return !r.graphemes.empty(); });
  if (!fill || !any) return;
  const bool rtl = c.direction == css::box::direction::rtl;
  const bool vertical = c.charsbox_writing_mode == css::box::writing_mode::vertical;
  const double size = setting.size, spacing = setting.spacing;
  const measure m{vertical, size, spacing};
  const bool cut = ellipsis && !ellipsis->empty() && !ctx.clips.empty();
  const bool spaces = ctx.mark_content && !std::holds_alternative<pack::charsbox_lrspace_alt::no_lrspace>(c.charsbox_lrspace);
  // Made only for a copy: most boxes have none, and even an empty list
  // costs a call to release.
  std::optional<std::vector<text_segment>> runs;
  if (cut || spaces) {
    runs.emplace();
    runs->reserve(views.size());
    for (const auto& v : views) runs->push_back({v.x, {v.graphemes.begin(), v.graphemes.end()}});
  }
  if (cut) {
    double x0 = ctx.clips.front().first, x1 = ctx.clips.front().second;
    for (const auto& [l, r] : ctx.clips) {
      x0 = std::max(x0, l);
      x1 = std::min(x1, r);
    }
    *runs = cut_left(m, rtl, cut_right(m, rtl, *runs, *ellipsis, x1), *ellipsis, x0);
  }
  const bool marked = is_referenced(ctx, c.charsbox_content_item);
  if (spaces) restore_spaces(m, rtl, c.charsbox_lrspace, *runs);
  if (runs) {
    more.clear();
    for (const auto& [x, g] : *runs) more.push_back({x, g});
    views = more;
  }
  const text::glyph_info info{{}, size, spacing};
  // Untagged text has no second object, and its text object is its drawing
  // itself, moved out rather than passed through the marking as a copy:
  // every word painted comes this way.
  if (!ctx.mark_content && !ctx.mark_artifacts) {
    const auto draw = [&](std::span<const text::segment_view> vs) {
      return text::write_untagged_charsbox_glyphs(info, c.charsbox_y, rtl, vertical, vs, ctx.subfonts,
                                                  setting.opening);
    };
    std::optional<std::string> own = own_text(views, rtl);
    // Untagged, the views of a justified line hold no text for the stretched
    // spaces between them: one text for the whole box would run its words
    // together, so each view carries its own, and a reader still finds the
    // words apart by the gaps between them.
    if (own && views.size() > 1) {
      for (const text::segment_view& v : views) {
        const std::span<const text::segment_view> one(&v, 1);
        gir::graphics_object text = with_own_text(own_text(one, rtl), draw(one));
        if (!gir::is_empty(text)) out.push_back(std::move(text));
      }
      return;
    }
    gir::graphics_object text = with_own_text(std::move(own), draw(views));
    if (!gir::is_empty(text)) out.push_back(std::move(text));
    return;
  }
  auto [text, secondary] = text::write_charsbox_glyphs(
      setting.conversion, info, text::normal_info{fill->color, fill->opacity, fill->overprint, c.charsbox_y}, rtl,
      vertical, marked && rtl, marked, views, ctx.subfonts, &setting.opening);
  char32_t code_point = 0;
  const run_kind kind = kind_of(c.charsbox_type, code_point);
  auto g = mark_text_run(marks_of(ctx), c.charsbox_content_item, rtl, kind, code_point,
                         with_own_text(own_text(views, rtl), std::move(text)), secondary);
  if (!gir::is_empty(g)) out.push_back(std::move(g));
}

}  // namespace

void write_charsbox(const write_info& ctx, const css::style::style& s, const graphemes* ellipsis,
                    const pack::charsbox& c, drawings& out) {
  write_charsbox(ctx, chars_setting_of(ctx, s), ellipsis, c, out);
}

void paint_line_content(const write_info& ctx, const css::style::style& style, const graphemes* ellipsis,
                        sc::sc_label label, std::span<const sc::inline_item> items, drawings& out,
                        text_deco::text_deco_accum& state) {
  stack_guard::run([&] {
    std::size_t i = 0;
    while (i < items.size()) {
      if (items[i].line) {
        paint_plain_line(ctx, style, label, items[i], out);
        ++i;
        continue;
      }
      if (items[i].span) {
        paint_plain_span(ctx, label, items[i], out, state);
        ++i;
        continue;
      }
      if (!items[i].chars) {
        paint_inline_node(ctx, style, label, *items[i].node, out, state);
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < items.size() && items[j].chars) ++j;
      if (css::style::visibility(style) == css::box::visibility::hidden) {
        i = j;
        continue;
      }
      const auto& first = *items[i].chars;
      const auto& last = *items[j - 1].chars;
      const double x1 = std::min<double>(first.charsbox_x, last.charsbox_x);
      const double x2 = std::max<double>(first.charsbox_x + first.charsbox_w, last.charsbox_x + last.charsbox_w);
      double a = x1, b = x2;
      if (const auto pend = text_deco::pending(state)) {
        if (pend->first == pack::content_order::reverse_of_logical_order)
          b = pend->second;
        else
          a = pend->second;
      }
      // The decorations are made before the text they go under and over:
      // both only read the line, and so the words' drawings (every word
      // painted) are written where they stay rather than gathered and moved.
      // Those under the text go straight to their place.
      drawings second_deco;
      if (a < b) {
        push_decorations(ctx, state, a, b, out, second_deco);
        text_deco::advance_in_place(state, x1, x2);
      }
      // Room for a drawing a run, made at once: growing a word at a time
      // moved the line's drawings over and over. At least doubled, so that
      // the runs of a line with many spans still cost linear time.
      if (out.capacity() - out.size() < j - i) out.reserve(std::max(out.size() + (j - i), 2 * out.capacity()));
      const chars_setting& setting = chars_setting_of(ctx, style);
      for (std::size_t k = i; k < j; ++k) write_charsbox(ctx, setting, ellipsis, *items[k].chars, out);
      move_onto(out, second_deco);
      i = j;
    }
  });
}

void paint_nested_spanbox(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, drawings& out,
                          text_deco::text_deco_accum& state) {
  const pack::nested_spanbox& span = *std::get<nb::spanbox>(node.info.box).span;
  paint_spanbox(ctx, label, span, sc::inline_item_list(node, span.spanbox_content_order), out, state);
}

namespace {

// A span with the items walked for it: its node's, or a plain span's own.
void paint_spanbox(const write_info& ctx, sc::sc_label label, const pack::nested_spanbox& span,
                   const sc::inline_item_list& items, drawings& out, text_deco::text_deco_accum& state) {
  const css::style::style& s = *span.spanbox_style;
  const auto& u = used_of(span.spanbox_used_style.ptr());
  const double x = span.spanbox_x, y = span.spanbox_y, w = span.spanbox_w, h = span.spanbox_h;
  const used_style::box_rect rect{x, y, w, h};

  // 1. The decoration states inside and after the span.
  const auto content = used_style::border_box_to_content_box(u, rect);
  const double c1 = content.x, c2 = content.x + content.width;
  std::optional<double> base;
  if (std::holds_alternative<css::box::position_relative>(s.position)) base = span.spanbox_base;
  auto inner = text_deco::span_state(span.spanbox_content_order, base, css::style::visibility(s), state, c1, c2);
  if (text_deco::has_text_decoration(s))
    inner = text_deco::add_decorations(metrics_of(span.spanbox_font_metrics), span.spanbox_style.ptr(),
                                       std::move(inner), c1, c2, span.spanbox_base);
  const auto m = margins_of(u).value_or(std::pair{0.0, 0.0});
  // The state after the span is the one before it moved on; the span's
  // content reads only its own.
  text_deco::advance_in_place(state, x - span.spanbox_dx - m.first, x - span.spanbox_dx + w + m.second);

  // 3. A drop shadow's group is drawn in the line's coordinates, so inside
  // it neither the transforms around the span nor the page's count.
  std::optional<filter::filter_kind> css_filter;
  if (!css::style::filter(s).empty()) css_filter = filter::simple{css::style::filter(s)};
  const auto top = css_filter ? filter_add::separate_top_layer_of(*css_filter) : std::nullopt;
  // The context is copied only for such a group: nearly every span paints
  // in its line's as it is.
  changed_context grouped;
  if (top) {
    grouped = ctx;
    grouped->info0.page_transform = matrix::identity();
    grouped->transform = matrix::identity();
  }
  const write_info& c = grouped ? *grouped : ctx;

  // 2. Its own backgrounds and borders. Most spans (a link, an emphasis)
  // end as the one drawing of their words.
  spare_drawings kept;
  drawings& d = *kept;
  if (css::style::visibility(s) != css::box::visibility::hidden) {
    paint_backgrounds(c, s, u, u.background_image, rect, d);
    draw_box_borders(c, s, u, rect, d);
  }

  // 4, 5. The content after its shadows, clipped by the span's overflow.
  const graphemes* ellipsis = nullptr;
  if (const auto* sub = std::get_if<pack::spanbox_sub_info_alt::spanbox_sub_info>(&span.spanbox_sub_info))
    ellipsis = ellipsis_of(sub->spanbox_ellipsis);
  std::optional<gir::subpath> clip;
  if (css::box::overflow_clips(css::style::overflow(s))) clip = overflow_clip(u, x, y, w, h, ctx.clips).first;
  if (!clip && css::style::text_shadow(s).empty()) {
    // Neither shadowed nor clipped: the content goes after the span's own
    // drawing as it is painted (see paint_linebox).
    paint_line_content(c, s, ellipsis, label, items.items(), d, inner);
  } else {
    drawings pieces;
    paint_line_content(c, s, ellipsis, label, items.items(), pieces, inner);
    paint_text_shadows_and_clip(c, s, pieces, clip, d);
  }

  // 6. The decorations that run to the span's end.
  if (const auto pend = text_deco::pending(inner)) {
    const bool reversed = pend->first == pack::content_order::reverse_of_logical_order;
    drawings first, second;
    if (!reversed && pend->second < x + w) push_decorations(c, inner, pend->second, x + w, first, second);
    if (reversed && pend->second > x) push_decorations(c, inner, x, pend->second, first, second);
    move_onto(d, first);
    move_onto(d, second);
  }
  if (d.empty()) return;
  // 7. The span's filter.
  auto g = gir::to_graphics_object(std::move(d));
  if (css_filter) g = apply_box_filter(ctx, s, *css_filter, top, std::nullopt, g);
  out.push_back(gir::annotated{std::move(g), gir::do_not_apply_text_shadow{}});
}

}  // namespace

void paint_self_inline(const write_info& ctx, sc::sc_label label, const sc::sc_node& node, drawings& out) {
  const pack::box* b = nullptr;
  std::visit(
      [&](const auto& x) {
        if constexpr (requires { x.box; }) b = x.box.ptr;
      },
      node.info.box);
  if (!b) return;
  // The contents painted here are those holds_inline_content names: the
  // in-flow inline layer calls in for no other block.
  if (std::holds_alternative<pack::box_content_alt::para>(b->box_content)) {
    // A plain line paints at most a drawing for each of its items (a run,
    // a plain span) unless decorated or shadowed, all kept in `out`: room
    // for them at once spares the list its growth step by step, which a
    // guess of one a line left to lines with a span or a link in them.
    const sc::inline_item_list items(node, pack::content_order::same_as_logical_order);
    std::size_t room = 0;
    for (const auto& item : items.items())
      room += item.line ? std::max<std::size_t>(1, item.line->linebox_content->size()) : 1;
    out.reserve(out.size() + room);
    auto state = text_deco::empty_state();
    paint_line_content(ctx, *b->box_style, nullptr, label, items.items(), out, state);
  } else if (const auto* i = std::get_if<pack::box_content_alt::image>(&b->box_content)) {
    paint_image_box(ctx, *b, *i->picture, out);
  } else if (const auto* svg = std::get_if<pack::box_content_alt::svg>(&b->box_content)) {
    // A placeholder (no drawing) was reported while preparing; it paints nothing.
    if (svg->drawing->svgbox_content.ptr()) not_built("SVG painting");
  }
}

}  // namespace zelvar::writepdf::page_content
