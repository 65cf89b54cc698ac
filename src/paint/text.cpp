#include "paint/text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <tuple>

#include "base/abort.h"
#include "fonts/font_context.h"
#include "fonts/glyphs.h"
#include "paint/paint_color.h"
#include "pdf/object.h"

namespace zelvar::writepdf::text {

namespace {

bool is_space(const fonts::shaped_glyph& g) { return g.unicodes == U" "; }

bool near(const matrix::matrix& a, const matrix::matrix& b) {
  auto close = [](double x, double y) { return std::abs(x - y) <= 0.0001; };
  return close(a.a, b.a) && close(a.b, b.b) && close(a.c, b.c) && close(a.d, b.d) && close(a.tx, b.tx) &&
         close(a.ty, b.ty);
}

// Room reserved ahead for glyphs still to come: enough for a word, never a
// whole long line per piece (a line cut into many pieces would reserve the
// square of its length).
std::size_t room_for(std::size_t remaining) { return std::min<std::size_t>(remaining, 64); }

bool is_plain(const matrix::matrix& m) { return m.a == 1 && m.d == 1 && m.b == 0 && m.c == 0; }

// A "Td" made in its place in the list: one made first and moved in costs
// a second pass over the whole operation, and every word placed makes one.
void push_td(text_ops& ops, double x, double y) {
  ops.emplace_back(std::in_place_type<gir::text_position>, gir::move_text_position{{x, y}});
}

const fonts::shaped_glyph* first_glyph(const glyph_run& r) {
  for (const auto& s : r.glyph_run_segments)
    if (!s.glyphs.empty()) return s.glyphs.front();
  return nullptr;
}

}  // namespace

namespace {

// The pieces of a segment at xs of `count` glyphs, glyph_at(i) the i-th,
// appended to `list`, and their glyphs to `glyphs`, where each piece's
// `from` counts; answers the cursor after the segment.
template <class GlyphAt>
std::pair<double, double> append_pieces_of(bool vertical, double xs, std::size_t count, const GlyphAt& glyph_at,
                                           double run_x, double cx, double cy, double size, int units_per_em,
                                           double letter_spacing, std::vector<gir::shown_glyph>& glyphs,
                                           std::vector<gir::position_then_show_string>& list) {
  double layout_x = xs, pdf_x = xs;
  list.push_back({xs - run_x, (cx - xs) / size, glyphs.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const fonts::shaped_glyph& g = glyph_at(i);
    glyphs.push_back({g.glyph.font_ref.font.get(), g.glyph.index, g.glyph.hori_advance, g.glyph.vert_advance});
    if (vertical) {
      cy += g.glyph.vert_advance * size + letter_spacing;
      continue;
    }
    layout_x += g.glyph.hori_advance * size + letter_spacing;
    if (units_per_em == 0) abort::abort("int.'//': division by zero");
    // The integer width the font's width arrays carry: truncated toward zero.
    const std::int64_t w = std::int64_t(g.advance) * 1000 / units_per_em;
    pdf_x += double(w) * 0.001 * size + letter_spacing;
    if (layout_x - pdf_x >= 0.1 && is_space(g) && i + 1 < count && !is_space(glyph_at(i + 1))) {
      list.push_back({layout_x - run_x, (pdf_x - layout_x) / size, glyphs.size()});
      pdf_x = layout_x;
    }
  }
  return {vertical ? cx : pdf_x, cy};
}

std::pair<double, double> append_pieces(bool vertical, const glyph_segment& segment, double run_x, double cx,
                                        double cy, double size, int units_per_em, double letter_spacing,
                                        std::vector<gir::shown_glyph>& glyphs,
                                        std::vector<gir::position_then_show_string>& list) {
  const auto& gs = segment.glyphs;
  return append_pieces_of(
      vertical, segment.x, gs.size(), [&](std::size_t i) -> const fonts::shaped_glyph& { return *gs[i]; }, run_x, cx,
      cy, size, units_per_em, letter_spacing, glyphs, list);
}

}  // namespace

pieces glyph_run_pieces(bool vertical, const glyph_segment& segment, double run_x, double cx, double cy, double size,
                        int units_per_em, double letter_spacing) {
  pieces out;
  std::tie(out.cx, out.cy) =
      append_pieces(vertical, segment, run_x, cx, cy, size, units_per_em, letter_spacing, out.glyphs, out.list);
  return out;
}

namespace {

// The positioning operation a run needs, appended to `ops` in place (none
// when the cursor is there already); answers the state after it. Every word
// painted comes through here, so no operation is built on the side.
// write_plain_word works out an upright, unskewed run's matrix again as a
// move from here: change both, or neither.
tm_state place_glyph_run(const matrix::matrix& base, const glyph_run& run, double size, double font_size,
                         bool bold_copy, const tm_state& state, text_ops& ops) {
  const auto& M = base;
  const double x = run.glyph_run_pos.x, y = run.glyph_run_pos.y;
  matrix::matrix T;
  if (run.glyph_run_writing_mode == css::box::writing_mode::vertical) {
    const fonts::shaped_glyph* g = first_glyph(run);
    const double xv = x + (g ? g->glyph.vert_advance * size : 0);
    const double yv = y - (g ? fonts::glyph_font_metrics(*g, font_size).down : 0);
    T = {M.c, M.d, -M.a, -M.b, M.tx + xv * M.a + yv * M.c, M.ty + xv * M.b + yv * M.d};
    if (run.glyph_run_fake_italic) {
      T.c += 0.2 * T.a;
      T.d += 0.2 * T.b;
    }
  } else {
    const double k = run.glyph_run_fake_italic ? 0.2 : 0;
    T = {M.a, M.b, M.c + k * M.a, M.d + k * M.b, M.tx + x * M.a + y * M.c, M.ty + x * M.b + y * M.d};
  }
  if (bold_copy) {
    T.tx += 0.02 * size * T.a;
    T.ty += 0.02 * size * T.b;
  }
  if (near(T, state.tm)) return state;
  const tm_state next{T, T};
  const auto& L = state.tlm;
  if (is_plain(L) && is_plain(T)) {
    push_td(ops, T.tx - L.tx, T.ty - L.ty);
    return next;
  }
  if (auto i = matrix::maybe_invert(L)) {
    if (T.a * i->a + T.b * i->c == 1 && T.c * i->b + T.d * i->d == 1 && T.a * i->b + T.b * i->d == 0 &&
        T.c * i->a + T.d * i->c == 0) {
      push_td(ops, T.tx * i->a + T.ty * i->c + i->tx, T.tx * i->b + T.ty * i->d + i->ty);
      return next;
    }
  }
  pdf::content::tm tm;
  if (T.a == 1 && T.b == 0 && T.c == 0 && T.d == -1) {
    tm.a = pdf::number::of_float(1);
    tm.b = pdf::number::of_float(0);
    tm.c = pdf::number::of_float(0);
    tm.d = pdf::number::of_float(-1);
  } else {
    tm.a = pdf::number_from_float(T.a);
    tm.b = pdf::number_from_float(T.b);
    tm.c = pdf::number_from_float(T.c);
    tm.d = pdf::number_from_float(T.d);
  }
  tm.e = pdf::number::of_float(T.tx);
  tm.f = pdf::number::of_float(T.ty);
  ops.emplace_back(std::in_place_type<gir::text_position>, gir::set_text_matrix_and_tlm{tm});
  return next;
}

}  // namespace

std::pair<std::optional<gir::text_object_op>, tm_state> position_glyph_run(const matrix::matrix& base,
                                                                           const glyph_run& run, double size,
                                                                           double font_size, bool bold_copy,
                                                                           const tm_state& state) {
  text_ops op;
  const tm_state next = place_glyph_run(base, run, size, font_size, bold_copy, state, op);
  if (op.empty()) return {std::nullopt, next};
  return {std::move(op.front()), next};
}

namespace {

// The pieces of a run and their glyphs are remade in lists kept per
// thread: they keep their room from one run to the next (every word
// painted is one). A nested call for marks comes after a run's pieces are
// copied into its show, so it may reuse the lists.
std::vector<gir::position_then_show_string>& run_pieces() {
  thread_local std::vector<gir::position_then_show_string> all;
  return all;
}
std::vector<gir::shown_glyph>& run_glyphs() {
  thread_local std::vector<gir::shown_glyph> all;
  return all;
}

// The glyphs of a plain word's pieces, and where each piece after the
// first begins among them (see write_plain_word): kept per thread, so that
// their room stays from one word to the next. Like run_pieces, they hold
// on to the room of the longest plain word the thread has painted, for as
// long as the thread lives (32 bytes a glyph, and a piece start a piece).
std::vector<gir::shown_glyph>& word_glyphs() {
  thread_local std::vector<gir::shown_glyph> all;
  return all;
}
struct piece_start {
  double pos_x = 0, pdf_dx = 0;
  std::size_t at = 0;  // from the word's first glyph, not its run's
};
std::vector<piece_start>& word_piece_starts() {
  thread_local std::vector<piece_start> all;
  return all;
}
// Where each run of a plain word after its first starts (see
// write_plain_word): its x, the PDF cursor where the run before it ended,
// and where its glyphs and pieces begin.
struct run_start {
  double x = 0, end_cx = 0;
  std::size_t at = 0, piece = 0;
};
std::vector<run_start>& word_runs() {
  thread_local std::vector<run_start> all;
  return all;
}

// A run's copy (its synthetic-bold one when `bold`) at size s: the cursor
// brought to it, its font and its show of the pieces `all` of `glyphs`.
// Answers the state after the positioning.
tm_state show_run(const matrix::matrix& base, const glyph_run& run, double s, double font_size, bool bold,
                  const tm_state& state, const fonts::font_ref& font, const fonts::font_pdf_encoding& encoding,
                  const std::vector<gir::shown_glyph>& glyphs, const std::vector<gir::position_then_show_string>& all,
                  text_ops& ops) {
  const tm_state next = place_glyph_run(base, run, s, font_size, bold, state, ops);
  if (all.empty()) return next;
  ops.emplace_back(std::in_place_type<gir::text_state>, gir::set_text_font_and_size{run.glyph_run_font_id, s});
  // The show is made where it stays, then filled.
  gir::show_strings& show = std::get<gir::text_show>(ops.emplace_back(std::in_place_type<gir::text_show>)).op;
  show.encoding = encoding;
  show.writing_mode = run.glyph_run_writing_mode;
  show.font = font;
  show.glyphs.assign(glyphs.begin(), glyphs.end());
  show.runs.assign(all.begin() + 1, all.end());
  return next;
}

}  // namespace

tm_state write_glyph_runs(fake_bold_handling handling, const matrix::matrix& base, const std::vector<glyph_run>& runs,
                          tm_state state, text_ops& ops, double font_size, double letter_spacing) {
  auto& all = run_pieces();
  auto& glyphs = run_glyphs();
  for (const glyph_run& run : runs) {
    const fonts::shaped_glyph* first = first_glyph(run);
    const bool skip = (handling == fake_bold_handling::fake_bold_only && !run.glyph_run_fake_bold) || !first;
    const double s = first ? fonts::glyph_font_size(*first, font_size) : 0;
    if (!skip && s > 0) {
      const auto& font = first->glyph.font_ref;
      const int u = fonts::used_font_units_per_em(font);
      const auto encoding = fonts::get_used_font_encoding(font, run.glyph_run_font_id);
      const bool vertical = run.glyph_run_writing_mode == css::box::writing_mode::vertical;
      all.clear();
      glyphs.clear();
      double cx = run.glyph_run_pos.x, cy = run.glyph_run_pos.y;
      std::size_t count = run.glyph_run_segments.size();
      // A newest segment still empty is not part of the run yet.
      if (count > 0 && run.glyph_run_segments.back().glyphs.empty()) --count;
      for (std::size_t i = 0; i < count; ++i)
        std::tie(cx, cy) = append_pieces(vertical, run.glyph_run_segments[i], run.glyph_run_pos.x, cx, cy, s, u,
                                         letter_spacing, glyphs, all);
      // The cursor's step over the run; write_plain_word steps it alike
      // between its runs: change both, or neither.
      const double dx = cx - run.glyph_run_pos.x, dy = cy - run.glyph_run_pos.y;
      const bool plain_copy = handling != fake_bold_handling::fake_bold_only;
      const bool bold_copy = run.glyph_run_fake_bold && handling != fake_bold_handling::exclude_fake_bold;
      auto copy = [&](bool bold) {
        state = show_run(base, run, s, font_size, bold, state, font, encoding, glyphs, all, ops);
        auto& t = state.tm;
        t.tx += dx * t.a + dy * t.c;
        t.ty += dx * t.b + dy * t.d;
      };
      if (plain_copy) copy(false);
      if (bold_copy) copy(true);
    }
    state = write_glyph_runs(handling, base, run.glyph_run_marks, state, ops, font_size, letter_spacing);
  }
  return state;
}

// ---- Runs from shaped text ----

subfont_memo::record subfont_memo::look_up(const fonts::used_font& font, std::uint32_t index) {
  const fonts::subfont_glyph found = fonts::find_subfont_glyph(font, index);
  record r{found.font, found.glyph, 0};
  if (r.font && r.font->encoding && r.glyph) r.note = note_of(*r.glyph, encoding_kind(*r.font->encoding));
  if (r.glyph) slots_[(index ^ spread_of(font)) & (slot_count - 1)] = {&font, index, r.note, r.font, r.glyph};
  return r;
}

namespace {

using glyph_list = std::vector<const fonts::shaped_glyph*>;

// The glyph lists of segments a remade run no longer has, kept for the
// segments of later runs: a justified line's chars box has a segment
// between every two stretched spaces, and runs are remade in place for
// every box painted. They come back to the runs they left, so the pool
// holds no more lists than the runs of one box once had.
std::vector<glyph_list>& spare_glyph_lists() {
  thread_local std::vector<glyph_list> spare;
  return spare;
}

// A further segment of `r` at x, empty, with room for `room` glyphs.
void add_segment(glyph_run& r, double x, std::size_t room) {
  auto& segments = r.glyph_run_segments;
  segments.push_back({x, {}});
  auto& spare = spare_glyph_lists();
  auto& glyphs = segments.back().glyphs;
  if (!spare.empty()) {
    glyphs = std::move(spare.back());
    spare.pop_back();
    glyphs.clear();
  }
  glyphs.reserve(room_for(room));
}

// Makes `r` a run of the one glyph g, keeping the room its lists had
// (runs are remade in place for every run of characters painted). `room`
// is how many glyphs the run may come to hold, reserved at once.
void start_run(glyph_run& r, const fonts::shaped_glyph& g, fonts::font_id id, bool vertical_run, matrix::point at,
               std::vector<glyph_run> marks, bool closed, std::size_t room = 1) {
  r.glyph_run_writing_mode = vertical_run ? css::box::writing_mode::vertical : css::box::writing_mode::horizontal;
  r.glyph_run_fake_bold = g.fake_bold;
  r.glyph_run_fake_italic = g.fake_italic;
  r.glyph_run_font_id = id;
  r.glyph_run_small_cap = g.small_caps;
  r.glyph_run_pos = at;
  if (r.glyph_run_segments.size() > 1) {
    auto& spare = spare_glyph_lists();
    for (auto it = r.glyph_run_segments.begin() + 1; it != r.glyph_run_segments.end(); ++it)
      spare.push_back(std::move(it->glyphs));
  }
  r.glyph_run_segments.resize(1);
  r.glyph_run_segments.front().x = at.x;
  auto& glyphs = r.glyph_run_segments.front().glyphs;
  glyphs.clear();
  glyphs.reserve(room_for(room));
  glyphs.push_back(&g);
  r.glyph_run_marks = std::move(marks);
  r.state = closed ? glyph_run_state::closed : glyph_run_state::open;
}

glyph_run new_run(const fonts::shaped_glyph& g, fonts::font_id id, bool vertical_run, matrix::point at,
                  std::vector<glyph_run> marks, bool closed) {
  glyph_run r;
  start_run(r, g, id, vertical_run, at, std::move(marks), closed);
  return r;
}

glyph_run new_run(const fonts::shaped_glyph& g, bool vertical_run, matrix::point at, std::vector<glyph_run> marks,
                  bool closed) {
  return new_run(g, fonts::get_glyph_font_id(g.glyph.font_ref, g.glyph.index), vertical_run, at, std::move(marks),
                 closed);
}

bool same_run(const glyph_run& r, const fonts::shaped_glyph& g, fonts::font_id id) {
  return r.glyph_run_small_cap == g.small_caps && r.glyph_run_fake_italic == g.fake_italic &&
         r.glyph_run_fake_bold == g.fake_bold && r.glyph_run_font_id == id;
}

}  // namespace

std::vector<glyph_run> mark_glyph_runs(bool right_to_left, matrix::point base, double end_x, double base_size,
                                       const std::vector<std::pair<fonts::grapheme, fonts::mark_adjust>>& marks,
                                       double font_size) {
  using mark_items = std::vector<std::pair<fonts::grapheme, fonts::mark_adjust>>;
  // A mark may carry marks of its own, each on the one before, as high as
  // the text stacks them: the tree is walked with a stack of its levels
  // rather than by recursion, and its runs come out flat, each mark before
  // those it carries, the order they are written in.
  struct level {
    const mark_items* marks;
    std::size_t next;
    matrix::point base;
    double end_x, base_size;
  };
  std::vector<glyph_run> out;
  std::vector<level> levels{{&marks, 0, base, end_x, base_size}};
  while (!levels.empty()) {
    level& l = levels.back();
    if (l.next == l.marks->size()) {
      levels.pop_back();
      continue;
    }
    const auto& [m, adj] = (*l.marks)[l.next++];
    if (!m.base_glyph) continue;
    const fonts::shaped_glyph& g = *m.base_glyph;
    const double ms = fonts::glyph_font_size(g, font_size);
    matrix::point p;
    if (const auto* a = std::get_if<fonts::adjust_anchor>(&adj))
      p = {l.base.x + l.base_size * a->first.x - ms * a->second.x, l.base.y + l.base_size * a->first.y - ms * a->second.y};
    else
      p = {right_to_left ? double(l.base.x) : l.end_x, double(l.base.y)};
    if (const auto* d = std::get_if<fonts::adjust_distance>(&m.place.value())) p = {p.x + d->dx * ms, p.y + d->dy * ms};
    out.push_back(new_run(g, false, p, {}, true));
    if (!m.marks.empty()) levels.push_back({&m.marks.items(), 0, p, p.x + ms * g.glyph.hori_advance, ms});
  }
  return out;
}

std::vector<segment_view> segment_views(const std::vector<text_segment>& segments) {
  std::vector<segment_view> out;
  out.reserve(segments.size());
  for (const auto& [x, g] : segments) out.push_back({x, g});
  return out;
}

std::vector<glyph_run> continue_glyph_run(bool right_to_left, bool vertical, bool split_at_spaces, matrix::point pen,
                                          const std::vector<text_segment>& segments, double font_size,
                                          double letter_spacing) {
  return continue_glyph_run(right_to_left, vertical, split_at_spaces, pen, segment_views(segments), font_size,
                            letter_spacing);
}

namespace {

// The first `n` of a list of runs, the later ones kept only for their room.
struct run_list {
  std::vector<glyph_run>& v;
  std::size_t n = 0;
  bool empty() const { return n == 0; }
  glyph_run& back() { return v[n - 1]; }
  glyph_run& next() {
    if (n == v.size()) v.emplace_back();
    return v[n++];
  }
};

// Most runs of characters are plain glyphs of one subfont and one set of
// flags: no marks, no placement, kerning at most on the very last glyph.
// They make one run at the pen, with a segment of the run for each segment
// of text. Answers the subfont's id when the segments are such a run, found
// in one lean pass, and nothing for anything else, which the general walk
// then makes from the start (and where a glyph's subfont is missing, fails
// as it does). write_plain_word repeats these checks of each grapheme in its
// own pass, but for kerning: change both, or neither.
std::optional<fonts::font_id> plain_run_font(std::span<const segment_view> segments, subfont_memo& memo) {
  const auto first = segments.front().graphemes;
  if (first.empty() || !first.front().base_glyph) return std::nullopt;
  const fonts::shaped_glyph& g0 = *first.front().base_glyph;
  const fonts::used_font* last_font = g0.glyph.font_ref.font.get();
  std::uint32_t last_index = g0.glyph.index;
  const subfont_memo::record found = memo.find(*last_font, last_index);
  if (!found.font) return std::nullopt;
  const fonts::font_id id = found.font->id;
  for (std::size_t si = 0; si < segments.size(); ++si) {
    const auto gs = segments[si].graphemes;
    const bool last_segment = si + 1 == segments.size();
    for (std::size_t i = 0; i < gs.size(); ++i) {
      const fonts::grapheme& gr = gs[i];
      if (!gr.base_glyph || !gr.marks.empty() || !std::holds_alternative<fonts::adjust_none>(gr.place.value()) ||
          (gr.kerning != 0 && !(last_segment && i + 1 == gs.size())))
        return std::nullopt;
      // The first glyph is g0 itself, which passes both checks as it is.
      const fonts::shaped_glyph& g = *gr.base_glyph;
      if (g.small_caps != g0.small_caps || g.fake_bold != g0.fake_bold || g.fake_italic != g0.fake_italic)
        return std::nullopt;
      if (g.glyph.font_ref.font.get() != last_font || g.glyph.index != last_index) {
        last_font = g.glyph.font_ref.font.get();
        last_index = g.glyph.index;
        const subfont_memo::record f = memo.find(*last_font, last_index);
        if (!f.font || f.font->id != id) return std::nullopt;
      }
    }
  }
  return id;
}

// The plain run of the segments (see plain_run_font) as the first of `out`.
void plain_run(fonts::font_id id, matrix::point pen, std::span<const segment_view> segments,
               std::vector<glyph_run>& out) {
  const auto first = segments.front().graphemes;
  if (out.empty()) out.emplace_back();
  glyph_run& r = out.front();
  start_run(r, *first.front().base_glyph, id, false, pen, {}, false, first.size());
  for (std::size_t si = 0; si < segments.size(); ++si) {
    const auto gs = segments[si].graphemes;
    if (si > 0) add_segment(r, segments[si].x, gs.size());
    auto& glyphs = r.glyph_run_segments.back().glyphs;
    for (std::size_t i = si == 0 ? 1 : 0; i < gs.size(); ++i) glyphs.push_back(gs[i].base_glyph.get());
  }
}

// The runs of the segments as the first runs of `out`, oldest first (as
// stored, for right-to-left text); answers how many.
// `plain_id` is the subfont of segments known to make a plain run (see
// plain_run_font), or nothing for segments not known to.
// write_plain_word moves the pen after a kerned glyph as the runs here are
// placed, in the same sums: change both, or neither.
std::size_t make_runs(bool right_to_left, bool vertical, bool split_at_spaces, matrix::point pen,
                      std::span<const segment_view> segments, double font_size, double letter_spacing,
                      std::vector<glyph_run>& out, subfont_memo* memo, std::optional<fonts::font_id> plain_id = {}) {
  if (plain_id) {
    plain_run(*plain_id, pen, segments, out);
    return 1;
  }
  run_list runs{out};
  matrix::point origin = pen;
  double prev_size = -1;
  const fonts::used_font* last_font = nullptr;
  std::uint32_t last_index = 0;
  fonts::font_id last_id = 0;
  for (std::size_t si = 0; si < segments.size(); ++si) {
    if (si > 0) {
      pen = {segments[si].x, pen.y};
      if (!runs.empty()) {
        if (vertical)
          runs.back().state = glyph_run_state::closed;
        else
          add_segment(runs.back(), pen.x, 0);
      }
    }
    const auto graphemes = segments[si].graphemes;
    for (std::size_t gi = 0; gi < graphemes.size(); ++gi) {
      const fonts::grapheme& gr = graphemes[gi];
      if (!gr.base_glyph) continue;
      const fonts::shaped_glyph& g = *gr.base_glyph;
      // Consecutive glyphs mostly share one font: its subfont is looked up
      // once per change of font or glyph.
      if (g.glyph.font_ref.font.get() != last_font || g.glyph.index != last_index) {
        last_font = g.glyph.font_ref.font.get();
        last_index = g.glyph.index;
        if (!memo) {
          last_id = fonts::get_glyph_font_id(g.glyph.font_ref, g.glyph.index);
        } else {
          const subfont_memo::record found = memo->find(*last_font, last_index);
          if (!found.font) abort::abort("attempt to get font id of unused glyph");
          last_id = found.font->id;
        }
      }
      const fonts::font_id id = last_id;
      const double s = fonts::glyph_font_size(g, font_size);
      if (prev_size < 0) prev_size = s;
      glyph_run* cur = runs.empty() ? nullptr : &runs.back();
      if (cur && cur->state == glyph_run_state::open &&
          (!same_run(*cur, g, id) || (split_at_spaces && g.unicodes == U" ")))
        cur->state = glyph_run_state::closed;
      // Horizontal text, nearly all of it, is never upright and advances
      // by the glyph's horizontal advance at its size: asked of the font
      // only in vertical writing.
      const bool upright = vertical && fonts::is_upright(true, g);
      const double adv =
          vertical ? fonts::glyph_advance(true, gr, font_size).first : double(g.glyph.hori_advance) * s;
      const double kern = gr.kerning != 0 ? gr.kerning * s : 0;
      matrix::point at = pen;
      bool anchored = false;
      if (!upright) {
        if (const auto* a = std::get_if<fonts::adjust_anchor>(&gr.place.value())) {
          at = {origin.x + prev_size * a->first.x - s * a->second.x, origin.y + prev_size * a->first.y - s * a->second.y};
          anchored = true;
        } else if (const auto* d = std::get_if<fonts::adjust_distance>(&gr.place.value())) {
          at = {pen.x + d->dx * s, pen.y + d->dy * s};
        }
      }
      // No spacing inside a character the font left in pieces: the next
      // grapheme starts a run of its own where the font puts it, as the
      // show would add the spacing after this glyph.
      const bool unspaced = letter_spacing != 0 && gi + 1 < graphemes.size() &&
                            (right_to_left ? fonts::continues_cluster(graphemes[gi + 1], gr)
                                           : fonts::continues_cluster(gr, graphemes[gi + 1]));
      pen = {(anchored ? at.x : pen.x) + adv + kern + (unspaced ? 0.0 : letter_spacing), pen.y};
      auto marks = gr.marks.empty() ? std::vector<glyph_run>{}
                                    : mark_glyph_runs(right_to_left, at, at.x + adv, s, gr.marks, font_size);
      const bool placed = !upright && !std::holds_alternative<fonts::adjust_none>(gr.place.value());
      if (upright) {
        start_run(runs.next(), g, id, true, at, std::move(marks), true);
      } else if (placed || !cur || cur->state == glyph_run_state::closed) {
        const bool has_marks = !marks.empty();
        start_run(runs.next(), g, id, false, at, std::move(marks), has_marks, graphemes.size() - gi);
      } else {
        if (cur->glyph_run_segments.empty()) abort::abort("continue_glyph_run: empty glyph run");
        auto& glyphs = cur->glyph_run_segments.back().glyphs;
        if (glyphs.empty()) glyphs.reserve(room_for(graphemes.size() - gi));
        glyphs.push_back(&g);
        if (!marks.empty()) {
          cur->glyph_run_marks.insert(cur->glyph_run_marks.end(), marks.begin(), marks.end());
          cur->state = glyph_run_state::closed;
        }
      }
      if (placed || gr.kerning != 0 || unspaced) runs.back().state = glyph_run_state::closed;
      origin = at;
      prev_size = s;
    }
  }
  if (right_to_left) std::reverse(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(runs.n));
  return runs.n;
}

}  // namespace

std::vector<glyph_run> continue_glyph_run(bool right_to_left, bool vertical, bool split_at_spaces, matrix::point pen,
                                          std::span<const segment_view> segments, double font_size,
                                          double letter_spacing) {
  std::vector<glyph_run> runs;
  runs.resize(
      make_runs(right_to_left, vertical, split_at_spaces, pen, segments, font_size, letter_spacing, runs, nullptr));
  return runs;
}

std::pair<gir::graphics_object, gir::graphics_object> write_charsbox_glyphs(
    gir::conversion conv, const glyph_info& info, const normal_info& normal, bool right_to_left, bool vertical,
    bool split_at_spaces, bool tagged, const std::vector<text_segment>& segments) {
  return write_charsbox_glyphs(conv, info, normal, right_to_left, vertical, split_at_spaces, tagged,
                               segment_views(segments));
}

namespace {

using paint_color::same_bits;

// The operations a chars box's text object opens with: its colour, opacity,
// no soft mask and overprint, its render mode and its character spacing.
// The words of a page mostly share them, so the last few made are kept per
// thread and shared by every text object made with the same settings bit
// for bit. A few rather than one: running text goes back and forth between
// its own colour and a link's or a code span's, and with one kept every
// change made a list anew. Drawings hold them, so they are never changed
// once made: other settings make another list.
struct opening {
  bool valid = false;
  pdf::color::color color;
  gir::conversion conv{};
  std::optional<int> overprint;
  double opacity = 0, letter_spacing = 0;
  pdf::content::text_render_mode mode{};
  std::shared_ptr<const text_ops> ops;

