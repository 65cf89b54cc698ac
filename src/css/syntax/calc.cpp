/*
 * Turns an untyped calc() operator tree into a typed one, and compares and prints the typed form.
 * The conversion is a mutual recursion: convert counts the nesting and separates leaves from
 * operations, convert_leaf types a single value, and convert_apply types both operands before it
 * folds, refuses or keeps the operation. Failure travels upwards as an empty optional, so one bad
 * leaf rejects the whole expression. The converters for a particular property type run the same
 * recursion and then filter on the type that comes out.
 */
#include "css/syntax/calc.h"

#include <cstdio>

#include "base/float_util.h"

namespace zelvar::css::calc {

using dim_kind = calc_expr_dimension_type;

// ---- Equality and order ----

namespace {

// A length never equals an angle. Two values of the same alternative are compared through the
// length helper or float_util, not with a plain == on doubles.
bool unify_dimension(const spec_calc_expr_dimension& a, const spec_calc_expr_dimension& b) {
  if (a.index() != b.index()) return false;
  if (const auto* l = std::get_if<dims::length>(&a)) return units::unify_length(l->len, std::get<dims::length>(b).len);
  return float_util::equal(std::get<dims::degrees>(a).value, std::get<dims::degrees>(b).value);
}

std::weak_ordering compare_dimension(const spec_calc_expr_dimension& a, const spec_calc_expr_dimension& b) {
  // The alternative index decides first, so lengths sort before angles. Past this line both sides
  // hold the same alternative, which is why the std::get calls below cannot throw.
  if (auto c = a.index() <=> b.index(); c != 0) return c;
  if (const auto* l = std::get_if<dims::length>(&a))
    return units::compare_length(l->len, std::get<dims::length>(b).len);
  return float_util::compare(std::get<dims::degrees>(a).value, std::get<dims::degrees>(b).value);
}

}  // namespace

bool unify_spec_calc_expr(const spec_calc_expr& a, const spec_calc_expr& b) {
  if (a.node.index() != b.node.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        // The index check above guarantees that b holds T too, so this std::get cannot throw.
        const auto& y = std::get<T>(b.node);
        if constexpr (std::is_same_v<T, nodes::attr>) return x.ref == y.ref;
        else if constexpr (std::is_same_v<T, nodes::dimension>) return unify_dimension(x.dim, y.dim);
        else if constexpr (std::is_same_v<T, nodes::calc>) return x.op == y.op && x.left == y.left && x.right == y.right;
        else return float_util::equal(x.value, y.value);
      },
      a.node);
}

// Orders by node kind first, following the variant in the header: attr, number, dimension,
// percent, calc. Rearranging those alternatives would change this order as well.
std::weak_ordering compare_spec_calc_expr(const spec_calc_expr& a, const spec_calc_expr& b) {
  if (auto c = a.node.index() <=> b.node.index(); c != 0) return c;
  return std::visit(
      [&](const auto& x) -> std::weak_ordering {
        using T = std::decay_t<decltype(x)>;
        const auto& y = std::get<T>(b.node);
        if constexpr (std::is_same_v<T, nodes::attr>) {
          return x.ref <=> y.ref;
        } else if constexpr (std::is_same_v<T, nodes::dimension>) {
          return compare_dimension(x.dim, y.dim);
        } else if constexpr (std::is_same_v<T, nodes::calc>) {
          // Operations compare lexicographically: operator, then left operand, then right operand.
          if (auto c = x.op <=> y.op; c != 0) return c;
          if (auto c = x.left <=> y.left; c != 0) return c;
          return x.right <=> y.right;
        } else {
          return float_util::compare(x.value, y.value);
        }
      },
      a.node);
}

// Both operators forward to the named functions, so the two spellings cannot drift apart.
bool operator==(const spec_calc_expr& a, const spec_calc_expr& b) { return unify_spec_calc_expr(a, b); }
std::weak_ordering operator<=>(const spec_calc_expr& a, const spec_calc_expr& b) {
  return compare_spec_calc_expr(a, b);
}

