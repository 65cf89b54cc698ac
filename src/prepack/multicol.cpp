/*
 * Restructures a multi-column block before layout so that its columns hold only blocks and its
 * spanners stand outside them. wrap_multicol picks the treatment by content kind; for block lists
 * and list items it calls split_column_spans, which has split_at_spanners cut the children into an
 * ordered run of column things and then merges neighbouring normal ones into groups. The search
 * walks nested blocks with an explicit stack of levels, and a block found to contain a spanner is
 * rebuilt by split_into_pieces as the search leaves it. Input blocks are only read: results are
 * built from copies and newly derived styles.
 */
#include "prepack/multicol.h"

#include <memory>

#include "css/style/derived.h"
#include "css/style/queries.h"

namespace zelvar::prepack::thing {

namespace {

namespace q = css::style::queries;

// A float or other out-of-flow box with column-span: all does not count, and flows with its
// neighbours as a normal block.
bool is_spanner(const css::style::style& s) {
  return std::holds_alternative<css::box::span_all>(css::style::column_span(s)) && q::is_in_flow(s);
}

// A block whose children are searched for spanners: an in-flow block
// container that does not start columns of its own.
const prepack::block_list* searched_children(const prepack::block& b) {
  // Null means "do not descend", and the caller then keeps the block whole. That covers paragraphs
  // and nested list items too, since only plain block content is searched. An empty list is not
  // null: it is entered and left again with nothing found.
  if (!q::is_in_flow(*b.block_style) || q::is_multicol(*b.block_style)) return nullptr;
  const auto* c = std::get_if<bcontent_alt::blocks>(&b.block_content);
  return c != nullptr ? &c->content : nullptr;
}

// Origin, type and background carry over, but the size information is reset.
prepack::block with_content(const prepack::block& b, bcontent content, css::style::style_ptr style) {
  return prepack::block{std::move(content), std::move(style), b.block_element_origin, b.block_type, b.block_bg,
                        block_size_info::no_info{}};
}

prepack::block anonymous_column_block(bcontent content, const css::style::style_ptr& container) {
  return prepack::block{std::move(content), css::style::anonymous_box_style_keep_text_overflow(container),
                        element_origin_alt::column_anonymous{}, element_type_alt::original{}, {},
                        block_size_info::no_info{}};
}

// One level of the spanner search: the list being scanned, the block that
// owns it (none at the top), and what has been found so far.
struct level {
  const prepack::block* owner = nullptr;
  const prepack::block_list* list = nullptr;
  // Advanced before a child is entered, so the scan resumes after that child when its level is
  // popped.
  std::size_t next = 0;
  column_things out;
  std::vector<prepack::block> gathered;
  // Passed up to each enclosing level in turn, so every ancestor of a spanner is split as well.
  bool found = false;

  level(const prepack::block* o, const prepack::block_list* l) : owner(o), list(l) {}

