/*
 * Gives CSS values, attr() references and calc() trees one total order and a matching equality,
 * and builds the cascade's declaration lists on that order. The comparison operators and the unify
 * and compare functions go through one recursive walker, held in two constant instances that
 * differ only in mode. Merging relies on lists sorted by property and value: sort_declarations
 * produces them, merge_declarations joins two of them, and declaration_runs gathers many. On a
 * full tie the later list wins, so the order of arguments matters throughout. The rest are helpers
 * for splitting value lists, finding var(), and computing weights and specificity.
 */
#include "css/syntax/css.h"

#include <algorithm>
#include <type_traits>

#include "base/float_util.h"

namespace zelvar::css {

namespace {

// One walk serves both the order and the equality. They differ only in how
// numbers meet: the order ranks every int before every float, the equality
// asks for the same alternative and an equal value (a NaN equals a NaN, as
// the order has them equivalent).
class walker {
 public:
  // The mode is fixed at construction and the methods are const, so the two shared instances below
  // hold no changing state.
  explicit walker(bool equality) : equality_(equality) {}

  std::weak_ordering num(const zelvar::number::number& a, const zelvar::number::number& b) const {
    // In equality mode less only means "not equal", whichever side is smaller. Such a result may
    // be tested against 0 but must not be used to sort.
    if (equality_) return zelvar::number::equal(a, b) ? std::weak_ordering::equivalent : std::weak_ordering::less;
    return zelvar::number::compare(a, b);
  }

  std::weak_ordering flt(double a, double b) const {
    if (equality_) return float_util::equal(a, b) ? std::weak_ordering::equivalent : std::weak_ordering::less;
    return float_util::compare(a, b);
  }

  // Lexicographic: the first differing item decides, and if one list is a prefix of the other the
  // shorter comes first, so [a, b] sorts before [a, b, c].
  std::weak_ordering list(const value_list& a, const value_list& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (auto c = val(a[i], b[i]); c != 0) return c;
    }
    return a.size() <=> b.size();
  }

  std::weak_ordering boxed_val(const boxed<value>& a, const boxed<value>& b) const {
    // The same object is equal to itself, even with a NaN inside, so the shortcut gives the answer
    // a full walk would and saves descending into a shared subtree.
    if (&a.get() == &b.get()) return std::weak_ordering::equivalent;
    return val(a.get(), b.get());
  }

  // An absent value comes first.
  std::weak_ordering opt_val(const std::optional<boxed<value>>& a, const std::optional<boxed<value>>& b) const {
    // False sorts before true, and two absent values tie. Past this line both optionals hold a
    // value and may be dereferenced.
    if (!a || !b) return a.has_value() <=> b.has_value();
    return boxed_val(*a, *b);
  }

  std::weak_ordering val(const value& a, const value& b) const {
    // The kind of value decides first, so the order of alternatives in the variant is part of the
    // sort order. The tie also guarantees that the std::get below finds the same type in b.
    if (auto c = a.v.index() <=> b.v.index(); c != 0) return c;
    return std::visit(
        [&](const auto& x) -> std::weak_ordering {
          using T = std::decay_t<decltype(x)>;
          const T& y = std::get<T>(b.v);
          if constexpr (std::is_same_v<T, values::ident>) {
            return x.name <=> y.name;
          } else if constexpr (std::is_same_v<T, values::string>) {
            return x.text <=> y.text;
          } else if constexpr (std::is_same_v<T, values::attr>) {
            return attr_ref(x, y);
          } else if constexpr (std::is_same_v<T, values::number> || std::is_same_v<T, values::percent>) {
            return num(x.n, y.n);
          } else if constexpr (std::is_same_v<T, values::dimension>) {
            if (auto c = num(x.n, y.n); c != 0) return c;
            return x.unit <=> y.unit;
          } else if constexpr (std::is_same_v<T, values::hexcolor>) {
            return x.rgba <=> y.rgba;
          } else if constexpr (std::is_same_v<T, values::function>) {
            if (auto c = x.name <=> y.name; c != 0) return c;
            return list(x.args, y.args);
          } else if constexpr (std::is_same_v<T, values::simple_block>) {
            if (auto c = x.type <=> y.type; c != 0) return c;
            return list(x.items, y.items);
          } else if constexpr (std::is_same_v<T, values::url>) {
            if (equality_) return x.loc == y.loc ? std::weak_ordering::equivalent : std::weak_ordering::less;
            return x.loc <=> y.loc;
          } else if constexpr (std::is_same_v<T, values::unicode_range>) {
            return x.ranges <=> y.ranges;
          } else if constexpr (std::is_same_v<T, values::var>) {
            if (auto c = x.name <=> y.name; c != 0) return c;
            return opt_val(x.fallback, y.fallback);
          } else if constexpr (std::is_same_v<T, values::calc>) {
            return calc(x.expr, y.expr);
          } else if constexpr (std::is_same_v<T, values::values>) {
            return list(x.items, y.items);
          } else if constexpr (std::is_same_v<T, values::slash> || std::is_same_v<T, values::comma>) {
            // These carry no data, so having the same alternative already makes them equal.
            return std::weak_ordering::equivalent;
          } else {
            // Makes a newly added alternative without a branch of its own a compile error unless
            // it is the tokens case.
            static_assert(std::is_same_v<T, values::tokens>);
            return x.run <=> y.run;
          }
        },
        a.v);
  }