// ---- Conversion ----

namespace {

// Trees nest no deeper than this. The parser builds long sums and products as
// left-leaning chains without recursing, so a hostile style sheet could
// otherwise drive the recursive typing below off the end of the stack.
constexpr int max_depth = 1000;

std::optional<typed_calc> convert_leaf(const value& v, bool inside_attr, int depth);
std::optional<typed_calc> convert(const calc_expr& e, int depth);

// Gives the dimension kind of a plain dimension or of a percentage plus dimension, and nothing for
// numbers and pure percentages. Callers rely on the empty result to tell these apart.
std::optional<dim_kind> kind_of(const calc_expr_type& t) {
  if (const auto* d = std::get_if<types::dimension>(&t)) return d->kind;
  if (const auto* d = std::get_if<types::percent_plus_dimension>(&t)) return d->kind;
  return std::nullopt;
}

bool has_percent(const calc_expr_type& t) {
  return std::holds_alternative<types::percent>(t) || std::holds_alternative<types::percent_plus_dimension>(t);
}

bool is_number(const calc_expr_type& t) { return std::holds_alternative<types::number>(t); }

// Addition and subtraction: numbers only with numbers; otherwise percentages
// and one dimension kind mix into a percentage plus that dimension.
std::optional<calc_expr_type> sum_type(const calc_expr_type& l, const calc_expr_type& r) {
  if (is_number(l) || is_number(r)) {
    if (is_number(l) && is_number(r)) return types::number{};
    return std::nullopt;
  }
  auto kl = kind_of(l), kr = kind_of(r);
  if (kl && kr && *kl != *kr) return std::nullopt;
  // At most one kind is left here, since differing kinds were refused above. When neither side has
  // one, both are percentages, because numbers were dealt with first. So 10px + 5% gives a
  // percentage plus length, while 10px + 30deg gives nothing.
  auto kind = kl ? kl : kr;
  if (!kind) return types::percent{};
  if (has_percent(l) || has_percent(r)) return types::percent_plus_dimension{*kind};
  return types::dimension{*kind};
}

// A product needs a number on at least one side and takes the type of the other, so 2 * 10px is a
// length and 10px * 10px is refused. A quotient needs a number as divisor and keeps the type of
// the dividend.
std::optional<calc_expr_type> result_type(calc_op op, const calc_expr_type& l, const calc_expr_type& r) {
  switch (op) {
    case calc_op::calc_add:
    case calc_op::calc_sub:
      return sum_type(l, r);
    case calc_op::calc_mul:
      if (is_number(l)) return r;
      if (is_number(r)) return l;
      return std::nullopt;
    case calc_op::calc_div:
      if (is_number(r)) return l;
      return std::nullopt;
  }
  return std::nullopt;
}

// Returns a pointer into e, or null unless the root is a literal number. An attr() of number type
// yields null, since its value is not known yet.
const double* folded_number(const spec_calc_expr& e) {
  const auto* n = std::get_if<nodes::number>(&e.node);
  return n ? &n->value : nullptr;
}

// Works bottom up, so folding cascades: in (2 + 3) * 10px the left side becomes the literal 5, and
// the product stays an operation node because its right side is no literal number.
std::optional<typed_calc> convert_apply(const calc_apply& a, int depth) {
  auto l = convert(*a.left, depth);
  if (!l) return std::nullopt;
  auto r = convert(*a.right, depth);
  if (!r) return std::nullopt;
  const double* rn = folded_number(r->tree);
  // Must come before the folding below, which would otherwise store an infinity or a NaN. It also
  // catches a folded zero such as 10px / (1 - 1). An attr() divisor passes, having no literal
  // value to test.
  if (a.op == calc_op::calc_div && rn && *rn == 0) return std::nullopt;
  if (const double* ln = folded_number(l->tree); ln && rn) {
    double x = 0;
    switch (a.op) {
      case calc_op::calc_add: x = *ln + *rn; break;
      case calc_op::calc_sub: x = *ln - *rn; break;
      case calc_op::calc_mul: x = *ln * *rn; break;
      case calc_op::calc_div: x = *ln / *rn; break;
    }
    return typed_calc{types::number{}, {nodes::number{x}}};
  }
  auto type = result_type(a.op, l->type, r->type);
  if (!type) return std::nullopt;
  // The moves invalidate what ln and rn point at, so neither may be read after this.
  return typed_calc{*type, {nodes::calc{a.op, std::move(l->tree), std::move(r->tree)}}};
}

// attr() inside calc(): the declared type decides the expression type and the
// zero that stands in for a missing fallback.
std::optional<typed_calc> convert_attr(const css::attr& a) {
  if (!a.type) return std::nullopt;
  // The zero does two jobs: it supplies the result type, and its tree is the fallback when none is
  // written. A declared type without a branch here leaves it empty and refuses the attr().
  std::optional<typed_calc> zero;
  if (std::holds_alternative<attr_types::length>(*a.type))
    zero = typed_calc{types::dimension{dim_kind::length}, {nodes::dimension{dims::length{units::points{0.0}}}}};
  else if (std::holds_alternative<attr_types::angle>(*a.type))
    zero = typed_calc{types::dimension{dim_kind::angle}, {nodes::dimension{dims::degrees{0.0}}}};
  else if (std::holds_alternative<attr_types::integer>(*a.type) || std::holds_alternative<attr_types::number>(*a.type))
    zero = typed_calc{types::number{}, {nodes::number{0.0}}};
  else if (std::holds_alternative<attr_types::percent>(*a.type))
    zero = typed_calc{types::percent{}, {nodes::percent{0.0}}};
  if (!zero) return std::nullopt;
  spec_calc_expr fallback = zero->tree;
  if (a.fallback) {
    // Starting again at depth 0 does not weaken the nesting limit, because inside_attr shuts off
    // both recursive branches of convert_leaf.
    auto fb = convert_leaf(**a.fallback, true, 0);
    // The types must match exactly: a length attr() with the fallback 5% is refused, although
    // lengths and percentages may be added elsewhere.
    if (!fb || fb->type != zero->type) return std::nullopt;
    fallback = std::move(fb->tree);
  }
  return typed_calc{zero->type, {nodes::attr{{a.name, *a.type, std::move(fallback)}}}};
}

// A fallback of attr() may only be a plain number, a dimension or a percentage.
std::optional<typed_calc> convert_leaf(const value& v, bool inside_attr, int depth) {
  if (const auto* n = v.get_if<values::number>())
    return typed_calc{types::number{}, {nodes::number{number::to_float(n->n)}}};
  if (v.is<values::dimension>()) {
    if (auto len = units::parse_length(v))
      return typed_calc{types::dimension{dim_kind::length}, {nodes::dimension{dims::length{*len}}}};
    if (auto deg = units::parse_angle_degrees(v))
      return typed_calc{types::dimension{dim_kind::angle}, {nodes::dimension{dims::degrees{*deg}}}};
    return std::nullopt;
  }
  if (const auto* p = v.get_if<values::percent>())
    return typed_calc{types::percent{}, {nodes::percent{number::to_float(p->n)}}};
  // Everything below can recurse, so this line is what keeps calc() and attr() out of a fallback.
  if (inside_attr) return std::nullopt;
  // The current depth is handed on, so nested calc() counts towards the same limit as operators
  // do.
  if (const auto* c = v.get_if<values::calc>()) return convert(c->expr, depth);
  if (const auto* a = v.get_if<values::attr>()) return convert_attr(*a);
  return std::nullopt;
}

// Takes a plain function pointer, so the predicates passed in must be lambdas without captures or
// ordinary functions.
std::optional<spec_calc_expr> keep_if(const calc_expr& e, bool (*accept)(const calc_expr_type&)) {
  auto t = convert_calc_expr(e);
  if (!t || !accept(t->type)) return std::nullopt;
  return std::move(t->tree);
}

std::optional<typed_calc> convert(const calc_expr& e, int depth) {
  // Counts before testing: the root is level 1, level 1000 is still converted and level 1001 fails
  // the whole expression.
  if (++depth > max_depth) return std::nullopt;
  if (const auto* leaf = std::get_if<calc_value>(&e.node)) return convert_leaf(*leaf->leaf, false, depth);
  return convert_apply(std::get<calc_apply>(e.node), depth);
}

}  // namespace

