#pragma once
// The longhand alternatives of the property union, one type per longhand
// (named as its property's constant without "prop_"), generated from
// longhands.def. Each holds the specified state of its property's value.
// This header sees the value types of every family that is built; include
// it only where a longhand is built or taken apart.
#include <compare>

#include "css/props/annot_props.h"
#include "css/props/bookmark_props.h"
#include "css/props/box.h"
#include "css/props/content.h"
#include "css/props/counter_props.h"
#include "css/props/filter_values.h"
#include "css/props/fonts.h"
#include "css/props/pdf_props.h"
#include "css/props/property.h"
#include "css/props/text.h"
#include "css/props/text_families.h"
#include "css/syntax/color.h"

namespace zelvar::css::property {

// The value type of a longhand whose family is not built yet: no value of it
// can be made, so such a longhand only ever holds a keyword, a value with
// var() or pending_subst (and the dispatcher refuses even those). One type
// serves them all, so that their specified states are one type too.
struct not_built {
  not_built() = delete;
  friend bool operator==(const not_built&, const not_built&) = default;
  friend auto operator<=>(const not_built&, const not_built&) = default;
};

template <alternative A, class T>
struct longhand {
  static constexpr alternative position = A;
  using value_type = T;
  using record = css::property::spec<T>;
  static record record_of(longhand a) { return std::move(a.spec); }
  css::property::spec<T> spec;
  friend bool operator==(const longhand&, const longhand&) = default;
  friend auto operator<=>(const longhand&, const longhand&) = default;
};

#define ZELVAR_LONGHAND(id, type) using id = longhand<alt_##id, type>;
#define ZELVAR_LONGHAND_PENDING(id, what) using id = longhand<alt_##id, not_built>;
#include "css/props/longhands.def"
#undef ZELVAR_LONGHAND
#undef ZELVAR_LONGHAND_PENDING

}  // namespace zelvar::css::property
