#include "css/props/box_flex.h"

#include <string>
#include <utility>

namespace zelvar::css::box {
namespace {

value integer(std::int64_t n) { return value(values::number{n}); }

}  // namespace

std::optional<align_content> parse_align_content(const value& v) {
  static constexpr std::pair<std::string_view, align_content> keywords[] = {
      {"flex-start", align_content::flex_start},       {"flex-end", align_content::flex_end},
      {"center", align_content::center},               {"space-between", align_content::space_between},
      {"space-around", align_content::space_around},   {"stretch", align_content::stretch}};
  return keyword_of(v, keywords);
}

std::optional<align_items> parse_align_items(const value& v) {
  static constexpr std::pair<std::string_view, align_items> keywords[] = {
      {"flex-start", align_items::flex_start}, {"flex-end", align_items::flex_end}, {"center", align_items::center},
      {"baseline", align_items::baseline},     {"stretch", align_items::stretch}};
  return keyword_of(v, keywords);
}

std::optional<spec_align_self> parse_align_self(const value& v) {
  if (is_keyword(v, "auto")) return spec_align_self(align_self_auto{});
  auto a = parse_align_items(v);
  if (!a) return std::nullopt;
  return spec_align_self(computed_alt<align_items>{*a});
}

std::optional<justify_content> parse_justify_content(const value& v) {
  static constexpr std::pair<std::string_view, justify_content> keywords[] = {
      {"flex-start", justify_content::flex_start},
      {"flex-end", justify_content::flex_end},
      {"center", justify_content::center},
      {"space-between", justify_content::space_between},
      {"space-around", justify_content::space_around}};
  return keyword_of(v, keywords);
}

std::optional<flex_direction> parse_flex_direction(const value& v) {
  static constexpr std::pair<std::string_view, flex_direction> keywords[] = {
      {"row", flex_direction::flex_row},
      {"row-reverse", flex_direction::flex_row_reverse},
      {"column", flex_direction::flex_column},
      {"column-reverse", flex_direction::flex_column_reverse}};
  return keyword_of(v, keywords);
}

std::optional<flex_wrap> parse_flex_wrap(const value& v) {
  static constexpr std::pair<std::string_view, flex_wrap> keywords[] = {
      {"nowrap", flex_wrap::flex_nowrap}, {"wrap", flex_wrap::flex_wrap}, {"wrap-reverse", flex_wrap::flex_wrap_reverse}};
  return keyword_of(v, keywords);
}

std::optional<spec_flex_factor> parse_flex_factor(const value& v, double fallback) {
  using S = spec_flex_factor;
  if (auto n = number_of(v)) {
    if (!(*n >= 0)) return std::nullopt;
    return S(S::computed{*n});
  }
  if (auto c = number_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::number, S::computed{fallback},
                       [fallback](const value& fb) { return parse_flex_factor(fb, fallback); });
}

std::optional<spec_flex_basis> parse_flex_basis(const value& v) {
  using S = spec_flex_basis;
  if (is_keyword(v, "content")) return S(S::computed{flex_basis_content{}});
  if (is_keyword(v, "auto")) return S(S::computed{flex_basis_auto{}});
  if (auto p = percent_of(v)) {
    if (!(*p >= 0)) return std::nullopt;
    return S(S::computed{flex_basis_percent{*p}});
  }
  if (auto c = length_percentage_calc(v)) return S(S::calc_expr{std::move(*c)});
  if (v.is<values::attr>())
    return attr_value<S>(v, expr::accepted_types::length_percent, S::computed{flex_basis_auto{}}, parse_flex_basis);
  auto l = units::parse_length(v);
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return S(spec_length{*l});
}

std::optional<flex_flow_parts> parse_flex_flow_parts(const value& v) {
  auto items = list_items(v);
  if (!items) {
    if (auto w = parse_flex_wrap(v)) return flex_flow_parts{ident("row"), v, {flex_direction::flex_row, *w}};
    if (auto d = parse_flex_direction(v)) return flex_flow_parts{v, ident("nowrap"), {*d, flex_wrap::flex_nowrap}};
    return std::nullopt;
  }
  if (items->size() != 2) return std::nullopt;
  const value& a = (*items)[0];
  const value& b = (*items)[1];
  if (auto d = parse_flex_direction(a)) {
    auto w = parse_flex_wrap(b);
    if (!w) return std::nullopt;
    return flex_flow_parts{a, b, {*d, *w}};
  }
  auto d = parse_flex_direction(b);
  auto w = parse_flex_wrap(a);
  if (!d || !w) return std::nullopt;
  return flex_flow_parts{b, a, {*d, *w}};
}

std::optional<flex_flow_shorthand> parse_flex_flow_shorthand(const value& v) {
  auto p = parse_flex_flow_parts(v);
  if (!p) return std::nullopt;
  return p->parsed;
}

std::optional<flex_parts> parse_flex_parts(const value& v) {
  using F = spec_flex_factor;
  using B = spec_flex_basis;
  const F zero(F::computed{0.0});
  const F one(F::computed{1.0});
  const B zero_basis(B::computed{flex_basis_length{0}});
  if (is_keyword(v, "none"))
    return flex_parts{integer(0), integer(0), ident("auto"), {zero, zero, B(B::computed{flex_basis_auto{}})}};
  value_list single;
  const value_list* items = list_items(v);
  if (!items) {
    single.push_back(v);
    items = &single;
  }
  const auto& it = *items;
  if (it.empty() || it.size() > 3) return std::nullopt;
  if (auto grow = parse_flex_factor(it[0], 0)) {
    if (it.size() == 1) return flex_parts{it[0], integer(1), integer(0), {*grow, one, zero_basis}};
    if (auto shrink = parse_flex_factor(it[1], 1)) {
      if (it.size() == 2) return flex_parts{it[0], it[1], integer(0), {*grow, *shrink, zero_basis}};
      auto basis = parse_flex_basis(it[2]);
      if (!basis) return std::nullopt;
      return flex_parts{it[0], it[1], it[2], {*grow, *shrink, *basis}};
    }
    if (it.size() != 2) return std::nullopt;
    auto basis = parse_flex_basis(it[1]);
    if (!basis) return std::nullopt;
    return flex_parts{it[0], integer(1), it[1], {*grow, one, *basis}};
  }
  auto basis = parse_flex_basis(it[0]);
  if (!basis) return std::nullopt;
  if (it.size() == 1) return flex_parts{integer(1), integer(1), it[0], {one, one, *basis}};
  auto grow = parse_flex_factor(it[1], 0);
  if (!grow) return std::nullopt;
  if (it.size() == 2) return flex_parts{it[1], integer(1), it[0], {*grow, one, *basis}};
  auto shrink = parse_flex_factor(it[2], 1);
  if (!shrink) return std::nullopt;
  return flex_parts{it[1], it[2], it[0], {*grow, *shrink, *basis}};
}

std::optional<flex_shorthand> parse_flex_shorthand(const value& v) {
  auto p = parse_flex_parts(v);
  if (!p) return std::nullopt;
  return p->parsed;
}

}  // namespace zelvar::css::box
