#pragma once
// Where a block, span, row or cell comes from (its origin) and which
// fragment of its element it is (its type). Layout copies both into the
// boxes it makes; the output stages read the element's extra data from the
// origin.
//
// Elements order by the order in which they were made (document first), not
// by address, so that records holding them sort the same on every run.
#include <compare>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "geom/real.h"
#include "prepack/counter_scopes.h"
#include "prepack/shared.h"
#include "prepack/text_thing.h"
#include "xml/dom.h"

namespace zelvar::css::pdecls {
struct pdeclaration_list;
}
namespace zelvar::css::selector {
enum class pseudo_element : std::uint8_t;
}
namespace zelvar::prepack::bookmarks {
struct bookmark_stuff;  // an element's bookmark settings
}
namespace zelvar::user_annot {
struct user_annot_spec;  // an element's user-annotation settings
}
namespace zelvar::forms {
struct form_control_element_type;  // the kind of form control an element asks for
}

namespace zelvar::prepack {

// The sizes of the earlier fragments of a split element.
struct prev_frag_size {
  geom::real accum_height = 0;  // the earlier fragments together
  geom::real frag_width = 0;    // the previous fragment
  ZELVAR_PREPACK_ORDER(prev_frag_size)
};

// Which fragment of its element a block, span, row or cell is.
namespace element_type_alt {
struct original {
  friend auto operator<=>(const original&, const original&) = default;
};
struct original_frag {
  friend auto operator<=>(const original_frag&, const original_frag&) = default;
};
struct remaining {
  std::optional<prepack::prev_frag_size> prev_frag_size{};  // none orders first
  ZELVAR_PREPACK_ORDER(remaining)
};
struct overflowing {
  friend auto operator<=>(const overflowing&, const overflowing&) = default;
};
struct repeating {
  friend auto operator<=>(const repeating&, const repeating&) = default;
};
}  // namespace element_type_alt

using element_type = std::variant<element_type_alt::original, element_type_alt::original_frag,
                                  element_type_alt::remaining, element_type_alt::overflowing,
                                  element_type_alt::repeating>;

// An element type in half the room, for records made by the hundred
// thousand (nested spans): nearly all are original, which is held as no
// record at all; any other sits behind a shared record. It reads, compares
// and orders as the element type it holds.
class compact_element_type {
 public:
  compact_element_type() = default;
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, compact_element_type> &&
             std::is_constructible_v<element_type, T &&>)
  compact_element_type(T&& t) {  // NOLINT: stands in for an element type everywhere
    element_type v(std::forward<T>(t));
    if (!std::holds_alternative<element_type_alt::original>(v)) p_ = make_record<const element_type>(std::move(v));
  }
  const element_type& get() const { return p_ ? *p_ : original_type(); }
  operator const element_type&() const { return get(); }  // NOLINT: read as the element type
  friend bool operator==(const compact_element_type& a, const compact_element_type& b) { return a.get() == b.get(); }
  friend auto operator<=>(const compact_element_type& a, const compact_element_type& b) { return a.get() <=> b.get(); }

 private:
  static const element_type& original_type() {
    static const element_type v{element_type_alt::original{}};
    return v;
  }
  std::shared_ptr<const element_type> p_;
};

// An element of the document tree, compared in creation order.
struct element_key {
  dom::element_ref element{};
  friend bool operator==(const element_key& a, const element_key& b) { return a.element == b.element; }
  friend std::strong_ordering operator<=>(const element_key& a, const element_key& b) {
    return dom::compare_elements_in_creation_order(a.element, b.element);
  }
};

// Declarations compared by value (identity first).
struct pdecls_value {
  std::shared_ptr<const css::pdecls::pdeclaration_list> list{};
  friend bool operator==(const pdecls_value& a, const pdecls_value& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const pdecls_value& a, const pdecls_value& b);
};
// An element with the declarations of one of its pseudo-elements.
using element_decls = std::vector<std::pair<element_key, pdecls_value>>;

// A pseudo-element path with its declarations.
using pseudo_decls = std::vector<std::pair<std::vector<css::selector::pseudo_element>, pdecls_value>>;

struct pseudo_element_info {
  css::selector::pseudo_element pseudo_element_name{};
  style_ref pseudo_element_style{};
  pseudo_decls pseudo_element_pseudos{};
  pdecls_value pseudo_element_pdecls{};
  element_key pseudo_element_parent{};
  counter_scopes pseudo_element_counter_scopes{};
  ZELVAR_PREPACK_ORDER(pseudo_element_info)
};

namespace element_info_alt {
struct element {
  element_key value{};
  ZELVAR_PREPACK_ORDER(element)
};
struct pseudo_element {
  shared<pseudo_element_info> value{};
  ZELVAR_PREPACK_ORDER(pseudo_element)
};
}  // namespace element_info_alt
using element_info = std::variant<element_info_alt::element, element_info_alt::pseudo_element>;

