/*
 * Classifies and measures single paragraph items, then builds line totals from those answers.
 * Widths pass through layers: box_width and glue_width feed item_width, and two further functions
 * decide whether a penalty's width counts, one while a line is being filled and one for a finished
 * line. The style tests sort an inline block into in flow, float or neither, and both the finished
 * line's width and has_content depend on that. No state is kept between calls; renew_text_styles
 * alone changes an argument, the caller's kept handle.
 */
#include "pack/knuth/knuth.h"

#include <algorithm>
#include <cmath>

namespace zelvar::pack::knuth {

// ---- Shared payloads ----

const styles_ref& renew_text_styles(styles_ref& kept, const req_ref& font_req, const style_ref& style,
                                    const maybe_first_line& first_line) {
  // Items already built keep the old record alive through their own handles; the assignment drops
  // only the handle in kept. When all three parts are empty, kept ends up with no record.
  kept = text_styles_of(font_req, style, first_line);
  return kept;
}

// ---- Queries ----

const text_common* text_box_fields(const knuth& k) {
  const knuth_box* b = as_box(k);
  if (!b) return nullptr;
  return std::visit(
      [](const auto& x) -> const text_common* {
        using T = std::decay_t<decltype(x)>;
        // pre_space also carries graphemes but has no text_common, so it yields null here and
        // has_content has to test it separately.
        if constexpr (std::is_same_v<T, box_alt::word> || std::is_same_v<T, box_alt::non_word> ||
                      std::is_same_v<T, box_alt::grapheme_seq> || std::is_same_v<T, box_alt::glyph_index> ||
                      std::is_same_v<T, box_alt::counter>)
          return &x.t;
        else
          return nullptr;
      },
      *b);
}

bool style_in_flow(const css::style::style& s) {
  return std::holds_alternative<css::box::flow_normal>(s.flow) &&
         (std::holds_alternative<css::box::position_static>(s.position) ||
          std::holds_alternative<css::box::position_relative>(s.position)) &&
         std::holds_alternative<css::box::float_placement_none>(s.float_placement);
}

bool placed_beside_lines(const css::box::float_placement& p) {
  return std::holds_alternative<css::box::float_placement_left>(p) ||
         std::holds_alternative<css::box::float_placement_right>(p) ||
         std::holds_alternative<css::box::float_placement_inside>(p) ||
         std::holds_alternative<css::box::float_placement_outside>(p);
}

bool style_is_float(const css::style::style& s) {
  // This must come before the placement test, or a left or right float bound for the side region
  // would pass as a float. Such a block is then neither in flow nor a float, and item_line_width
  // gives it no width.
  if (std::holds_alternative<css::box::float_reference_side>(css::style::float_reference(s))) return false;
  const auto& p = s.float_placement;
  if (placed_beside_lines(p)) return true;
  if (auto* page = std::get_if<css::box::float_placement_page>(&p))
    return page->value == css::box::float_position::align_top ||
           page->value == css::box::float_position::align_bottom;
  return false;
}

namespace {
// A block without a style is one still being built: treat it as in flow.
bool block_in_flow(const style_ref& s) { return !s.ptr() || style_in_flow(*s); }
// A block without a style is not a float, so the two tests never both hold for it.
bool block_is_float(const style_ref& s) { return s.ptr() && style_is_float(*s); }
}  // namespace

bool is_outflow_inline_block(const knuth& k) {
  auto* ib = box_as<box_alt::inline_block>(k);
  return ib && !block_in_flow(ib->block_style);
}

// ---- Measures ----

// plain_pieces places plain lines by these same rules, so a change here
// goes there too.
real box_width(const knuth_box& b) {
  return std::visit(
      [](const auto& x) -> real {
        using T = std::decay_t<decltype(x)>;
        // These widths are 0 until the box is measured, so a sum over unevaluated items leaves
        // their text out.
        if constexpr (std::is_same_v<T, box_alt::word> || std::is_same_v<T, box_alt::non_word> ||
                      std::is_same_v<T, box_alt::grapheme_seq> || std::is_same_v<T, box_alt::glyph_index> ||
                      std::is_same_v<T, box_alt::counter>)
          return x.t.width;
        else if constexpr (std::is_same_v<T, box_alt::pre_space> || std::is_same_v<T, box_alt::charlike_space> ||
                           std::is_same_v<T, box_alt::close> || std::is_same_v<T, box_alt::inline_block> ||
                           std::is_same_v<T, box_alt::indent>)
          return x.width;
        else if constexpr (std::is_same_v<T, box_alt::open_ref>)
          return x.o->box_start_edge;
        else
          return 0.0;  // newline, outflow_block
      },
      b);
}

real glue_width(const knuth_glue& g) {
  if (auto* s = std::get_if<glue_alt::glue>(&g)) return s->glue_width;
  return 0.0;
}

real item_width(const knuth& k) {
  return std::visit(
      [](const auto& x) -> real {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, knuth_alt::box>)
          return box_width(x.b);
        else if constexpr (std::is_same_v<T, knuth_alt::leader>)
          return x.l->leader_width;
        else if constexpr (std::is_same_v<T, knuth_alt::penalty>) {
          // The hyphen's width is given wherever the penalty stands; callers decide whether the
          // position makes it count.
          auto* s = std::get_if<penalty_alt::soft>(&x.p);
          return s ? s->penalty_width : real(0.0);
        } else if constexpr (std::is_same_v<T, knuth_alt::glue>)
          return glue_width(x.g);
        else
          return 0.0;
      },
      k);
}

