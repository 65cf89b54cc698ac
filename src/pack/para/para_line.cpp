#include "pack/para/para_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <forward_list>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/abort.h"
#include "base/job_stopped.h"
#include "base/stack_guard.h"
#include "base/canon.h"
#include "base/rlist.h"
#include "css/style/queries.h"
#include "log/log.h"
#include "pack/block/fits.h"
#include "pack/block/relative.h"
#include "pack/block/static_pos.h"
#include "pack/block/util.h"
#include "pack/breakers/outflow.h"
#include "pack/para/para_halign.h"
#include "pack/para/kept_slots.h"
#include "pack/para/para_items.h"
#include "pack/para/para_valign.h"
#include "pack/para/span_kids.h"
#include "pack/para/thread_lease.h"
#include "prepack/break.h"
#include "prepack/used_style.h"
#include "unicode/bidi.h"

namespace zelvar::pack::para_main {

namespace {

namespace ba = knuth::box_alt;
namespace ct = charsbox_type_alt;

// The strut is checked where it is measured; a font the text falls back
// to, whose metrics may overflow at a smaller size, shows only here.
void stop_unless_finite(const page_info& pi, double base, double height) {
  if (!std::isfinite(base) || !std::isfinite(height)) [[unlikely]]
    stop_on_unscalable_font(pi, std::nullopt);
}
using proto_spanbox_alt::proto_inline_box;
using span_t = proto_spanbox_alt::proto_spanbox;
using boxes_t = std::vector<proto_spanbox>;

bool tagged(const page_info& pi) { return pi.general->generate_tagged_pdf.has_value(); }
bool rtl(const css::style::style& s) { return css::style::direction(s) == css::box::direction::rtl; }

// The item's graphemes, shared; right-to-left text gets its own reversed copy.
grapheme_array array_of(const knuth::grapheme_view& g, bool reversed) {
  if (!reversed || g.size() < 2) return {g};
  std::vector<fonts::grapheme> v(g.begin(), g.end());
  std::reverse(v.begin(), v.end());
  return {std::move(v)};
}

// A chars box made where it stays, at the end of `into`: most of a line's
// boxes are these, and one moved into its place costs more than filling it.
void chars(boxes_t& into, const page_info& pi, real x, real w, grapheme_array cs, charsbox_type type,
           css::box::direction d) {
  charsbox& c = std::get<charsbox>(into.emplace_back(std::in_place_type<charsbox>));
  c.charsbox_x = x;
  c.charsbox_w = w;
  // charsbox_extra stays the empty list, which needs no allocation, and
  // charsbox_lrspace stays no_lrspace.
  c.charsbox_cs = std::move(cs);
  c.charsbox_type = std::move(type);
  c.direction = d;
  c.charsbox_writing_mode = pi.general->writing_mode;
  c.charsbox_content_item = pdf::content_item::new_content_item(tagged(pi));
}

const css::style::style& style_or_initial(const style_ref& s) { return s ? *s : *css::style::initial_style(); }

// The graphemes of one code point in a style's font, vertical when the
// page is set vertically.
knuth::grapheme_view char_in(const line_services& sv, const page_info& pi, const css::style::style& s, char32_t c) {
  if (!sv.measurer) abort::abort("pack_line: no text measurer");
  (void)pi;
  return sv.measurer->map_char(font_req_of(pi, s), c);
}

bool is_relative(const style_ref& s) {
  return std::holds_alternative<css::box::position_relative>(style_or_initial(s).position);
}

// What a right-to-left span does to its children: they shift by `shift`
// when its edges differ (`shifted`), then reflect between two edges whose
// sum is `sum` (a box from x to x + w goes to sum - x - w).
struct reflection {
  bool shifted = false;
  real shift = 0, sum = 0;
};

// A level of a line's boxes while the line is converted. A span's children
// stay in hand beside it (the i-th span of `boxes` holds `spans[i]`) until
// the whole line is made: a box is reflected once, by the box that holds
// it (a right-to-left span, or a right-to-left line at the top), and moves
// with each enclosing box as that box is reflected in turn.
struct held_boxes {
  boxes_t boxes;
  std::vector<held_boxes> spans;
  std::optional<reflection> turn;  // the span's own, for its children
};

// One element's span while the line is converted.
struct frame {
  real x = 0;
  const ba::open* open = nullptr;
  held_boxes children;
};

struct conversion {
  boxes_t boxes;                                // logical order
  std::vector<knuth::knuth> still_open;         // logical order, outermost first
  std::vector<shared<prepack::block>> outflow;  // in order met
};

struct convert_ctx {
  const line_services& sv;
  const page_info& pi;
  bool ellipsis = false;
  bool first_line = false;
  real top = 0;
  real right_end = 0;
};

// The extent a chars box is reflected by. A leader's glyphs fill only its
// whole repeats of the pattern, from its start: that run is what keeps the
// pattern's phase from line to line, so it is the run that is reflected and
// what the box has beyond it falls on the run's far side. A leader that
// draws nothing keeps its box.
real reflected_w(const charsbox& c) {
  if (auto* l = std::get_if<ct::leader>(&c.charsbox_type); l && l->number > 0) return l->number;
  return c.charsbox_w;
}

// A reflection's step on one box: a span's children are held apart and
// follow it afterwards. A span's or an inline box's margin box is
// reflected, its margins staying on their own sides.
real margin_skew(const used_style::used_style* u) {
  return u ? real(used_style::used_margin_left(*u) - used_style::used_margin_right(*u)) : real(0);
}
void reflect(proto_spanbox& b, const reflection& r) {
  if (r.shifted) util::move_proto_spanbox_in_place(b, r.shift, 0);
  if (auto* c = std::get_if<charsbox>(&b)) {
    c->charsbox_x = r.sum - c->charsbox_x - reflected_w(*c);
    return;
  }
  if (auto* ib = std::get_if<proto_inline_box>(&b)) {
    const real nx = r.sum - ib->box.box_x - ib->box.box_w + margin_skew(ib->box.box_used_style.ptr().get());
    util::move_proto_spanbox_in_place(b, nx - ib->box.box_x, 0);
    return;
  }
  auto& s = std::get<span_t>(b).span;
  s.spanbox_x = r.sum - s.spanbox_x - s.spanbox_w + margin_skew(s.spanbox_used_style.ptr().get());
}

// The held boxes of a level made final: each box takes the reflection of
// the box holding this level (`turn`, if that is right to left), then the
// moves `dx` of the boxes enclosing it; a span's children go along by what
// the span moved. A reflected level is read backwards.
boxes_t settle(held_boxes& h, const reflection* turn, real dx) {
  auto held = h.spans.begin();
  for (proto_spanbox& b : h.boxes) {
    auto* s = std::get_if<span_t>(&b);
    const real x0 = s ? s->span.spanbox_x : real(0);
    if (turn) reflect(b, *turn);
    if (dx != 0) {
      if (auto* c = std::get_if<charsbox>(&b)) c->charsbox_x += dx;
      else if (s) s->span.spanbox_x += dx;
      else util::move_proto_spanbox_in_place(b, dx, 0);
    }
    if (!s) continue;
    held_boxes& kids = *held++;
    const real moved = s->span.spanbox_x - x0;
    s->children = stack_guard::run(
        [&] { return proto_spanboxes(settle(kids, kids.turn ? &*kids.turn : nullptr, moved)); });
  }
  if (turn) std::reverse(h.boxes.begin(), h.boxes.end());
  return std::move(h.boxes);
}

spanbox_sub_info sub_info(const convert_ctx& c, const css::style::style& st, const std::optional<std::string>& text) {
  grapheme_list ell;
  if (c.ellipsis) ell.items = char_in(c.sv, c.pi, st, U'\u2026').to_vector();
  if (ell.items.empty() && !text) return spanbox_sub_info_alt::no_spanbox_sub_info{};
  return spanbox_sub_info_alt::spanbox_sub_info{std::move(ell), text};
}

// Where a span's children lie along the line: the box a right-to-left
// span mirrors them in.
struct content_box {
  real x = 0, w = 0;
};

// The box of an element's span whose items start at x and end at end_x,
// without its children, written into `sp`, a new box; a span without its
// close continues on the next line and has no end-side decoration here.
// Gives its content box. Both span records are written here: the general
// conversion's (proto_nested_spanbox) and a plain line's (nested_spanbox).
template <class Span>
content_box span_head(Span& sp, const convert_ctx& c, const ba::open& o, real x, real end_x, real end_edge,
                      bool closed) {
  const knuth::maybe_first_line& first_line = o.box_first_line_style;
  const bool fl = c.first_line && first_line;
  style_ref style = fl ? first_line->style : o.box_style;
  const css::style::style& st = style_or_initial(style);
  const css::box::direction d = o.box_dir;
  used_style::used_style_ptr used = o.box_used_style.ptr() ? o.box_used_style.ptr() : used_style::zero_used_style();
  if (!closed) used = used_style::slice_inline_side(d, true, used);
  const bool r = d == css::box::direction::rtl;
  const real content_x = x + (r ? end_edge : o.box_start_edge);
  const real content_w = end_x - x - o.box_start_edge;
  const used_style::box_rect border = used_style::content_box_to_border_box(*used, {content_x, c.top, content_w, 0});
  sp.spanbox_x = border.x;
  sp.spanbox_y = border.y;
  sp.spanbox_w = border.width;
  sp.spanbox_h = border.height;
  // The open carries its style's font request (and its first-line one),
  // read where it lies.
  knuth::req_ref found;
  const knuth::req_ref* req = fl ? &first_line->font_req : &o.box_font_req;
  if (!style) req = &(found = font_req_of(c.pi, st));
  sp.spanbox_font_metrics = shared_metrics(c.sv.strut_of(c.pi, *req, st));
  // The handles move into the box: `st` stays alive, as the open holds it.
  sp.spanbox_style = std::move(style);
  sp.spanbox_used_style = held<used_style::used_style>(std::move(used));
  sp.spanbox_element_origin = o.box_element_origin;
  sp.spanbox_type = o.box_element_type;
  sp.spanbox_sub_info = sub_info(c, st, o.box_expansion_text);
  if (r) sp.spanbox_content_order = content_order::reverse_of_logical_order;
  return {content_x, content_w};
}

// The span added to `into`, its children held beside it; a right-to-left
// span sets them mirrored inside its content box once the line is made.
void make_span(const convert_ctx& c, frame f, real end_x, real end_edge, bool closed, held_boxes& into) {
  const ba::open& o = *f.open;
  proto_nested_spanbox sp;
  const content_box inner = span_head(sp, c, o, f.x, end_x, end_edge, closed);
  if (o.box_dir == css::box::direction::rtl)
    f.children.turn = reflection{end_edge != o.box_start_edge, end_edge - o.box_start_edge, inner.x + (inner.x + inner.w)};
  into.boxes.push_back(span_t{std::move(sp), {}});
  into.spans.push_back(std::move(f.children));
}

// The box items whose text becomes one chars box each. item_box and
// plain_pieces both take their text through this, so a kind added here
// reaches both conversions.
template <class T>
constexpr bool is_text_item = std::is_same_v<T, ba::word> || std::is_same_v<T, ba::non_word> ||
                              std::is_same_v<T, ba::grapheme_seq> || std::is_same_v<T, ba::glyph_index> ||
                              std::is_same_v<T, ba::counter>;

// The text of a box of a kind is_text_item names, or null.
template <std::size_t I>
const knuth::text_common* text_at(const knuth::knuth_box& b) {
  if constexpr (is_text_item<std::variant_alternative_t<I, knuth::knuth_box>>) {
    if (b.index() == I) return &std::get<I>(b).t;
  }
  return nullptr;
}
template <std::size_t... I>
const knuth::text_common* text_item_text(const knuth::knuth_box& b, std::index_sequence<I...>) {
  const knuth::text_common* t = nullptr;
  ((t = t ? t : text_at<I>(b)), ...);
  return t;
}
const knuth::text_common* text_item_text(const knuth::knuth_box& b) {
  return text_item_text(b, std::make_index_sequence<std::variant_size_v<knuth::knuth_box>>{});
}

// What a glue item's chars box takes from it: a kind of glue other than
// plain glue and zero-width cjk glue is an empty box that neither
// stretches nor shrinks. item_box and plain_pieces both read glue here,
// so the two conversions cannot drift apart on it; cs is null where the
// glue carries no graphemes.
struct glue_parts {
  real w = 0;
  const knuth::grapheme_view* cs = nullptr;
  real stretch = 0, shrink = 0;
};
glue_parts glue_parts_of(const knuth::knuth_glue& g) {
  if (auto* gl = std::get_if<knuth::glue_alt::glue>(&g))
    return {gl->glue_width, &gl->glue_content, gl->stretchability, gl->shrinkability};
  if (auto* z = std::get_if<knuth::glue_alt::zero_width_cjk>(&g)) return {0, nullptr, z->zw_stretchability, 0};
  return {};
}

void text_box(boxes_t& into, const page_info& pi, real x, const knuth::text_common& t) {
  chars(into, pi, x, t.width, array_of(t.graphemes, t.direction == css::box::direction::rtl), ct::normal{},
        t.direction);
}

// A leader's pattern with no strong left-to-right character: dots, rules,
// Hebrew or Arabic letters.
bool reads_right_to_left(const std::u32string& text) {
  return std::none_of(text.begin(), text.end(), [](char32_t c) {
    return unicode::bidi::char_bidi_class(c) == unicode::bidi::bidi_class::l;
  });
}

void leader_box(boxes_t& into, const page_info& pi, real x, const knuth::knuth_leader& l) {
  const real w = l.computed_leader_width.value_or(l.leader_width);
  const real p = l.single_leader_width;
  std::int64_t n = 1;
  if (p > 0) n = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(w / p)), 0, max_leader_repeats);
  std::vector<fonts::grapheme> cs;
  cs.reserve(static_cast<std::size_t>(n) * l.single_leader_content.size());
  for (std::int64_t i = 0; i < n; ++i) cs.insert(cs.end(), l.single_leader_content.begin(), l.single_leader_content.end());
  // The glyphs are drawn left to right, so a copy set right to left is
  // turned, as a word's graphemes are; the copies being alike, turning the
  // run turns each. A pattern holding left-to-right letters keeps their
  // order: bidi gives a leader's own text no levels, and those letters
  // would come out backwards.
  if (l.leader_direction == css::box::direction::rtl && reads_right_to_left(l.leader_textbuf.str()))
    std::reverse(cs.begin(), cs.end());
  const real number = p > 0 ? static_cast<double>(n) * p : static_cast<double>(p);
  chars(into, pi, x, w, {std::move(cs)}, ct::leader{number}, l.leader_direction);
}

