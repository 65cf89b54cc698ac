// The generated-content, counter, font and filter parsers, by the property
// names of the WPT cases.
#include "css/props/content.h"
#include "css/props/counter_props.h"
#include "css/props/filter_values.h"
#include "css/props/fonts.h"
#include "wpt_table.h"

namespace zelvar::test::wpt {

// Each entry turns a parser returning an optional into a yes-or-no test, so the parsed value
// itself is dropped and acceptance is what remains. Assigning through operator[] replaces an entry
// already stored under the same name. The keys must stay spelt like the property names that
// gencontent_rules() compares against.
void add_gencontent_parsers(parser_table& t) {
  namespace f = css::fonts;
  t["font-family"] = wrap(f::parse_font_family);
  t["font-size"] = wrap(f::parse_font_size);
  t["font-weight"] = wrap(f::parse_font_weight);
  t["font-style"] = wrap(f::parse_font_style);
  t["font-stretch"] = wrap(f::parse_font_stretch);
  t["font-variant-caps"] = wrap(f::parse_font_variant_caps);
  t["font-variant-ligatures"] = wrap(f::parse_font_variant_ligatures);
  t["font-variant-numeric"] = wrap(f::parse_font_variant_numeric);
  t["font-kerning"] = wrap(f::parse_font_kerning);
  t["line-height"] = wrap(f::parse_line_height);
  t["font"] = wrap(f::parse_font_shorthand_props);
  t["font-variant"] = wrap(f::parse_font_variant_shorthand);
  t["content"] = wrap(css::content::parse_content);
  t["string-set"] = wrap(css::content::parse_string_set);
  t["counter-reset"] = wrap(css::counter_props::parse_counter_reset);
  t["counter-increment"] = wrap(css::counter_props::parse_counter_increment);
  t["filter"] = wrap(css::filter_props::parse_filter);
  t["color-interpolation-filters"] = wrap(css::filter_props::parse_color_interpolation_filters);
}

}  // namespace zelvar::test::wpt

// ---- Deliberate differences ----

#include <algorithm>
#include <set>

#include "css/props/counter_styles.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"

