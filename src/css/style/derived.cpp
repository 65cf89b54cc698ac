/*
 * Derives values that depend on several finished properties at once, and keeps one shared record
 * per distinct style in the thread's canonical store. The derived values are plain functions of a
 * style's or its parent's fields. For sharing, canonical_style first replaces each group with its
 * canonical record, and canonical_record then looks the whole style up by hash and settles matches
 * with same_key. That order matters because the key compares groups by identity, not by content.
 */
#include "css/style/derived.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>


namespace zelvar::css::style::compute_vals {

// Any single condition is enough, and the order of the tests affects only speed. A span of exactly
// one column does not count, so span 1, automatic width and count, a grid other than none and an
// overflow outside the three listed give false for other display kinds.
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

// The listed kinds are the exceptions, so a display kind added to the enumeration later counts as
// generating a box unless it is named here.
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
  // A parent that generates a box supplies its own policy. One that does not, such as an inline,
  // hands on the paragraph policy passed in, so the value from the nearest box survives any depth
  // of inlines.
  return display_generates_box(parent_display) ? parent_policy : parent_para_policy;
}

// Each input belongs to the parent. With a font size of 10, a new grid and a line height of number
// 1.5 give 15, a length gives itself, none gives 0, and any remaining alternative gives 1.2 * 10 =
// 12. An automatic grid passes the inherited spacing on unchanged.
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

namespace {

// The canonical table of styles is a hash table in the thread's canonical
// store (so it empties with the other tables): keys are the identities of
// the style's groups, which are canonical themselves, and its own fields.
// A lookup hashes a few words and compares pointers instead of walking the
// groups' contents. Records equal in value whose groups are not the same
// records (groups made outside the style computation) merely fail to share;
// equality is still decided exactly.
auto own_fields(const style& s) {
  // References avoid copying, so the tuple must not outlive the style. The two enum conversions
  // produce temporaries, which std::cref refuses, so they are held by value. A field added to the
  // style must be added here too, or in same_key, otherwise styles differing only in that field
  // would be merged into one record.
  return std::make_tuple(std::cref(s.display), std::cref(s.float_placement), std::cref(s.flow),
                         std::cref(s.position), std::cref(s.font_size), std::cref(s.margin_bottom),
                         std::cref(s.margin_left), std::cref(s.margin_right), std::cref(s.margin_top),
                         std::cref(s.padding_bottom), std::cref(s.padding_left), std::cref(s.padding_right),
                         std::cref(s.padding_top), std::cref(s.width), std::cref(s.height), std::cref(s.vertical_align),
                         std::cref(s.column_rule_color), std::cref(s.text_decoration_color),
                         std::cref(s.text_underline_color), std::cref(s.text_line_through_color),
                         std::cref(s.text_overline_color), box::align_items(s.align_self),
                         std::cref(s.baseline_grid_spacing), box::zelvar_footnote_policy(s.para_footnote_policy),
                         std::cref(s.zelvar_lang_value));
}

bool same_key(const style& a, const style& b) {
  // The pointer comparisons come first because they are cheap and settle most mismatches before
  // any field or custom property is compared.
  return a.svgstyle.same(b.svgstyle) && a.background.same(b.background) && a.borders.same(b.borders) &&
         a.font_props.same(b.font_props) && a.text.same(b.text) && a.misc_inh_props.same(b.misc_inh_props) &&
         a.misc_uninh_props.same(b.misc_uninh_props) && own_fields(a) == own_fields(b) &&
         a.custom_props == b.custom_props;
}

struct hasher {
  std::size_t h = 0x9e3779b97f4a7c15ull;
  // Mixing depends on order, so the same two values in swapped fields, such as left and right
  // margins, generally hash differently.
  void add(std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }
  void add_ptr(const void* p) { add(reinterpret_cast<std::uintptr_t>(p)); }
  // -0 and 0 are one value.
  void add_float(double d) { add(std::hash<double>()(d + 0.0)); }
  // Both zeros one way, every NaN one way, as the colours and lengths
  // compare.
  void add_number(double d) { add(d == 0 ? 0 : std::isnan(d) ? 1 : std::bit_cast<std::uint64_t>(d)); }
  void add_color(const color::color& c) {
    add(c.v.index());
    std::visit(
        [this](const auto& alt) {
          // An alternative without floats() still compiles and adds only its index, leaving
          // same_key to tell such colours apart.
          if constexpr (requires { alt.floats(); })
            for (double f : alt.floats()) add_number(f);
        },
        c.v);
  }
  template <class... A>
  void add_variant(const std::variant<A...>& v) {
    add(v.index());
    std::visit(
        [this](const auto& alt) {
          // Alternatives without a numeric value, such as keywords, are represented by the index
          // alone.
          if constexpr (requires { alt.value + 0.0; }) add_float(alt.value);
        },
        v);
  }
};

}  // namespace