// One positioned item as a box, added to `into`; nothing for items that
// draw nothing.
void item_box(const convert_ctx& c, real x, const knuth::knuth& k, conversion& out, boxes_t& into) {
  const page_info& pi = c.pi;
  constexpr auto ltr = css::box::direction::ltr;
  if (auto* b = std::get_if<knuth::knuth_alt::box>(&k)) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (is_text_item<T>) {
            text_box(into, pi, x, v.t);
          } else if constexpr (std::is_same_v<T, ba::charlike_space>) {
            grapheme_array cs;
            if (tagged(pi) && v.width > 0) cs.items = char_in(c.sv, pi, style_or_initial(v.style), U' ').to_vector();
            chars(into, pi, x, v.width, std::move(cs), ct::charlike_space{v.code_point}, ltr);
          } else if constexpr (std::is_same_v<T, ba::pre_space>) {
            chars(into, pi, x, v.width, array_of(v.graphemes, false), ct::pre_space{}, ltr);
          } else if constexpr (std::is_same_v<T, ba::indent>) {
            // plain_pieces maps an indent, and an untagged soft penalty
            // below, the same way: a change here goes there too.
            chars(into, pi, x, v.width, {}, ct::indent{}, ltr);
          } else if constexpr (std::is_same_v<T, ba::newline>) {
            // plain_pieces maps a line feed the same way.
            chars(into, pi, x, 0, {}, ct::newline{}, ltr);
          } else if constexpr (std::is_same_v<T, ba::inline_block>) {
            const std::optional<knuth::packed_inline>& packed = v.packed;
            if (!packed) abort::abort("to_proto_spanboxes0: inline_block unpacked.");
            into.emplace_back(proto_inline_box{packed->box, packed->abs_blocks, {}});
          } else if constexpr (std::is_same_v<T, ba::outflow_block>) {
            out.outflow.push_back(v.block);
          }
          // open and close are handled by the caller
        },
        b->b);
    return;
  }
  if (auto* l = std::get_if<knuth::knuth_alt::leader>(&k)) {
    leader_box(into, pi, x, *l->l);
    return;
  }
  if (auto* g = std::get_if<knuth::knuth_alt::glue>(&k)) {
    const glue_parts gp = glue_parts_of(g->g);
    chars(into, pi, x, gp.w, gp.cs ? array_of(*gp.cs, false) : grapheme_array{}, ct::glue{gp.stretch, gp.shrink},
          ltr);
    return;
  }
  if (auto* p = std::get_if<knuth::knuth_alt::penalty>(&k)) {
    if (auto* s = std::get_if<knuth::penalty_alt::soft>(&p->p)) {
      const css::box::direction d = s->penalty_style() ? css::style::direction(*s->penalty_style()) : ltr;
      const bool hyph = tagged(pi) && !s->penalty_content.empty();
      charsbox_type type = hyph ? charsbox_type{ct::hyphenate_chars{}} : charsbox_type{ct::normal{}};
      chars(into, pi, x, s->penalty_width, array_of(s->penalty_content, d == css::box::direction::rtl), type, d);
    }
  }
}

