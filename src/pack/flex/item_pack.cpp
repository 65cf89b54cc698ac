/*
 * Turns a container's children into item records and packs item blocks into their columns,
 * remembering finished packings while a packing_scope is open. Both memo functions build a key
 * from the inputs, return a stored result on a match, and otherwise pack and store the result.
 * Outside a scope, or for a block without an identity, they pack directly. The remaining helpers
 * read positions and leftovers off a packed result, or make the used styles and empty boxes that
 * rows need.
 */
#include "pack/flex/item_pack.h"

#include <map>
#include <tuple>

#include "base/abort.h"
#include "base/carried.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/minmax.h"
#include "pack/block/util.h"
#include "pack/table/table.h"

namespace zelvar::pack::flex {

namespace cb = css::box;
namespace bc = prepack::bcontent_alt;
namespace br = block::block_res_alt;
namespace mc = margin_collapsing;

namespace {

// The inputs of one item's packing: everything that decides the result,
// whether its container's height is its content's among them. Used styles
// are interned, so their addresses stand for their values.
struct packing_key {
  std::tuple<const void*, std::size_t, int, double, std::optional<double>, bool> cheap;
  areas::areas a;
  mc::gap bottom, gap_in;
  minmax::block_identity block;
  page_info pi;
  friend auto operator<=>(const packing_key&, const packing_key&) = default;
};

// Only `result` is read back. The other two are there to keep alive the objects whose addresses
// are in the key.
struct kept_packing {
  prepack::block block;
  used_style::used_style_ptr used;
  packed_item result;
};

// The same block under two used heights gives two entries, so a column that changes an item's size
// between measuring and placing does not get the old packing back.
struct col_item_key {
  std::tuple<double, int, double, block_type, double, std::optional<double>, bool> cheap;
  areas::areas a;
  minmax::block_identity block;
  page_info pi;
  friend auto operator<=>(const col_item_key&, const col_item_key&) = default;
};

struct packing_memo {
  int scopes = 0;
  std::map<packing_key, kept_packing> results;
  std::map<col_item_key, kept_packing> col_items;
};
packing_memo& memo() { return stack_guard::carried<packing_memo>(); }

}  // namespace

packing_scope::packing_scope() { ++memo().scopes; }
packing_scope::~packing_scope() {
  // An inner scope ends with the count at 1 or more and leaves the entries for the outer
  // container's second packing; at 0 the kept blocks and used styles are released with the
  // results.
  if (--memo().scopes == 0) {
    memo().results.clear();
    memo().col_items.clear();
  }
}

// The index counts items, not children: for an absolutely positioned child followed by two in-flow
// ones, the items get 0 and 1. flex_base_sizes uses it to find an item's place in its lists.
container_items make_item_infos(physical_axis main, std::optional<double> width, std::optional<double> height,
                                std::optional<double> max_height, const std::vector<prepack::block>& children,
                                const page_info& pi) {
  flex_children split = split_flex_children(children);
  container_items out;
  out.infos.reserve(split.items.size());
  out.pi = pi;
  for (std::size_t k = 0; k < split.items.size(); ++k) {
    auto [info, after] = make_item_info(main, width, height, max_height, std::int64_t(k), split.items[k], out.pi);
    out.infos.push_back(std::move(info));
    out.pi = std::move(after);
  }
  out.abspos = std::move(split.abspos);
  return out;
}

static packed_item pack_item_once(prepack::block b, const used_style::used_style_ptr& used, const block_type& kind,
                                  cb::direction dir, double container_width, std::optional<double> container_height,
                                  const areas::areas& a, const mc::gap& bottom_gap, const mc::gap& gap_in,
                                  const page_info& pi);

packed_item pack_item_block(prepack::block b, const used_style::used_style_ptr& used, const block_type& kind,
                            cb::direction dir, double container_width, std::optional<double> container_height,
                            const areas::areas& a, const mc::gap& bottom_gap, const mc::gap& gap_in,
                            const page_info& pi) {
  const std::optional<minmax::block_identity> id = memo().scopes == 0 ? std::nullopt : minmax::identity_of(b);
  if (!id)
    return pack_item_once(std::move(b), used, kind, dir, container_width, container_height, a, bottom_gap, gap_in, pi);
  // util::height_from_content() is not an argument but surrounding state read at this moment. It
  // has to be in the key because the same item can pack differently under it.
  packing_key key{{used.get(), kind.index(), int(dir), container_width, container_height, util::height_from_content()},
                  a,
                  bottom_gap,
                  gap_in,
                  *id,
                  pi};
  if (auto it = memo().results.find(key); it != memo().results.end()) return it->second.result;
  // The block is copied here, not moved, because the kept one must be the block the identity was
  // taken from; pack_item_once may rewrite the table inside its own copy.
  packed_item r = pack_item_once(b, used, kind, dir, container_width, container_height, a, bottom_gap, gap_in, pi);
  memo().results.emplace(std::move(key), kept_packing{std::move(b), used, r});
  return r;
}

// On a match `pack` is not run at all, so it must have no side effects and depend on nothing
// beyond the inputs that make up the key.
packed_item memo_col_item(const col_item_inputs& c, const prepack::flex_col_item& item, const areas::areas& a,
                          const page_info& pi, const std::function<packed_item()>& pack) {
  const prepack::block& b = *item.flex_col_item_block;
  const std::optional<minmax::block_identity> id = memo().scopes == 0 ? std::nullopt : minmax::identity_of(b);
  if (!id) return pack();
  col_item_key key{{c.width, int(c.dir), c.auto_margin, c.kind, item.flex_col_item_used_height,
                    item.flex_col_item_used_width, util::height_from_content()},
                   a,
                   *id,
                   pi};
  if (auto it = memo().col_items.find(key); it != memo().col_items.end()) return it->second.result;
  packed_item r = pack();
  // The key holds no used style address here, so there is none to keep alive.
  memo().col_items.emplace(std::move(key), kept_packing{b, nullptr, r});
  return r;
}

static packed_item pack_item_once(prepack::block b, const used_style::used_style_ptr& used, const block_type& kind,
                                  cb::direction dir, double container_width, std::optional<double> container_height,
                                  const areas::areas& a, const mc::gap& bottom_gap, const mc::gap& gap_in,
                                  const page_info& pi) {
  if (const auto* t = std::get_if<bc::table_anony_box>(&b.block_content)) {
    // The table takes the width flex layout chose for its wrapper.
    prepack::table_anony_box box = *t->value;
    // Works on a copy of the style, since the original is shared with the block this one was
    // copied from, and setting the width there would change that table too.
    auto ts = std::make_shared<css::style::style>(*box.table_style);
    ts->width = cb::width_length{used->used_width};
    box.table_style = css::style::style_ptr(std::move(ts));
    b.block_content = bc::table_anony_box{std::move(box)};
  }
  // The rules prepare content that needs its width (tables, nested flex
  // containers); the used style is the one flex layout made.
  const box_rules::used_block ub = box_rules::block_used_style(false, kind, pi, container_height, dir, b,
                                                               areas::container_width(a), areas::container_height(a));
  block::pack_block_args args;
  args.direction = dir;
  args.type = kind;
  args.containing_width = container_width;
  args.containing_height = container_height;
  block::packed<block::block_res> r = block::pack_block(args, ub.block, used, ub.pi, bottom_gap, gap_in, a);
  if (std::holds_alternative<br::packed_page_stuff>(r.res)) abort::abort("pack_row_item: packed page stuff");
  // The gap still pending below the item is turned into a position here, so that the item's bottom
  // margin counts in the height of its line.
  const double bottom = mc::apply_gap(r.gap, r.areas).container.top;
  return {bottom, std::move(r.res), std::move(r.pi), std::move(r.areas)};
}

// Percentages in all four margins refer to `w`, the top and bottom ones too: with `w` 400, a top
// margin of 10% becomes 40. With `auto_margin` 30, an auto left margin becomes 30 while a fixed
// right margin keeps its own value.
std::shared_ptr<used_style::used_style> row_item_used_style(const css::style::style& s, bool right_page, double w,
                                                            double p, const std::vector<prepack::bg>& layers,
                                                            double main) {
  const auto pads = box_rules::used_paddings(s, w);
  const auto [ls, rs] = resolve::margin_specs_on_axis(physical_axis::ax_horizontal, right_page, s);
  const double left = std::holds_alternative<cb::margin_auto>(ls) ? p : box_rules::margin_value(ls, w);
  const double right = std::holds_alternative<cb::margin_auto>(rs) ? p : box_rules::margin_value(rs, w);
  const auto margins = used_style::make_used_margins(box_rules::margin_value(s.margin_top, w), right,
                                                     box_rules::margin_value(s.margin_bottom, w), left);
  // Used styles may be shared, so the width is set on a private copy.
  auto u = std::make_shared<used_style::used_style>(*used_style::make_used_style(s, margins, pads, layers));
  u->used_width = main;
  return u;
}

// Null when the result placed no box. The pointer leads into `r` and is valid only while `r`
// lives, as is the one from rest_of.
const pack::box* box_of(const block::block_res& r) {
  const auto* m = std::get_if<br::packed_main>(&r);
  return m ? &m->box : nullptr;
}

const prepack::block* rest_of(const block::block_res& r) {
  const auto* m = std::get_if<br::packed_main>(&r);
  if (m == nullptr) return nullptr;
  const auto* rem = std::get_if<block::remaining<prepack::block>>(&m->rest);
  return rem ? &rem->rest : nullptr;
}

// Heights on the page grow upwards and box_y is the top of the border box: with box_y 500, box_h
// 80 and a bottom margin of 10 the result is 410.
double margin_box_bottom(const pack::box& b) {
  return b.box_y - b.box_h - used_style::used_margin_bottom(*b.box_used_style.ptr());
}

double baseline_or_bottom(const pack::box& b) { return table::first_baseline(b).value_or(b.box_y - b.box_h); }

bool slices(const css::style::style& s) {
  return css::style::box_decoration_break(s) == cb::box_decoration_break::slice;
}

pack::box empty_item_box(const item_info& i, used_style::used_style_ptr u, double x, double top, bool slice) {
  // The top is sliced before any margin is read, so that the position and the box's used style
  // agree.
  if (slice) u = used_style::slice_top(u);
  pack::box b;
  b.box_x = x + used_style::used_margin_left(*u);
  b.box_y = top - used_style::used_margin_top(*u);
  b.box_w = used_style::border_box_width(*u);
  b.box_h = 0;
  b.box_content = box_content_alt::boxes{};
  b.box_style = i.ii_orig_block.block_style;
  // The used style is moved away here, so the reads of its margins and width must stay above.
  b.box_used_style = held<used_style::used_style>(std::move(u));
  b.box_element_origin = i.ii_orig_block.block_element_origin;
  b.box_type = prepack::element_type_alt::remaining{};
  return b;
}

}  // namespace zelvar::pack::flex
