#include "css/syntax/expr.h"

namespace zelvar::css::expr {

namespace at = attr_types;

std::optional<attr_type> accept_attr_type(const std::optional<attr_type>& declared, accepted_types set) {
  auto is = [&](auto kind) { return declared && std::holds_alternative<decltype(kind)>(*declared); };
  // With no declared type the set's default stands; otherwise the declared
  // type is kept when the set holds its kind.
  auto pick = [&](attr_type fallback, bool accepted) -> std::optional<attr_type> {
    if (!declared) return fallback;
    if (accepted) return *declared;
    return std::nullopt;
  };
  switch (set) {
    case accepted_types::textual:
      return pick(at::string{}, is(at::string{}) || is(at::url{}) || is(at::idref{}));
    case accepted_types::length_percent:
      return pick(at::length{}, is(at::percent{}) || is(at::length{}));
    case accepted_types::font_family:
      return pick(at::font_family{}, is(at::font_family{}));
    case accepted_types::angle:
      return pick(at::angle{}, is(at::angle{}));
    case accepted_types::length:
      return pick(at::length{}, is(at::length{}));
    case accepted_types::integer_percent:
      return pick(at::integer{}, is(at::integer{}) || is(at::percent{}));
    case accepted_types::number:
      // An integer attribute reads as well as a number; the property keeps numbers.
      if (is(at::number{}) || is(at::integer{}) || !declared) return attr_type{at::number{}};
      return std::nullopt;
    case accepted_types::integer:
      return pick(at::integer{}, is(at::integer{}));
    case accepted_types::url_idref:
      return pick(at::url{}, is(at::url{}) || is(at::idref{}));
    case accepted_types::color:
      return pick(at::color{}, is(at::color{}));
    case accepted_types::string:
      return pick(at::string{}, is(at::string{}));
  }
  return std::nullopt;
}

}  // namespace zelvar::css::expr