  // The three forms of attr() rank by their number of fields first.
  static int attr_form(const attr& a) { return !a.type ? 0 : !a.fallback ? 1 : 2; }

  std::weak_ordering attr_ref(const attr& a, const attr& b) const {
    // The form outranks the name: an attr() named z without a type sorts before one named a with a
    // type.
    if (auto c = attr_form(a) <=> attr_form(b); c != 0) return c;
    if (auto c = a.name <=> b.name; c != 0) return c;
    // After the tie on form either both have a type or neither has, so this test only skips the
    // untyped form.
    if (a.type && b.type) {
      if (auto c = attr_ty(*a.type, *b.type); c != 0) return c;
    }
    return opt_val(a.fallback, b.fallback);
  }

  // Static because no number values are compared here, so the answer is the same in both modes and
  // callers need no walker.
  static std::weak_ordering attr_ty(const attr_type& a, const attr_type& b) {
    if (auto c = a.index() <=> b.index(); c != 0) return c;
    if (const auto* x = std::get_if<attr_types::length>(&a)) {
      const auto& y = std::get<attr_types::length>(b);
      // A type without a unit comes before the same type with one, and two without a unit tie.
      // Only when both are present are the units themselves read.
      if (!x->unit || !y.unit) return x->unit.has_value() <=> y.unit.has_value();
      return units::compare_length_unit(*x->unit, *y.unit);
    }
    if (const auto* x = std::get_if<attr_types::angle>(&a)) {
      const auto& y = std::get<attr_types::angle>(b);
      if (!x->unit || !y.unit) return x->unit.has_value() <=> y.unit.has_value();
      return *x->unit <=> *y.unit;
    }
    return std::weak_ordering::equivalent;
  }

  // Compares the shape of the trees, without evaluating them: a leaf against a leaf, otherwise
  // operator, then left side, then right side. calc(1px + 2px) and calc(2px + 1px) are therefore
  // different.
  std::weak_ordering calc(const calc_expr& a, const calc_expr& b) const {
    if (auto c = a.node.index() <=> b.node.index(); c != 0) return c;
    if (const auto* x = std::get_if<calc_value>(&a.node)) {
      return boxed_val(x->leaf, std::get<calc_value>(b.node).leaf);
    }
    const auto& x = std::get<calc_apply>(a.node);
    const auto& y = std::get<calc_apply>(b.node);
    if (auto c = x.op <=> y.op; c != 0) return c;
    if (auto c = boxed_calc(x.left, y.left); c != 0) return c;
    return boxed_calc(x.right, y.right);
  }

  std::weak_ordering boxed_calc(const boxed<calc_expr>& a, const boxed<calc_expr>& b) const {
    if (&a.get() == &b.get()) return std::weak_ordering::equivalent;
    return calc(a.get(), b.get());
  }

