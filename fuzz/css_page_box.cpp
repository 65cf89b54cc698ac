// fuzz-libs: zelvar_css_props
// The command line's --page-size and --page-margin texts, and page and box
// declaration values in general: one CSS value from arbitrary text, typed by
// every property name and by the margin, padding and radius parsers. No input
// may crash, hang or throw.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "css/props/box.h"
#include "css/props/page.h"
#include "css/syntax/parse_values.h"

namespace box = zelvar::css::box;
namespace page = zelvar::css::page;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const auto base = zelvar::resource::locator::parse_absolute("about:blank");
  auto v = zelvar::css::parser::parse_value_string(base, input);
  if (!v) return 0;
  (void)page::parse_size(*v);
  (void)box::parse_margin_shorthand(*v);
  (void)box::parse_padding_shorthand(*v);
  (void)box::parse_margin_alt(*v);
  (void)box::parse_corner_radius(*v);
  (void)box::parse_border_radius_shorthand(*v);
  for (int i = 0; i < zelvar::css::propnames::named_prop_count; ++i)
    (void)page::parse_page_declaration(static_cast<zelvar::css::propnames::prop_id>(i), *v);
  return 0;
}
