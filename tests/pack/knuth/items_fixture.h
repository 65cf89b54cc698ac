#pragma once
// Small item builders for the line-breaking tests: measured items made by
// hand (widths given, no font), the way evaluation leaves them.
#include <memory>
#include <string>
#include <vector>

#include "css/style/style.h"
#include "pack/knuth/knuth.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/measure.h"

namespace zelvar::test::items {

namespace k = pack::knuth;

inline css::style::style_ptr style_with(void (*edit)(css::style::style&)) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  edit(*s);
  return s;
}

// A hand-made grapheme for the character c, advance `adv` per unit of size.
inline fonts::grapheme grapheme_of(char32_t c, double adv = 0.5) {
  auto g = std::make_shared<fonts::shaped_glyph>();
  g->glyph.hori_advance = adv;
  g->glyph.vert_advance = 1;
  g->glyph.index = static_cast<std::uint32_t>(c);
  g->origin = c;
  g->unicodes = std::u32string(1, c);
  return fonts::grapheme{g, fonts::adjust_none{}, 0, {}};
}

inline std::u32string u32(const std::string& s) { return std::u32string(s.begin(), s.end()); }

// A test font: every character one grapheme of `em` per unit of size, the
// zero-width joiner none; sizes and spacing from the style as in the product.
class fixed_measurer : public k::text_measurer {
 public:
  explicit fixed_measurer(double em = 0.5) : em_(em) {}
  double em_of(char32_t c) const { return c == 0x200D ? 0.0 : em_; }
  k::mapped_text map(const k::req_ref&, const css::style::style& st, css::box::direction, css::box::writing_mode,
                     std::u32string_view text) const override {
    std::vector<fonts::grapheme> gs;
    for (char32_t c : text) gs.push_back(grapheme_of(c, em_of(c)));
    k::grapheme_view v(std::move(gs));
    return {v, advance(v, pack::util::letter_spacing(st), pack::util::font_size(st), false)};
  }
  k::real advance(const k::grapheme_view& gs, k::real ls, k::real size, bool) const override {
    double w = 0;
    for (const auto& g : gs) w += g.base_glyph->glyph.hori_advance * size + ls;
    return w;
  }
  k::grapheme_view map_char(const k::req_ref&, char32_t c) const override {
    return k::grapheme_view(std::vector<fonts::grapheme>{grapheme_of(c, em_of(c))});
  }
  std::optional<k::grapheme_view> glyph_by_index(const k::req_ref&, std::int64_t index) const override {
    return k::grapheme_view(std::vector<fonts::grapheme>{grapheme_of(static_cast<char32_t>(index), em_)});
  }

 private:
  double em_;
};

// The test font as the product's fonts are met by line breaking: a long
// run of word pieces is mapped in parts, each piece's characters added on
// to the pen, where any other test font maps the run whole at each break
// that weighs it. Nothing reads across a seam in this font, so every seam
// is free. The letter spacing is added once per grapheme after the pen's
// sum, in advance and so in map, as the parts add it: a run's width is the
// same to the bit however it is cut.
class seamed_measurer : public fixed_measurer {
 public:
  explicit seamed_measurer(double em = 0.5) : fixed_measurer(em) { map_runs_in_parts(); }
  k::real advance(const k::grapheme_view& gs, k::real ls, k::real size, bool) const override {
    double pen = 0;
    for (const auto& g : gs) pen += g.base_glyph->glyph.hori_advance * size;
    return pen + ls * static_cast<double>(gs.size());
  }
  bool map_run_on(const k::req_ref&, const css::style::style& st, css::box::direction, css::box::writing_mode,
                  const k::run_texts& texts, k::run_in_parts& s, std::size_t& cut,
                  k::run_in_parts& at_cut) const override {
    cut = 0;
    if (texts.empty()) return false;
    const double size = pack::util::font_size(st);
    for (std::size_t j = 0; j < texts.size(); ++j) {
      for (char32_t c : texts[j]) s.pen += em_of(c) * size;
      s.count += texts[j].size();
      s.chars += texts[j].size();
      if (!texts[j].empty()) s.last_char = texts[j].back();
      if (j + 2 == texts.size()) {
        cut = j + 1;
        at_cut = s;
      }
    }
    return true;
  }
};