 private:
  bool equality_;
};

const walker order_walk(false);
const walker equality_walk(true);

}  // namespace

// ---- Equality and order ----

bool operator==(const value_token& a, const value_token& b) {
  return a.kind == b.kind && a.name == b.name && a.ch == b.ch;
}
std::strong_ordering operator<=>(const value_token& a, const value_token& b) {
  if (auto c = a.kind <=> b.kind; c != 0) return c;
  if (auto c = a.name <=> b.name; c != 0) return c;
  return a.ch <=> b.ch;
}

bool unify_value(const value& a, const value& b) { return equality_walk.val(a, b) == 0; }
std::weak_ordering compare_value(const value& a, const value& b) { return order_walk.val(a, b); }
bool operator==(const value& a, const value& b) { return unify_value(a, b); }
std::weak_ordering operator<=>(const value& a, const value& b) { return compare_value(a, b); }

bool unify_attr(const attr& a, const attr& b) { return equality_walk.attr_ref(a, b) == 0; }
std::weak_ordering compare_attr(const attr& a, const attr& b) { return order_walk.attr_ref(a, b); }
bool operator==(const attr& a, const attr& b) { return unify_attr(a, b); }
std::weak_ordering operator<=>(const attr& a, const attr& b) { return compare_attr(a, b); }

bool unify_attr_type(const attr_type& a, const attr_type& b) { return walker::attr_ty(a, b) == 0; }
std::weak_ordering compare_attr_type(const attr_type& a, const attr_type& b) { return walker::attr_ty(a, b); }

bool unify_calc_expr(const calc_expr& a, const calc_expr& b) { return equality_walk.calc(a, b) == 0; }
std::weak_ordering compare_calc_expr(const calc_expr& a, const calc_expr& b) { return order_walk.calc(a, b); }
bool operator==(const calc_expr& a, const calc_expr& b) { return unify_calc_expr(a, b); }
std::weak_ordering operator<=>(const calc_expr& a, const calc_expr& b) { return compare_calc_expr(a, b); }

std::weak_ordering compare_declaration(const declaration& a, const declaration& b) {
  // The first two steps are those of compare_declaration_keys, so a list sorted by this order is
  // also in key order, though it may still hold several declarations with one key.
  if (auto c = a.prop_name <=> b.prop_name; c != 0) return c;
  if (auto c = compare_value(a.value, b.value); c != 0) return c;
  if (auto c = a.origin <=> b.origin; c != 0) return c;
  if (auto c = a.important <=> b.important; c != 0) return c;
  return a.index <=> b.index;
}

bool unify_page_size_info(const page_size_info& a, const page_size_info& b) {
  // Defined through the order so that the two can't disagree, also when a size is NaN.
  return compare_page_size_info(a, b) == 0;
}

std::weak_ordering compare_page_size_info(const page_size_info& a, const page_size_info& b) {
  if (auto c = float_util::compare(a.trimbox_width, b.trimbox_width); c != 0) return c;
  if (auto c = float_util::compare(a.trimbox_height, b.trimbox_height); c != 0) return c;
  if (auto c = float_util::compare(a.body_width, b.body_width); c != 0) return c;
  return float_util::compare(a.body_height, b.body_height);
}

// ---- Value lists ----

namespace {
// A single item stands for itself, while several are wrapped in one value. An empty group, as
// between two adjacent commas, becomes a wrapper with no items.
value group_value(value_list group) {
  if (group.size() == 1) return std::move(group.front());
  return values::values{std::move(group)};
}
}  // namespace

value_list split_at_commas(const value_list& list) {
  value_list out;
  // Without this an empty list would yield one empty group from the final push instead of no
  // groups.
  if (list.empty()) return out;
  value_list group;
  for (const value& v : list) {
    if (v.is<values::comma>()) {
      out.push_back(group_value(std::move(group)));
      // Brings the moved-from list back to a known empty state before the next group is collected.
      group.clear();
    } else {
      group.push_back(v);
    }
  }
  // The last group has no comma after it to close it. For "a b, c" the loop has pushed the wrapper
  // of a and b, and this adds c; after a trailing comma it adds an empty wrapper.
  out.push_back(group_value(std::move(group)));
  return out;
}