// An item at its x along the line: the line's own item where placing
// leaves it as it is, else the placed copy the line keeps beside it.
struct placed_ref {
  real x = 0;
  const knuth::knuth* item = nullptr;
};
struct placed_refs {
  std::vector<placed_ref> items;
  std::forward_list<knuth::knuth> changed;  // an inline block moved, a leader sized
  bool leader_took_slack = false;
  // How far past the area the line still reaches once its leader is gone
  // to nothing: a line the breaker set by shrinking its spaces can be
  // shorter than the area only when those spaces shrink.
  real leader_short = 0;
};

// plain_pieces places plain lines by these same rules, so a change here
// goes there too. `room`: a list whose storage the placed items may take.
placed_refs place_line_refs(const std::vector<const knuth::knuth*>& line, real body_left, real area_left,
                            real slack, std::vector<placed_ref> room = {}) {
  placed_refs out;
  out.items = std::move(room);
  // A line places at most one ref per item: they are written in turn into
  // room made for all, and the list is cut to those written at the end.
  out.items.clear();
  out.items.resize(line.size());
  placed_ref* put = out.items.data();
  real x = area_left;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const knuth::knuth& k = *line[i];
    if (auto* b = knuth::as_box(k)) {
      const real w = knuth::box_width(*b);
      if (auto* ib = std::get_if<ba::inline_block>(b); ib && ib->packed.get()) {
        ba::inline_block m = *ib;
        // Its margin box starts at x: the border box keeps its left margin.
        const knuth::packed_inline& packed = *ib->packed.get();
        const box& pb = packed.box;
        const real ml = pb.box_used_style.ptr() ? used_style::used_margin_left(*pb.box_used_style.ptr()) : 0.0;
        auto [moved, abs] = util::move_box_with_abs(pb, packed.abs_blocks, x + ml - pb.box_x, 0);
        m.packed = knuth::packed_inline{moved, abs};
        *put++ = {x, &out.changed.emplace_front(knuth::make_box(std::move(m)))};
      } else {
        *put++ = {x, &k};
      }
      x += w;
    } else if (std::holds_alternative<knuth::knuth_alt::glue>(k)) {
      const real w = knuth::item_width_in_line(k);
      *put++ = {x, &k};
      x += w;
    } else if (auto* l = std::get_if<knuth::knuth_alt::leader>(&k)) {
      const real w = knuth::item_width(k);
      if (out.leader_took_slack) {
        *put++ = {x, &k};
        x += w;
        continue;
      }
      const real p = l->l->single_leader_width;
      // Where its room ends, what follows it ending at the area's edge.
      const real end = x + w + slack;
      real start = p > 0 ? body_left + std::ceil((x - body_left) / p) * p : static_cast<double>(x);
      // Where the pattern's phase lies past that end, no whole copy fits
      // in it: the leader gives up the phase, not what follows the room.
      if (start > end) start = std::max<real>(x, end);
      knuth::knuth_leader ld = *l->l;
      const real fill = end - start;
      ld.computed_leader_width = std::max<real>(0, fill);
      if (fill < 0) out.leader_short = -fill;
      x = start + *ld.computed_leader_width;
      knuth::knuth& sized = out.changed.emplace_front(knuth::knuth_alt::leader{std::move(ld)});
      *put++ = {start, &sized};
      out.leader_took_slack = true;
    } else if (std::holds_alternative<knuth::knuth_alt::penalty>(k) && i + 1 == line.size()) {
      *put++ = {x, &k};
    }
  }
  out.items.resize(static_cast<std::size_t>(put - out.items.data()));
  return out;
}

