/*
 * Sums the content of a block tree or of a single row without recursing into nested blocks. Rows,
 * cells and row groups are added as soon as they are met, while the blocks inside them go on a
 * stack of pointers that finish empties, each popped block pushing its own children. The total is
 * a plain sum, so the order of visits does not matter. The pointers borrow from the caller's tree,
 * which must stay alive and unchanged until finish returns.
 */
#include "prepack/content_count.h"

#include <vector>

#include "prepack/prepack.h"

namespace zelvar::prepack::content_count {
namespace {

// Blocks still to count go on an explicit stack, so depth costs no thread
// stack.
struct counter {
  std::int64_t total = 0;
  std::vector<const block*> todo;

  void push(const block_list& list) {
    for (const block& b : list) todo.push_back(&b);
  }
  // A group's rows or a computed table's body rows.
  template <class List>
  void rows(const List& list) {
    for (const prepack::row& r : *list) row(r);
  }
  // Adds the row and its real cells at once and leaves their blocks for finish. A row of two
  // cells, each holding one paragraph, comes to 1 + 2 + 2 * 2 = 7.
  void row(const prepack::row& r) {
    total += 1;
    for (const cell& c : *r.row_content) {
      if (const auto* real = std::get_if<cell_alt::cell>(&c)) {
        total += 1;
        push(real->value->cell_content.first);
      }
    }
  }
  std::int64_t finish() {
    while (!todo.empty()) {
      const block* next = todo.back();
      todo.pop_back();
      one(*next);
    }
    return total;
  }
  void rowgroup(const prepack::rowgroup& g) {
    total += 1;
    rows(g.rowgroup_content);
  }

  void one(const block& b) {
    namespace bc = bcontent_alt;
    // Counts the block itself, whatever it holds; a kind of content with no branch below adds
    // nothing more.
    total += 1;
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, bc::blocks>) {
            push(c.content);
          } else if constexpr (std::is_same_v<T, bc::flex_row> || std::is_same_v<T, bc::flex_col> ||
                               std::is_same_v<T, bc::flex_rows>) {
            push(c.items);
          } else if constexpr (std::is_same_v<T, bc::computed_flex_col>) {
            for (const auto& item : c.value->flex_col_items) todo.push_back(&*item.flex_col_item_block);
          } else if constexpr (std::is_same_v<T, bc::para>) {
            total += 1;
          } else if constexpr (std::is_same_v<T, bc::list_item>) {
            // An outside marker's block is kept apart from the item's content, so it is pushed on
            // its own.
            if (const auto* out = std::get_if<marker_alt::outside>(&c.value->marker); out && out->block)
              todo.push_back(&**out->block);
            push(c.value->content);
          } else if constexpr (std::is_same_v<T, bc::table_anony_box>) {
            const table& t = c.value->table;
            if (t.header) rowgroup(*t.header);
            if (t.footer) rowgroup(*t.footer);
            for (const auto& g : *t.body) rowgroup(g);
          } else if constexpr (std::is_same_v<T, bc::computed_table_anony_box>) {
            push(c.table_blocks);
          } else if constexpr (std::is_same_v<T, bc::computed_table>) {
            // These rows stand in no row group, so no group is added for them, unlike in the table
            // branch above.
            rows(c.value->computed_header);
            rows(c.value->computed_footer);
            rows(c.value->computed_body);
          }
        },
        static_cast<const bcontent::variant&>(b.block_content));
  }
};

}  // namespace

std::int64_t block_count(const block& b) {
  counter c;
  c.todo.push_back(&b);
  return c.finish();
}

std::int64_t row_count(const row& r) {
  counter c;
  c.row(r);
  return c.finish();
}

}  // namespace zelvar::prepack::content_count