value values_to_value(const value_list& list) {
  if (list.size() == 1) return list.front();
  return values::values{list};
}

bool list_has_var(const value_list& list) {
  return std::any_of(list.begin(), list.end(), [](const value& v) { return value_has_var(v); });
}

bool calc_expr_has_var(const calc_expr& e) {
  // Recurses together with value_has_var and list_has_var, so a var() nested in a calc() leaf,
  // function argument or block is found at any depth.
  if (const auto* leaf = std::get_if<calc_value>(&e.node)) return value_has_var(*leaf->leaf);
  const auto& apply = std::get<calc_apply>(e.node);
  return calc_expr_has_var(*apply.left) || calc_expr_has_var(*apply.right);
}

bool value_has_var(const value& v) {
  if (v.is<values::var>()) return true;
  // The first star opens the optional and the second the box, so the test for a fallback must come
  // first.
  if (const auto* a = v.get_if<values::attr>()) return a->fallback && value_has_var(**a->fallback);
  if (const auto* f = v.get_if<values::function>()) return list_has_var(f->args);
  if (const auto* b = v.get_if<values::simple_block>()) return list_has_var(b->items);
  if (const auto* vs = v.get_if<values::values>()) return list_has_var(vs->items);
  if (const auto* c = v.get_if<values::calc>()) return calc_expr_has_var(c->expr);
  return false;
}

// ---- The cascade key ----

weight origin_priority(origin o, important imp) {
  // Importance reverses the ranking of program, user and author. Normal declarations rise from
  // program (0) to style attribute (3); important ones start at 4, so an important author
  // declaration (4) beats a normal style attribute (3) but loses to an important user one (6).
  switch (o) {
    case origin::program: return imp ? 7 : 0;
    case origin::user: return imp ? 6 : 1;
    case origin::author: return imp ? 4 : 2;
    case origin::style_attribute: return imp ? 5 : 3;
  }
  return 0;
}

priority declaration_weight(weight w, const specific& s, index i) {
  // Holding a field to limit - 1 keeps it from carrying into the next one: uncapped, 256 in b
  // would count the same as 1 in a. A value of 300 counts as 255.
  const auto cap = [](int x, int limit) { return x < limit ? x : limit - 1; };
  // The source index has 26 bits, so a document's sheets may hold 67 million
  // declarations before later ones stop beating earlier ones; the whole key
  // stays below 2^53, an exact integer in a double.
  constexpr int index_limit = 1 << 26;
  // Computed in a double from the start, since the finished key can need 53 bits and would
  // overflow an int. Weight 2 with specificity (0, 1, 0) gives 512, 131073 and then 33554688
  // before the index is appended.
  double key = w;
  key = key * 256 + cap(s.a, 256);
  key = key * 256 + cap(s.b, 256);
  key = key * 256 + cap(s.c, 256);
  return key * index_limit + cap(i, index_limit);
}

std::weak_ordering compare_precedence(const declaration& a, const declaration& b) {
  const weight wa = origin_priority(a.origin, a.important);
  const weight wb = origin_priority(b.origin, b.important);
  // The higher weight, then the later index, comes first.
  if (auto c = wb <=> wa; c != 0) return c;
  // Operands are swapped on purpose, here and for the weight, so that the strongest declaration
  // sorts to the front. Specificity is not consulted.
  return b.index <=> a.index;
}

declarations sort_by_precedence(declarations list) {
  // Stable, so declarations equal in weight and index keep the order in which they were passed.
  std::stable_sort(list.begin(), list.end(),
                   [](const declaration& a, const declaration& b) { return compare_precedence(a, b) < 0; });
  return list;
}

// Decides which declarations count as the same one when merging. Origin, importance and index are
// left out, so that two differing only in these meet and stronger can choose between them.
std::weak_ordering compare_declaration_keys(const declaration& a, const declaration& b) {
  if (auto c = a.prop_name <=> b.prop_name; c != 0) return c;
  return compare_value(a.value, b.value);
}