namespace maybe_form_control_alt {
struct do_generate_form_control {
  opaque<forms::form_control_element_type> type{};
  ZELVAR_PREPACK_ORDER(do_generate_form_control)
};
struct do_not_generate_form_control {
  friend auto operator<=>(const do_not_generate_form_control&, const do_not_generate_form_control&) = default;
};
}  // namespace maybe_form_control_alt
using maybe_form_control = std::variant<maybe_form_control_alt::do_generate_form_control,
                                        maybe_form_control_alt::do_not_generate_form_control>;

// What few elements have: a bookmark, a tooltip, a user annotation or a
// form field.
struct element_extras {
  opaque<bookmarks::bookmark_stuff> bookmark_stuff{};  // empty: none
  std::optional<text_things> tooltip{};
  opaque<user_annot::user_annot_spec> user_annot{};  // empty: none
  maybe_form_control form_control = maybe_form_control_alt::do_not_generate_form_control{};
  ZELVAR_PREPACK_ORDER(element_extras)
};

// Every element has one, held by its boxes until the PDF is written: the
// extras lie apart, so that a plain element's record takes 80 bytes of the
// record pool rather than 192 (a book's 14,000 records held 2.7 MB of its
// peak in them).
struct element_stuff {
  prepack::element_info element_info{};
  prepack::set_strings text_values{};
  out_of_line<element_extras> extras{};
  ZELVAR_PREPACK_ORDER(element_stuff)
};

enum class page_float_region : std::uint8_t { page_float_region_top, page_float_region_bottom };

namespace element_origin_alt {
#define ZELVAR_PREPACK_EMPTY(T)                             \
  struct T {                                                \
    friend auto operator<=>(const T&, const T&) = default; \
    friend bool operator==(const T&, const T&) = default;  \
  };
ZELVAR_PREPACK_EMPTY(unknown_origin)
ZELVAR_PREPACK_EMPTY(failed_iframe)
ZELVAR_PREPACK_EMPTY(first_line)
ZELVAR_PREPACK_EMPTY(image_wrapper)
ZELVAR_PREPACK_EMPTY(list_marker_image_wrapper)
ZELVAR_PREPACK_EMPTY(bidi_span)
ZELVAR_PREPACK_EMPTY(expansion_text_span)
ZELVAR_PREPACK_EMPTY(page_margin_box)
ZELVAR_PREPACK_EMPTY(para_anonymous)
ZELVAR_PREPACK_EMPTY(column_anonymous)
ZELVAR_PREPACK_EMPTY(table_anonymous_wrapper)
ZELVAR_PREPACK_EMPTY(table_anonymous)
ZELVAR_PREPACK_EMPTY(inline_footnotes)
ZELVAR_PREPACK_EMPTY(inline_footnote_separator)
ZELVAR_PREPACK_EMPTY(footnotes_area)
ZELVAR_PREPACK_EMPTY(footnotes_area_border)
ZELVAR_PREPACK_EMPTY(leftnotes_area)
ZELVAR_PREPACK_EMPTY(rightnotes_area)
ZELVAR_PREPACK_EMPTY(sidenotes_area_border)
#undef ZELVAR_PREPACK_EMPTY
struct floats {
  page_float_region region = page_float_region::page_float_region_top;
  ZELVAR_PREPACK_ORDER(floats)
};
struct element_origin {
  shared<element_stuff> stuff{};
  ZELVAR_PREPACK_ORDER(element_origin)
};
}  // namespace element_origin_alt

struct element_origin
    : std::variant<element_origin_alt::unknown_origin, element_origin_alt::failed_iframe,
                   element_origin_alt::first_line, element_origin_alt::image_wrapper,
                   element_origin_alt::list_marker_image_wrapper, element_origin_alt::bidi_span,
                   element_origin_alt::expansion_text_span, element_origin_alt::page_margin_box,
                   element_origin_alt::para_anonymous, element_origin_alt::column_anonymous,
                   element_origin_alt::table_anonymous_wrapper, element_origin_alt::table_anonymous,
                   element_origin_alt::inline_footnotes, element_origin_alt::inline_footnote_separator,
                   element_origin_alt::footnotes_area, element_origin_alt::footnotes_area_border,
                   element_origin_alt::leftnotes_area, element_origin_alt::rightnotes_area,
                   element_origin_alt::sidenotes_area_border, element_origin_alt::floats,
                   element_origin_alt::element_origin> {
  using variant::variant;
};

// The origin of an element (or pseudo-element) with no extra data.
element_origin origin_of_element(const dom::element_ref& e);
// The element data of an origin, when it has any.
const element_stuff* origin_stuff(const element_origin& o);

// Where a link of a box points.
namespace link_name_alt {
struct link_self {
  friend auto operator<=>(const link_self&, const link_self&) = default;
};
struct link_locator {
  resource::locator::locator locator{};
  ZELVAR_PREPACK_ORDER(link_locator)
};
}  // namespace link_name_alt
using link_name = std::variant<link_name_alt::link_self, link_name_alt::link_locator>;

}  // namespace zelvar::prepack
