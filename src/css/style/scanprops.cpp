/*
 * Collects an element's declarations into an array indexed by slot, with compile-time checks that
 * the slot table fits the property alternatives. Both fill_prop_array overloads settle the parent,
 * compute the custom properties, lease an array and scan with the strongest declaration first,
 * since a filled slot refuses later offers. Custom properties come before the scan because
 * shorthands with var() are expanded from them. The array stores pointers, so the caller's
 * declarations must outlive its use.
 */
#include "css/style/scanprops.h"

#include "base/abort.h"
#include "css/props/property.h"

namespace zelvar::css::scanprops {

namespace {

// Every slot number in the table is its row's position.
constexpr int slot_numbers[slot_count] = {
#define ZELVAR_ROW(slot, ...) slot,
#define ZELVAR_EARLY(slot, ...) slot,
#include "css/style/resolution.def"
#undef ZELVAR_ROW
#undef ZELVAR_EARLY
};
// slot_group is indexed by row position while slot_table stores the written number. If the two
// differed, a declaration would be filed under another group's range.
constexpr bool slots_in_order() {
  for (int k = 0; k < slot_count; ++k)
    if (slot_numbers[k] != k) return false;
  return true;
}
static_assert(slots_in_order());

// Each group's slots are one run, so a group test is a range test.
constexpr bool groups_contiguous() {
  // At each change of group, looks for the group just left among the later slots: for A A B A, k =
  // 2 leaves A and j = 3 finds it again. range_of keeps only a first and a last slot, so a split
  // group would take in foreign slots.
  for (int k = 1; k < slot_count; ++k)
    if (slot_group[k] != slot_group[k - 1])
      for (int j = k + 1; j < slot_count; ++j)
        if (slot_group[j] == slot_group[k - 1]) return false;
  return true;
}
static_assert(groups_contiguous());
static_assert(property::longhand_count == slot_count);

// Alternatives without a row keep -1. Slots run up to 226, which a signed 8-bit entry could not
// hold.
constexpr auto slot_table = [] {
  std::array<std::int16_t, property::alternative_count> t{};
  t.fill(-1);
#define ZELVAR_ROW(slot, alt, ...) t[property::alt_##alt] = slot;
#define ZELVAR_EARLY(slot, alt, ...) t[property::alt_##alt] = slot;
#include "css/style/resolution.def"
#undef ZELVAR_ROW
#undef ZELVAR_EARLY
  return t;
}();

// Every longhand has exactly one slot.
constexpr bool every_longhand_has_a_slot() {
  for (int a = property::alt_custom_property + 1; a < property::alternative_count; ++a)
    if (slot_table[a] < 0) return false;
  return true;
}
static_assert(every_longhand_has_a_slot());

thread_local std::unique_ptr<prop_array> spare;

}  // namespace

int slot_of(property::alternative a) { return slot_table[a]; }

bool prop_array::any(slot_range r) const {
  for (int w = r.first >> 6; w <= (r.last >> 6); ++w) {
    int lo = w == (r.first >> 6) ? (r.first & 63) : 0;
    int hi = w == (r.last >> 6) ? (r.last & 63) : 63;
    // A range from 60 to 70 tests bits 60 to 63 of word 0, then bits 0 to 6 of word 1. Bit 63 is a
    // case of its own because shifting a 64-bit value by 64 is undefined. The range must hold at
    // least one slot.
    std::uint64_t bits = (hi == 63 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (hi + 1)) - 1)) &
                         ~((std::uint64_t{1} << lo) - 1);
    if (mask_[w] & bits) return true;
  }
  return false;
}

void prop_array::clear() {
  // slots_ keeps its old pointers; get() checks the mask first, so they are not read.
  for (int w = 0; w < 4; ++w) mask_[w] = 0;
  kept_.clear();
}

// Moving from spare leaves it null, which is how a nested lease knows to allocate its own array.
array_lease::array_lease() : a_(spare ? std::move(spare) : std::make_unique<prop_array>()) {}

array_lease::~array_lease() {
  // A moved-from lease holds nothing to give back. After nested leases, the one released last
  // replaces the spare, and the earlier array is freed.
  if (!a_) return;
  a_->clear();
  spare = std::move(a_);
}