std::optional<typed_calc> convert_calc_expr(const calc_expr& e) { return convert(e, 0); }

std::optional<typed_calc> convert_calc_value(const value& v) { return convert_leaf(v, false, 0); }

std::optional<spec_calc_expr> convert_length_percentage_calc(const calc_expr& e) {
  return keep_if(e, [](const calc_expr_type& t) {
    // An empty kind_of never equals length, so numbers drop out here. A percentage plus length is
    // accepted along with the plain length.
    return std::holds_alternative<types::percent>(t) || kind_of(t) == dim_kind::length;
  });
}

std::optional<spec_calc_expr> convert_length_calc(const calc_expr& e) {
  return keep_if(e, [](const calc_expr_type& t) { return t == calc_expr_type{types::dimension{dim_kind::length}}; });
}

std::optional<spec_calc_expr> convert_angle_calc(const calc_expr& e) {
  return keep_if(e, [](const calc_expr_type& t) { return t == calc_expr_type{types::dimension{dim_kind::angle}}; });
}

std::optional<spec_calc_expr> convert_number_calc(const calc_expr& e) { return keep_if(e, is_number); }

// A length and a percentage plus length do not match, since their alternatives differ. Two numbers
// or two percentages give false too, having no kind.
bool same_dimension_kind(const calc_expr_type& a, const calc_expr_type& b) {
  auto ka = kind_of(a), kb = kind_of(b);
  return ka && kb && a.index() == b.index() && *ka == *kb;
}

