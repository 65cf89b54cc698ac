#pragma once
// The property table's names: the lookup of a name as written in a
// declaration, the canonical text of a name, the longhands of each shorthand
// and the names under which scripts see the properties.
//
// The lookup accepts every spelling of propnames.def exactly, then "--" names
// as custom properties (case kept), then the spelling with its ASCII capitals
// lowered; it never allocates for a named property. Alias spellings leave no
// trace: the name gives back its canonical text. Every table here is constant
// data, shared and never copied.
#include <optional>
#include <span>
#include <string_view>

#include "css/syntax/prop_name.h"

namespace zelvar::css::propnames {

enum class prop_kind : std::uint8_t { shorthand, longhand, descriptor };

// The name spelt exactly `name` (case-sensitive); no custom properties.
std::optional<prop_name> lookup_prop_name(std::string_view name);

// The name a declaration writes: an exact spelling, a "--" custom property
// (the whole name, case kept; "--" alone included), or a spelling in other
// ASCII letter case. Nothing for any other text.
std::optional<prop_name> string_to_prop_name(std::string_view name);

// The canonical text; for a custom property its stored name, which lives as
// long as `p`.
std::string_view prop_name_to_string(const prop_name& p);

// What kind of name a named property is; custom properties are no kind.
prop_kind kind_of(prop_id p);
inline bool is_shorthand(prop_id p) { return p != prop_custom && kind_of(p) == prop_kind::shorthand; }
inline bool is_longhand(prop_id p) { return p != prop_custom && kind_of(p) == prop_kind::longhand; }
inline bool is_descriptor(prop_id p) { return p != prop_custom && kind_of(p) == prop_kind::descriptor; }

// The longhands of a shorthand in ascending order; nothing for any other
// name, custom properties included.
std::optional<std::span<const prop_id>> shorthand_longhands(const prop_name& p);

// The names scripts see: one or two per element property (the descriptors
// have none), in ascending property order.
struct script_name {
  prop_id prop;
  std::string_view name;
};
std::span<const script_name> prop_script_names();

}  // namespace zelvar::css::propnames
