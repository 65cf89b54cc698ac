#pragma once
// Tables from things: table elements and table parts become the table
// records of the layout input, with the anonymous objects CSS asks for
// wherever the structure is incomplete: rows around loose cells, cells
// around loose content, row groups around loose rows, column groups around
// loose columns, and a whole table around table parts found outside one.
//
// The first header group and the first footer group of a table repeat on
// every page; a later one is an ordinary body group in its place, so none of
// its rows is lost. Cell spans are clamped as HTML clamps the attributes
// they come from (columns 1 to 1000, rows 0 to 65534), whatever the style
// says. Every walk here is a loop over the list it is given: no recursion
// follows the number of rows, groups or cells.
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "css/style/style.h"
#include "prepack/prepack.h"
#include "prepack/table.h"
#include "prepack/thing.h"

namespace zelvar::log {
struct log;
}
namespace zelvar::resource::loader {
struct loader;
}

namespace zelvar::prepack::thing {

struct table_parts {
  std::optional<rowgroup> header{};
  std::optional<rowgroup> footer{};
  std::vector<rowgroup> body{};
  std::vector<block> captions_above{};
  std::vector<block> captions_below{};
  prepack::colgroups colgroups{};
};

// What element conversion knows of the element whose table part is made.
struct part_source {
  css::style::style_ptr style{};
  element_origin origin{};
  list_of<bg> backgrounds{};
  // The element that owns the source's ::first-line and ::first-letter
  // declarations, which a cell applies to its first paragraph.
  dom::element_ref element{};
  std::optional<pdecls_value> first_line{};
  std::optional<pdecls_value> first_letter{};
};

table_parts things_to_table(const log::log& g, const resource::loader::loader& l,
                            const css::style::style_ptr& part_style, const things& list);
std::vector<row> things_to_rows(const log::log& g, const resource::loader::loader& l,
                                const css::style::style_ptr& style, const things& list);
std::vector<cell> things_to_cells(const log::log& g, const resource::loader::loader& l,
                                  const css::style::style_ptr& style, const things& list);

// Row groups, headers, footers, captions, columns, column groups, rows and
// cells.
bool is_table_part(const thing& t);

// The run of table parts that follows a first table part: white-space
// text between parts is dropped; the run ends at the first other thing. The
// parts, and how many of the things the run used.
struct table_run {
  things parts{};
  std::size_t used = 0;
};
table_run take_table_parts(std::span<const thing> after_first);
block anonymous_table_block(const log::log& g, const resource::loader::loader& l,
                            const css::style::style_ptr& container_style, const things& parts);

// The boxes of a table element and its parts, from the things of their
// content.
block table_element_block(const log::log& g, const resource::loader::loader& l, const part_source& source,
                          const things& content);
// header_thing, footer_thing or rowgroup_thing by the style's display.
thing rowgroup_part(const log::log& g, const resource::loader::loader& l, const part_source& source,
                    const things& content);
thing row_part(const log::log& g, const resource::loader::loader& l, const part_source& source,
               const things& content);
thing cell_part(const log::log& g, const resource::loader::loader& l, const part_source& source,
                const things& content);
thing col_part(const part_source& source);
// Nothing when no column is among the things.
std::optional<thing> colgroup_part(const part_source& source, const things& content);

row_breaks row_breaks_of(const css::style::style& s);
// The spans a style asks for, clamped to what HTML allows.
std::pair<std::int64_t, std::int64_t> clamped_spans(const css::style::style& s);

}  // namespace zelvar::prepack::thing
