// The width and height rules of one layout block, chosen by how the block
// is packed.
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/abort.h"
#include "base/canon.h"
#include "pack/block/box_rules.h"
#include "pack/block/block.h"
#include "pack/block/box_rules_abs.h"
#include "pack/block/forms.h"
#include "pack/block/keyed_memo.h"
#include "pack/block/minmax.h"
#include "pack/block/replaced_size.h"
#include "pack/block/stages.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack::box_rules {
namespace {

namespace bt = block_type_alt;
namespace bc = prepack::bcontent_alt;
using used_style::used_style_ptr;

enum class width_rule : std::uint8_t { inflow, shrink_to_fit, flex_item, flex_col_item, absolute };

width_rule rule_of(const block_type& k) {
  if (std::holds_alternative<bt::float_block>(k) || std::holds_alternative<bt::inline_block>(k))
    return width_rule::shrink_to_fit;
  if (std::holds_alternative<bt::flex_block>(k) || std::holds_alternative<bt::flex_row_item>(k) ||
      std::holds_alternative<bt::flex_rows_item>(k))
    return width_rule::flex_item;
  if (std::holds_alternative<bt::flex_col_item>(k)) return width_rule::flex_col_item;
  if (std::holds_alternative<bt::absolute_block>(k)) return width_rule::absolute;
  if (const auto* st = std::get_if<bt::static_block>(&k)) {
    if (std::holds_alternative<static_block_type_alt::static_float>(st->type)) return width_rule::shrink_to_fit;
    if (std::holds_alternative<static_block_type_alt::static_absolute>(st->type)) return width_rule::absolute;
  }
  return width_rule::inflow;
}

std::optional<double> prev_frag_width(const prepack::element_type& t) {
  if (const auto* r = std::get_if<prepack::element_type_alt::remaining>(&t))
    if (r->prev_frag_size) return r->prev_frag_size->frag_width;
  return std::nullopt;
}

std::vector<prepack::bg> layers_of(const prepack::block& b) { return *b.block_bg; }

// The width and height rules of a block, with both bases.
struct rules {
  bool in_columns;
  block_type kind;
  page_info pi;
  std::optional<double> hb;
  css::box::direction direction;
  const prepack::block& b;
  double wb, mb;
  abs_sides sides;
  bool right_page = is_right_page(pi);
  const css::style::style& s = *b.block_style;
  // Set once a content measure ran: the answer then depends on the content
  // and the page state, not only on the style and the numbers.
  bool measured = false;
  // A continued table narrowed to this page's room.
  std::optional<prepack::block> fitted{};
  // A table that is wider than its room by the rounding of its column
  // sums alone does not overflow.
  static constexpr double overflow_tolerance = 1e-6;

  // Content-box (min-content, max-content) widths, for the keywords and
  // flex column items.
  std::pair<double, double> content_widths_in(double x) {
    const minmax::measured m = minmax::block_min_max(pi, false, false, b, x);
    pi = m.pi;
    measured = true;
    const double z = used_style::horizontal_margins_borders_padding(*make_used_style(s, right_page, {}, x, x));
    return {m.widths.min - z, m.widths.max - z};
  }
  std::pair<double, double> outer_widths_in(double x, bool cols) {
    const minmax::measured m = minmax::block_min_max(pi, false, cols, b, x);
    pi = m.pi;
    measured = true;
    return {m.widths.min, m.widths.max};
  }

  used_style_ptr by_kind(std::optional<double> width, const used_style_ptr& base) {
    switch (rule_of(kind)) {
      case width_rule::inflow:
        return inflow_width_rule(s, right_page, direction, width, base, wb, mb);
      case width_rule::shrink_to_fit: {
        const bool cols = std::holds_alternative<bt::float_block>(kind) && in_columns;
        return shrink_to_fit_width_rule(s, right_page, width, prev_frag_width(b.block_type), base, wb, mb,
                                        [&](double x) { return outer_widths_in(x, cols); });
      }
      case width_rule::flex_item: return flex_item_width_rule(s, right_page, width, base, mb);
      case width_rule::flex_col_item:
        return width_flex_col_item_rules(s, right_page, direction, width, base, wb,
                                         [&] { return content_widths_in(wb); });
      case width_rule::absolute: {
        double dx = 0;
        if (const auto* a = std::get_if<bt::absolute_block>(&kind)) dx = a->static_x;
        return box_rules_abs::apply_absolute_rules(right_page, direction, width, s, b.block_type,
                                                   [&](double x) { return outer_widths_in(x, false); }, sides.x,
                                                   base, wb, mb, dx);
      }
    }
    return base;
  }