// `line_turn`: the reflection of a right-to-left line, the last its boxes take.
conversion to_proto_spanboxes0(const convert_ctx& c, const std::vector<placed_ref>& items,
                               std::optional<reflection> line_turn) {
  conversion out;
  // The line's own boxes lie apart from the spans open in it: most lines
  // open none, and then no stack of spans is made.
  held_boxes top;
  top.boxes.reserve(items.size());
  std::vector<frame> open;
  const auto level = [&]() -> held_boxes& { return open.empty() ? top : open.back().children; };
  for (const placed_ref& p : items) {
    const knuth::knuth& item = *p.item;
    if (auto* o = knuth::box_as<ba::open>(item)) {
      open.push_back(frame{p.x, o, {}});
      continue;
    }
    if (auto* cl = knuth::box_as<ba::close>(item)) {
      if (open.empty()) continue;  // its element opened on no line of ours
      frame f = std::move(open.back());
      open.pop_back();
      make_span(c, std::move(f), p.x, cl->width, true, level());
      continue;
    }
    item_box(c, p.x, item, out, level().boxes);
  }
  for (const frame& f : open) out.still_open.push_back(knuth::make_box(*f.open));
  while (!open.empty()) {
    frame f = std::move(open.back());
    open.pop_back();
    make_span(c, std::move(f), c.right_end, 0, false, level());
  }
  out.boxes = settle(top, line_turn ? &*line_turn : nullptr, 0);
  return out;
}

// What plain_pieces made of a line.
enum class plain_line { set, empty, general };

// A span still open while plain_pieces reads a line, with its pieces so far.
struct plain_frame {
  real x = 0;
  const ba::open* open = nullptr;
  std::vector<para_halign::plain_piece> kids;
  // The enclosing level's tally, set aside while the span is open: the
  // open level's is kept in plain_pieces' own hands.
  para_halign::plain_tally outer;
};

// A line's items in the order they are set, walked where they lie: first
// `head` (the line's leading indent and the elements continued from the
// previous line), then the line from `from` on, then what follows its
// break. A plain line, most of a book, is read once this way, with no list
// of its items made.
class line_cursor {
 public:
  line_cursor(const std::vector<const knuth::knuth*>& head, items::iterator from, items::iterator to,
              const items& trailing)
      : head_(head.data()), head_n_(head.size()), list_(from), to_(to), trailing_(trailing) {}
  // The next item; null past the last.
  const knuth::knuth* next() {
    if (h_ < head_n_) return head_[h_++];
    for (;;) {
      if (list_ != to_) {
        const knuth::knuth& k = *list_;
        ++list_;
        return &k;
      }
      if (in_trailing_) return nullptr;
      in_trailing_ = true;
      list_ = trailing_.begin();
      to_ = items::iterator{};
    }
  }
  // Whether the item given last was the line's last.
  bool at_end() const { return h_ == head_n_ && list_ == to_ && (in_trailing_ || trailing_.empty()); }

 private:
  // The head's start and length, read once: through the vector, both were
  // loaded again for every item, as a piece stored in between might have
  // changed them.
  const knuth::knuth* const* head_;
  std::size_t head_n_;
  std::size_t h_ = 0;
  items::iterator list_, to_;  // the line's, then the trailing items
  const items& trailing_;
  bool in_trailing_ = false;
};

// The pieces of a line that align_plain_line can set, from its items,
// placed along the line from area_left as place_line_refs places them and
// made as to_proto_spanboxes0 makes its boxes (a span's box comes from
// span_head), with the open items of the spans the line leaves open. Such
// a line is most of a book, and its items are read once, with no placed
// list made first. `empty` when nothing but an indent is placed; `general`
// when the line holds anything else (an inline block, a leader, a preserved
// space, right-to-left text or spans, a span with word spacing or a
// relatively positioned one, whose offset moves boxes the general
// conversion holds), which place_line_refs and the general conversion set.
// `open`: an empty stack for the open spans, whose room is kept for the
// next line; `spans`: where the spans made are kept while their pieces live;
// `sums`: zero, and the sums of the pieces once set.
// Kept out of pack_line with all it calls set into it: inside pack_line, too
// large a function for the compiler to grow, even the list's emplace_back
// stayed a call for each piece.
[[gnu::noinline, gnu::flatten]] plain_line plain_pieces(
    const convert_ctx& c, line_cursor cursor, real area_left, std::vector<plain_frame>& open,
    std::vector<para_halign::plain_piece>& out, std::vector<knuth::knuth>& still_open,
    std::vector<std::shared_ptr<para_halign::plain_span>>& spans, para_halign::plain_sums& sums) {
  using pp = para_halign::plain_piece;
  using pframe = plain_frame;
  constexpr auto ltr = css::box::direction::ltr;
  // The list the next piece goes to: the innermost open span's, else the
  // line's. Kept at hand, as nearly every item adds a piece, and set again
  // wherever a span opens or closes.
  std::vector<pp>* level = &out;
  // The level's tally, a value of its own rather than one reached through
  // a pointer: it changes with nearly every piece.
  para_halign::plain_tally tally;
  const auto reset_level = [&] { level = open.empty() ? &out : &open.back().kids; };
  // Each piece is made where it stays; it reads its graphemes in the item.
  static const grapheme_view no_graphemes;
  // By pointer: a piece keeps it, so a temporary must not bind here.
  // Set into its callers: it is called for nearly every item of a line.
  const auto add = [&](pp::kind k, real x, real w, const grapheme_view* cs, real stretch = 0,
                       real shrink = 0) __attribute__((always_inline)) -> pp& {
    // Made whole from its fields, each written once: filled after a default
    // construction, every field was written twice.
    pp& n = level->emplace_back(pp{k, x, w, cs, stretch, shrink, nullptr});
    tally.add(k);
    return n;
  };
  const auto close = [&](pframe f, real end_x, real end_edge, bool closed) {
    // A line's spans come and go with it, thousands to a book: from the
    // record pool, which hands the same few blocks back each line.
    auto sp = prepack::make_record<para_halign::plain_span>();
    span_head(sp->head, c, *f.open, f.x, end_x, end_edge, closed);
    sp->kids = std::move(f.kids);
    sp->kid_counts = tally.n;
    tally = f.outer;
    pp piece;
    piece.k = pp::kind::span;
    piece.span = sp.get();
    level->push_back(piece);
    tally.add(pp::kind::span);
    spans.push_back(std::move(sp));
  };
  real x = area_left;
  // The glue's sums, kept here and stored once the line is set: summed in
  // `sums`, each glue read them back from memory just after the stores of
  // the piece before, a load the stores could not feed, and waited.
  real stretch = sums.stretch, shrink = sums.shrink;
  // Only whether nothing but an indent is placed is asked of these: an
  // indent placed alone is the one piece of the line's own list.
  std::size_t placed = 0;
  const auto place = [&](real w) {
    const real at = x;
    x += w;
    ++placed;
    return at;
  };
  while (const knuth::knuth* item = cursor.next()) {
    const knuth::knuth& k = *item;
    // Each item takes the width knuth::box_width or knuth::item_width_in_line
    // gives its kind, read here in the branch that knows the kind.
    if (auto* b = knuth::as_box(k)) {
      // Words and other text (the pieces of a word hyphenated as the lines
      // were found, say) are most of a line, so they are asked for first.
      const knuth::text_common* t = nullptr;
      if (auto* w = std::get_if<ba::word>(b)) t = &w->t;
      else if (auto* nw = std::get_if<ba::non_word>(b)) t = &nw->t;
      if (t) {
        if (t->direction != ltr) return plain_line::general;
        add(pp::kind::text, place(t->width), t->width, &t->graphemes);
        continue;
      }
      if (auto* o = knuth::open_of(*b)) {
        const real at = place(o->box_start_edge);
        if (o->box_dir != ltr || !o->box_style || is_relative(o->box_style) ||
            !std::holds_alternative<css::box::word_spacing_normal>(css::style::word_spacing(*o->box_style)))
          return plain_line::general;
        // Its list starts with room for the few pieces most spans hold (a
        // word or two and their spaces), and grows past that as they come:
        // the items left in the line bound them only loosely, and every
        // span's list lives until the line is set, so room for those would
        // keep room for the square of a long line's items.
        constexpr std::size_t usual_kids = 4;
        open.emplace_back(pframe{at, o, {}, tally}).kids.reserve(usual_kids);
        tally = {};
        reset_level();
        continue;
      }
      if (auto* cl = std::get_if<ba::close>(b)) {
        const real at = place(cl->width);
        if (open.empty()) continue;  // its element opened on no line of ours
        pframe f = std::move(open.back());
        open.pop_back();
        reset_level();
        close(std::move(f), at, cl->width, true);
        continue;
      }
      // The other kinds are asked one by one: a visit of the box calls
      // through a table of functions, which takes in every local of the
      // loop, and they lived in memory for every item of the line.
      if (const knuth::text_common* ot = text_item_text(*b)) {
        if (ot->direction != ltr) return plain_line::general;
        add(pp::kind::text, place(ot->width), ot->width, &ot->graphemes);
        continue;
      }
      if (const auto* ind = std::get_if<ba::indent>(b)) {
        // item_box maps an indent, and an untagged soft penalty below, the
        // same way: a change here goes there too.
        add(pp::kind::indent, place(ind->width), ind->width, &no_graphemes);
        continue;
      }
      if (const auto* sp = std::get_if<ba::charlike_space>(b)) {
        // item_box's untagged box for it: no graphemes, its code point kept.
        add(pp::kind::charlike, place(sp->width), sp->width, &no_graphemes).code_point = &sp->code_point;
        continue;
      }
      if (std::holds_alternative<ba::newline>(*b)) {
        // item_box's box for it: no width, no graphemes.
        add(pp::kind::newline, place(0), 0, &no_graphemes);
        continue;
      }
      return plain_line::general;
    } else if (auto* g = std::get_if<knuth::knuth_alt::glue>(&k)) {
      const glue_parts gp = glue_parts_of(g->g);
      // Its stretch and shrink go in as it is made: stored after, they
      // were kept on the stack across the piece's making and read back.
      add(pp::kind::glue, place(gp.w), gp.w, gp.cs ? gp.cs : &no_graphemes, gp.stretch, gp.shrink);
      stretch += gp.stretch;
      shrink += gp.shrink;
    } else if (std::holds_alternative<knuth::knuth_alt::leader>(k)) {
      return plain_line::general;
    } else if (auto* pn = std::get_if<knuth::knuth_alt::penalty>(&k); pn && cursor.at_end()) {
      // Only the line's last penalty is placed, and takes no width.
      const real at = place(0);
      if (auto* s = std::get_if<knuth::penalty_alt::soft>(&pn->p)) {
        if (s->penalty_style() && css::style::direction(*s->penalty_style()) != ltr) return plain_line::general;
        add(pp::kind::text, at, s->penalty_width, &s->penalty_content);
      }
    }
  }
  if (placed == 0 || (placed == 1 && out.size() == 1 && out.front().k == pp::kind::indent)) return plain_line::empty;
  // Read by the caller only for a line set here.
  for (const pframe& f : open) still_open.push_back(knuth::make_box(*f.open));
  while (!open.empty()) {
    pframe f = std::move(open.back());
    open.pop_back();
    reset_level();
    close(std::move(f), c.right_end, 0, false);
  }
  if (out.empty()) return plain_line::general;  // a stray close, say: the general conversion's empty line
  sums.stretch = stretch;
  sums.shrink = shrink;
  sums.counts = tally.n;
  return plain_line::set;
}

