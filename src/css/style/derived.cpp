#include "css/style/derived.h"


namespace zelvar::css::style::compute_vals {

bool compute_force_fc(const box::column_span& span, box::overflow overflow, const box::column_width& width,
                      const box::column_count& count, const box::display& display, box::baseline_grid grid) {
  if (display.kind == box::display_kind::table_caption || display.kind == box::display_kind::flex) return true;
  if (std::holds_alternative<box::span_all>(span)) return true;
  if (auto* cols = std::get_if<box::span_cols>(&span); cols && cols->value != 1) return true;
  if (!std::holds_alternative<box::column_width_auto>(width) || !std::holds_alternative<box::column_count_auto>(count))
    return true;
  if (grid == box::baseline_grid::none) return true;
  return overflow == box::overflow::hidden || overflow == box::overflow::scroll || overflow == box::overflow::auto_;
}

bool style_forces_fc(const style& s) {
  const auto& mc = *s.misc_uninh_props->mu_multicol_uninh_props;
  return compute_force_fc(mc.multicol_column_span, s.misc_uninh_props->mu_overflow, mc.multicol_column_width,
                          mc.multicol_column_count, s.display, s.misc_uninh_props->mu_baseline_grid);
}

bool display_generates_box(const box::display& d) {
  switch (d.kind) {
    case box::display_kind::inline_:
    case box::display_kind::none:
    case box::display_kind::table_column:
    case box::display_kind::table_column_group:
    case box::display_kind::run_in:
      return false;
    default:
      return true;
  }
}

box::zelvar_footnote_policy footnote_policy_for_children(box::zelvar_footnote_policy parent_policy,
                                                         const box::display& parent_display,
                                                         box::zelvar_footnote_policy parent_para_policy) {
  return display_generates_box(parent_display) ? parent_policy : parent_para_policy;
}

double baseline_grid_spacing(box::baseline_grid parent_grid, const fonts::line_height& parent_line_height,
                             double parent_spacing, double parent_font_size) {
  switch (parent_grid) {
    case box::baseline_grid::none: return 0;
    case box::baseline_grid::auto_: return parent_spacing;
    case box::baseline_grid::new_: break;
  }
  return std::visit(
      [&](const auto& lh) -> double {
        using T = std::decay_t<decltype(lh)>;
        if constexpr (std::is_same_v<T, fonts::lh::length>) return lh.value;
        else if constexpr (std::is_same_v<T, fonts::lh::number>) return lh.value * parent_font_size;
        else if constexpr (std::is_same_v<T, fonts::lh::none>) return 0.0;
        else return 1.2 * parent_font_size;
      },
      parent_line_height.v);
}

style_ptr canonical_style(style_ptr s) {
  if (!s) return s;
  const style& i = *initial_style();
  auto c = std::make_shared<style>(*s);
  auto mu = std::make_shared<misc_uninh_props>(*c->misc_uninh_props);
  const auto& imu = *i.misc_uninh_props;
  mu->mu_multicol_uninh_props = canonical_group(mu->mu_multicol_uninh_props.ptr(), imu.mu_multicol_uninh_props);
  mu->mu_annot_uninh_props = canonical_group(mu->mu_annot_uninh_props.ptr(), imu.mu_annot_uninh_props);
  c->misc_uninh_props = canonical_group<misc_uninh_props>(std::move(mu), i.misc_uninh_props);
  c->svgstyle = canonical_group(c->svgstyle.ptr(), i.svgstyle);
  c->background = canonical_group(c->background.ptr(), i.background);
  c->borders = canonical_group(c->borders.ptr(), i.borders);
  c->font_props = canonical_group(c->font_props.ptr(), i.font_props);
  c->text = canonical_group(c->text.ptr(), i.text);
  c->misc_inh_props = canonical_group(c->misc_inh_props.ptr(), i.misc_inh_props);
  return canon::canonicalize<style>(std::move(c));
}

}  // namespace zelvar::css::style::compute_vals
