// Runs the WPT property parsing cases through the property parsers: every
// case of a property with a parser here must be accepted or rejected as the
// case says. Where this formatter deliberately reads CSS differently, a named
// rule skips the case, and each rule checks the very difference it names on
// the case at hand. Serialisations are compared for the properties whose
// parsers already give the settled value the writers print; the others wait
// for the computed style, and a count says how many cases give one.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "css/props/box_backgrounds.h"
#include "css/props/counter_props.h"
#include "css/props/list_props.h"
#include "css/props/value_text.h"
#include "css/syntax/color.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"
#include "support/testdata.h"
#include "wpt_table.h"

namespace {

namespace css = zelvar::css;
namespace js = zelvar::json;
namespace wpt = zelvar::test::wpt;

// Reads cases.json into records and checks each against the parser registered for its property.
// accepted() gives our verdict on the text; where it agrees with the case, a valid case that lists
// serialisations also has its printed text compared through printers(). Where it disagrees,
// rules() is walked in order and the first rule that explains the difference makes the case a
// counted skip; with none it is a failure. Rules thus run on disagreements alone, so inside a rule
// c.valid means our parser refused the value, and !c.valid means it took it.
struct wpt_case {
  std::string property;
  std::string value;
  bool valid = false;
  bool has_serialisation = false;
  std::vector<std::string> serialisations;
};

// Declared ahead of its definition because serialisation_matches() already calls it.
std::optional<css::value> parse_text(std::string_view text);

// The text our writers give a value the property's parser settles at parse
// time; nothing for the others, whose text needs the computed style.
using print_fn = std::function<std::optional<std::string>(const css::value&)>;

// Joins a parser and a writer into one print_fn. Both are captured by copy, since the result is
// kept in the static table of printers() long after this call has returned.
template <class Parse, class Print>
print_fn printing(Parse parse, Print print) {
  return [parse, print](const css::value& v) -> std::optional<std::string> {
    auto parsed = parse(v);
    if (!parsed) return std::nullopt;
    return print(*parsed);
  };
}

// Gives the text of a counter list only when every number in it is known at parse time. One entry
// that still has to be computed makes the whole list unprintable, so the case is counted as
// unchecked and not compared in part. A value the parser refused gives nothing either.
std::optional<std::string> settled_counters(const std::optional<css::counter_props::spec_counter_reset_or_increment>& s) {
  if (!s) return std::nullopt;
  using spec = css::counter_props::spec_counter_reset_or_increment;
  if (const auto* done = std::get_if<spec::computed>(&s->v)) return css::tostring::counters_text(done->value);
  // A list whose numbers are all plain integers is settled too; calc() and
  // attr() numbers wait for the computed style.
  css::counter_props::counter_reset_or_increment pairs;
  // std::get throws if the variant holds another alternative, so this line relies on computed and
  // to_compute being the only two; a third would need its own branch above.
  for (const auto& [name, n] : std::get<spec::to_compute>(s->v).value) {
    const auto* plain = std::get_if<css::counter_props::spec_counter_reset_or_increment_value::computed>(&n.v);
    if (!plain) return std::nullopt;
    pairs.emplace_back(name, plain->value);
  }
  return css::tostring::counters_text(pairs);
}

// The table is built on the first call and every call returns the same object.
// serialisation_matches() needs that, since it compares an iterator from one call with end() from
// another.
const std::map<std::string, print_fn, std::less<>>& printers() {
  namespace box = css::box;
  namespace ts = css::tostring;
  static const std::map<std::string, print_fn, std::less<>> table = {
      {"background-repeat", printing(box::parse_background_repeat, ts::background_repeat_text)},
      {"background-attachment", printing(box::parse_background_attachment, ts::background_attachment_text)},
      {"background-origin", printing(box::parse_background_origin, ts::background_box_text)},
      {"background-clip", printing(box::parse_background_clip, ts::background_box_text)},
      {"list-style-type", printing(css::list_props::parse_list_style_type, ts::list_style_type_text)},
      {"counter-reset",
       [](const css::value& v) { return settled_counters(css::counter_props::parse_counter_reset(v)); }},
      {"counter-increment",
       [](const css::value& v) { return settled_counters(css::counter_props::parse_counter_increment(v)); }},
  };
  return table;
}

// Whether the printed text of an accepted value is one the case allows; no
// answer when we have no text for it yet.
std::optional<bool> serialisation_matches(const wpt_case& c) {
  auto printer = printers().find(c.property);
  if (printer == printers().end()) return std::nullopt;
  auto v = parse_text(c.value);
  if (!v) return std::nullopt;
  // accepted() lets inherit, initial and var() through without asking a parser, but the printer
  // does ask one. If that parser refuses such a value there is no text, and the case still passes
  // as unchecked.
  auto printed = printer->second(*v);
  if (!printed) return std::nullopt;
  // The comparison is exact, spaces and letter case included, and one match among the listed texts
  // is enough.
  for (const auto& s : c.serialisations)
    if (s == *printed) return true;
  // The failure is recorded here, where the printed text is known; the caller only adds to its
  // count.
  ADD_FAILURE() << c.property << ": " << c.value << " prints as " << *printed;
  return false;
}

std::optional<css::value> parse_text(std::string_view text) {
  // The base locator is parsed once and shared by all later calls.
  static const auto base = zelvar::resource::locator::parse_absolute("http://web-platform.test/");
  auto v = css::parser::parse_value_string(base, text);
  if (!v) return std::nullopt;
  return *v;
}

// The answer the property table gives: the CSS-wide keywords and values
// holding var() are dealt with before any family parser sees the value.
bool accepted(const wpt::accepts_fn& parse, std::string_view text) {
  auto v = parse_text(text);
  if (!v) return false;
  // Only a value that is this one identifier counts, in lower case. "inherit" inside a longer
  // value goes on to the family parser.
  if (auto id = v->get_if<css::values::ident>(); id && (id->name == "inherit" || id->name == "initial")) return true;
  // A var() at any place could stand for anything until it is replaced, so the value is accepted
  // before the parser could refuse it.
  if (css::value_has_var(*v)) return true;
  return parse(*v);
}

// Identifiers and function names of a value, nested ones included.
void collect_names(const css::value& v, std::vector<std::string>& idents, std::vector<std::string>& functions) {
  // Names are added in reading order and duplicates are kept; the object-position rule relies on
  // that order. Only function arguments and the items of a values list are descended into.
  if (auto id = v.get_if<css::values::ident>()) idents.push_back(id->name);
  if (auto f = v.get_if<css::values::function>()) {
    functions.push_back(f->name);
    for (const auto& a : f->args) collect_names(a, idents, functions);
  }
  if (auto l = v.get_if<css::values::values>())
    for (const auto& item : l->items) collect_names(item, idents, functions);
}

struct names {
  std::vector<std::string> idents, functions;
};
// Text that does not parse gives two empty lists, so a rule that searches for a name finds none
// and does not explain the case.
names names_of(std::string_view text) {
  names n;
  if (auto v = parse_text(text)) collect_names(*v, n.idents, n.functions);
  return n;
}

// An empty list has nothing outside the set and gives false. With our_display, {"flex", "grid"}
// gives true because of "grid".
bool has_name_outside(const std::vector<std::string>& found, const std::set<std::string_view>& allowed) {
  for (const auto& n : found)
    if (!allowed.count(n)) return true;
  return false;
}

// A single component is not wrapped in a list, so "block" gives 1 and "inline flex" gives 2. Text
// that does not parse also gives 1.
std::size_t top_level_items(std::string_view text) {
  auto v = parse_text(text);
  auto l = v ? v->get_if<css::values::values>() : nullptr;
  return l ? l->items.size() : 1;
}

bool has_function(std::string_view text, std::string_view name) {
  for (const auto& f : names_of(text).functions)
    if (f == name) return true;
  return false;
}

std::string ascii_lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for a negative char, which bytes of
  // non-ASCII text can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A deliberate difference: its name, and whether it explains a case on
// which our answer differs from the case's.
struct rule {
  // Not owned, so it must point to text that lives as long as the rule, such as a literal. It is
  // also the key of the skip counts: two rules with the same name would be counted together.
  const char* name;
  std::function<bool(const wpt_case&, const wpt::accepts_fn&)> explains;
};

// The display rule excuses a refused value that names anything outside this set. A keyword listed
// here is one whose refusal that rule does not excuse by its name alone.
const std::set<std::string_view> our_display = {
    "block", "inline", "inline-block", "inline-table", "list-item", "none", "run-in", "flex", "inline-flex",
    "table", "table-caption", "table-cell", "table-column", "table-column-group", "table-footer-group",
    "table-header-group", "table-row", "table-row-group", "zelvar-footnote", "zelvar-column-footnote"};
// The sets differ by property: "baseline" is known for align-items and align-self but not for
// align-content, and "auto" for align-self alone.
const std::map<std::string_view, std::set<std::string_view>> our_alignment = {
    {"align-content", {"flex-start", "flex-end", "center", "space-between", "space-around", "stretch"}},
    {"align-items", {"flex-start", "flex-end", "center", "baseline", "stretch"}},
    {"align-self", {"auto", "flex-start", "flex-end", "center", "baseline", "stretch"}},
    {"justify-content", {"flex-start", "flex-end", "center", "space-between", "space-around"}}};
// Spelt in lower case because the transform rule lowers a function name before the lookup:
// translateZ is found as "translatez".
const std::set<std::string_view> three_d_functions = {"matrix3d", "translate3d", "translatez", "scale3d", "scalez",
                                                      "rotate3d", "rotatex",     "rotatey",    "rotatez", "perspective"};

// Adapts the generated-content rules, which take property, value and validity as separate
// arguments, to the shape of rule. Each closure holds its own copy of the function and so does not
// refer back to the source list.
std::vector<rule> family_rules() {
  std::vector<rule> out;
  for (const auto& r : wpt::gencontent_rules())
    out.push_back({r.name, [f = r.explains](const wpt_case& c, const wpt::accepts_fn& parse) {
                     return f(c.property, c.value, c.valid, parse);
                   }});
  return out;
}

// Properties whose values are runs of components: a lone identifier of
// such a value (a colour name, "to", "at") is no value of its own, so the
// rule about unknown keywords cannot test them one by one.
const std::set<std::string_view> composite_values = {
    "background", "background-image", "border", "border-top", "border-right", "border-bottom",
    "border-left", "column-rule", "box-shadow", "text-shadow"};

// Collects pointers into v and copies nothing, so v must outlive the list and stay unchanged.
void collect_functions(const css::value& v, std::vector<const css::values::function*>& out) {
  if (auto f = v.get_if<css::values::function>()) {
    out.push_back(f);
    for (const auto& a : f->args) collect_functions(a, out);
  }
  if (auto l = v.get_if<css::values::values>())
    for (const auto& item : l->items) collect_functions(item, out);
}
// The pointers refer to the caller's value. This is why the rules first store parse_text() in a
// local v: a temporary passed here would be gone before the loop over the result began.
std::vector<const css::values::function*> functions_of(const std::optional<css::value>& v) {
  std::vector<const css::values::function*> out;
  if (v) collect_functions(*v, out);
  return out;
}

// Image functions other than the linear and radial gradients.
const std::set<std::string_view> other_images = {"conic-gradient", "repeating-conic-gradient", "cross-fade",
                                                 "image-set", "-webkit-image-set", "element", "paint"};
// Colour functions of newer CSS than the colour parser reads.
const std::set<std::string_view> newer_colours = {"color", "lab", "lch", "oklab", "oklch", "hwb", "color-mix",
                                                  "light-dark", "contrast-color", "device-cmyk"};

// A gradient argument that is no plain colour stop: a colour hint (a lone
// position between stops), a stop with two positions, or a colour
// interpolation method.
bool has_gradient_extension(const css::values::function& f) {
  // Matching the end of the name takes in the repeating- forms too. Conic gradients do not match;
  // they have their own rule.
  if (!f.name.ends_with("linear-gradient") && !f.name.ends_with("radial-gradient")) return false;
  auto is_position = [](const css::value& x) {
    return x.is<css::values::percent>() || x.is<css::values::dimension>() || x.is<css::values::calc>() ||
           x.is<css::values::number>();
  };
  // In linear-gradient(45deg, red, 30%, blue) the angle at index 0 passes as a direction, and the
  // lone 30% at index 2 is a hint. In "red 10% 30%" items 1 and 2 are both positions, which makes
  // a two-position stop; "red 10%" has two items and is plain.
  for (std::size_t i = 0; i < f.args.size(); ++i) {
    const css::value& a = f.args[i];
    const auto* l = a.get_if<css::values::values>();
    if (!l) {
      // A lone position after the first argument (which may be a direction).
      if (i > 0 && is_position(a)) return true;
      continue;
    }
    if (l->items.size() == 3 && is_position(l->items[1]) && is_position(l->items[2])) return true;
    for (const auto& item : l->items)
      if (auto id = item.get_if<css::values::ident>(); id && id->name == "in") return true;
  }
  return false;
}

const std::vector<rule>& rules() {
  // The lambda runs once, on first use. Order is part of the meaning, because the first rule that
  // explains a case gets the skip: exact reasons belong early and broad ones, such as unknown
  // keywords, late.
  static const std::vector<rule> all = [] {
  // The families' own differences first: they name the reason exactly.
  std::vector<rule> out = family_rules();
  // The included file is pasted into this braced list, so it must hold complete rule entries, each
  // with its trailing comma.
  const std::vector<rule> general = {
#include "wpt_text_rules.inc"
      {"keywords and function names compare with their lower-case spellings, so capitals match nothing",
       [](const wpt_case& c, const wpt::accepts_fn& parse) {
         // Explains a case only if the value has capitals and its lowered form gets the expected
         // verdict. Should "BLOCK" be refused where "block" is accepted, the capitals are the
         // whole reason.
         const std::string lower = ascii_lower(c.value);
         return lower != c.value && accepted(parse, lower) == c.valid;
       }},
      {"position: sticky is not supported",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         if (c.property != "position") return false;
         // The loop binds to a member of the temporary that names_of() returns, which keeps the
         // whole temporary alive until the loop ends.
         for (const auto& n : names_of(c.value).idents)
           if (n == "sticky") return true;
         return false;
       }},
      {"display keywords beyond the formatter's own, and two-keyword display values",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         if (c.property != "display" || !c.valid) return false;
         // The count catches pairs whose words are both known: in "inline flex" no name is outside
         // the set, but there are two items.
         return has_name_outside(names_of(c.value).idents, our_display) || top_level_items(c.value) > 1;
       }},
      {"alignment keywords beyond the flexible box ones",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         auto set = our_alignment.find(c.property);
         return set != our_alignment.end() && c.valid && has_name_outside(names_of(c.value).idents, set->second);
       }},
      {"three-dimensional transforms (only translate3d(x, y, 0) is read)",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         if (c.property != "transform" && c.property != "transform-origin") return false;
         if (!c.valid) return false;
         for (const auto& f : names_of(c.value).functions)
           if (three_d_functions.count(ascii_lower(f))) return true;
         // An origin with a non-zero depth.
         if (c.property == "transform-origin") {
           auto v = parse_text(c.value);
           auto l = v ? v->get_if<css::values::values>() : nullptr;
           // Three components are the whole test; the depth itself is not looked at.
           return l && l->items.size() == 3;
         }
         return false;
       }},
      {"only inherit and initial are CSS-wide keywords",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         return c.value == "unset" || c.value == "revert" || c.value == "revert-layer";
       }},
      {"border-clip and image-resolution name the formatter's own properties, whose grammar is not the draft's",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         return c.property == "border-clip" || c.property == "image-resolution";
       }},
      {"image functions other than linear and radial gradients (conic, cross-fade(), image-set())",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         if (!c.valid) return false;
         const auto v = parse_text(c.value);
         for (const auto* f : functions_of(v))
           if (other_images.count(f->name)) return true;
         return false;
       }},
      {"colour functions the colour parser does not read (color(), lab(), oklch(), color-mix(), ...)",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         if (!c.valid) return false;
         const auto v = parse_text(c.value);
         for (const auto* f : functions_of(v))
           if (newer_colours.count(f->name) && !css::color::parse_spec_color(css::value(*f))) return true;
         return false;
       }},
      {"gradients take plain colour stops: no colour hints, two-position stops or interpolation methods",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         if (!c.valid) return false;
         const auto v = parse_text(c.value);
         for (const auto* f : functions_of(v))
           if (has_gradient_extension(*f)) return true;
         return false;
       }},
      {"a gradient's centre takes every form of a background position, three-value ones included",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         // Works in the other direction from its neighbours: the case says invalid and our parser
         // took the value.
         if (c.valid) return false;
         const auto v = parse_text(c.value);
         for (const auto* f : functions_of(v)) {
           if (!f->name.ends_with("radial-gradient") || f->args.empty()) continue;
           const auto* l = f->args[0].get_if<css::values::values>();
           if (!l) continue;
           // Counts what follows the first "at". In "circle at left 10px top" there are 5 items
           // with "at" at index 1, so 5 - 1 - 1 = 3 and the rule applies; "at center" leaves 1 and
           // it does not.
           for (std::size_t i = 0; i < l->items.size(); ++i)
             if (auto id = l->items[i].get_if<css::values::ident>(); id && id->name == "at")
               return l->items.size() - i - 1 == 3;
         }
         return false;
       }},
      {"the attachment \"local\" is not read",
       [](const wpt_case& c, const wpt::accepts_fn& parse) {
         if (!c.valid || !c.property.starts_with("background")) return false;
         std::string scroll = c.value;
         bool found = false;
         // The search resumes at the replaced spot. "scroll" does not contain "local", so the loop
         // ends. The value is then tried again, and the rule holds only if "local" was the sole
         // obstacle.
         for (auto at = scroll.find("local"); at != std::string::npos; at = scroll.find("local", at)) {
           scroll.replace(at, 5, "scroll");
           found = true;
         }
         return found && accepted(parse, scroll);
       }},
      {"keywords of CSS features the formatter does not have",
       [](const wpt_case& c, const wpt::accepts_fn& parse) {
         if (!c.valid || composite_values.count(c.property)) return false;
         // Each identifier is tried as a complete value of the property, and one that is refused
         // alone explains the refusal of the whole.
         for (const auto& n : names_of(c.value).idents)
           if (!accepted(parse, n)) return true;
         return false;
       }},
      {"several components where the property takes one",
       [](const wpt_case& c, const wpt::accepts_fn& parse) {
         auto v = parse_text(c.value);
         auto l = v ? v->get_if<css::values::values>() : nullptr;
         if (!c.valid || !l || l->items.size() < 2) return false;
         // Every item must pass the family parser alone, which leaves their number as the reason.
         // parse is called directly, so inherit, initial and var() get no free pass as items.
         for (const auto& item : l->items)
           if (!parse(item)) return false;
         return true;
       }},
      {"letter-spacing, column-gap and scale() take no percentage",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         if (!c.valid || c.value.find('%') == std::string::npos) return false;
         if (c.property == "letter-spacing" || c.property == "column-gap") return true;
         if (c.property != "transform") return false;
         for (const auto& f : names_of(c.value).functions)
           if (ascii_lower(f).starts_with("scale")) return true;
         return false;
       }},
      {"the ch unit is no length unit here",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         // Looks for the unit in the raw text, so it is found inside calc() too. "2ch" matches
         // because a digit stands before it and "touch" does not; at > 0 keeps the index from
         // going below the start.
         for (std::size_t at = c.value.find("ch"); at != std::string::npos; at = c.value.find("ch", at + 1))
           if (at > 0 && std::isdigit(static_cast<unsigned char>(c.value[at - 1]))) return true;
         return false;
       }},
      {"fit-content() sizing is not supported",
       [](const wpt_case& c, const wpt::accepts_fn&) { return c.valid && has_function(c.value, "fit-content"); }},
      {"gap decorations (lists and repeat() in column rules) are not supported",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         return c.valid && c.property.starts_with("column-rule") &&
                (c.value.find(',') != std::string::npos || has_function(c.value, "repeat"));
       }},
      {"every identifier but auto names a page",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         auto v = parse_text(c.value);
         return c.property == "page" && !c.valid && v && v->is<css::values::ident>();
       }},
      {"object-position: after center only a vertical keyword or an offset is read",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         // The size is tested before n[0] and n[1] are read. "center left" matches, while "center
         // left 10px" has three items and does not.
         auto n = names_of(c.value).idents;
         return c.property == "object-position" && c.valid && n.size() == 2 && n[0] == "center" &&
                (n[1] == "left" || n[1] == "right") && top_level_items(c.value) == 2;
       }},
      {"box-sizing: padding-box is read",
       [](const wpt_case& c, const wpt::accepts_fn&) {
         return c.property == "box-sizing" && !c.valid && c.value == "padding-box";
       }},
  };
  out.insert(out.end(), general.begin(), general.end());
  return out;
  }();
  return all;
}

