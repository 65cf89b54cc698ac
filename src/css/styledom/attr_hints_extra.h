#pragma once
// One element's style computed on demand, without a walk over the whole
// tree and without storing anything: the computed value of one property as
// scripts read it.
//
// The element's ancestors are styled first, from the topmost down, with a
// stack of the chain rather than recursion. The sheets' quirks are not
// applied on this road, and the warnings it meets are dropped.
#include <optional>
#include <string>
#include <string_view>

#include "css/select/prules.h"
#include "css/style/style.h"
#include "log/log.h"
#include "resource/loader.h"
#include "xml/dom.h"

namespace zelvar::styledom::attr_hints_extra {

// The property's computed value as CSS text; nothing for an unknown name, a
// property without a text form, or a document whose sheets cannot be
// gathered (the reason is logged).
std::optional<std::string> computed_property_value(const log::log& g, const resource::loader::loader& loader,
                                                   const dom::element_ref& e, std::string_view property);

struct style_and_root_font_size {
  css::style::style_ptr style;
  double root_font_size;
};
// The element's style and the root font size its descendants would use.
style_and_root_font_size style_from_root(const log::log& g, const resource::loader::loader& loader,
                                         const prules::prules& index, bool use_author_style,
                                         const dom::element_ref& e);

}  // namespace zelvar::styledom::attr_hints_extra