// ---- Text ----

namespace {

// Six significant digits, plain or with an exponent as %g chooses.
std::string g_form(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

const char* op_text(calc_op op) {
  switch (op) {
    case calc_op::calc_add: return " + ";
    case calc_op::calc_sub: return " - ";
    case calc_op::calc_mul: return " * ";
    case calc_op::calc_div: return " / ";
  }
  return " + ";
}

}  // namespace

// Parenthesises each operation and leans on no precedence rules, so the text shows the exact tree
// shape. The fallback of an attr() can be printed without a check because convert_attr fills it in
// with a zero when none was written.
std::string calc_expr_text(const spec_calc_expr& e) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, nodes::attr>) {
          return "attr(" + std::string(xmlname::local_name(x.ref.attr_name)) + " " + attr_type_name(x.ref.attr_type) +
                 ", " + calc_expr_text(*x.ref.attr_fallback) + ")";
        } else if constexpr (std::is_same_v<T, nodes::number>) {
          return g_form(x.value);
        } else if constexpr (std::is_same_v<T, nodes::percent>) {
          return g_form(x.value) + "%";
        } else if constexpr (std::is_same_v<T, nodes::dimension>) {
          if (const auto* l = std::get_if<dims::length>(&x.dim))
            return g_form(units::length_magnitude(l->len)) + units::length_unit_name(l->len);
          return g_form(std::get<dims::degrees>(x.dim).value) + "deg";
        } else {
          return "(" + calc_expr_text(*x.left) + op_text(x.op) + calc_expr_text(*x.right) + ")";
        }
      },
      e.node);
}

// Avoids doubled parentheses: a product of a sum prints as calc((10% + 5%) * 2), while a lone
// number 5 prints as calc(5).
std::string spec_calc_expr_to_string(const spec_calc_expr& e) {
  if (std::holds_alternative<nodes::calc>(e.node)) return "calc" + calc_expr_text(e);
  return "calc(" + calc_expr_text(e) + ")";
}

}  // namespace zelvar::css::calc