// The working lists of one line, kept on the thread for its next line: a
// page sets thousands of lines, and each would otherwise allocate and free
// the same few lists.
struct line_lists {
  std::vector<const knuth::knuth*> items;
  std::vector<placed_ref> placed;
  std::vector<para_halign::plain_piece> pieces;
  std::vector<plain_frame> open;
  std::vector<para_valign::open_boxes*> spans;  // a plain line's own spans' children
  std::vector<std::shared_ptr<para_halign::plain_span>> plain_spans;  // the spans the pieces point to
  void clear() {
    items.clear();
    placed.clear();
    pieces.clear();
    open.clear();
    spans.clear();
    plain_spans.clear();
  }
  bool keepable() const {
    constexpr std::size_t bound = 1024;
    return items.capacity() <= bound && placed.capacity() <= bound && pieces.capacity() <= bound &&
           open.capacity() <= bound && spans.capacity() <= bound && plain_spans.capacity() <= bound;
  }
};
using lists_lease = thread_lease<line_lists>;

// A list taken from the lease goes back to it when the scope ends,
// whichever way the line ends.
template <class T>
struct give_back {
  std::vector<T>& from;
  std::vector<T>& to;
  ~give_back() { to = std::move(from); }
};

// ---- After alignment ----

// Whether a relatively positioned span or inline box is among the boxes.
bool any_relative(const boxes_t& bs) {
  for (const proto_spanbox& b : bs) {
    if (auto* s = std::get_if<span_t>(&b)) {
      if (is_relative(s->span.spanbox_style) || any_relative(*s->children)) return true;
    } else if (auto* ib = std::get_if<proto_inline_box>(&b); ib && is_relative(ib->box.box_style)) {
      return true;
    }
  }
  return false;
}

// Relatively positioned spans and inline boxes move by their offsets, a
// span with its content; the boxes change where they lie.
void move_relative(boxes_t& bs, const line_args& a, const page_info& pi, real width) {
  const css::box::direction d = css::style::direction(*a.style);
  const bool right_page = is_right_page(pi);
  for (proto_spanbox& b : bs) {
    if (auto* s = std::get_if<span_t>(&b)) {
      if (any_relative(*s->children))
        span_kids::with_kids(*s, [&](boxes_t& kids) { move_relative(kids, a, pi, width); });
      if (!is_relative(s->span.spanbox_style)) continue;
      auto [x2, y2] = relative::relative_offset(a.used_height, d, *s->span.spanbox_style, right_page, width,
                                                s->span.spanbox_x, s->span.spanbox_y);
      const real dx = x2 - s->span.spanbox_x, down = s->span.spanbox_y - y2;
      util::move_proto_spanbox_in_place(b, dx, down);
      s->span.spanbox_dx += dx;
    } else if (auto* ib = std::get_if<proto_inline_box>(&b); ib && is_relative(ib->box.box_style)) {
      auto [x2, y2] = relative::relative_offset(a.used_height, d, *ib->box.box_style, right_page, width,
                                                ib->box.box_x, ib->box.box_y);
      util::move_proto_spanbox_in_place(b, x2 - ib->box.box_x, ib->box.box_y - y2);
    }
  }
}