  void flush() {
    if (gathered.empty()) return;
    out.push_back(column_thing_alt::span_normal{std::move(gathered)});
    // A moved-from vector has no guaranteed contents, so it is cleared before being filled again.
    gathered.clear();
  }
};

// The owner of a level in which a spanner was found, cut into one piece per
// column thing of its children. Pieces after the first continue the
// element: their start-only properties are gone, like a fragment's.
void split_into_pieces(const prepack::block& owner, column_things children, column_things& out) {
  const css::style::style_ptr& style = owner.block_style.ptr();
  css::style::style_ptr later;
  bool first = true;
  for (auto& t : children) {
    // Derived at most once, and not at all when the owner yields a single piece.
    if (!first && !later) later = q::continuation_style_auto_height(style);
    const css::style::style_ptr& s = first ? style : later;
    prepack::block piece;
    if (auto* normal = std::get_if<column_thing_alt::span_normal>(&t)) {
      piece = prepack::block{bcontent_alt::blocks{blocks(std::move(normal->value)), {}}, s, {}, {}, owner.block_bg,
                             block_size_info::no_info{}};
    } else {
      // The spanner's piece draws nothing of the element: the element's
      // borders and background belong to the pieces in columns.
      auto& all = std::get<column_thing_alt::span_all>(t);
      piece = prepack::block{bcontent_alt::blocks{blocks(std::vector<prepack::block>{std::move(all.value)}), {}},
                             q::without_box_decorations(s), {}, {}, owner.block_bg, block_size_info::no_info{}};
    }
    // Exactly one piece keeps the element's identity, even when that piece holds a spanner; the
    // others count as anonymous column boxes.
    if (first) {
      piece.block_element_origin = owner.block_element_origin;
      piece.block_type = owner.block_type;
    } else {
      piece.block_element_origin = element_origin_alt::column_anonymous{};
      piece.block_type = element_type_alt::original{};
    }
    // The value inside t has been moved from, but the variant still holds the same alternative, so
    // it can still be tested.
    if (std::holds_alternative<column_thing_alt::span_normal>(t))
      out.push_back(column_thing_alt::span_normal{{std::move(piece)}});
    else
      out.push_back(column_thing_alt::span_all{std::move(piece)});
    first = false;
  }
}

}  // namespace

css::style::style_ptr column_group_style(const css::style::style_ptr& container, bool last) {
  // Styles are shared, so the style and each nested property record are copied before being
  // changed; writing through the originals would alter other boxes.
  auto s = std::make_shared<css::style::style>(*css::style::make_anonymous_box_style(container));
  s->column_rule_color = container->column_rule_color;
  auto columns = std::make_shared<css::style::multicol_uninh_props>(css::style::multicol_props(*container));
  if (!last) columns->multicol_column_fill = css::box::column_fill::balance;
  auto misc = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  misc->mu_multicol_uninh_props = std::move(columns);
  s->misc_uninh_props = std::move(misc);
  return css::style::compute_vals::canonical_style(std::move(s));
}

// For children A, D[B, S, C], E with S a spanner, the result is normal{A}, normal{D[B]},
// all{D[S]}, normal{D[C]}, normal{E}, and true.
std::pair<column_things, bool> split_at_spanners(const prepack::block_list& blocks) {
  std::vector<level> stack;
  stack.emplace_back(nullptr, &blocks);
  for (;;) {
    level& top = stack.back();
    if (top.next < top.list->size()) {
      const prepack::block& b = (*top.list)[top.next++];
      if (is_spanner(*b.block_style)) {
        top.flush();
        // Inside its group the spanner is an ordinary block again.
        auto one_column = css::style::set_column_span(b.block_style.ptr(), css::box::span_cols{1});
        top.out.push_back(column_thing_alt::span_all{with_content(b, b.block_content, std::move(one_column))});
        top.found = true;
      } else if (const auto* children = searched_children(b)) {
        // This may reallocate the stack and leave `top` dangling, so the loop goes round and takes
        // it afresh. The pointer to b stays good because it points into the input.
        stack.emplace_back(&b, children);
      } else {
        top.gathered.push_back(b);
      }
      continue;
    }
    top.flush();
    if (stack.size() == 1) return {std::move(top.out), top.found};
    // Moved out first, because pop_back destroys the level. Its owner is not null here: only the
    // bottom level lacks one, and that has already returned.
    level done = std::move(top);
    stack.pop_back();
    level& parent = stack.back();
    if (!done.found) {
      // With no spanner beneath, the original block is kept uncut and whatever was gathered from
      // its children is dropped.
      parent.gathered.push_back(*done.owner);
      continue;
    }
    // Earlier siblings must go out before the pieces to keep document order.
    parent.flush();
    split_into_pieces(*done.owner, std::move(done.out), parent.out);
    parent.found = true;
  }
}

std::optional<std::pair<std::vector<prepack::block>, css::style::style_ptr>> split_column_spans(
    const prepack::block_list& children, const css::style::style_ptr& container) {
  auto [found_things, found] = split_at_spanners(children);
  if (!found) return std::nullopt;
  std::vector<prepack::block> out;
  std::vector<prepack::block> group;
  const auto close_group = [&](bool last) {
    // Adjacent spanners, or one at either end, leave no empty group between or beside them.
    if (group.empty()) return;
    out.push_back(prepack::block{bcontent_alt::blocks{blocks(std::move(group)), {}},
                                 column_group_style(container, last), element_origin_alt::column_anonymous{},
                                 element_type_alt::original{}, {}, block_size_info::no_info{}});
    group.clear();
  };
  for (std::size_t i = 0; i < found_things.size(); ++i) {
    if (auto* normal = std::get_if<column_thing_alt::span_normal>(&found_things[i])) {
      // Neighbouring normal things join one group: A, D[B], spanner, D[C], E gives the groups {A,
      // D[B]} and {D[C], E}.
      for (auto& b : normal->value) group.push_back(std::move(b));
    } else {
      close_group(false);
      out.push_back(std::move(std::get<column_thing_alt::span_all>(found_things[i]).value));
    }
  }
  // The group after the last spanner ends the container's columns and keeps
  // its column-fill; the groups before spanners balance.
  close_group(true);
  // Either property alone would still make the container multi-column, so both return to auto.
  auto style = css::style::set_column_width(container, css::box::column_width_auto{});
  style = css::style::set_column_count(style, css::box::column_count_auto{});
  return std::make_pair(std::move(out), std::move(style));
}

prepack::block wrap_multicol(prepack::block b) {
  if (!b.block_style || !q::is_multicol(*b.block_style)) return b;
  const css::style::style_ptr& style = b.block_style.ptr();
  // The container keeps its column style here; only its paragraph moves down into the single
  // anonymous block.
  if (std::holds_alternative<bcontent_alt::para>(b.block_content))
    return with_content(b, bcontent_alt::blocks{blocks(std::vector<prepack::block>{
                                                    anonymous_column_block(b.block_content, style)}),
                                                {}},
                        style);
  // When a spanner is found the list item keeps its marker and only its content is replaced;
  // otherwise the whole item, marker included, goes into one column block.
  if (const auto* li = std::get_if<bcontent_alt::list_item>(&b.block_content)) {
    if (auto split = split_column_spans(li->value->content, style))
      return with_content(b, bcontent_alt::list_item{list_item{li->value->marker, blocks(std::move(split->first))}},
                          std::move(split->second));
    return with_content(b, bcontent_alt::blocks{blocks(std::vector<prepack::block>{
                                                    anonymous_column_block(b.block_content, style)}),
                                                {}},
                        style);
  }
  if (const auto* bs = std::get_if<bcontent_alt::blocks>(&b.block_content)) {
    if (auto split = split_column_spans(bs->content, style))
      return with_content(b, bcontent_alt::blocks{blocks(std::move(split->first)), {}}, std::move(split->second));
  }
  // Block content without a spanner is already in the form that flows into columns, so it goes
  // back untouched.
  return b;
}

}  // namespace zelvar::prepack::thing