// The styles of pieces set apart on a paragraph's first line, as a
// ::first-line rule sets them: another request, a larger size and letter
// spacing, each of which changes a joined run's width there, and the case
// transform given.
inline k::styles_ref first_line_set_apart(const k::req_ref& req, const k::req_ref& first_line_req,
                                          css::text::text_transform tt = css::text::text_transform::none) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  s->font_size.value *= 1.25;
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_letter_spacing = css::box::letter_spacing_length{0.7};
  s->misc_inh_props = std::move(inh);
  auto text = std::make_shared<css::text::text_props>(*s->text);
  text->text_transform = tt;
  s->text = std::move(text);
  return k::text_styles_of(req, css::style::initial_style(), k::first_line_styles{first_line_req, css::style::style_ptr(std::move(s))});
}

// A measured word: one grapheme per character, `per_char` points each.
inline k::knuth word(const std::string& text, double per_char = 5, css::style::style_ptr st = {}) {
  std::vector<fonts::grapheme> gs;
  // The test font measures at the initial 12pt size.
  for (char c : text) gs.push_back(grapheme_of(static_cast<char32_t>(c), per_char / 12));
  k::text_common t;
  t.width = per_char * static_cast<double>(text.size());
  t.graphemes = k::grapheme_view(std::move(gs));
  t.styles = k::text_styles_of({}, st ? st : css::style::initial_style());
  return k::make_box(k::box_alt::non_word{t, k::shared_text(u32(text))});
}
// `word` as a word box rather than other text: the kind most of a line's
// words are, which code may read apart from the rest.
inline k::knuth real_word(const std::string& text, double per_char = 5, css::style::style_ptr st = {}) {
  const k::knuth made = word(text, per_char, std::move(st));
  const auto& nw = *k::box_as<k::box_alt::non_word>(made);
  k::box_alt::word w;
  w.t = nw.t;
  w.text = nw.text;
  return k::make_box(w);
}
inline k::knuth glue(double w = 3, double stretch = 1.5, double shrink = 1, double cost = 0) {
  k::glue_alt::glue g;
  g.glue_width = w;
  g.stretchability = stretch;
  g.shrinkability = shrink;
  return k::knuth_alt::glue{g, cost};
}
// A measured space, as evaluation leaves a space of text: its glyph with
// it, in the initial style.
inline k::knuth space(double w = 3, double stretch = 1.5, double shrink = 1) {
  k::glue_alt::glue g;
  g.glue_width = w;
  g.glue_content = k::grapheme_view(std::vector<fonts::grapheme>{grapheme_of(U' ', w / 12)});
  g.stretchability = stretch;
  g.shrinkability = shrink;
  g.glue_styles = k::text_styles_of({}, css::style::initial_style());
  return k::knuth_alt::glue{g, 0};
}
inline k::knuth zwsp() { return k::knuth_alt::glue{k::glue_alt::zwsp{}, 0}; }
inline k::knuth soft(double w = 4, double cost = 50) { return k::knuth_alt::penalty{k::penalty_alt::soft{w, {}, {}}, cost}; }
inline k::knuth hard(double cost = 0) { return k::knuth_alt::penalty{k::penalty_alt::hard{}, cost}; }
inline k::knuth forced(css::text::zelvar_forced_breaks kind = css::text::zelvar_forced_breaks::full) {
  return k::knuth_alt::forced_break{kind};
}
inline k::knuth open(double edge = 0, css::style::style_ptr parent = {}) {
  k::box_alt::open o;
  o.box_start_edge = edge;
  o.box_style = css::style::initial_style();
  o.box_parent_style = parent ? parent : css::style::initial_style();
  return k::make_box(o);
}
inline k::knuth close(double w = 0) { return k::make_box(k::box_alt::close{w}); }

inline k::items list(std::vector<k::knuth> v) { return k::from_vector(v); }

// The texts of the word boxes and grapheme runs of a line, in order.
inline std::string text_of(const k::items& line) {
  std::string out;
  for (const auto& it : line) {
    if (auto* t = k::word_text(it)) {
      for (char32_t c : t->str()) out += static_cast<char>(c);
    } else if (auto* gs = k::box_as<k::box_alt::grapheme_seq>(it)) {
      for (const auto& g : gs->t.graphemes) out += static_cast<char>(g.base_glyph->origin);
    }
  }
  return out;
}

}  // namespace zelvar::test::items