// `down`: what every box still moves down by, as util::move_proto_spanbox_in_place
// moves it (not at all by a zero), done here where the boxes are copied anyway.
// The line's own boxes (a boxes_t) are taken apart; a span's children, which
// it shares (a const boxes_t), are copied each straight into its place in
// the result, with no list of their copies made first.
// Also in para_valign::close_open_boxes, which must give the same boxes.
template <class Boxes>
spanbox_list finish_spanboxes(Boxes& in, page_info& pi, double down) {
  constexpr bool shared_in = std::is_const_v<Boxes>;
  const auto lowered = [down](real y) { return down != 0 ? real(y - down) : y; };
  spanbox_list out;
  out.reserve(in.size());
  // std::move takes from the line's own boxes and copies from shared ones.
  for (auto& b : in) {
    if (auto* s = std::get_if<span_t>(&b)) {
      auto& p = s->span;
      nested_spanbox& n = std::get<nested_spanbox>(out.emplace_back(std::in_place_type<nested_spanbox>));
      n.spanbox_x = p.spanbox_x;
      n.spanbox_y = lowered(p.spanbox_y);
      n.spanbox_w = p.spanbox_w;
      n.spanbox_h = p.spanbox_h;
      n.spanbox_base = lowered(p.spanbox_base);
      n.spanbox_dx = p.spanbox_dx;
      n.spanbox_content = spanboxes(finish_spanboxes(*s->children, pi, down));
      n.spanbox_content_order = p.spanbox_content_order;
      n.spanbox_style = std::move(p.spanbox_style);
      n.spanbox_used_style = std::move(p.spanbox_used_style);
      n.spanbox_font_metrics = std::move(p.spanbox_font_metrics);
      n.spanbox_element_origin = std::move(p.spanbox_element_origin);
      n.spanbox_type = std::move(p.spanbox_type);
      n.spanbox_sub_info = std::move(p.spanbox_sub_info);
    } else if (std::holds_alternative<proto_inline_box>(b)) {
      // Moved down on a box of its own: a shared one is copied first.
      std::optional<proto_spanbox> copy;
      if constexpr (shared_in) copy.emplace(b);
      proto_spanbox& m = [&]() -> proto_spanbox& {
        if constexpr (shared_in) return *copy;
        else return b;
      }();
      util::move_proto_spanbox_in_place(m, 0, down);
      auto& ib = std::get<proto_inline_box>(m);
      util::settle_inline_box(ib);
      if (!ib.abs_blocks->empty()) {
        pack::accum acc = *pi.accum;
        acc.abs_blocks = rlist::snoc_list(acc.abs_blocks, *ib.abs_blocks);
        pi.accum = shared<pack::accum>(std::move(acc));
      }
      out.push_back(std::move(ib.box));
    } else {
      charsbox& c = std::get<charsbox>(out.emplace_back(std::move(std::get<charsbox>(b))));
      c.charsbox_y = lowered(c.charsbox_y);
    }
  }
  return out;
}

// ---- Space glyphs for tagged output ----

bool single_space_at(const grapheme_view& gs, bool at_end) {
  if (gs.empty()) return false;
  const fonts::grapheme& g = at_end ? gs.back() : gs.front();
  return g.base_glyph && g.base_glyph->unicodes == U" ";
}

struct space_ctx {
  const line_services& sv;
  const page_info& pi;
};

// Walks from the last box to the first; `flag`: a word boundary follows.
bool map_space(const space_ctx& c, const css::style::style& enclosing, spanbox_list& boxes, bool flag) {
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if (auto* ch = std::get_if<charsbox>(&*it)) {
      if (std::holds_alternative<ct::normal>(ch->charsbox_type)) {
        if (!flag) continue;
        const bool r = ch->direction == css::box::direction::rtl;
        const auto& text = ch->charsbox_extra->empty() ? ch->charsbox_cs.items
                                                       : ch->charsbox_extra->back().content_cs.items;
        namespace ls = charsbox_lrspace_alt;
        const bool side_taken = r ? (std::holds_alternative<ls::lspace>(ch->charsbox_lrspace) ||
                                     std::holds_alternative<ls::lrspace>(ch->charsbox_lrspace))
                                  : (std::holds_alternative<ls::rspace>(ch->charsbox_lrspace) ||
                                     std::holds_alternative<ls::lrspace>(ch->charsbox_lrspace));
        if (!side_taken && !single_space_at(text, !r)) {
          const knuth::grapheme_view sp = char_in(c.sv, c.pi, enclosing, U' ');
          if (sp.empty()) abort::abort("map_ascii_space_glyph: no glyph");
          grapheme_array g{sp.slice(0, 1)};
          if (auto* l = std::get_if<ls::lspace>(&ch->charsbox_lrspace)) ch->charsbox_lrspace = ls::lrspace{l->space, g};
          else if (auto* rs = std::get_if<ls::rspace>(&ch->charsbox_lrspace)) ch->charsbox_lrspace = ls::lrspace{g, rs->space};
          else if (r) ch->charsbox_lrspace = ls::lspace{g};
          else ch->charsbox_lrspace = ls::rspace{g};
        }
        flag = false;
      } else if (std::holds_alternative<ct::leader>(ch->charsbox_type)) {
        flag = true;
      } else if ((std::holds_alternative<ct::glue>(ch->charsbox_type) && ch->charsbox_cs.items.empty()) ||
                 std::holds_alternative<ct::pre_space>(ch->charsbox_type) ||
                 std::holds_alternative<ct::newline>(ch->charsbox_type) ||
                 std::holds_alternative<ct::indent>(ch->charsbox_type)) {
        // passes the flag on
      } else {
        flag = false;
      }
    } else if (auto* n = std::get_if<nested_spanbox>(&*it)) {
      spanbox_list kids = *n->spanbox_content;
      const bool rev = n->spanbox_content_order == content_order::reverse_of_logical_order;
      if (rev) std::reverse(kids.begin(), kids.end());
      flag = map_space(c, style_or_initial(n->spanbox_style), kids, flag);
      if (rev) std::reverse(kids.begin(), kids.end());
      n->spanbox_content = spanboxes(std::move(kids));
    } else {
      // Atomic inline content ends a word; its own space glyph (after a
      // formula) is the drawing stage's concern, which is not built yet.
      flag = false;
    }
  }
  return flag;
}

// The metrics records of the job's boxes, one for each value met lately.
// A value is its bits, so that no two values a reader could tell apart
// (a negative zero, a NaN's payload) ever meet in one record.
struct metrics_memo final : canon::table_base {
  using bits = std::array<std::uint32_t, 5>;
  struct slot {
    bits key{};
    std::shared_ptr<const metrics> record;  // none in a free slot
  };
  kept_slots<slot, 16, 4> table;
  // The slot the last call gave: a paragraph's lines mostly ask for one
  // value in a row, and nothing fills a slot between two calls, so it is
  // the slot the table would find again.
  const slot* last = nullptr;
  std::unique_ptr<canon::table_base> clone() const override {
    auto copy = std::make_unique<metrics_memo>(*this);
    copy->last = nullptr;  // it points into this table
    return copy;
  }
  static bits bits_of(const metrics& m) {
    return {std::bit_cast<std::uint32_t>(m.up), std::bit_cast<std::uint32_t>(m.down),
            std::bit_cast<std::uint32_t>(m.gap), std::bit_cast<std::uint32_t>(m.underline_thick),
            std::bit_cast<std::uint32_t>(m.underline_pos)};
  }
  static std::size_t hash_of(const bits& b) {
    std::uint64_t h = 0;
    for (std::uint32_t w : b) h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h >> 40);
  }
  // Word by word: the arrays' own == called memcmp for their 20 bytes, at
  // every line.
  static bool same(const bits& a, const bits& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3] && a[4] == b[4];
  }
};

}  // namespace

