#pragma once
// The property array: the winning declaration of every longhand of one
// element, one slot per longhand, so that each resolver finds its own in
// constant time, and a set mask that tells in a word or two whether any
// property of a group is set (so whole groups can be shared untouched).
//
// Slots are numbered by the property table of style resolution
// (resolution.def), grouped by the part of the computed style that receives
// the value; the group ranges are read off that table.
//
// An array belongs to one style computation from filling to release. Each
// thread keeps one spare array and lends it out through an `array_lease`,
// which clears it and gives it back when the computation ends, on every
// path, exceptions included; a computation nested in another (or a second
// one on the thread while the first runs) gets an array of its own. No lock
// is taken and no two computations ever share an array.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "css/props/custom_props.h"
#include "css/props/pdecls.h"
#include "css/props/property.h"
#include "css/style/style.h"

namespace zelvar::css::scanprops {

inline constexpr int slot_count = 227;

enum class group_id : std::uint8_t { annot, background, borders, font, misc_inh, misc_uninh, multicol, svg, text, record };

// The group of every slot, in slot order.
inline constexpr group_id slot_group[slot_count] = {
#define ZELVAR_ROW(slot, alt, grp, ...) group_id::grp,
#define ZELVAR_EARLY(slot, alt, grp, ...) group_id::grp,
#include "css/style/resolution.def"
#undef ZELVAR_ROW
#undef ZELVAR_EARLY
};

struct slot_range {
  int first = -1, last = -1;  // inclusive
};
constexpr slot_range range_of(group_id g) {
  slot_range r;
  for (int k = 0; k < slot_count; ++k)
    if (slot_group[k] == g) {
      if (r.first < 0) r.first = k;
      r.last = k;
    }
  return r;
}

// The slot of a longhand alternative; -1 for the others.
int slot_of(property::alternative a);

class prop_array {
 public:
  prop_array() { slots_.fill(nullptr); }
  // The declaration of slot k, or null when the slot is not set.
  const property::property* get(int k) const { return is_set(k) ? slots_[k] : nullptr; }
  bool is_set(int k) const { return (mask_[k >> 6] >> (k & 63)) & 1; }
  // Stores when the slot is still clear: the first declaration wins.
  void offer(int k, const property::property* p) {
    if (is_set(k)) return;
    slots_[k] = p;
    mask_[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
  // Whether any slot from first to last (inclusive) is set: a masked test of
  // the mask words the range touches.
  bool any(slot_range r) const;
  bool empty() const { return (mask_[0] | mask_[1] | mask_[2] | mask_[3]) == 0; }
  // Longhands made while scanning (the expansion of a shorthand with var())
  // live as long as the array's current use.
  const property::property* keep(property::property p) {
    kept_.push_back(std::move(p));
    return &kept_.back();
  }
  void clear();

 private:
  std::array<const property::property*, slot_count> slots_;
  std::array<std::uint64_t, 4> mask_{};
  std::deque<property::property> kept_;
};

// The thread's spare array for the length of one computation.
class array_lease {
 public:
  array_lease();
  ~array_lease();
  array_lease(const array_lease&) = delete;
  array_lease& operator=(const array_lease&) = delete;
  array_lease(array_lease&& o) noexcept : a_(std::move(o.a_)) {}
  array_lease& operator=(array_lease&&) = delete;
  prop_array& operator*() const { return *a_; }
  prop_array* operator->() const { return a_.get(); }

 private:
  std::unique_ptr<prop_array> a_;
};

// The resolved parent and the element's own custom properties.
struct style1 {
  style::style_ptr parent;
  custom_props::custom_props custom;
};

struct filled {
  style1 s1;
  array_lease array;
};

// Resolves the parent (for a root, the initial style carrying the document's
// quirks), computes the element's custom properties and scans the
// declarations into a leased array.
filled fill_prop_array(const style::spec_style& s);
// The same for an element with a parent, from the parent's computed style
// and the element's declarations in ascending weight, as the cascade keeps
// them: read from the back, compounds member by member from the last, which
// is the order a declared style built from them would hold, without copying
// a declaration.
filled fill_prop_array(style::style_ptr parent, const std::vector<pdecls::pdeclaration<>>& ascending);

// Stores the declarations, first one of a property winning. A shorthand
// whose value holds var() is substituted and expanded in place; one whose
// substitution or parse fails is dropped. A compound declaration is a broken
// invariant (the cascade hands over longhands only) and throws.
void scan_props(const custom_props::custom_props& custom, const style::property_list& decls, prop_array& a);

bool annot_props_set(const prop_array& a);
bool background_props_set(const prop_array& a);
bool border_props_set(const prop_array& a);
bool font_props_set(const prop_array& a);
bool misc_inh_props_set(const prop_array& a);
// The annotation and multi-column groups nest in the uninherited record, so
// their slots count here too.
bool misc_uninh_props_set(const prop_array& a);
bool multicol_props_set(const prop_array& a);
bool svg_props_set(const prop_array& a);
bool text_props_set(const prop_array& a);

}  // namespace zelvar::css::scanprops
