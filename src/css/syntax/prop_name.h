#pragma once
// The name of a CSS property or descriptor as declarations carry it: one of
// the named properties of the property table (see propnames.def), or a custom
// property ("--" name) holding its name exactly as written.
//
// Names order by ordinal, the table's order; custom properties come after
// every named one and order among themselves by their bytes (unsigned), so a
// capital letter sorts before any small letter. The lookup of written names,
// the texts and the shorthand lists are the property table's (css/props/
// propnames.h); this header only defines the value.
#include <compare>
#include <cstdint>
#include <string>
#include <utility>

namespace zelvar::css::propnames {

enum prop_id : std::uint16_t {
#define ZELVAR_PROP(id, text, kind, spellings) prop_##id,
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
  // Not a name of the table: the ordinal of every custom property.
  prop_custom
};

inline constexpr int named_prop_count = prop_custom;

// A custom property's name with its leading "--", never case-folded.
struct custom_prop_name {
  std::string name;
  friend bool operator==(const custom_prop_name&, const custom_prop_name&) = default;
  friend std::strong_ordering operator<=>(const custom_prop_name& a, const custom_prop_name& b) {
    // std::string compares its bytes as unsigned char.
    return a.name.compare(b.name) <=> 0;
  }
};

class prop_name {
 public:
  constexpr prop_name(prop_id id) : id_(id) {}
  explicit prop_name(custom_prop_name custom) : id_(prop_custom), custom_(std::move(custom.name)) {}

  prop_id id() const { return id_; }
  int ordinal() const { return id_; }
  bool is_custom() const { return id_ == prop_custom; }
  // The name with its "--"; empty for a named property.
  const std::string& custom_name() const { return custom_; }

  friend bool operator==(const prop_name&, const prop_name&) = default;
  friend std::strong_ordering operator<=>(const prop_name& a, const prop_name& b) {
    if (auto c = a.id_ <=> b.id_; c != 0) return c;
    return a.custom_.compare(b.custom_) <=> 0;
  }

 private:
  prop_id id_;
  std::string custom_;
};

}  // namespace zelvar::css::propnames