held<metrics> shared_metrics(const metrics& m) {
  const metrics_memo::bits key = metrics_memo::bits_of(m);
  metrics_memo& memo = canon::side_table<metrics_memo>();
  if (memo.last && metrics_memo::same(memo.last->key, key)) return held<metrics>(memo.last->record);
  const auto [slot, kept] = memo.table.find(
      metrics_memo::hash_of(key), [&](const metrics_memo::slot& s) { return s.record && metrics_memo::same(s.key, key); });
  if (!kept) *slot = {key, std::make_shared<const metrics>(m)};
  memo.last = slot;
  return held<metrics>(slot->record);
}

placed_items place_line_items(std::vector<knuth::knuth> line, real body_left, real area_left, real slack) {
  std::vector<const knuth::knuth*> refs;
  refs.reserve(line.size());
  for (const knuth::knuth& k : line) refs.push_back(&k);
  placed_refs r = place_line_refs(refs, body_left, area_left, slack);
  placed_items out;
  out.items.reserve(r.items.size());
  for (const placed_ref& p : r.items) out.items.push_back({p.x, *p.item});
  out.leader_took_slack = r.leader_took_slack;
  return out;
}

knuth::knuth continue_open_item(const knuth::knuth& item) {
  const auto* o = knuth::box_as<ba::open>(item);
  if (!o) abort::abort("continue_open_item: not an open item");
  ba::open m = *o;
  if (o->box_style) m.box_style = style_ref(css::style::clear_pdf_destination(o->box_style.ptr()));
  if (auto u = o->box_used_style.ptr()) {
    used_style::used_style_ptr cut = used_style::slice_inline_side(o->box_dir, false, u);
    used_style::used_style next = *cut;
    for (prepack::bg& layer : next.background_image) layer = prepack::break_::resolve_break_inline(layer);
    m.box_used_style = held<used_style::used_style>(
        used_style::canonical_used_style(std::make_shared<const used_style::used_style>(std::move(next))));
  }
  m.box_start_edge = 0;
  m.box_element_type = prepack::element_type_alt::remaining{std::nullopt};
  return knuth::make_box(std::move(m));
}

page_info add_outflow(css::box::direction dir, const areas::area& container,
                      const std::vector<shared<prepack::block>>& blocks, const page_info& pi) {
  page_info out = pi;
  const bool r = dir == css::box::direction::rtl;
  for (const auto& b : blocks) {
    const css::style::style& st = *b->block_style;
    if (!std::holds_alternative<css::box::position_absolute>(st.position) &&
        !std::holds_alternative<css::box::position_fixed>(st.position))
      abort::abort("add_outflow: unexpected block type");
    out = with_abs_block(out, b, dir, r ? container.right : container.left, container.top);
  }
  return out;
}

namespace {

// The line box, made where the result keeps it, and what the line takes of
// its areas: one place for plain lines and the general conversion, so that
// neither path can leave out a field the other fills. The result holds the
// areas as they came: the line's height comes off that copy, where it lies.
// Kept inline: a call of its own costs each line more than its copies of
// the code.
[[gnu::always_inline]] inline linebox& set_line_box(line_out& out, real x, real width, const para_valign::line_place& vl, std::optional<real> indent,
                      spanboxes&& content, const line_args& a, real area_top) {
  // The caller's strut record goes into the box as the one copy made of
  // it: picked by a conditional, it was copied into a temporary first,
  // which was then let go at every line.
  held<metrics> found;
  const held<metrics>& strut = a.strut_record ? *a.strut_record : (found = shared_metrics(a.strut));
  // Made from its fields, each written once: made empty first, the box
  // was cleared whole and then written again field by field. The ellipsis
  // is left to its default, an empty list, rather than moved in from one.
  linebox* made;
  if (a.boxes_into) {
    made = &std::get<linebox>(a.boxes_into->emplace_back(std::in_place_type<linebox>, x, width, vl.line_base, indent,
                                                          std::move(content), content_order::same_as_logical_order,
                                                          strut));
    out.result.emplace();
    out.in_list = true;
  } else {
    made = &std::get<linebox>(*out.result.emplace(std::in_place, std::in_place_type<linebox>, x, width, vl.line_base,
                                                  indent, std::move(content), content_order::same_as_logical_order,
                                                  strut));
  }
  linebox& lb = *made;
  const double line_bottom = area_top - vl.line_height;
  lb.linebox_depth = vl.line_base - line_bottom;
  areas::set_top_in(out.areas, line_bottom);
  out.pi.flags.max_page_area = false;
  return lb;
}

}  // namespace

