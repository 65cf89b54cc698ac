#pragma once
// Computed styles from a few declarations, and small blocks to hold them,
// for the box preparation tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "css/props/propnames.h"
#include "css/props/property.h"
#include "css/style/compute_style.h"
#include "css/syntax/parse_values.h"
#include "prepack/prepack.h"
#include "resource/locator.h"

namespace zelvar::prepack::testing {

using decls = std::initializer_list<std::pair<const char*, const char*>>;

// The declarations in order, each later one winning, over a parent style.
inline css::style::style_ptr style_of(decls ds, const css::style::style_ptr& parent = css::style::initial_style()) {
  const auto base = resource::locator::parse_absolute("about:blank");
  auto s = css::style::spec_style_without_props(css::style::parent_yes{parent});
  for (const auto& [name, text] : ds) {
    auto id = css::propnames::lookup_prop_name(name);
    auto v = css::parser::parse_value_string(base, text);
    std::optional<css::property::property> p;
    if (id && v)
      if (auto r = css::property::parse_property(*id, *v)) p = std::move(*r);
    if (!p) {
      ADD_FAILURE() << "declaration refused: " << name << ": " << text;
      continue;
    }
    s = css::style::add_spec_property(*p, std::move(s));
  }
  return css::style::compute_vals::compute_style_bare(css::default_page_size_info(), s, 12);
}

// A leaf block (an image of nothing) with the style.
inline block leaf(const css::style::style_ptr& s, element_type t = element_type_alt::original{}) {
  block b;
  b.block_content = bcontent_alt::image{};
  b.block_style = s;
  b.block_type = t;
  return b;
}

inline block container(const css::style::style_ptr& s, std::vector<block> children,
                       element_type t = element_type_alt::original{}) {
  block b;
  b.block_content = bcontent_alt::blocks{blocks(std::move(children)), std::nullopt};
  b.block_style = s;
  b.block_type = t;
  return b;
}

inline const block_list& children_of(const block& b) {
  return std::get<bcontent_alt::blocks>(b.block_content).content;
}

}  // namespace zelvar::prepack::testing