// Styles that same_key calls equal must hash equal, so nothing may be added here that can differ
// between them. Leaving something out costs only collisions: flow and the paragraph footnote
// policy are absent, and position and float count by alternative only.
std::size_t canonical_key_hash(const style& s) {
  hasher h;
  h.add_ptr(s.svgstyle.operator->());
  h.add_ptr(s.background.operator->());
  h.add_ptr(s.borders.operator->());
  h.add_ptr(s.font_props.operator->());
  h.add_ptr(s.text.operator->());
  h.add_ptr(s.misc_inh_props.operator->());
  h.add_ptr(s.misc_uninh_props.operator->());
  h.add(static_cast<std::size_t>(s.display.kind));
  h.add(s.position.index());
  h.add(s.float_placement.index());
  h.add_float(s.font_size.value);
  for (const auto* m : {&s.margin_bottom, &s.margin_left, &s.margin_right, &s.margin_top}) h.add_variant(*m);
  for (const auto* p : {&s.padding_bottom, &s.padding_left, &s.padding_right, &s.padding_top}) h.add_variant(*p);
  h.add_variant(s.width);
  h.add_variant(s.height);
  // Documents set these one element at a time too (a style attribute
  // each): their values, not only their kinds.
  h.add(s.vertical_align.index());
  if (const auto* k = std::get_if<box::vertical_align_keyword>(&s.vertical_align))
    h.add(static_cast<std::size_t>(*k));
  else
    h.add_number(std::get<box::vertical_align_length>(s.vertical_align).value);
  for (const auto* c : {&s.column_rule_color, &s.text_decoration_color, &s.text_underline_color,
                        &s.text_line_through_color, &s.text_overline_color})
    h.add_color(*c);
  h.add(static_cast<std::size_t>(s.align_self));
  h.add_float(s.baseline_grid_spacing.value);
  // Only the number of custom properties is hashed. Styles with equally many but different ones
  // can land together and are separated by the full comparison.
  h.add(s.custom_props.entries().size());
  // Documents give languages element by element (a lang attribute each):
  // leaving the tag out sends all of them to one bucket.
  h.add(s.zelvar_lang_value.has_value());
  if (s.zelvar_lang_value) h.add(std::hash<std::string>()(s.zelvar_lang_value->text()));
  return h.h;
}

namespace {

// The key is the finished hash, and a multimap is needed because different styles may share one. A
// clone copies the pointers, so both tables refer to the same style records.
struct style_table final : canon::detail::table_base {
  std::unordered_multimap<std::size_t, style_ptr> records;
  std::unique_ptr<canon::detail::table_base> clone() const override { return std::make_unique<style_table>(*this); }
};
// An empty type whose type identity names this table's place in the store. The static_cast in
// canonical_record relies on no other table being registered under it.
struct style_table_tag {};

}  // namespace

// The style's groups must already be canonical. Returns the stored record if one matches, and the
// argument is then dropped. Otherwise the argument itself becomes the record.
style_ptr canonical_record(std::shared_ptr<const style> s) {
  auto& table = static_cast<style_table&>(canon::detail::table_for(
      std::type_index(typeid(style_table_tag)),
      []() -> std::unique_ptr<canon::detail::table_base> { return std::make_unique<style_table>(); }));
  std::size_t h = canonical_key_hash(*s);
  auto [first, last] = table.records.equal_range(h);
  for (auto it = first; it != last; ++it)
    if (same_key(*it->second, *s)) return it->second;
  // Insertion happens only after the whole bucket failed to match, so one table never gains two
  // records with the same key.
  table.records.emplace(h, s);
  return s;
}

// Takes a style whose groups may have been made elsewhere and gives its shared record; null passes
// through. Work is done on a copy, so the caller's style stays as it was.
style_ptr canonical_style(style_ptr s) {
  if (!s) return s;
  const style& i = *initial_style();
  auto c = std::make_shared<style>(*s);
  // This group holds two groups of its own, so it needs a separate mutable copy. The inner ones
  // are replaced first, so that the lookup of the outer group already sees their canonical
  // records.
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
  return canonical_record(std::move(c));
}

}  // namespace zelvar::css::style::compute_vals