namespace zelvar::test::wpt {

namespace {

namespace values = css::values;

// Gives an empty result when the text does not parse, and the rules below that call this then
// decline to explain the case. The base is built on the first call and shared by later ones.
std::optional<css::value> value_of(std::string_view text) {
  static const auto base = resource::locator::parse_absolute("http://web-platform.test/");
  auto v = css::parser::parse_value_string(base, text);
  if (!v) return std::nullopt;
  return *v;
}

// Unpacks one level: a values list gives its items, and a value of another kind comes back as a
// list of one. The result is a copy, so the rules can edit it without touching the parsed value.
css::value_list items_of(const css::value& v) {
  if (const auto* l = v.get_if<values::values>()) return l->items;
  return {v};
}
// Undoes items_of() after an edit. A single item is returned bare, because a parser may expect a
// plain value there and not a list of one. An empty list becomes an empty values node.
css::value from_items(css::value_list items) {
  if (items.size() == 1) return items.front();
  return values::values{std::move(items)};
}

bool is_ident(const css::value& v, std::string_view name) {
  const auto* id = v.get_if<values::ident>();
  return id && id->name == name;
}
// A calc() counts as an angle without a look at what it computes to, while a plain dimension must
// carry one of the four units.
bool is_angle(const css::value& v) {
  static const std::set<std::string_view> units = {"deg", "rad", "grad", "turn"};
  const auto* d = v.get_if<values::dimension>();
  return v.is<values::calc>() || (d && units.count(d->unit));
}

// ---- "content": the alt text after a slash, quote keywords and counter
// styles beyond the built-in names, each replaced by what this formatter
// reads; a case is explained when its value holds the rule's feature and
// agrees once all three are replaced.

const std::set<std::string_view> quote_keywords = {"open-quote", "close-quote", "no-open-quote", "no-close-quote"};

// Looks at the top-level items, so a slash nested inside a function's arguments does not count as
// the start of alt text.
bool has_alt_text(const css::value& v) {
  const auto items = items_of(v);
  return std::any_of(items.begin(), items.end(), [](const css::value& i) { return i.is<values::slash>(); });
}
bool has_quotes(const css::value& v) {
  for (const auto& i : items_of(v))
    if (const auto* id = i.get_if<values::ident>(); id && quote_keywords.count(id->name)) return true;
  return false;
}
// The style argument of counter() or counters(), when it has one.
const css::value* style_argument(const values::function& f) {
  // The argument count decides: counter(c, upper-alpha) has its style second, counters(c, ".",
  // upper-alpha) third, after the separator, and counter(c) has none. The style found is therefore
  // also the last argument, which the rewrites through args.back() rely on. The pointer leads into
  // f and must not outlive it.
  if (f.name == "counter" && f.args.size() == 2) return &f.args[1];
  if (f.name == "counters" && f.args.size() == 3) return &f.args[2];
  return nullptr;
}
// A style is foreign when parse_counter_style() refuses it, so this follows the real list of
// styles and needs no names of its own.
bool has_foreign_style(const css::value& v) {
  for (const auto& i : items_of(v))
    if (const auto* f = i.get_if<values::function>())
      if (const auto* s = style_argument(*f); s && !css::counter_styles::parse_counter_style(*s)) return true;
  return false;
}

// Rewrites the value item by item. For example, "x" open-quote counter(c, foo) / "alt" becomes "x"
// "\"" counter(c, decimal) when foo is no known style.
css::value content_as_read_here(const css::value& v) {
  css::value_list out;
  for (const auto& i : items_of(v)) {
    // The slash and what follows it are dropped together, since the alt text has no meaning
    // without its slash.
    if (i.is<values::slash>()) break;
    if (const auto* id = i.get_if<values::ident>(); id && quote_keywords.count(id->name)) {
      // A string takes the keyword's place so that the item count is kept; dropping it would leave
      // a lone open-quote as an empty list.
      out.push_back(values::string{"\""});
      continue;
    }
    if (const auto* f = i.get_if<values::function>()) {
      if (const auto* s = style_argument(*f); s && !css::counter_styles::parse_counter_style(*s)) {
        // The item is const here, so the function is copied before its last argument, the style,
        // is replaced.
        values::function g = *f;
        g.args.back() = values::ident{"decimal"};
        out.push_back(std::move(g));
        continue;
      }
    }
    out.push_back(i);
  }
  return from_items(std::move(out));
}

// Makes a rule out of a feature test. The feature is captured by value because the lambda lives on
// in the static rule list. All three rewrites run whichever feature was asked for, so a value
// mixing quotes with a foreign counter style can be explained by either rule.
template <class Feature>
auto content_rule(Feature feature) {
  return [feature](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
    auto v = value_of(text);
    if (p != "content" || !valid || !v || !feature(*v)) return false;
    return parse(content_as_read_here(*v));
  };
}

// The words that the counter-name rule looks for in values the cases call invalid.
const std::set<std::string_view> counter_name_keywords = {"none",  "default", "inherit",     "initial",
                                                          "unset", "revert",  "revert-layer"};

}  // namespace

// The list is built on the first call and the returned reference stays good from then on. A rule
// testing for valid covers something the parser here refuses; one testing for the opposite covers
// something it takes beyond the cases. Several rules edit the value and ask parse again, so that a
// second, unrelated disagreement in the same value is not explained away.
const std::vector<family_rule>& gencontent_rules() {
  static const std::vector<family_rule> all = {
      {"oblique with an angle is not read (oblique is italic)",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
         auto v = value_of(text);
         if ((p != "font-style" && p != "font") || !valid || !v) return false;
         auto items = items_of(*v);
         // Writing i + 1 < size() avoids the unsigned wrap that size() - 1 would give on an empty
         // list, and it guarantees that a next item exists.
         for (std::size_t i = 0; i + 1 < items.size(); ++i)
           if (is_ident(items[i], "oblique") && is_angle(items[i + 1])) {
             // Removes the angle and keeps the keyword: oblique 10deg becomes oblique. Returning
             // at once matters, as the erase shifts the items the loop was walking.
             items.erase(items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
             return parse(from_items(std::move(items)));
           }
         return false;
       }},
      {"font-stretch takes keywords only, no percentages",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn&) {
         auto v = value_of(text);
         // There is no keyword to put in the percentage's place, so the kind of value alone
         // decides and parse is not asked.
         return p == "font-stretch" && valid && v && (v->is<values::percent>() || v->is<values::calc>());
       }},
      {"system fonts are no part of the font shorthand",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn&) {
         static const std::set<std::string_view> system = {"caption", "icon", "menu", "message-box",
                                                           "small-caption", "status-bar"};
         auto v = value_of(text);
         const auto* id = v ? v->get_if<values::ident>() : nullptr;
         // The whole value has to be one identifier, so a system font name inside a longer list
         // does not match.
         return p == "font" && valid && id && system.count(id->name);
       }},
      {"font-size keywords beyond xx-large (xxx-large, math) are not read",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
         auto v = value_of(text);
         if ((p != "font-size" && p != "font") || !valid || !v) return false;
         auto items = items_of(*v);
         bool found = false;
         for (auto& i : items)
           if (is_ident(i, "xxx-large") || is_ident(i, "math")) {
             // A keyword the parser knows stands in for the new one, and the other items of a font
             // value still have to parse. Without found, an unedited value that parses would count
             // as explained.
             i = values::ident{"large"};
             found = true;
           }
         return found && parse(from_items(std::move(items)));
       }},
      {"counter styles beyond the 45 built-in names", content_rule(has_foreign_style)},
      {"quotes and alt text in content are not read", content_rule([](const css::value& v) {
         return has_alt_text(v) || has_quotes(v);
       })},
      {"the counter style none is read in counter() and counters()",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
         auto v = value_of(text);
         // The direction is reversed here: the case calls the value invalid. Once none is swapped
         // for decimal the rest must still parse, which leaves none as the point of disagreement.
         if (p != "content" || valid || !v) return false;
         auto items = items_of(*v);
         bool found = false;
         for (auto& i : items)
           if (const auto* f = i.get_if<values::function>())
             if (const auto* s = style_argument(*f); s && is_ident(*s, "none")) {
               // f points into i, so the copy has to be complete before i is overwritten.
               values::function g = *f;
               g.args.back() = values::ident{"decimal"};
               i = std::move(g);
               found = true;
             }
         return found && parse(from_items(std::move(items)));
       }},
      {"any identifier names a counter, none, default and the CSS-wide keywords included",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn&) {
         auto v = value_of(text);
         if ((p != "counter-reset" && p != "counter-increment") || valid || !v) return false;
         // One such word among the top-level identifiers is enough. A none that the case calls
         // valid was already turned away above.
         for (const auto& i : items_of(*v))
           if (const auto* id = i.get_if<values::ident>(); id && counter_name_keywords.count(id->name)) return true;
         return false;
       }},
      {"reversed() counters are not read",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
         auto v = value_of(text);
         if (p != "counter-reset" || !valid || !v) return false;
         auto items = items_of(*v);
         bool found = false;
         for (auto& i : items)
           if (const auto* f = i.get_if<values::function>(); f && f->name == "reversed" && f->args.size() == 1) {
             // The name lives inside the function held by i, so it is copied out first;
             // reversed(x) 3 then becomes x 3.
             const css::value name = f->args[0];
             i = name;
             found = true;
           }
         return found && parse(from_items(std::move(items)));
       }},
      {"calc() with sign() and container units is not read",
       [](const std::string&, const std::string& text, bool valid, const accepts_fn&) {
         // Searches the raw text, so the property and the depth of nesting make no difference and
         // the value need not parse here.
         return valid && text.find("sign(") != std::string::npos;
       }},
      {"filter functions need their argument",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
         auto v = value_of(text);
         if (p != "filter" || !valid || !v) return false;
         auto items = items_of(*v);
         const auto bare = [](const css::value& i) {
           const auto* f = i.get_if<values::function>();
           return f && f->args.empty();
         };
         // The count is taken before the erase to tell whether something was removed. blur() alone
         // leaves nothing to parse and is explained at once, while blur() opacity(0.5) must still
         // parse as opacity(0.5).
         const auto n = items.size();
         items.erase(std::remove_if(items.begin(), items.end(), bare), items.end());
         return items.size() < n && (items.empty() || parse(from_items(std::move(items))));
       }},
      {"a drop-shadow colour comes last",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
         auto v = value_of(text);
         if (p != "filter" || !valid || !v) return false;
         auto items = items_of(*v);
         bool moved = false;
         for (auto& i : items)
           if (const auto* f = i.get_if<values::function>(); f && f->name == "drop-shadow" && f->args.size() == 1) {
             auto parts = items_of(f->args[0]);
             // A colour and two offsets make at least three parts. The first part must be of a
             // kind that can be a colour: a name, a hex colour or a function such as rgb().
             if (parts.size() < 3 || !(parts.front().is<values::ident>() || parts.front().is<values::hexcolor>() ||
                                       parts.front().is<values::function>()))
               continue;
             // Moves the first part to the end and keeps the order of the rest: red 1px 2px
             // becomes 1px 2px red.
             std::rotate(parts.begin(), parts.begin() + 1, parts.end());
             values::function g = *f;
             g.args[0] = from_items(std::move(parts));
             i = std::move(g);
             moved = true;
           }
         return moved && parse(from_items(std::move(items)));
       }},
      {"the sRGB and linearRGB keywords are spelt exactly so",
       [](const std::string& p, const std::string& text, bool valid, const accepts_fn& parse) {
         if (p != "color-interpolation-filters" || !valid) return false;
         std::string lower = text;
         // The cast to unsigned char is needed because std::tolower is undefined for negative
         // values other than EOF.
         for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
         // The exact spelling is handed to the parser, so the letter case is the one thing
         // forgiven. The comparison is with the whole text, and surrounding spaces would prevent a
         // match.
         if (lower == "srgb") return parse(css::value(values::ident{"sRGB"}));
         if (lower == "linearrgb") return parse(css::value(values::ident{"linearRGB"}));
         return false;
       }},
  };
  return all;
}

}  // namespace zelvar::test::wpt
