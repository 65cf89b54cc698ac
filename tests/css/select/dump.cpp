/*
 * Turns a parsed selector into one line of text, so that two selectors with different structure
 * can be told apart by comparing strings. Each dump walks the chain of compounds and writes the
 * type, the simple selectors and then the relation to the next compound. The helpers call each
 * other in a cycle: a chain writes its simples, a pseudo-class may hold a selector list, and a
 * list writes chains again, so the recursion goes as deep as the selector nests. Nothing is kept
 * between calls.
 */
#include "dump.h"

#include <type_traits>

#include "css/select/parse_selector.h"

namespace zelvar::test {
namespace {

namespace sel = css::selector;

std::string ns_text(const sel::namespace_& ns) {
  if (std::holds_alternative<sel::ns::any>(ns)) return "*";
  if (std::holds_alternative<sel::ns::none>(ns)) return "";
  return "{" + std::string(xmlname::xmlns_uri(std::get<sel::ns::xmlns>(ns).uri)) + "}";
}

// A bare local name means any namespace and a leading bar means no namespace: p, |p and {urn:a}p
// are three different names here.
std::string name_text(const sel::name_type& n) {
  if (auto any = std::get_if<sel::nt::any_namespace>(&n)) return any->local;
  const auto x = std::get<sel::nt::name>(n).name;
  const auto ns = xmlname::namespace_of(x);
  return (ns ? "{" + std::string(xmlname::xmlns_uri(*ns)) + "}" : std::string("|")) +
         std::string(xmlname::local_name(x));
}

std::string type_text(const sel::type_selector& t) {
  if (auto u = std::get_if<sel::ts::universal>(&t)) {
    if (std::holds_alternative<sel::ns::any>(u->ns)) return "*";
    if (std::holds_alternative<sel::ns::none>(u->ns)) return "|*";
    return ns_text(u->ns) + "*";
  }
  if (auto e = std::get_if<sel::ts::element>(&t)) return name_text(e->name);
  // Reached by any alternative other than universal and element.
  return "!type";
}

std::string chain_text(const sel::selector0& s);

std::string list_text(const sel::selectors& l) {
  std::string out;
  // Takes only the chain of each selector, so pseudo-elements inside a nested list leave no trace
  // in the text.
  for (std::size_t i = 0; i < l.size(); ++i) out += (i ? ", " : "") + chain_text(l[i].s0);
  return out;
}

// Both tables are indexed by the numeric value of their enum, so their order must follow the
// enumerators.
const char* const op_names[] = {"", "=", "^=", "$=", "*=", "~=", "|="};
const char* const nth_names[] = {"prev", "next", "prev_of_type", "next_of_type", "prev_selected", "next_selected"};

std::string simple_text(const sel::simple& s);

std::string pseudo_text(const sel::pseudo_class& p) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        namespace pc = sel::pc;
        if constexpr (std::is_same_v<T, pc::link>) {
          return v.kind == sel::link_class::any ? ":link" : v.kind == sel::link_class::visited ? ":visited" : ":self";
        } else if constexpr (std::is_same_v<T, pc::lang>) {
          return ":lang(" + v.range + ")";
        } else if constexpr (std::is_same_v<T, pc::root>) {
          return ":root";
        } else if constexpr (std::is_same_v<T, pc::scope>) {
          return ":scope";
        } else if constexpr (std::is_same_v<T, pc::nth_such_child>) {
          // A and B are written as plain numbers: kind prev with A 2, B 1 and no list gives
          // :nth(prev 2 1).
          std::string out = ":nth(" + std::string(nth_names[static_cast<int>(v.filter.kind)]) + " " +
                            std::to_string(v.a) + " " + std::to_string(v.b);
          if (!v.filter.list.empty()) out += " of " + list_text(v.filter.list);
          return out + ")";
        } else if constexpr (std::is_same_v<T, pc::no_such_sib>) {
          return ":no_sib(" + std::string(nth_names[static_cast<int>(v.filter.kind)]) + ")";
        } else if constexpr (std::is_same_v<T, pc::only_child>) {
          return ":only-child";
        } else if constexpr (std::is_same_v<T, pc::only_of_type>) {
          return ":only-of-type";
        } else if constexpr (std::is_same_v<T, pc::empty>) {
          return ":empty";
        } else if constexpr (std::is_same_v<T, pc::contains>) {
          return ":contains(\"" + v.text + "\")";
        } else if constexpr (std::is_same_v<T, pc::has_any>) {
          return ":has(" + list_text(v.list) + ")";
        } else if constexpr (std::is_same_v<T, pc::matches_any>) {
          return ":matches(" + list_text(v.list) + ")";
        } else if constexpr (std::is_same_v<T, pc::not_any>) {
          return ":not_any(" + list_text(v.list) + ")";
        } else if constexpr (std::is_same_v<T, pc::negated>) {
          // The negated forms have names of their own, so a test sees which representation was
          // built and not just that something is negated. The inner pointer must be set, as it is
          // dereferenced unchecked.
          return ":negated(" + simple_text(v.inner->value) + ")";
        } else if constexpr (std::is_same_v<T, pc::negated_type>) {
          return ":negated_type(" + type_text(v.type) + ")";
        } else if constexpr (std::is_same_v<T, pc::negated_class>) {
          return ":negated_class(" + v.cls.name + ")";
        } else if constexpr (std::is_same_v<T, pc::checked>) {
          return ":checked";
        } else if constexpr (std::is_same_v<T, pc::enabled>) {
          return ":enabled";
        } else if constexpr (std::is_same_v<T, pc::disabled>) {
          return ":disabled";
        } else if constexpr (std::is_same_v<T, pc::read_write>) {
          return ":read-write";
        } else if constexpr (std::is_same_v<T, pc::read_only>) {
          return ":read-only";
        } else {
          // Catches every alternative not named above, so a new one added to the variant still
          // compiles and shows up as :false until it gets its own branch.
          return ":false";
        }
      },
      p);
}