line_out pack_line(const line_services& sv, const line_args& a, const page_info& pi, const areas::areas& ars) {
  const bool first_line = a.first_line && a.n == 1;
  const css::style::style& para_style = *a.style;
  const css::style::style& line_style = first_line ? **a.first_line : para_style;
  const areas::area& cont = areas::container(ars);
  const areas::area area = ars.available.empty()
                               ? cont
                               : areas::area{ars.available.front().top, cont.bottom, ars.available.front().left,
                                             ars.available.front().right};
  // Items: a leading indent first, then the elements continued from the
  // previous line, the line, and what follows its break, read where they
  // lie. The first two are listed here; the general conversion lists the
  // rest after them, a plain line reads them in the line's list.
  lists_lease lease;
  std::vector<const knuth::knuth*>& listed = lease.get().items;
  std::optional<real> indent;
  items::iterator line_from = a.line.begin();
  if (line_from != a.line_end) {
    if (auto* ind = knuth::box_as<ba::indent>(*line_from)) {
      indent = ind->width;
      listed.push_back(&*line_from);
      ++line_from;
    }
  }
  const std::vector<knuth::knuth>& open_tags = a.open_tags_at ? *a.open_tags_at : a.open_tags;
  for (const knuth::knuth& k : open_tags) listed.push_back(&k);
  const auto list_the_rest = [&] {
    for (auto it = line_from; it != a.line_end; ++it) listed.push_back(&*it);
    for (const knuth::knuth& k : a.trailing) listed.push_back(&k);
  };

  const real area_w = areas::area_width(area);
  line_out out(pi, ars);
  const bool ellipsis_set = css::style::text_overflow(para_style) == css::box::text_overflow::ellipsis;
  const bool line_rtl = rtl(line_style);
  const auto brk = a.break_type == knuth::break_type::forced_short_break ? para_halign::line_break::explicit_
                                                                         : para_halign::line_break::implicit;
  // The open items of the next line go straight into the result; a line
  // that does not fit replaces them with the ones it came with.
  std::vector<knuth::knuth>& next_open = out.open_tags;
  std::vector<shared<prepack::block>> outflow;
  std::vector<para_halign::plain_piece>& pieces = lease.get().pieces;
  plain_line plain = plain_line::general;
  if (!line_rtl && !ellipsis_set && !first_line && !tagged(pi) &&
      std::holds_alternative<css::box::word_spacing_normal>(css::style::word_spacing(line_style))) {
    // A plain line holds no leader, so it takes its natural width.
    const convert_ctx cc{sv, pi, false, false, area.top, area.left + a.natural_width};
    std::vector<knuth::knuth> still_open;
    para_halign::plain_sums sums;
    plain = plain_pieces(cc, line_cursor(listed, line_from, a.line_end, a.trailing), area.left, lease.get().open,
                         pieces, still_open, lease.get().plain_spans, sums);
    if (plain == plain_line::set) {
      for (const knuth::knuth& o : still_open) next_open.push_back(continue_open_item(o));
      // Set straight into the boxes the line box keeps: the general steps
      // below, less those a plain line never takes (a leader, an ellipsis,
      // the first line's pseudo-element, relative offsets, tagged space
      // glyphs, inline boxes and positioned blocks), in the same order.
      para_valign::open_boxes line;
      line.kids = std::move(lease.get().spans);
      // The list goes back to the lease whichever way the line ends.
      give_back<para_valign::open_boxes*> spans_back{line.kids, lease.get().spans};
      const para_halign::plain_place at =
          para_halign::align_plain_line(pi, line_style, area, brk, a.natural_width, pieces, line, &sums);
      const para_valign::line_place vl =
          para_valign::valign_open_line_on_zero(para_style, a.strut, line, area.top, a.strut_line);
      stop_unless_finite(pi, vl.line_base, vl.line_height);
      if (!a.force && !fits::fits(vl.line_height, areas::area_height(area))) {
        out.open_tags = open_tags;
        return out;
      }
      set_line_box(out, at.x, at.width, vl, indent, para_valign::close_open_boxes(line, -vl.line_base), a, area.top);
      return out;
    }
  }
  if (plain == plain_line::empty) {
    out.result = std::optional<parabox>{};
    return out;
  }
  // Made only for the general conversion: a plain line, most of a book,
  // needs none.
  para_halign::aligned_line al;
  {  // the general conversion
    pieces.clear();
    list_the_rest();
    placed_refs placed = place_line_refs(listed, pi.general->body_area.left, area.left, area_w - a.natural_width,
                                         std::move(lease.get().placed));
    // The placed items go back to the lease whichever way the line ends.
    give_back<placed_ref> placed_back{placed.items, lease.get().placed};
    // A leader that cannot give up all the room the line lacks leaves the
    // rest to the spaces, as any overfull line does.
    const bool leader_fills = placed.leader_took_slack && placed.leader_short == 0;
    const real content_w = placed.leader_took_slack ? real(area_w + placed.leader_short) : a.natural_width;
    const bool only_indent = placed.items.size() == 1 && knuth::box_as<ba::indent>(*placed.items.front().item);
    if (placed.items.empty() || only_indent) {
      out.result = std::optional<parabox>{};
      return out;
    }
    const convert_ctx cc{sv, pi, ellipsis_set, first_line, area.top, area.left + content_w};
    std::optional<reflection> line_turn;
    if (line_rtl) line_turn = reflection{false, 0, area.left + cc.right_end};
    conversion conv = to_proto_spanboxes0(cc, placed.items, line_turn);
    boxes_t boxes = std::move(conv.boxes);
    for (const knuth::knuth& o : conv.still_open) next_open.push_back(continue_open_item(o));
    if (boxes.empty()) {
      out.result = std::optional<parabox>{};
      out.pi = add_outflow(css::style::direction(line_style), areas::container(ars), conv.outflow, pi);
      return out;
    }
    outflow = std::move(conv.outflow);
    al = para_halign::align_line(pi, line_style, area, brk, leader_fills, content_w, std::move(boxes));
  }

  grapheme_list ellipsis;
  if (ellipsis_set) ellipsis.items = char_in(sv, pi, para_style, U'\u2026').to_vector();
  if (first_line) {
    // The first line's pseudo-element wraps the whole line.
    proto_nested_spanbox sp;
    sp.spanbox_x = al.x;
    sp.spanbox_w = al.width;
    sp.spanbox_content_order =
        line_rtl ? content_order::reverse_of_logical_order : content_order::same_as_logical_order;
    sp.spanbox_style = *a.first_line;
    auto used = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
    used->used_background_color = css::style::background_color(line_style);
    sp.spanbox_used_style = held<used_style::used_style>(used_style::canonical_used_style(used));
    sp.spanbox_font_metrics = shared_metrics(sv.strut_of(pi, font_req_of(pi, line_style), line_style));
    sp.spanbox_element_origin = shared<prepack::element_origin>(prepack::element_origin{prepack::element_origin_alt::first_line{}});
    sp.spanbox_type = prepack::element_type_alt::original{};
    sp.spanbox_sub_info = ellipsis.items.empty()
                              ? spanbox_sub_info{spanbox_sub_info_alt::no_spanbox_sub_info{}}
                              : spanbox_sub_info{spanbox_sub_info_alt::spanbox_sub_info{ellipsis, std::nullopt}};
    al.boxes = boxes_t{span_t{std::move(sp), proto_spanboxes(std::move(al.boxes))}};
  }

  // From here on also in the plain lines' tail above, less the steps a plain
  // line never takes: the two must give the same line box.
  para_valign::pre_line vl = para_valign::valign_line_on_zero(para_style, a.strut, std::move(al.boxes), area.top);
  stop_unless_finite(pi, vl.line_base, vl.line_height);
  if (!a.force && !fits::fits(vl.line_height, areas::area_height(area))) {
    out.open_tags = open_tags;
    return out;
  }

  // The page state the line leaves is made in the result, which holds the
  // page state it came with.
  page_info& npi = out.pi;
  // The boxes go down to the line's baseline as they are finished, unless a
  // relative offset, which reads where they are, comes first.
  double down = -vl.line_base;
  if (any_relative(vl.line_boxes)) {
    for (proto_spanbox& b : vl.line_boxes) util::move_proto_spanbox_in_place(b, 0, down);
    down = 0;
    move_relative(vl.line_boxes, a, npi, area_w);
  }
  spanbox_list finished = finish_spanboxes(vl.line_boxes, npi, down);
  if (tagged(npi)) {
    const bool boundary = a.break_type == knuth::break_type::forced_short_break ||
                          a.break_type == knuth::break_type::other_break_type_nonzero_width;
    if (line_rtl) std::reverse(finished.begin(), finished.end());
    map_space(space_ctx{sv, npi}, line_style, finished, boundary);
    if (line_rtl) std::reverse(finished.begin(), finished.end());
  }

  linebox& lb = set_line_box(out, al.x, al.width, {vl.line_base, vl.line_height}, indent,
                             spanboxes::adopt(prepack::make_record<const spanbox_list>(std::move(finished))),
                             a, area.top);
  lb.linebox_content_order = line_rtl ? content_order::reverse_of_logical_order : content_order::same_as_logical_order;
  lb.linebox_ellipsis = std::move(ellipsis);
  if (!outflow.empty())
    out.pi = add_outflow(css::style::direction(line_style), areas::container(out.areas), outflow, npi);
  return out;
}

void stop_on_unscalable_font(const page_info& pi, std::optional<double> size) {
  if (const auto& log = pi.general->log.ptr()) {
    std::string which = "a font size on this line";
    if (size) {
      char text[32];
      which = "font size " + std::string(text, std::to_chars(text, text + sizeof text, *size).ptr) + "pt";
    }
    log::error(*log, page_log_context(pi),
               which + " is too large: the font's ascent or descent at that size is not a finite number: stopping");
  }
  throw abort::job_stopped();
}

}  // namespace zelvar::pack::para_main
