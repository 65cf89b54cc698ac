/*
 * Pairs the finished bookmark types with specified types that can also hold a calc(), an
 * expression or unresolved label contents. The state has no such form, so its specified name is an
 * alias of the enum. The parsers at the end return the specified types, or the plain enum for the
 * state.
 */
#pragma once
// The values of the bookmark properties, which make an element an entry of
// the PDF outline: its level (or none), its label, whether it starts open,
// and where it leads.
#include <cstdint>
#include <optional>
#include <vector>

#include "css/props/box_model.h"
#include "css/props/content.h"

namespace zelvar::css::bookmark_props {

namespace bl {
using none = keyword_alt<struct level_none_tag>;
using level = box::int_alt<struct level_tag>;
}  // namespace bl
// The level is a plain integer that carries no range of its own; parse_bookmark_level is what
// keeps literal negatives out.
struct bookmark_level : one_of<bl::none, bl::level> {
  using none = bl::none;
  using level = bl::level;
  using one_of::one_of;
};

namespace blab {
using none = keyword_alt<struct label_none_tag>;
// The finished label text, kept as a list of items rather than one joined string.
struct contents {
  std::vector<content::text_content> items;
  friend bool operator==(const contents&, const contents&) = default;
  friend auto operator<=>(const contents&, const contents&) = default;
};
}  // namespace blab
struct bookmark_label : one_of<blab::none, blab::contents> {
  using none = blab::none;
  using contents = blab::contents;
  using one_of::one_of;
};

// open has the value 0, so a value-initialised state is open.
enum class bookmark_state : std::uint8_t { open, closed };
using spec_bookmark_state = bookmark_state;

namespace bt {
using self = keyword_alt<struct target_self_tag>;
struct url {
  resource::locator::locator loc;
  friend bool operator==(const url&, const url&) = default;
  friend auto operator<=>(const url&, const url&) = default;
};
}  // namespace bt
struct bookmark_target : one_of<bt::self, bt::url> {
  using self = bt::self;
  using url = bt::url;
  using one_of::one_of;
};

struct spec_bookmark_level : one_of<box::computed_alt<bookmark_level>, box::calc_alt> {
  using computed = box::computed_alt<bookmark_level>;
  using calc_expr = box::calc_alt;
  using one_of::one_of;
};
// The parser uses computed only for "none"; any other accepted label, a single item included, is
// stored under contents.
struct spec_bookmark_label
    : one_of<box::computed_alt<bookmark_label>, box::computed_alt<std::vector<content::spec_text_content>>> {
  using computed = box::computed_alt<bookmark_label>;
  using contents = box::computed_alt<std::vector<content::spec_text_content>>;
  using one_of::one_of;
};
// Passes itself to expr_alt before it is complete, so that template must not need the full type
// when it is named here.
struct spec_bookmark_target : one_of<box::computed_alt<bookmark_target>, box::expr_alt<spec_bookmark_target>> {
  using computed = box::computed_alt<bookmark_target>;
  using expr = box::expr_alt<spec_bookmark_target>;
  using one_of::one_of;
};

std::optional<spec_bookmark_level> parse_bookmark_level(const value& v);
std::optional<spec_bookmark_label> parse_bookmark_label(const value& v);
std::optional<bookmark_state> parse_bookmark_state(const value& v);
std::optional<spec_bookmark_target> parse_bookmark_target(const value& v);

}  // namespace zelvar::css::bookmark_props