std::string simple_text(const sel::simple& s) {
  if (auto a = std::get_if<sel::attribute>(&s)) {
    std::string out = "[" + name_text(a->name);
    // The parentheses build a std::string first; without them two plain character pointers would
    // be added, which does not compile.
    if (a->op != sel::attribute_op::exists) out += op_names[static_cast<int>(a->op)] + ("\"" + a->value + "\"");
    if (a->cs == sel::case_sensitivity::ignore_case) out += " i";
    if (a->strip == sel::strip_whitespace::strip_whitespace) out += " s";
    return out + "]";
  }
  if (auto id = std::get_if<sel::sm::id>(&s)) return "#" + id->value;
  if (auto cl = std::get_if<sel::sm::classes>(&s)) {
    std::string out;
    // A question mark flags a stored length that disagrees with the name: note with length 4 gives
    // .note, with length 3 .note?
    for (const auto& c : cl->names) out += "." + c.name + (c.length != static_cast<int>(c.name.size()) ? "?" : "");
    return out;
  }
  return pseudo_text(std::get<sel::pseudo_class>(s));
}

// Indexed by the relation's numeric value.
const char* const rel_names[] = {"",       " <anc ",  " <parent ", " <prev ",  " <prevs ",
                                 " >desc ", " >child ", " >next ",  " >nexts "};

std::string chain_text(const sel::selector0& s) {
  std::string out;
  for (const auto& c : s.chain) {
    out += type_text(c.type);
    for (const auto& x : c.simples) out += simple_text(x);
    // The relation belongs to the compound just written and leads to the next one in the chain.
    out += rel_names[static_cast<int>(c.rel)];
  }
  return out;
}

}  // namespace

std::string dump(const sel::selector& s) {
  std::string out = chain_text(s.s0);
  // Pseudo-elements follow the whole chain, not the subject they were written on: div > p::before
  // ends in div::before.
  for (auto pe : s.pseudo_elements) out += "::" + std::string(css::parser::pseudo_element_name(pe));
  return out;
}

std::string dump(const sel::selectors& list) {
  std::string out;
  // Top-level selectors are parted by a bar, nested ones by a comma; an empty list gives an empty
  // string.
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? " | " : "") + dump(list[i]);
  return out;
}

}  // namespace zelvar::test
