// fuzz-libs: zelvar_css_props
// Declarations from arbitrary text: "name: value" pairs separated by ";"
// become an element's custom properties (the names written with "--") and
// typed declarations; every other declaration's value is then substituted
// against the element's map and typed again, as the cascade does. No input
// may crash, hang or throw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "css/props/custom_props.h"
#include "css/props/property.h"
#include "css/props/propnames.h"
#include "css/syntax/parse_values.h"

namespace css = zelvar::css;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const auto base = zelvar::resource::locator::parse_absolute("about:blank");
  css::property::properties decls;
  std::size_t start = 0;
  while (start < input.size() && decls.size() < 64) {
    std::size_t end = input.find(';', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view one = input.substr(start, end - start);
    start = end + 1;
    const auto colon = one.find(':');
    if (colon == std::string_view::npos) continue;
    auto name = css::propnames::string_to_prop_name(one.substr(0, colon));
    if (!name) continue;
    auto v = css::parser::parse_value_string(base, one.substr(colon + 1));
    if (!v) continue;
    if (auto p = css::property::parse_property(*name, *v)) decls.push_back(std::move(*p));
  }
  const auto map = css::custom_props::compute_element_custom_props({}, decls);
  for (const auto& p : decls) {
    const auto* deferred = p.get_if<css::property::compound>();
    if (!deferred || deferred->list.empty()) continue;
    const auto* s = deferred->list.back().get_if<css::property::shorthand_with_vars>();
    if (!s) continue;
    if (auto v = css::custom_props::subst_value_vars(map, s->raw)) (void)css::property::parse_shorthand(s->name, *v);
  }
  return 0;
}