namespace {

void scan_one(const custom_props::custom_props& custom, const property::property& p, prop_array& a) {
  switch (p.which()) {
    case property::alt_compound:
      throw abort::program_error("scan_props: unexpected compound property");
    case property::alt_custom_property:
      return;
    // Expanded longhands are temporaries, so keep() stores them before their addresses are
    // offered; a deque does not move its elements on push_back. A failed substitution or parse
    // leaves the slots open to weaker declarations.
    case property::alt_shorthand_with_vars: {
      const auto* sh = p.get_if<property::shorthand_with_vars>();
      auto substituted = custom_props::subst_value_vars(custom, sh->raw);
      if (!substituted) return;
      auto longhands = property::parse_shorthand(sh->name, *substituted);
      if (!longhands) return;
      // The longhands compete at the shorthand's own place in the order.
      for (auto& l : *longhands) scan_one(custom, *a.keep(std::move(l)), a);
      return;
    }
    default:
      a.offer(slot_table[p.which()], &p);
  }
}

}  // namespace

void scan_props(const custom_props::custom_props& custom, const style::property_list& decls, prop_array& a) {
  for (const property::property& p : decls) scan_one(custom, p, a);
}

filled fill_prop_array(const style::spec_style& s) {
  style::style_ptr parent;
  if (auto* yes = std::get_if<style::parent_yes>(&s.spec_style_parent)) {
    parent = yes->parent;
  } else {
    const auto& q = std::get<style::parent_no>(s.spec_style_parent).quirks;
    parent = style::initial_style();
    // A new style is made only when the quirks differ, so other roots share the initial style.
    if (parent->misc_inh_props->mi_quirks != q) parent = style::set_quirks(parent, q);
  }
  auto custom = custom_props::compute_element_custom_props(parent->custom_props, s.spec_style_props);
  filled f{style1{std::move(parent), std::move(custom)}, array_lease()};
  scan_props(f.s1.custom, s.spec_style_props, *f.array);
  return f;
}

namespace {

// The winning order of a declaration and, for a compound, its members.
void push_from_back(const property::property& p, std::vector<const property::property*>& out) {
  if (const auto* c = p.get_if<property::compound>()) {
    for (auto m = c->list.rbegin(); m != c->list.rend(); ++m) push_from_back(*m, out);
    return;
  }
  out.push_back(&p);
}

}  // namespace

filled fill_prop_array(style::style_ptr parent, const std::vector<pdecls::pdeclaration<>>& ascending) {
  std::vector<const property::property*> winning;
  winning.reserve(ascending.size());
  // Ascending d1, compound(a, b), d3 becomes d3, b, a, d1. Compounds are flattened here, so
  // scan_one does not meet one and throw.
  for (auto d = ascending.rbegin(); d != ascending.rend(); ++d) push_from_back(d->decl, winning);
  auto custom = custom_props::compute_element_custom_props(parent->custom_props, winning);
  filled f{style1{std::move(parent), std::move(custom)}, array_lease()};
  for (const property::property* p : winning) scan_one(f.s1.custom, *p, *f.array);
  return f;
}

// Slots of the record group are covered by none of these tests, so nine false answers do not prove
// the array empty.
bool annot_props_set(const prop_array& a) { return a.any(range_of(group_id::annot)); }
bool background_props_set(const prop_array& a) { return a.any(range_of(group_id::background)); }
bool border_props_set(const prop_array& a) { return a.any(range_of(group_id::borders)); }
bool font_props_set(const prop_array& a) { return a.any(range_of(group_id::font)); }
bool misc_inh_props_set(const prop_array& a) { return a.any(range_of(group_id::misc_inh)); }
bool misc_uninh_props_set(const prop_array& a) {
  return a.any(range_of(group_id::annot)) || a.any(range_of(group_id::misc_uninh)) ||
         a.any(range_of(group_id::multicol));
}
bool multicol_props_set(const prop_array& a) { return a.any(range_of(group_id::multicol)); }
bool svg_props_set(const prop_array& a) { return a.any(range_of(group_id::svg)); }
bool text_props_set(const prop_array& a) { return a.any(range_of(group_id::text)); }

}  // namespace zelvar::css::scanprops