  std::optional<box_rules_abs::static_y> absolute_y() const {
    if (const auto* a = std::get_if<bt::absolute_block>(&kind))
      return box_rules_abs::static_y{sides.y, a->static_y};
    return std::nullopt;
  }

  // The rules' last use: the page state moves on into the answer.
  used_block run() {
    if (const auto* t = std::get_if<bc::computed_table>(&b.block_content)) {
      if (!t->value->table_used_style) abort::abort("block_used_style: computed table without a used style");
      used_style::used_style u = *t->value->table_used_style.ptr();
      u.used_background_color = css::style::background_color(s);
      u.background_image = layers_of(b);
      const used_style_ptr used = used_style::canonical_used_style(std::make_shared<used_style::used_style>(u));
      prepack::computed_table table = *t->value;
      table.table_used_style = decltype(table.table_used_style)::make(used);
      prepack::block out = b;
      out.block_content = bc::computed_table{std::move(table)};
      return {std::move(out), used, std::move(pi)};
    }
    const used_style::paddings p = used_paddings(s, mb);
    const used_style_ptr base = used_style::make_used_style(s, used_style::no_used_margins{}, p, layers_of(b));
    const content_widths keyword_measure = [&] { return content_widths_in(mb); };
    std::optional<double> width = specified_width(s, *base, wb, keyword_measure);
    used_style_ptr start = base;
    const bool replaced = is_replaced_content(b);
    const prepack::bcontent& c = b.block_content;
    if (const auto* im = std::get_if<bc::image>(&c)) {
      const auto [w, h] = replaced_size::image_used_size(s, *base, hb, *im->id, resolve_width(s, wb),
                                                         resolve_height(s, hb), wb);
      start = with_replaced_size(base, w, h);
      width = w;
    } else if (std::holds_alternative<bc::svg>(c)) {
      // The SVG layer is not built, so no drawing reports an intrinsic
      // size: the default object size applies.
      const auto [w, h] = replaced_size::svg_used_size(s, *base, hb, {}, resolve_width(s, wb),
                                                       resolve_height(s, hb), wb);
      start = with_replaced_size(base, w, h);
      width = w;
    } else if (const auto* t = std::get_if<bc::computed_table_anony_box>(&c)) {
      // A table keeps the widths of its first page, but a later page may
      // give it less room (pages of alternating margins): kept, they would
      // run off the paper, so there the table narrows to the room.
      const double room = wb - left_margin_value(s, right_page, mb) - right_margin_value(s, right_page, mb);
      if (!t->first_fragment && t->table_width > room + overflow_tolerance) {
        const auto& fit = stages::stages().fit_table;
        if (!fit) stages::not_built("fitting continued tables to their page (table layout)");
        fitted = fit(b, room);
        t = &std::get<bc::computed_table_anony_box>(fitted->block_content);
      }
      start = with_width(base, t->table_width);
      width = t->table_width;
    } else if (std::holds_alternative<bc::table_anony_box>(c)) {
      // Table layout turns the wrapper into a computed one; its rules are
      // then those of an already computed wrapper.
      const auto& prepare = stages::stages().prepare_table;
      if (!prepare) stages::not_built("preparing tables for their width (table layout)");
      const stages::prepared_block t = prepare(pi, hb, b, wb, mb);
      return rules{in_columns, kind, t.pi, hb, direction, t.block, wb, mb, sides}.run();
    } else if (std::holds_alternative<bc::flex_row>(c) || std::holds_alternative<bc::flex_rows>(c)) {
      // Flex layout resolves the container from its heights, so the
      // height rules run first; the resolved container then takes the
      // ordinary rules.
      const auto& prepare = stages::stages().prepare_flex;
      if (!prepare) stages::not_built("preparing flex containers for their width (flex layout)");
      const used_style_ptr heights = height_rules(absolute_y(), hb, s, start, mb, false);
      const stages::prepared_block f = prepare(pi, b, width, heights->used_height, heights->used_max_height);
      return rules{in_columns, kind, f.pi, hb, direction, f.block, wb, mb, sides}.run();
    } else if (std::holds_alternative<bc::flex>(c)) {
      // The older column model settles the container's width and height
      // itself, measuring its items on the way.
      const auto& compute = stages::stages().compute_flex;
      if (!compute) stages::not_built("preparing flex containers for their width (flex layout)");
      const used_style_ptr heights = height_rules(absolute_y(), hb, s, start, mb, false);
      stages::sized_flex f = compute(pi, b, hb, heights, wb);
      if (std::holds_alternative<bc::flex_col>(f.block.block_content))
        return rules{in_columns, kind, pi, hb, direction, f.block, wb, mb, sides}.run();
      return {std::move(f.block), std::move(f.used), std::move(f.pi)};
    } else if (const auto* fc = std::get_if<bc::form_control>(&c)) {
      if (!width && !std::holds_alternative<prepack::forms::form_control_block_info_alt::image_button>(
                        *fc->info.ptr())) {
        width = forms::intrinsic_width(pi, s, *fc->info.ptr());
        start = with_width(base, *width);
      }
    }
    used_style_ptr used = by_kind(width, start);
    if (!std::holds_alternative<bt::flex_block>(kind) && !replaced) {
      const width_limits l = width_limits_of(s, *base, wb, keyword_measure);
      used = apply_width_limits(used, l, [&](double w) { return by_kind(w, start); });
    }
    used = height_rules(absolute_y(), hb, s, used, mb, replaced);
    return {fitted ? std::move(*fitted) : b, used, std::move(pi)};
  }

