#include "paint/text.h"

#include <cmath>

#include "base/abort.h"
#include "fonts/font_context.h"
#include "fonts/glyphs.h"
#include "pdf/object.h"

namespace zelvar::writepdf::text {

namespace {

bool is_space(const fonts::shaped_glyph& g) { return g.unicodes == U" "; }

bool near(const matrix::matrix& a, const matrix::matrix& b) {
  auto close = [](double x, double y) { return std::abs(x - y) <= 0.0001; };
  return close(a.a, b.a) && close(a.b, b.b) && close(a.c, b.c) && close(a.d, b.d) && close(a.tx, b.tx) &&
         close(a.ty, b.ty);
}

bool is_plain(const matrix::matrix& m) { return m.a == 1 && m.d == 1 && m.b == 0 && m.c == 0; }

gir::text_object_op td(double x, double y) { return gir::text_position{gir::move_text_position{{x, y}}}; }

const fonts::shaped_glyph* first_glyph(const glyph_run& r) {
  for (const auto& s : r.glyph_run_segments)
    if (!s.glyphs.empty()) return &s.glyphs.front();
  return nullptr;
}

}  // namespace

pieces glyph_run_pieces(bool vertical, const glyph_segment& segment, double run_x, double cx, double cy, double size,
                        int units_per_em, double letter_spacing) {
  pieces out;
  const double xs = segment.x;
  double layout_x = xs, pdf_x = xs, start = xs;
  double dx = (cx - xs) / size;
  std::vector<fonts::glyph> current;
  const auto& gs = segment.glyphs;
  for (std::size_t i = 0; i < gs.size(); ++i) {
    const auto& g = gs[i];
    current.push_back(g.glyph);
    if (vertical) {
      cy += g.glyph.vert_advance * size + letter_spacing;
      continue;
    }
    layout_x += g.glyph.hori_advance * size + letter_spacing;
    if (units_per_em == 0) abort::abort("int.'//': division by zero");
    // The integer width the font's width arrays carry: truncated toward zero.
    const std::int64_t w = std::int64_t(g.advance) * 1000 / units_per_em;
    pdf_x += double(w) * 0.001 * size + letter_spacing;
    if (layout_x - pdf_x >= 0.1 && is_space(g) && i + 1 < gs.size() && !is_space(gs[i + 1])) {
      out.list.push_back({start - run_x, dx, std::move(current)});
      current.clear();
      start = layout_x;
      dx = (pdf_x - layout_x) / size;
      pdf_x = layout_x;
    }
  }
  out.list.push_back({start - run_x, dx, std::move(current)});
  out.cx = vertical ? cx : pdf_x;
  out.cy = cy;
  return out;
}

std::pair<std::optional<gir::text_object_op>, tm_state> position_glyph_run(const matrix::matrix& base,
                                                                           const glyph_run& run, double size,
                                                                           double font_size, bool bold_copy,
                                                                           const tm_state& state) {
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
  if (near(T, state.tm)) return {std::nullopt, state};
  const tm_state next{T, T};
  const auto& L = state.tlm;
  if (is_plain(L) && is_plain(T)) return {td(T.tx - L.tx, T.ty - L.ty), next};
  if (auto i = matrix::maybe_invert(L)) {
    if (T.a * i->a + T.b * i->c == 1 && T.c * i->b + T.d * i->d == 1 && T.a * i->b + T.b * i->d == 0 &&
        T.c * i->a + T.d * i->c == 0)
      return {td(T.tx * i->a + T.ty * i->c + i->tx, T.tx * i->b + T.ty * i->d + i->ty), next};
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
  return {gir::text_position{gir::set_text_matrix_and_tlm{tm}}, next};
}

tm_state write_glyph_runs(fake_bold_handling handling, const matrix::matrix& base, const std::vector<glyph_run>& runs,
                          tm_state state, text_ops& ops, double font_size, double letter_spacing) {
  for (const glyph_run& run : runs) {
    const fonts::shaped_glyph* first = first_glyph(run);
    const bool skip = (handling == fake_bold_handling::fake_bold_only && !run.glyph_run_fake_bold) || !first;
    const double s = first ? fonts::glyph_font_size(*first, font_size) : 0;
    if (!skip && s > 0) {
      const auto& font = first->glyph.font_ref;
      const int u = fonts::used_font_units_per_em(font);
      const auto encoding = fonts::get_used_font_encoding(font, run.glyph_run_font_id);
      const bool vertical = run.glyph_run_writing_mode == css::box::writing_mode::vertical;
      std::vector<gir::position_then_show_string> all;
      double cx = run.glyph_run_pos.x, cy = run.glyph_run_pos.y;
      std::size_t count = run.glyph_run_segments.size();
      // A newest segment still empty is not part of the run yet.
      if (count > 0 && run.glyph_run_segments.back().glyphs.empty()) --count;
      for (std::size_t i = 0; i < count; ++i) {
        auto p = glyph_run_pieces(vertical, run.glyph_run_segments[i], run.glyph_run_pos.x, cx, cy, s, u,
                                  letter_spacing);
        all.insert(all.end(), std::make_move_iterator(p.list.begin()), std::make_move_iterator(p.list.end()));
        cx = p.cx;
        cy = p.cy;
      }
      const double dx = cx - run.glyph_run_pos.x, dy = cy - run.glyph_run_pos.y;
      auto copy = [&](bool bold) {
        auto [op, next] = position_glyph_run(base, run, s, font_size, bold, state);
        if (op) ops.push_back(*op);
        state = next;
        if (!all.empty()) {
          ops.push_back(gir::text_state{gir::set_text_font_and_size{run.glyph_run_font_id, s}});
          ops.push_back(gir::text_show{gir::show_strings{encoding, run.glyph_run_writing_mode, all.front().show_glyphs,
                                                         {all.begin() + 1, all.end()}}});
        }
        auto& t = state.tm;
        t.tx += dx * t.a + dy * t.c;
        t.ty += dx * t.b + dy * t.d;
      };
      if (handling != fake_bold_handling::fake_bold_only) copy(false);
      if (run.glyph_run_fake_bold && handling != fake_bold_handling::exclude_fake_bold) copy(true);
    }
    state = write_glyph_runs(handling, base, run.glyph_run_marks, state, ops, font_size, letter_spacing);
  }
  return state;
}

}  // namespace zelvar::writepdf::text
