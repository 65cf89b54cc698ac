/*
 * Checks how property names are looked up, printed and ordered, and how shorthands and script
 * names are tabulated, against the name list and hand-written expectations. expected_spellings
 * expands the list twice under different macro definitions, first into a table of names and then
 * into alias assignments, and returns a map from spelling to ordinal. The first test drives that
 * map through lookup_prop_name and back to text; the later ones probe near misses, custom
 * properties, shorthand contents and script names with literal rows. The totals written as numbers
 * have to move together with the list.
 */
#include "css/props/propnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zelvar::css::propnames {
namespace {

// Every spelling the name list promises, worked out here from the list
// itself rather than through the generated trie.
std::map<std::string, int> expected_spellings() {
  struct entry {
    const char* text;
    // Holds the list's bare token turned into a string by #spellings, so the loop below can
    // compare it as text.
    const char* spellings;
  };
  // In this pass aliases expand to nothing, so the row index counts real properties only and can
  // stand for the ordinal. That holds as long as the list and prop_id keep the same order.
  const entry entries[] = {
#define ZELVAR_PROP(id, text, kind, spellings) {text, #spellings},
#define ZELVAR_PROP_ALIAS(spelling, id)
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
  };
  std::map<std::string, int> out;
  for (int i = 0; i < named_prop_count; ++i) {
    const std::string text = entries[i].text, kind = entries[i].spellings;
    out[text] = i;
    // Every kind but "plain" adds a form with a leading hyphen, and "unprefixed" also drops the
    // first seven characters, the length of "zelvar-". A text of "zelvar-flow" marked "unprefixed"
    // thus gives "zelvar-flow", "-zelvar-flow" and "flow".
    if (kind != "plain") out["-" + text] = i;
    if (kind == "unprefixed") out[text.substr(7)] = i;
  }
// The second pass swaps the roles: properties vanish and each alias becomes an assignment
// statement, which is why the include sits inside the function body.
#define ZELVAR_PROP(id, text, kind, spellings)
#define ZELVAR_PROP_ALIAS(spelling, id) out[spelling] = prop_##id;
#include "css/syntax/propnames.def"
#undef ZELVAR_PROP
#undef ZELVAR_PROP_ALIAS
  return out;
}

TEST(PropNames, EverySpellingMapsToItsNameAndBackToTheCanonicalText) {
  const auto spellings = expected_spellings();
  // Two entries claiming one spelling would share a map slot, so this total notices a collision as
  // well as an added or lost name.
  EXPECT_EQ(spellings.size(), 424u);
  std::set<int> reached;
  for (const auto& [text, ordinal] : spellings) {
    auto p = lookup_prop_name(text);
    ASSERT_TRUE(p) << text;
    EXPECT_EQ(p->ordinal(), ordinal) << text;
    reached.insert(ordinal);
    // Any other letter case reaches it too, but only through the full lookup.
    std::string upper = text;
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(string_to_prop_name(upper), p) << upper;
    EXPECT_FALSE(lookup_prop_name(upper)) << upper;
  }
  EXPECT_EQ(reached.size(), 287u);
  for (int i = 0; i < named_prop_count; ++i) {
    const std::string_view text = prop_name_to_string(static_cast<prop_id>(i));
    // The canonical text must itself be an accepted spelling of the same property.
    EXPECT_EQ(lookup_prop_name(text), prop_name(static_cast<prop_id>(i))) << text;
  }
}

TEST(PropNames, LookupEdges) {
  struct row {
    const char* written;
    std::optional<prop_id> want;
  };
  // An empty want means the text must be refused. The two bytes before "color" are a separate
  // literal because a hex escape swallows every hex digit after it, and c is one.
  const row rows[] = {
      {"color", prop_color},
      {"CoLoR", prop_color},
      {"-ZELVAR-BLEED", prop_bleed},
      {"WORD-WRAP", prop_overflow_wrap},
      {"flow", prop_flow},
      {"zelvar-float", prop_float},
      {"-zelvar-float", prop_float},
      {"zelvar-hyphenate-limit-lines", prop_hyphenate_lines},
      {"-zelvar-text-wrap", std::nullopt},
      {"-zelvar-hyphenate-limit-lines", std::nullopt},
      {"baseline-grid", std::nullopt},
      {"n-lines", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"zelvar-", std::nullopt},
      {"-zelvar-", std::nullopt},
      {"colo", std::nullopt},
      {"colors", std::nullopt},
      {"color ", std::nullopt},
      {"\xc3\x89"
       "color",
       std::nullopt},
      {"-zelvar-pdf-annotation-modifydate-and-more-text-than-any-name-has", std::nullopt},
  };
  for (const auto& r : rows) {
    auto p = string_to_prop_name(r.written);
    if (!r.want) {
      EXPECT_FALSE(p) << r.written;
      continue;
    }
    ASSERT_TRUE(p) << r.written;
    EXPECT_EQ(p->id(), *r.want) << r.written;
  }
  // A name does not remember how it was written, so an alias and a short form both print the
  // canonical text.
  EXPECT_EQ(prop_name_to_string(*string_to_prop_name("word-wrap")), "overflow-wrap");
  EXPECT_EQ(prop_name_to_string(*string_to_prop_name("flow")), "zelvar-flow");
}

TEST(PropNames, CustomPropertiesKeepTheirCaseAndSortLast) {
  auto foo = string_to_prop_name("--Foo");
  ASSERT_TRUE(foo);
  EXPECT_TRUE(foo->is_custom());
  EXPECT_EQ(prop_name_to_string(*foo), "--Foo");
  EXPECT_NE(foo, string_to_prop_name("--foo"));
  // Two hyphens with nothing after them already count as a custom property.
  EXPECT_TRUE(string_to_prop_name("--")->is_custom());
  EXPECT_FALSE(lookup_prop_name("--foo"));
  EXPECT_LT(prop_name(prop_z_index), *foo);
  EXPECT_LT(*foo, *string_to_prop_name("--foo"));  // capitals first
  EXPECT_LT(*string_to_prop_name("--a"), *string_to_prop_name("--ab"));
  // As signed chars 0xc3 would be -61 and sort before z, which is 122; unsigned it is 195 and
  // sorts after.
  EXPECT_LT(*string_to_prop_name("--z"), *string_to_prop_name("--\xc3\xa9"));  // bytes are unsigned
}

TEST(PropNames, TextsAtTheEnds) {
  EXPECT_EQ(prop_name_to_string(prop_align_content), "align-content");
  EXPECT_EQ(prop_name_to_string(prop_z_index), "z-index");
  // An id below the range yields the first text.
  EXPECT_EQ(prop_name_to_string(static_cast<prop_id>(-1)), "align-content");
}

TEST(PropNames, Shorthands) {
  int count = 0;
  for (int i = 0; i < named_prop_count; ++i) {
    const auto p = static_cast<prop_id>(i);
    auto longhands = shorthand_longhands(p);
    EXPECT_EQ(longhands.has_value(), kind_of(p) == prop_kind::shorthand) << prop_name_to_string(p);
    if (!longhands) continue;
    ++count;
    EXPECT_TRUE(std::is_sorted(longhands->begin(), longhands->end())) << prop_name_to_string(p);
    // Expansion is one level deep: a shorthand lists longhands, never another shorthand.
    for (prop_id l : *longhands) EXPECT_EQ(kind_of(l), prop_kind::longhand) << prop_name_to_string(l);
  }
  EXPECT_EQ(count, 29);
  // begin and end come from separate calls, so both must refer to the same stored list.
  const std::vector<prop_id> margin(shorthand_longhands(prop_margin)->begin(), shorthand_longhands(prop_margin)->end());
  EXPECT_EQ(margin, (std::vector<prop_id>{prop_margin_bottom, prop_margin_inside, prop_margin_left, prop_margin_outside,
                                          prop_margin_right, prop_margin_top}));
  EXPECT_EQ(shorthand_longhands(prop_break_inside)->size(), 1u);
  EXPECT_EQ(shorthand_longhands(prop_font)->size(), 11u);
  EXPECT_FALSE(shorthand_longhands(prop_margin_top));
  EXPECT_FALSE(shorthand_longhands(prop_bleed));
  EXPECT_FALSE(shorthand_longhands(*string_to_prop_name("--margin")));
}

TEST(PropNames, ScriptNames) {
  const auto names = prop_script_names();
  EXPECT_EQ(names.size(), 291u);
  std::multimap<prop_id, std::string> by_prop;
  // A multimap keeps equal keys in insertion order, so the lists below also check the order of
  // names within one property.
  for (const auto& n : names) by_prop.emplace(n.prop, std::string(n.name));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const script_name& a, const script_name& b) { return a.prop < b.prop; }));
  auto of = [&](prop_id p) {
    std::vector<std::string> out;
    for (auto [it, end] = by_prop.equal_range(p); it != end; ++it) out.push_back(it->second);
    return out;
  };
  using v = std::vector<std::string>;
  EXPECT_EQ(of(prop_float), v{"cssFloat"});
  EXPECT_EQ(of(prop_clear), (v{"clear", "zelvarClear"}));
  EXPECT_EQ(of(prop_background_color), v{"backgroundColor"});
  EXPECT_EQ(of(prop_z_index), v{"zIndex"});
  EXPECT_EQ(of(prop_zelvar_alt_text), v{"zelvarAltText"});
  EXPECT_EQ(of(prop_bookmark_label), (v{"bookmarkLabel", "zelvarBookmarkLabel"}));
  EXPECT_EQ(of(prop_line_break_choices), v{"zelvarLineBreakChoices"});
  EXPECT_TRUE(of(prop_size).empty());
  EXPECT_TRUE(of(prop_bleed).empty());
}

}  // namespace
}  // namespace zelvar::css::propnames