real item_width_in_line(const knuth& k) {
  if (std::holds_alternative<knuth_alt::penalty>(k)) return 0.0;
  return item_width(k);
}

std::optional<break_type> break_type_at(const items& previous_reversed, const knuth& k) {
  // The list is reversed, so its head is the item just before k. With no previous item a glue is
  // no break, while a penalty or forced break still is.
  return break_type_after(previous_reversed.empty() ? nullptr : &previous_reversed.head(), k);
}

real item_line_width(const knuth& k, bool last) {
  // With a word of 12, a soft hyphen of 4 and a word of 11, the line is 23 wide when it runs on,
  // but 16 when it ends at the hyphen.
  if (std::holds_alternative<knuth_alt::penalty>(k)) return last ? item_width(k) : real(0.0);
  // A float keeps its width here; a block that is neither in flow nor a float, such as an
  // absolutely positioned one, takes none.
  if (auto* ib = box_as<box_alt::inline_block>(k))
    if (!block_in_flow(ib->block_style) && !block_is_float(ib->block_style)) return 0.0;
  return item_width(k);
}

line_measure line_measures(const items& line) {
  line_measure m;
  for (auto it = line.begin(); it != line.end(); ++it) {
    auto next = it;
    ++next;
    // The last flag matters to penalties alone: a glue at the end still adds its width, stretch
    // and shrink, so a line to be measured without it must be trimmed first.
    add_line_item(m, *it, next == line.end());
  }
  return m;
}

real line_width(const items& line) { return line_measures(line).width; }

real line_width_leader_floor(const items& line, real floor) {
  real w = 0;
  for (auto it = line.begin(); it != line.end(); ++it) {
    auto next = it;
    ++next;
    // With a floor of 20, a leader of natural width 5 counts 20 and one of 30 stays 30.
    if (auto* l = std::get_if<knuth_alt::leader>(&*it))
      w += std::max<double>(floor, l->l->leader_width);
    else
      w += item_line_width(*it, next == line.end());
  }
  return w;
}

std::optional<knuth> indent_item(const used_style::used_indent& ind, std::int64_t n) {
  if (ind.indent_amount == 0) return std::nullopt;
  bool on = ind.indent_type == used_style::indent_type::indent ? n == 1 : n >= 2;
  if (!on) return std::nullopt;
  return make_box(box_alt::indent{ind.indent_amount});
}

footnote_type footnote_type_of(const page_info& pi, bool inline_body, const css::style::style& st) {
  footnote_display d = inline_body ? footnote_display::inline_footnote : footnote_display::block_footnote;
  const auto& col = pi.general->column_id;
  bool page_display = st.display.kind == css::box::display_kind::footnote &&
                      std::holds_alternative<css::box::float_reference_on_page>(st.display.footnote_reference);
  // A column footnote needs all three: a current column, a display that does not ask for the page,
  // and a float reference to the column. Otherwise the footnote goes to the page.
  if (col && !page_display && std::holds_alternative<css::box::float_reference_column>(css::style::float_reference(st)))
    return footnote_type_alt::column{d, *col};
  return footnote_type_alt::page{d};
}

bool has_content(const knuth& k) {
  // Any glue counts, even one of zero width such as a wrap opportunity.
  if (std::holds_alternative<knuth_alt::glue>(k) || std::holds_alternative<knuth_alt::leader>(k)) return true;
  const knuth_box* b = as_box(k);
  if (!b) return false;
  if (std::holds_alternative<box_alt::newline>(*b) || std::holds_alternative<box_alt::charlike_space>(*b))
    return true;
  // Text is shaped only when a line takes it: a word not yet measured has
  // no graphemes but will show its text, and a glyph chosen by index shows
  // that glyph, so a paragraph's rest holding only one of them is still a
  // line to set, not nothing.
  if (auto* w = std::get_if<box_alt::word>(b)) return !w->t.graphemes.empty() || !w->text.empty();
  if (auto* w = std::get_if<box_alt::non_word>(b)) return !w->t.graphemes.empty() || !w->text.empty();
  if (std::holds_alternative<box_alt::glyph_index>(*b)) return true;
  // Only grapheme_seq and counter boxes are decided here, the other text boxes having returned
  // above.
  if (auto* t = text_box_fields(k)) return !t->graphemes.empty();
  if (auto* p = std::get_if<box_alt::pre_space>(b)) return !p->graphemes.empty();
  if (auto* ib = std::get_if<box_alt::inline_block>(b)) return block_in_flow(ib->block_style);
  // Element edges, indents and outflow anchors end here: they may have width, yet do not by
  // themselves make a line worth setting.
  return false;
}

}  // namespace zelvar::pack::knuth