  static used_style_ptr with_width(const used_style_ptr& u, double w) {
    auto out = std::make_shared<used_style::used_style>(*u);
    out->used_width = w;
    return out;
  }
  static used_style_ptr with_replaced_size(const used_style_ptr& u, double w, double h) {
    auto out = std::make_shared<used_style::used_style>(*u);
    out->used_width = w;
    out->used_height = h;
    return out;
  }
};

page_info with_writing_mode(const page_info& pi, css::box::writing_mode m) {
  if (pi.general->writing_mode == m) return pi;
  page_info out = pi;
  general g = *pi.general;
  g.writing_mode = m;
  out.general = general_record(std::move(g));
  return out;
}

// A block in another writing mode than its fragmentainer: its content is
// turned into the block's own frame and sized there. Its inline size is its
// extent along the fragmentainer's block axis: the used height when the
// rules give one, else the width the turned block takes as a float with
// the containing height as its room. The margins stay those of the
// unturned block against the containing width.
used_block orthogonal_used_style(const block_type& kind, const page_info& pi, std::optional<double> height_base,
                                 css::box::direction direction, const prepack::block& b, double container_width,
                                 double container_height, abs_sides sides) {
  const css::box::writing_mode own = css::style::writing_mode(*b.block_style);
  const used_style::used_margins margins =
      make_used_style(*b.block_style, is_right_page(pi), {}, container_width, container_width)->used_margins;
  prepack::block turned = b;
  turned.block_content = block::turn_content(own, b.block_content);
  // The turned block sized as a float in its own frame, where the room is
  // the containing height: its width there is its extent down the page.
  const auto measure_turned = [&](const page_info& from) {
    prepack::block measured = turned;
    measured.block_style = block::turn_style(own, b.block_style.ptr());
    rules r{false, bt::float_block{}, with_writing_mode(from, own), height_base, direction, measured,
            height_base ? *height_base : container_height, container_width, sides};
    used_block m = r.run();
    m.pi = with_writing_mode(m.pi, pi.general->writing_mode);
    return m;
  };
  if (std::holds_alternative<bc::table_anony_box>(b.block_content)) {
    // Table layout prepares the table in its own frame; across the page it
    // spans its specified width, else the whole container.
    used_block out = measure_turned(pi);
    auto u = std::make_shared<used_style::used_style>(*out.used);
    u->used_margins = margins;
    u->used_height = out.used->used_width;
    u->used_width = resolve_width(*b.block_style, container_width).value_or(container_width);
    out.used = used_style::canonical_used_style(std::move(u));
    return out;
  }
  rules first{false, kind, pi, height_base, direction, turned, container_width, container_width, sides};
  used_block out = first.run();
  const double extent = out.used->used_height ? *out.used->used_height : measure_turned(out.pi).used->used_width;
  auto u = std::make_shared<used_style::used_style>(*out.used);
  u->used_margins = margins;
  u->used_height = extent;
  out.used = used_style::canonical_used_style(std::move(u));
  return out;
}

// The used style of an in-flow block of plain content (child blocks, a
// paragraph, a list item) follows from its computed style, its background
// layers, the page side, the direction and the two bases alone; the same
// style meets the same container on every page and every packing attempt,
// and each time the rules would rebuild and canonicalise the same records.
// Such answers are kept by the identity of the style and of the layers (an
// entry holds both, so neither address is reused while it stands) and the
// numbers by their bits. An answer that measured content is never kept: it
// depends on the content and the page state. The memo empties with the
// canonical tables its records belong to, and starts over past a bound.
struct plain_key {
  const css::style::style* style = nullptr;
  const std::vector<prepack::bg>* layers = nullptr;
  std::uint64_t width_base = 0;
  std::uint64_t height_base = 0;
  bool has_height_base = false;
  bool right_page = false;
  css::box::direction direction{};
  friend bool operator==(const plain_key&, const plain_key&) = default;
};

struct plain_key_hash {
  std::size_t operator()(const plain_key& k) const {
    std::size_t h = canon::detail::mix(reinterpret_cast<std::uintptr_t>(k.style),
                                       reinterpret_cast<std::uintptr_t>(k.layers));
    h = canon::detail::mix(h, k.width_base);
    h = canon::detail::mix(h, k.height_base);
    return canon::detail::mix(h, (std::size_t(k.has_height_base) << 16) | (std::size_t(k.right_page) << 8) |
                                     std::size_t(k.direction));
  }
};

struct plain_entry {
  css::style::style_ptr style;  // keeps the key's addresses from being reused
  prepack::list_of<prepack::bg> layers;
  used_style_ptr used;
};
using plain_memo = keyed_memo::keyed_memo<plain_key, plain_entry, plain_key_hash, 1 << 14>;

bool plain_inflow(const block_type& kind, const prepack::block& b) {
  if (rule_of(kind) != width_rule::inflow) return false;
  const prepack::bcontent& c = b.block_content;
  return std::holds_alternative<bc::blocks>(c) || std::holds_alternative<bc::para>(c) ||
         std::holds_alternative<bc::list_item>(c);
}

plain_key plain_key_of(const prepack::block& b, bool right_page, css::box::direction direction,
                       std::optional<double> height_base, double container_width) {
  return {b.block_style.ptr().get(),
          &*b.block_bg,
          std::bit_cast<std::uint64_t>(container_width),
          height_base ? std::bit_cast<std::uint64_t>(*height_base) : 0,
          height_base.has_value(),
          right_page,
          direction};
}

// The kept answer for `b`, or null: looked up before any rules record is
// made, since that copies the page state and the block type.
const plain_entry* find_plain(const block_type& kind, const page_info& pi, std::optional<double> height_base,
                              css::box::direction direction, const prepack::block& b, double container_width) {
  if (css::style::writing_mode(*b.block_style) != pi.general->writing_mode || !plain_inflow(kind, b)) return nullptr;
  return plain_memo::mine().find(plain_key_of(b, is_right_page(pi), direction, height_base, container_width));
}

}  // namespace