  bool is_for(gir::conversion c, const glyph_info& info, const normal_info& normal) const {
    return valid && paint_color::same_color_bits(color, normal.color) && conv == c && overprint == normal.overprint &&
           same_bits(opacity, normal.opacity) && same_bits(letter_spacing, info.letter_spacing) &&
           mode == info.render_mode;
  }
};

struct kept_openings {
  static constexpr std::size_t count = 4;
  std::array<opening, count> kept;
  std::size_t last = 0;  // the one found or made last, looked at first
  std::size_t next = 0;  // the one a new list replaces: the oldest made
};

const std::shared_ptr<const text_ops>& opening_ops(gir::conversion conv, const glyph_info& info,
                                                   const normal_info& normal) {
  thread_local kept_openings k;
  if (k.kept[k.last].is_for(conv, info, normal)) return k.kept[k.last].ops;
  for (std::size_t i = 0; i < kept_openings::count; ++i)
    if (i != k.last && k.kept[i].is_for(conv, info, normal)) {
      k.last = i;
      return k.kept[i].ops;
    }
  k.last = k.next;
  k.next = (k.next + 1) % kept_openings::count;
  opening& o = k.kept[k.last];
  text_ops ops;
  paint_color::append_fill_color_ops(normal.color, conv, normal.overprint, normal.opacity, ops);
  ops.emplace_back(gir::text_state{gir::set_text_render_mode{info.render_mode}});
  ops.emplace_back(gir::text_state{gir::set_character_spacing{info.letter_spacing}});
  o.ops = std::make_shared<const text_ops>(std::move(ops));
  o.color = normal.color;
  o.conv = conv;
  o.overprint = normal.overprint;
  o.opacity = normal.opacity;
  o.letter_spacing = info.letter_spacing;
  o.mode = info.render_mode;
  o.valid = true;
  return o.ops;
}

// The operations of a plain run of subfont `id` at the pen (see
// plain_run_font) that is not synthetic bold, at size s > 0: its one show
// is made straight from the graphemes, as write_glyph_runs makes it from
// the run, with no run made first.
void write_plain_run(fonts::font_id id, matrix::point pen, std::span<const segment_view> segments, double s,
                     double font_size, double letter_spacing, text_ops& ops) {
  const fonts::shaped_glyph& g0 = *segments.front().graphemes.front().base_glyph;
  const auto& font = g0.glyph.font_ref;
  const int u = fonts::used_font_units_per_em(font);
  const auto encoding = fonts::get_used_font_encoding(font, id);
  auto& all = run_pieces();
  auto& glyphs = run_glyphs();
  all.clear();
  glyphs.clear();
  double cx = pen.x, cy = pen.y;
  std::size_t count = segments.size();
  // A last segment still empty is not part of the run yet.
  if (count > 0 && segments.back().graphemes.empty()) --count;
  for (std::size_t i = 0; i < count; ++i) {
    const auto gs = segments[i].graphemes;
    std::tie(cx, cy) = append_pieces_of(
        false, segments[i].x, gs.size(),
        [&](std::size_t k) -> const fonts::shaped_glyph& { return *gs[k].base_glyph; }, pen.x, cx, cy, s, u,
        letter_spacing, glyphs, all);
  }
  // What positioning and showing read of the run.
  glyph_run run;
  run.glyph_run_fake_italic = g0.fake_italic;
  run.glyph_run_font_id = id;
  run.glyph_run_pos = pen;
  show_run(matrix::identity(), run, s, font_size, false, {}, font, encoding, glyphs, all, ops);
}

// The operations write_plain_run makes for a plain run (see
// plain_run_font) that is neither synthetic bold nor italic, with its
// graphemes checked, its glyphs listed and its pieces found in the one
// pass: most words painted are such runs, and walking each twice cost as
// much as making it. At the first grapheme that would not make a plain
// run, the answer is no, with `ops` untouched; what the per-thread lists
// hold by then stays there for the next word to overwrite. A font of 0
// units per em is left to write_plain_run, whose widths divide by it and
// fail there. The checks of each grapheme are plain_run_font's but for
// kerning, written out again here: a helper shared by the two cost about
// 1% of painting a page. Change both, or neither; the paint tests' table
// compares the two ways.
//
// A kerned glyph inside ends its run, and the next glyph starts another
// where the kerning put the pen, as make_runs makes them: justified lines
// of kerned text are one chars box each, and left whole to the general
// walk they cost twice as much a glyph. Each run is then positioned, given
// its font and shown as write_glyph_runs does it. Right-to-left runs are
// written in the other order, and a run ended by kerning before an inner
// empty segment keeps that segment: those are left to the general walk. (An
// empty last segment is dropped by the general walk as well, so leaving a
// run ended before one to it is only cautious.)
enum class plain_word { made, not_plain, left };
[[gnu::noinline]] plain_word write_plain_word(matrix::point pen, std::span<const segment_view> segments, double s,
                                              double letter_spacing, bool right_to_left, subfont_memo& memo,
                                              text_ops& ops) {
  const fonts::shaped_glyph& g0 = *segments.front().graphemes.front().base_glyph;
  const fonts::used_font* last_font = g0.glyph.font_ref.font.get();
  // Its glyphs are mostly of one font, whose spread over the memo is
  // worked out again only when the font changes.
  std::uint32_t spread = subfont_memo::spread_of(*last_font);
  const subfont_memo::record found = memo.find(*last_font, spread, g0.glyph.index);
  if (!found.font) return plain_word::not_plain;
  const fonts::font_id id = found.font->id;
  const int units_per_em = fonts::used_font_units_per_em(g0.glyph.font_ref);
  if (units_per_em == 0) return plain_word::left;
  // A last segment still empty is not part of the run yet.
  std::size_t count = segments.size();
  if (count > 0 && segments.back().graphemes.empty()) --count;
  // The glyphs of all the pieces are listed in order in one list kept per
  // thread, sized once for the whole word and written in place, and each
  // further piece notes where in it its glyphs begin; each run's show
  // takes its stretch of the list at its size at the end. Growing a
  // piece's own list a glyph at a time would check its room for every
  // glyph and keep the loop's sums out of registers. Each run after the
  // first notes where it starts, its glyphs and its pieces.
  std::size_t total = 0;
  for (std::size_t si = 0; si < count; ++si) total += segments[si].graphemes.size();
  auto& listed = word_glyphs();
  if (listed.size() < total) listed.resize(total);
  gir::shown_glyph* const out = listed.data();
  std::size_t k = 0;
  auto& starts = word_piece_starts();
  starts.clear();
  auto& runs = word_runs();
  runs.clear();
  // The current run's start, and the pen as make_runs moves it, which
  // places the run after a kerned glyph.
  double run_x = pen.x, moved = pen.x;
  bool new_run_at_segment = false;
  double cx = pen.x;
  for (std::size_t si = 0; si < count; ++si) {
    const auto gs = segments[si].graphemes;
    const bool last_segment = si + 1 == segments.size();
    const double xs = segments[si].x;
    double layout_x = xs, pdf_x = xs;
    if (si != 0) moved = xs;
    std::size_t moved_from = 0;
    if (new_run_at_segment) {
      runs.push_back({xs, cx, k, starts.size()});
      run_x = xs;
      new_run_at_segment = false;
    } else if (si != 0) {
      // The first piece's place is the show's own.
      starts.push_back({xs - run_x, (cx - xs) / s, k});
    }
    for (std::size_t i = 0; i < gs.size(); ++i) {
      const fonts::grapheme& gr = gs[i];
      if (!gr.base_glyph || !gr.marks.empty() || !std::holds_alternative<fonts::adjust_none>(gr.place.value()))
        return plain_word::not_plain;
      const fonts::shaped_glyph& g = *gr.base_glyph;
      // The first glyph is g0 itself, which passes both checks as it is.
      if (g.small_caps != g0.small_caps || g.fake_bold != g0.fake_bold || g.fake_italic != g0.fake_italic)
        return plain_word::not_plain;
      // Consecutive glyphs of a word are nearly always different glyphs, so
      // each is looked up in the memo as it comes, without first comparing
      // it with the glyph before.
      if (g.glyph.font_ref.font.get() != last_font) {
        last_font = g.glyph.font_ref.font.get();
        spread = subfont_memo::spread_of(*last_font);
      }
      const subfont_memo::record f = memo.find(*last_font, spread, g.glyph.index);
      // Nearly every glyph is in the first glyph's subfont itself.
      if (f.font != found.font && (!f.font || f.font->id != id)) return plain_word::not_plain;
      out[k++] = {g.glyph.font_ref.font.get(), g.glyph.index, g.glyph.hori_advance, g.glyph.vert_advance, f.note};
      layout_x += g.glyph.hori_advance * s + letter_spacing;
      // The integer width the font's width arrays carry: truncated toward zero.
      const std::int64_t w = std::int64_t(g.advance) * 1000 / units_per_em;
      pdf_x += double(w) * 0.001 * s + letter_spacing;
      // The glyph that ends a run (a kerned one, here where another glyph
      // follows in the segment) ends its pieces there too.
      // Whether the glyph is kerned (gr.kerning != 0, a NaN too), told
      // from its bits without the float compare: every glyph asks twice.
      const bool kerned = (std::bit_cast<std::uint64_t>(gr.kerning) << 1) != 0;
      if (layout_x - pdf_x >= 0.1 && is_space(g) && i + 1 < gs.size() && !kerned) {
        // The next grapheme is not checked yet and may lack a glyph.
        if (!gs[i + 1].base_glyph) return plain_word::not_plain;
        if (!is_space(*gs[i + 1].base_glyph)) {
          starts.push_back({layout_x - run_x, (pdf_x - layout_x) / s, k});
          pdf_x = layout_x;
        }
      }
      // A kerned glyph ends its run, tested only once the glyph is written:
      // nearly none is kerned. Kerning after the word's very last glyph
      // moves nothing shown.
      if (!kerned || (last_segment && i + 1 == gs.size())) continue;
      if (right_to_left) return plain_word::not_plain;
      if (i + 1 < gs.size()) {
        // The pen is moved as make_runs moves it, by each glyph since the
        // segment or the last kerned glyph (whose kerning make_runs adds
        // as 0 when there is none), only here where a run reads it.
        for (std::size_t j = moved_from; j < i; ++j)
          moved = moved + double(gs[j].base_glyph->glyph.hori_advance) * s + 0.0 + letter_spacing;
        moved = moved + double(g.glyph.hori_advance) * s + gr.kerning * s + letter_spacing;
        moved_from = i + 1;
        runs.push_back({moved, pdf_x, k, starts.size()});
        run_x = layout_x = pdf_x = moved;
      } else if (segments[si + 1].graphemes.empty()) {
        return plain_word::not_plain;
      } else {
        new_run_at_segment = true;
      }
    }
    cx = pdf_x;
  }
  if (!found.font->encoding) abort::abort("get_used_font_encoding: unknown font encoding");
  // Each run as show_run writes it from the identity: the text matrix an
  // upright, unskewed run needs, as place_glyph_run works it out, is a move
  // from the last one set unless the cursor is there already; then its
  // font and its show. The products are written out as the general case
  // computes them, not as x and y, to keep their bits: a -0 x comes out +0
  // and an infinite y gives NaN. The cursor then moves on by the run's
  // width, as write_glyph_runs moves it.
  const double one = 1, zero = 0, y = pen.y;
  double tm_x = zero, tm_y = zero, tlm_x = zero, tlm_y = zero;
  const std::size_t run_count = runs.size() + 1;
  for (std::size_t r = 0; r < run_count; ++r) {
    const double x = r == 0 ? double(pen.x) : runs[r - 1].x;
    // Its glyphs and pieces, up to the next run's.
    const std::size_t at = r == 0 ? 0 : runs[r - 1].at, piece = r == 0 ? 0 : runs[r - 1].piece;
    const bool last = r + 1 == run_count;
    const std::size_t to = last ? k : runs[r].at, pieces_to = last ? starts.size() : runs[r].piece;
    const double tx = zero + x * one + y * zero, ty = zero + x * zero + y * one;
    if (!(std::abs(tx - tm_x) <= 0.0001 && std::abs(ty - tm_y) <= 0.0001)) {
      push_td(ops, tx - tlm_x, ty - tlm_y);
      tm_x = tlm_x = tx;
      tm_y = tlm_y = ty;
    }
    ops.emplace_back(std::in_place_type<gir::text_state>, gir::set_text_font_and_size{id, s});
    gir::show_strings& show = std::get<gir::text_show>(ops.emplace_back(std::in_place_type<gir::text_show>)).op;
    show.encoding = *found.font->encoding;
    show.font = g0.glyph.font_ref;
    show.glyphs.assign(out + at, out + to);
    // Most words are one piece, and their show keeps no list of further
    // ones. The list is given its room and filled in place: made to its
    // size first, each piece was zeroed only to be overwritten.
    if (piece < pieces_to) {
      show.runs.reserve(pieces_to - piece);
      for (std::size_t j = piece; j < pieces_to; ++j)
        show.runs.push_back({starts[j].pos_x, starts[j].pdf_dx, starts[j].at - at});
    }
    if (!last) {
      const double dx = runs[r].end_cx - x, dy = y - y;
      tm_x += dx * one + dy * zero;
      tm_y += dx * zero + dy * one;
    }
  }
  return plain_word::made;
}

}  // namespace

const std::shared_ptr<const text_ops>& opening_of(gir::conversion conv, const glyph_info& info,
                                                  const normal_info& normal) {
  return opening_ops(conv, info, normal);
}

namespace {

// Whether a segment holds a character the font left in pieces (see
// fonts::continues_cluster), its graphemes in visual order.
bool any_character_in_pieces(std::span<const segment_view> segments, bool right_to_left) {
  for (const segment_view& v : segments)
    if (fonts::letter_spacings_of_pieces(v.graphemes, right_to_left) != v.graphemes.size()) return true;
  return false;
}

// A chars box's text object, and for tagged text its synthetic-bold copies
// in `*bold` (untagged text has none to set apart: `bold` is null and no
// copy is made apart). `opening()` gives what the objects open with; it is
// asked for only once an object is made.
template <class Opening>
gir::graphics_object charsbox_text(const glyph_info& info, double y, bool right_to_left, bool vertical,
                                   bool split_at_spaces, gir::graphics_object* bold,
                                   std::span<const segment_view> segments, subfont_memo* memo,
                                   const Opening& opening) {
  if (segments.empty() || segments.front().graphemes.empty() || !segments.front().graphemes.front().base_glyph)
    return gir::empty();
  const fonts::shaped_glyph& g0 = *segments.front().graphemes.front().base_glyph;
  const double s = fonts::glyph_font_size(g0, info.font_size);
  if (s == 0) return gir::empty();
  const matrix::point pen{segments.front().x, y};
  // A character the font left in pieces takes no spacing inside it, which
  // no plain run can show: make_runs places its pieces apart.
  const bool pieces_apart = info.letter_spacing != 0 && any_character_in_pieces(segments, right_to_left);
  // Most words are one plain run, written straight from their graphemes;
  // tagged or not, such a run has no synthetic-bold copy to set apart.
  std::optional<fonts::font_id> plain;
  bool checked = pieces_apart;
  if (memo && !pieces_apart && !vertical && !split_at_spaces && !g0.fake_bold && !g0.fake_italic && s > 0) {
    // The word's operations are made in the object that keeps them, which
    // is then moved into its node once: a list made on the side and handed
    // over went through two more moves and two more releases a word.
    gir::text_object t;
    t.ops.reserve(3);
    const plain_word w = write_plain_word(pen, segments, s, info.letter_spacing, right_to_left, *memo, t.ops);
    if (w == plain_word::made) {
      t.opening = opening();
      return t;
    }
    // Not a plain run: the general walk makes its runs from the start.
    checked = w == plain_word::not_plain;
  }
  if (!checked && memo && !vertical && !split_at_spaces) plain = plain_run_font(segments, *memo);
  if (plain && !g0.fake_bold && s > 0) {
    gir::text_object t;
    t.ops.reserve(3);
    write_plain_run(*plain, pen, segments, s, info.font_size, info.letter_spacing, t.ops);
    t.opening = opening();
    return t;
  }
  // The runs are remade in one list per thread: their lists keep their
  // room from one run of characters to the next.
  thread_local std::vector<glyph_run> kept;
  kept.resize(make_runs(right_to_left, vertical, split_at_spaces, pen, segments, info.font_size,
                        info.letter_spacing, kept, memo, plain));
  const std::vector<glyph_run>& runs = kept;
  // The runs' operations are made in one vector sized once: a position, a
  // font and a show per run, after the opening the object shares.
  const std::shared_ptr<const text_ops>& shared = opening();
  auto object = [&](fake_bold_handling h) -> gir::graphics_object {
    text_ops own;
    own.reserve(3 * runs.size());
    write_glyph_runs(h, matrix::identity(), runs, {}, own, info.font_size, info.letter_spacing);
    if (own.empty()) return gir::empty();
    return gir::text_object{std::move(own), shared};
  };
  if (!bold) return object(fake_bold_handling::include_fake_bold);
  gir::graphics_object text = object(fake_bold_handling::exclude_fake_bold);
  *bold = object(fake_bold_handling::fake_bold_only);
  return text;
}

}  // namespace

std::pair<gir::graphics_object, gir::graphics_object> write_charsbox_glyphs(
    gir::conversion conv, const glyph_info& info, const normal_info& normal, bool right_to_left, bool vertical,
    bool split_at_spaces, bool tagged, std::span<const segment_view> segments, subfont_memo* memo,
    const std::shared_ptr<const text_ops>* opening_given) {
  auto opening = [&]() -> const std::shared_ptr<const text_ops>& {
    return opening_given ? *opening_given : opening_ops(conv, info, normal);
  };
  gir::graphics_object bold = gir::empty();
  gir::graphics_object text = charsbox_text(info, normal.y, right_to_left, vertical, split_at_spaces,
                                            tagged ? &bold : nullptr, segments, memo, opening);
  return {std::move(text), std::move(bold)};
}

gir::graphics_object write_untagged_charsbox_glyphs(const glyph_info& info, double y, bool right_to_left,
                                                    bool vertical, std::span<const segment_view> segments,
                                                    subfont_memo* memo,
                                                    const std::shared_ptr<const text_ops>& opening) {
  return charsbox_text(info, y, right_to_left, vertical, false, nullptr, segments, memo,
                       [&]() -> const std::shared_ptr<const text_ops>& { return opening; });
}

}  // namespace zelvar::writepdf::text
