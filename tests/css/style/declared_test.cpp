// A style computed straight from the cascade's ascending declaration list
// equals the one computed from the declared style built out of that list:
// the heaviest declaration wins, compounds and shorthands with var() expand
// in place, and the heaviest custom property of a name is the one read.
#include <gtest/gtest.h>

#include <vector>

#include "css/props/pdecls.h"
#include "style_support.h"

namespace zelvar::css::style {
namespace {

using namespace propnames;
using testing::decl;

property::property custom(const char* name, const char* text) {
  return property::custom_property{
      {name}, property::spec<value>(property::spec_value<value>{css::testing::parse(text)})};
}

TEST(DeclaredList, EqualsTheDeclaredStyle) {
  using list = std::vector<property::property>;
  // Each list lowest weight first, as the cascade keeps it.
  const std::vector<list> cases = {
      {},
      {decl(prop_padding_top, "1pt"), decl(prop_padding_top, "2pt")},
      {decl(prop_margin, "1pt 2pt 3pt"), decl(prop_margin_left, "9pt")},
      {decl(prop_margin_left, "9pt"), decl(prop_margin, "1pt 2pt 3pt")},
      {decl(prop_text_overline_color, "lime"), decl(prop_text_decoration_color, "red"),
       decl(prop_text_underline_color, "blue")},
      {custom("--c", "red"), custom("--c", "blue"), decl(prop_color, "var(--c)"), decl(prop_margin, "var(--m, 4pt)")},
      {custom("--m", "2pt 3pt"), decl(prop_margin, "var(--m)"), decl(prop_margin_top, "1em"),
       decl(prop_font_size, "20pt"), decl(prop_border_top, "1pt solid")},
  };
  const style_ptr parent =
      testing::child_of(initial_style(), testing::decl_list{{prop_color, "green"}, {prop_font_size, "15pt"}});
  for (std::size_t k = 0; k < cases.size(); ++k) {
    pdecls::pdeclarations<> ascending;
    for (std::size_t i = 0; i < cases[k].size(); ++i)
      ascending.push_back(pdecls::pdeclaration<>{cases[k][i], static_cast<double>(i)});
    const style_ptr direct = compute_style::compute_style_declared(testing::context(), parent, ascending);
    const style_ptr declared = compute_style::compute_style(
        testing::context(), pdecls::add_to_spec_style(ascending, spec_style_without_props(parent_yes{parent})));
    EXPECT_TRUE(style_equal(direct, declared)) << "case " << k;
  }
}

}  // namespace
}  // namespace zelvar::css::style