namespace {
// Of two declarations with one property and one value, the one the cascade
// would pick; on a full tie the one from the second list.
const declaration& stronger(const declaration& first, const declaration& second) {
  const weight w1 = origin_priority(first.origin, first.important);
  const weight w2 = origin_priority(second.origin, second.important);
  if (w1 != w2) return w1 > w2 ? first : second;
  return first.index > second.index ? first : second;
}
}  // namespace

// Both lists must already be in compare_declaration_keys order, and the result is too. Only a pair
// across the two lists is reduced to one, so a key repeated within one list can survive. Pass the
// later list second, because it wins full ties.
declarations merge_declarations(const declarations& a, const declarations& b) {
  declarations out;
  out.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto c = compare_declaration_keys(a[i], b[j]);
    if (c < 0) {
      out.push_back(a[i++]);
    } else if (c > 0) {
      out.push_back(b[j++]);
    } else {
      // Both positions advance, so the pair leaves a single entry.
      out.push_back(stronger(a[i++], b[j++]));
    }
  }
  // At most one of the two lists has anything left here, and its remaining keys sort after those
  // already written.
  out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
  return out;
}

void declaration_runs::add(const declarations& list) {
  runs.push_back(list);
  // Keeps an earlier run more than twice as long as the one after it, so the number of runs grows
  // only logarithmically and few entries are copied repeatedly. Adding single declarations with
  // distinct keys gives run lengths 1, then 2, then 3, then 3 and 1, then 5. Only neighbours are
  // merged, older first, so the later list still wins ties.
  while (runs.size() >= 2 && runs[runs.size() - 2].size() <= 2 * runs.back().size()) {
    // Built in a separate list because it reads both runs, which the next two lines remove and
    // overwrite.
    declarations m = merge_declarations(runs[runs.size() - 2], runs.back());
    runs.pop_back();
    runs.back() = std::move(m);
  }
}

declarations declaration_runs::merged() const {
  if (runs.empty()) return {};
  declarations out = runs.front();
  // Goes from the oldest run to the newest, to keep the tie rule of add. The runs themselves stay
  // as they are, so more lists can be added afterwards.
  for (std::size_t i = 1; i < runs.size(); ++i) out = merge_declarations(out, runs[i]);
  return out;
}

// A merge sort that also removes duplicates: declarations with the same property and value
// collapse into the stronger one, so the result can be shorter than the input. It has the order
// merge_declarations needs, with no repeated key.
declarations sort_declarations(const declarations& list) {
  if (list.size() < 2) return list;
  // Rounds down, so five declarations split into two and three. With at least two in the list
  // neither half is empty, which makes the recursion end.
  const auto half = static_cast<std::ptrdiff_t>(list.size() / 2);
  const declarations first = sort_declarations(declarations(list.begin(), list.begin() + half));
  const declarations rest = sort_declarations(declarations(list.begin() + half, list.end()));
  return merge_declarations(first, rest);
}

// ---- Specificity ----

specific specificity_of(const specific& s) { return s; }

// Adds up field by field without carrying or capping: (0, 1, 0) and (0, 1, 1) give (0, 2, 1). The
// limit per field is applied only in declaration_weight.
specific specificity_of(const std::vector<specific>& list) {
  specific total;
  for (const specific& s : list) {
    const specific one = specificity_of(s);
    total.a += one.a;
    total.b += one.b;
    total.c += one.c;
  }
  return total;
}

// ---- Page size ----

page_size_info default_page_size_info() {
  // US Letter with 54-point margins all round.
  return page_size_info{612, 792, 504, 684};
}

std::string attr_type_name(const attr_type& t) {
  // Indexed by the position of the alternative in attr_type, so the two must be kept in the same
  // order. Length and angle return before the lookup, because their names depend on whether a unit
  // is given.
  static constexpr const char* simple[] = {"string", "color", "url", "idref", "font-family", "integer", "number", "%"};
  if (auto l = std::get_if<attr_types::length>(&t)) return l->unit ? units::length_unit_to_string(*l->unit) : "length";
  if (auto a = std::get_if<attr_types::angle>(&t)) {
    return a->unit ? units::angle_unit_to_string(*a->unit) : "angle";
  }
  return simple[t.index()];
}

}  // namespace zelvar::css