bool is_replaced_content(const prepack::block& b) {
  return std::holds_alternative<bc::image>(b.block_content) || std::holds_alternative<bc::svg>(b.block_content);
}

used_style_ptr kept_block_used_style(const block_type& kind, const page_info& pi, std::optional<double> height_base,
                                     css::box::direction direction, const prepack::block& b, double container_width) {
  const plain_entry* e = find_plain(kind, pi, height_base, direction, b, container_width);
  return e != nullptr ? e->used : nullptr;
}

// Outside markers keep these answers in list_item.cpp's memo under the
// inputs listed there: an input newly read here must join that key. That
// memo also shares one answer among markers of auto width whose content
// measures alike, so a marker's content must be read only through that
// measure.
used_block block_used_style(bool in_columns, const block_type& kind, const page_info& pi,
                            std::optional<double> height_base, css::box::direction direction,
                            const prepack::block& b, double container_width, double container_height,
                            abs_sides sides) {
  const css::box::writing_mode frainer = pi.general->writing_mode;
  const css::box::writing_mode own = css::style::writing_mode(*b.block_style);
  if (!std::holds_alternative<bt::flex_col_item>(kind) && own != frainer)
    return orthogonal_used_style(kind, pi, height_base, direction, b, container_width, container_height, sides);
  if (const plain_entry* e = find_plain(kind, pi, height_base, direction, b, container_width)) return {b, e->used, pi};
  rules r{in_columns, kind, pi, height_base, direction, b, container_width, container_width, sides};
  if (plain_inflow(kind, b)) {
    used_block out = r.run();
    if (!r.measured)
      plain_memo::mine().slot(plain_key_of(b, r.right_page, direction, height_base, container_width)) =
          plain_entry{b.block_style.ptr(), b.block_bg, out.used};
    return out;
  }
  used_block out = r.run();
  if (frainer == css::box::writing_mode::vertical && is_replaced_content(b) && out.used->used_height) {
    auto u = std::make_shared<used_style::used_style>(*out.used);
    std::swap(u->used_width, *u->used_height);
    out.used = used_style::canonical_used_style(std::move(u));
  }
  return out;
}

}  // namespace zelvar::pack::box_rules