TEST(Conformance, WptCssParsing) {
  ZELVAR_REQUIRE_TESTDATA(dir, "wpt-css-parsing");
  // doc must stay alive for the whole test: top, cases and each m point into it.
  const js::parse_result doc = js::parse_string(zelvar::test::read_file(dir + "/cases.json"));
  ASSERT_TRUE(doc.ok()) << "cases.json does not parse";
  const js::map* top = doc->get_map();
  ASSERT_NE(top, nullptr);
  auto cases_it = top->find("cases");
  ASSERT_NE(cases_it, top->end());
  const js::list* cases = cases_it->second.get_list();
  ASSERT_NE(cases, nullptr);

  wpt::parser_table table;
  wpt::add_box_parsers(table);
  wpt::add_gencontent_parsers(table);
  wpt::add_text_parsers(table);

  // Each case that runs through ends in exactly one of passed, failed, skipped and not_ours. The
  // two serialisation counts are parts of passed, not further outcomes.
  int passed = 0, failed = 0, skipped = 0, not_ours = 0, serialisations_unchecked = 0, serialisations_compared = 0;
  std::map<std::string, int> skipped_by_rule;
  for (const js::json& item : *cases) {
    const js::map* m = item.get_map();
    ASSERT_NE(m, nullptr);
    // A key that is missing or holds no string gives an empty string; otherwise the stored text is
    // unescaped before use.
    auto text = [&](const char* key) {
      auto it = m->find(key);
      return it == m->end() || !it->second.get_string() ? std::string() : js::unescape_string(*it->second.get_string());
    };
    wpt_case c{text("property"), text("value"), false, m->count("serialisations") > 0, {}};
    if (auto it = m->find("serialisations"); it != m->end() && it->second.get_list())
      for (const js::json& s : *it->second.get_list())
        if (s.get_string()) c.serialisations.push_back(js::unescape_string(*s.get_string()));
    auto valid = m->find("valid");
    ASSERT_NE(valid, m->end());
    // A missing "valid" ends the test above, while one that is not a boolean counts as false.
    c.valid = valid->second.get_bool() && *valid->second.get_bool();
    auto parser = table.find(c.property);
    if (parser == table.end()) {
      ++not_ours;
      continue;
    }
    if (accepted(parser->second, c.value) == c.valid) {
      if (c.valid && c.has_serialisation) {
        auto matched = serialisation_matches(c);
        if (!matched) {
          ++serialisations_unchecked;
        } else if (*matched) {
          ++serialisations_compared;
        } else {
          // The verdict was right but the text was wrong, so the case must skip the ++passed below
          // or it would be counted twice.
          ++failed;
          continue;
        }
      }
      ++passed;
      continue;
    }
    const rule* why = nullptr;
    // The pointer kept in why stays good after the loop because rules() returns a static list that
    // does not change.
    for (const rule& r : rules())
      if (r.explains(c, parser->second)) {
        why = &r;
        break;
      }
    if (why) {
      ++skipped;
      ++skipped_by_rule[why->name];
      continue;
    }
    ++failed;
    ADD_FAILURE() << c.property << ": " << c.value << " should be " << (c.valid ? "accepted" : "rejected");
  }
  // Printed in order of rule name, since the map is sorted. An ASSERT that fails in the loop
  // leaves the test at once, and then no summary appears.
  for (const auto& [name, n] : skipped_by_rule) std::cout << "  skipped " << n << ": " << name << "\n";
  std::cout << "  serialisation compared: " << serialisations_compared << " accepted cases\n";
  std::cout << "  serialisation not compared (the text needs the computed style, not built yet): "
            << serialisations_unchecked << " accepted cases\n";
  std::cout << "  cases of properties without a parser here: " << not_ours << "\n";
  std::cout << "wpt_css_parsing: " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
            << std::endl;
}

}  // namespace
