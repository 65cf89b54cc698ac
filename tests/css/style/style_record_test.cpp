/*
 * Exercises the style record and what is built on it: setters that copy the changed group and
 * share the others, content hashes and canonical tables that let equal records share one pointer,
 * the ordering of records, and the styles derived for anonymous boxes and split tables. Tests that
 * need unusual values copy a record or group, change the copy and put it into a new style, because
 * the originals are shared with other styles. Comparing two style_ptr values or calling same()
 * asks whether storage is shared, while comparing dereferenced records asks whether contents are
 * equal. The hash tests check that a copy hashes like its source and that differing entries hash
 * apart.
 */
#include "css/style/style.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string_view>

#include "css/props/longhands.h"
#include "css/style/derived.h"
#include "css/style/style_hash.h"
#include "style_support.h"

namespace zelvar::css::style {
namespace {

using namespace propnames;
using testing::child_of;
using testing::decl;

// Components are fractions from 0 to 1, so full red is rgb(1, 0, 0) and white is rgb(1, 1, 1).
color::color rgb(double r, double g, double b) { return color::color{color::computed::rgb{r, g, b}}; }

TEST(StyleRecord, UpdatesChangeOneFieldAndShareTheRest) {
  style_ptr s = set_flex_wrap(initial_style(), box::flex_wrap::flex_nowrap);
  auto base = std::make_shared<style>(*s);
  // The group is copied before it is written because s, and possibly other styles, still point to
  // the original.
  auto mu = std::make_shared<misc_uninh_props>(*s->misc_uninh_props);
  // The wrap value differs from the one set below, and its two companions are set to values that
  // must survive. A setter that spilled into a neighbouring field, or that started again from the
  // initial group, would therefore show up.
  mu->mu_flex_direction = box::flex_direction::flex_column;
  mu->mu_flex_wrap = box::flex_wrap::flex_wrap_reverse;
  mu->mu_justify_content = box::justify_content::space_around;
  base->misc_uninh_props = mu;
  style_ptr b = base;

  style_ptr w = set_flex_wrap(b, box::flex_wrap::flex_wrap);
  EXPECT_EQ(flex_wrap(*w), box::flex_wrap::flex_wrap);
  EXPECT_EQ(flex_direction(*w), box::flex_direction::flex_column);
  EXPECT_EQ(justify_content(*w), box::justify_content::space_around);
  // The source record must read as before, since other holders of b would otherwise see the new
  // wrap value.
  EXPECT_EQ(flex_direction(*b), box::flex_direction::flex_column);
  EXPECT_EQ(flex_wrap(*b), box::flex_wrap::flex_wrap_reverse);
  EXPECT_TRUE(w->misc_inh_props.same(b->misc_inh_props));
  // Copying the outer group copies its pointer to the nested multicol group, so that inner group
  // stays shared although the group around it is new.
  EXPECT_TRUE(w->misc_uninh_props->mu_multicol_uninh_props.same(b->misc_uninh_props->mu_multicol_uninh_props));
  EXPECT_FALSE(w->misc_uninh_props.same(b->misc_uninh_props));

  // The six-bit tag type beside its neighbours.
  auto t = std::make_shared<misc_uninh_props>(*b->misc_uninh_props);
  // The neighbouring field is written after the tag type, so the checks also show that the later
  // write leaves the tag's bits alone.
  t->mu_zelvar_pdf_tag_type = structure_tree_props::zelvar_pdf_tag_type::form;
  t->mu_resize_insert = box::resize_insert::insert_none;
  EXPECT_EQ(t->mu_zelvar_pdf_tag_type, structure_tree_props::zelvar_pdf_tag_type::form);
  EXPECT_EQ(t->mu_resize_insert, box::resize_insert::insert_none);
  EXPECT_EQ(t->mu_zelvar_tooltip, b->misc_uninh_props->mu_zelvar_tooltip);
}

TEST(StyleRecord, ColumnFillKeepsTheRuleStyle) {
  // Column fill sits two levels down, in a multicol group inside misc_uninh_props. The setter has
  // to copy both levels and keep the ridge rule style, which shares the inner group with the fill.
  auto m = std::make_shared<multicol_uninh_props>();
  m->multicol_column_rule_style = box::line_style::ridge;
  auto mu = std::make_shared<misc_uninh_props>(*initial_style()->misc_uninh_props);
  mu->mu_multicol_uninh_props = m;
  auto s = std::make_shared<style>(*initial_style());
  s->misc_uninh_props = mu;
  style_ptr f = set_column_fill(s, box::column_fill::auto_);
  EXPECT_EQ(column_fill(*f), box::column_fill::auto_);
  EXPECT_EQ(column_rule_style(*f), box::line_style::ridge);
  // The source still has the default fill, so the setter worked on a copy of the nested group.
  EXPECT_EQ(column_fill(*s), box::column_fill::balance);
}

TEST(StyleRecord, ClearingAnAbsentDestinationGivesTheSameRecord) {
  const style_ptr& i = initial_style();
  // With no destination to clear, the same pointer comes back, which spares a copy and a table
  // lookup for styles that have none.
  EXPECT_EQ(clear_pdf_destination(i), i);
  auto s = std::make_shared<style>(*i);
  auto mu = std::make_shared<misc_uninh_props>(*i->misc_uninh_props);
  mu->mu_zelvar_pdf_destination = dest_props::dest::string{"here"};
  s->misc_uninh_props = mu;
  style_ptr c = clear_pdf_destination(s);
  EXPECT_NE(c, style_ptr(s));
  EXPECT_TRUE(std::holds_alternative<dest_props::dest::none>(zelvar_pdf_destination(*c).v));
}

// The canonical table finds a group by its hash: groups of links that differ
// only by where they point must not all share one hash, or a document with
// thousands of links spends its styling comparing them.
TEST(StyleRecord, GroupsDifferingOnlyByTheirLinkHashApart) {
  // The group is copied by value and only its link is replaced, so a difference in hash can come
  // from nothing but the link.
  auto with_link = [](std::string_view url) {
    misc_inh_props g = *initial_style()->misc_inh_props;
    g.mi_link = link_props::link_type{link_props::link_url{resource::locator::parse_absolute(url)}};
    return g;
  };
  // The list has entries that differ in the fragment alone, in the path alone, and in text that
  // does not have the form of an absolute address. A hash that skipped any of these parts would
  // make two of them collide.
  const char* urls[] = {"http://a.example/#one", "http://a.example/#two", "http://a.example/b#one",
                        "file:///doc.html#one", "file:///other.html#one", "not a url#one", "not a url either#one"};
  for (const char* u : urls) {
    // The group is built twice, so the hash has to depend on the contents and not on where the
    // strings happen to be stored.
    EXPECT_EQ(canon_hash(with_link(u)), canon_hash(with_link(u))) << u;
    // This compares the addresses of the literals, not their text, which is enough to skip an
    // entry against itself because the texts in the list all differ.
    for (const char* v : urls)
      if (u != v) EXPECT_NE(canon_hash(with_link(u)), canon_hash(with_link(v))) << u << " " << v;
  }
}

// Likewise generated content, which differs from element to element by its
// text or its link targets alone (a link's address after it, a title, the
// page of a link's target, a heading's bookmark label or named string), and
// the texts taken from an element's attributes for its tooltip, destination,
// tags and annotation.
TEST(StyleRecord, GroupsDifferingOnlyByTheirGeneratedContentHashApart) {
  namespace ct = content;
  auto text = [](std::string_view t) { return ct::text_content{ct::tc::text{std::string(t)}}; };
  auto loc = [](std::string_view u) { return resource::locator::parse_absolute(u); };
  auto contents = [](ct::content0 c) { return ct::content{ct::ct::contents{{std::move(c)}}}; };
  auto with_content = [](ct::content c) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    g.mu_content = std::move(c);
    return g;
  };
  auto with_label = [](ct::text_content t) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    g.mu_bookmark_label = bookmark_props::blab::contents{{std::move(t)}};
    return g;
  };
  auto with_string = [](ct::text_content t) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    g.mu_string_set = {{"title", {std::move(t)}}};
    return g;
  };
  auto with_target = [](resource::locator::locator l) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    g.mu_bookmark_target = bookmark_props::bt::url{std::move(l)};
    return g;
  };
  // Takes a callable that edits the copied group in place, for fields that have no helper of their
  // own.
  auto with = [](auto set) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    set(g);
    return g;
  };
  // The title lives in a nested group, so that group is copied as well before the write; the
  // initial style goes on using its own.
  auto with_annotation_title = [](std::string t) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    auto a = std::make_shared<annot_uninh_props>(*g.mu_annot_uninh_props);
    a->au_zelvar_pdf_annotation_title = annot_props::as::string{std::move(t)};
    g.mu_annot_uninh_props = a;
    return g;
  };
  // The counter name, the decimal style and the empty last part are fixed, so two of these
  // contents differ by their target alone.
  auto counter_of = [](resource::locator::locator l) {
    return ct::text_content{ct::tc::target_counter{std::move(l), "page", counter_styles::decimal_style(), {}}};
  };
  // Entries come in pairs that differ in one text, target or number, but the loop compares across
  // pairs too. The text "a" as content, as a bookmark label and as a named string must therefore
  // give three different hashes: the field counts as well as its value.
  const std::vector<std::pair<const char*, misc_uninh_props>> groups = {
      {"text a", with_content(contents(ct::c0::text_content{text("a")}))},
      {"text b", with_content(contents(ct::c0::text_content{text("b")}))},
      {"target page #one", with_content(contents(ct::c0::text_content{counter_of(loc("file:///d.html#one"))}))},
      {"target page #two", with_content(contents(ct::c0::text_content{counter_of(loc("file:///d.html#two"))}))},
      {"target text #one", with_content(contents(ct::c0::text_content{
                               ct::text_content{ct::tc::target_content{loc("file:///d.html#one")}}}))},
      {"target text #two", with_content(contents(ct::c0::text_content{
                               ct::text_content{ct::tc::target_content{loc("file:///d.html#two")}}}))},
      {"expansion a", with_content(contents(ct::c0::expansion_text{text("x"), {text("a")}}))},
      {"expansion b", with_content(contents(ct::c0::expansion_text{text("x"), {text("b")}}))},
      {"image a", with_content(contents(ct::c0::url{loc("file:///a.png")}))},
      {"image b", with_content(contents(ct::c0::url{loc("file:///b.png")}))},
      {"label a", with_label(text("a"))},
      {"label b", with_label(text("b"))},
      {"string a", with_string(text("a"))},
      {"string b", with_string(text("b"))},
      {"bookmark target a", with_target(loc("file:///d.html#a"))},
      {"bookmark target b", with_target(loc("file:///d.html#b"))},
      {"tooltip a", with([&](misc_uninh_props& g) { g.mu_zelvar_tooltip = tooltip_props::tooltip_contents{{text("a")}}; })},
      {"tooltip b", with([&](misc_uninh_props& g) { g.mu_zelvar_tooltip = tooltip_props::tooltip_contents{{text("b")}}; })},
      {"destination a", with([](misc_uninh_props& g) { g.mu_zelvar_pdf_destination = dest_props::dest::string{"a"}; })},
      {"destination b", with([](misc_uninh_props& g) { g.mu_zelvar_pdf_destination = dest_props::dest::string{"b"}; })},
      {"alt a", with([](misc_uninh_props& g) { g.mu_zelvar_alt_text = structure_tree_props::alt_text{"a"}; })},
      {"alt b", with([](misc_uninh_props& g) { g.mu_zelvar_alt_text = structure_tree_props::alt_text{"b"}; })},
      {"expansion text a",
       with([](misc_uninh_props& g) { g.mu_zelvar_expansion_text = structure_tree_props::expansion_text{"a"}; })},
      {"expansion text b",
       with([](misc_uninh_props& g) { g.mu_zelvar_expansion_text = structure_tree_props::expansion_text{"b"}; })},
      {"annotation title a", with_annotation_title("a")},
      {"annotation title b", with_annotation_title("b")},
      {"shadow 1", with([](misc_uninh_props& g) { g.mu_box_shadow = {box::box_shadow0{{1}, {1}, {0}, {0}, rgb(1, 0, 0), false}}; })},
      {"shadow 2", with([](misc_uninh_props& g) { g.mu_box_shadow = {box::box_shadow0{{2}, {1}, {0}, {0}, rgb(1, 0, 0), false}}; })},
  };
  for (const auto& [name, g] : groups) {
    // The copy owns its own strings and lists, so an equal hash shows that these are hashed by
    // value.
    EXPECT_EQ(canon_hash(g), canon_hash(misc_uninh_props(g))) << name;
    // The entries are references into one vector, so comparing addresses skips an entry against
    // itself and nothing else.
    for (const auto& [other, h] : groups)
      if (&g != &h) EXPECT_NE(canon_hash(g), canon_hash(h)) << name << " / " << other;
  }
}

// And groups of other kinds whose images differ alone: a list marker's, a
// background's.
TEST(StyleRecord, GroupsDifferingOnlyByTheirImageHashApart) {
  auto marker = [](std::string_view u) {
    misc_inh_props g = *initial_style()->misc_inh_props;
    g.mi_list_style_image = list_props::list_image_url{resource::locator::parse_absolute(u)};
    return g;
  };
  // The background is a group of its own with its own hash, and its images form a list, here with
  // a single entry.
  auto background = [](std::string_view u) {
    box::background g = *initial_style()->background;
    g.background_image = {box::image_url{resource::locator::parse_absolute(u)}};
    return g;
  };
  EXPECT_EQ(canon_hash(marker("file:///a.png")), canon_hash(marker("file:///a.png")));
  EXPECT_NE(canon_hash(marker("file:///a.png")), canon_hash(marker("file:///b.png")));
  EXPECT_EQ(canon_hash(background("file:///a.png")), canon_hash(background("file:///a.png")));
  EXPECT_NE(canon_hash(background("file:///a.png")), canon_hash(background("file:///b.png")));
}

// Transforms, references to masks, clips and filters, and filter functions
// are set one element at a time as well (a style attribute each).
TEST(StyleRecord, GroupsDifferingOnlyByTheirTransformOrFilterHashApart) {
  auto loc = [](std::string_view u) { return resource::locator::parse_absolute(u); };
  auto transform = [](box::transform_function f) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    g.mu_transform = box::function_list<box::transform_function>{{std::move(f)}};
    return g;
  };
  // The vertical part is fixed at zero, so the horizontal value is what tells two translations
  // apart.
  auto translate = [&](box::translation_value h) { return transform(box::transform_translate{h, box::translation_length{0}}); };
  // The other matrix elements keep their defaults; a hash that left out the translation part would
  // give tx 1 and tx 2 the same value.
  auto matrix_tx = [&](double tx) {
    matrix::matrix m;
    m.tx = tx;
    return transform(box::transform_matrix{m});
  };
  auto filter = [](filter_props::filter0 f) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    g.mu_filter = {std::move(f)};
    return g;
  };
  auto with = [](auto set) {
    misc_uninh_props g = *initial_style()->misc_uninh_props;
    set(g);
    return g;
  };
  auto shadow = [&](double dx) {
    filter_props::drop_shadow d;
    d.dx = dx;
    return filter(filter_props::filter_func{d});
  };
  // The same number turns up in several kinds, for instance translate 1, matrix tx 1, blur 1 and
  // drop shadow 1. As all entries are compared with one another, the kind of function has to enter
  // the hash along with its argument.
  const std::vector<std::pair<const char*, misc_uninh_props>> groups = {
      {"translate 1", translate(box::translation_length{1})},
      {"translate 2", translate(box::translation_length{2})},
      {"translate 50% + 1", translate(box::translation_percent_plus_length{50, 1})},
      {"translate 50% + 2", translate(box::translation_percent_plus_length{50, 2})},
      {"matrix tx 1", matrix_tx(1)},
      {"matrix tx 2", matrix_tx(2)},
      {"mask a", with([&](misc_uninh_props& g) { g.mu_mask = svgstyle::mask::url{loc("file:///d.svg#a")}; })},
      {"mask b", with([&](misc_uninh_props& g) { g.mu_mask = svgstyle::mask::url{loc("file:///d.svg#b")}; })},
      {"clip a", with([&](misc_uninh_props& g) { g.mu_clip_path = svgstyle::clip_path::url{loc("file:///d.svg#a")}; })},
      {"clip b", with([&](misc_uninh_props& g) { g.mu_clip_path = svgstyle::clip_path::url{loc("file:///d.svg#b")}; })},
      {"filter a", filter(filter_props::filter_url{loc("file:///d.svg#a")})},
      {"filter b", filter(filter_props::filter_url{loc("file:///d.svg#b")})},
      {"blur 1", filter(filter_props::filter_func{filter_props::blur{1}})},
      {"blur 2", filter(filter_props::filter_func{filter_props::blur{2}})},
      {"opacity 0.5", filter(filter_props::filter_func{filter_props::opacity{0.5}})},
      {"opacity 0.6", filter(filter_props::filter_func{filter_props::opacity{0.6}})},
      {"hue 10", filter(filter_props::filter_func{filter_props::hue_rotate{10}})},
      {"hue 20", filter(filter_props::filter_func{filter_props::hue_rotate{20}})},
      {"drop shadow 1", shadow(1)},
      {"drop shadow 2", shadow(2)},
  };
  for (const auto& [name, g] : groups) {
    EXPECT_EQ(canon_hash(g), canon_hash(misc_uninh_props(g))) << name;
    for (const auto& [other, h] : groups)
      if (&g != &h) EXPECT_NE(canon_hash(g), canon_hash(h)) << name << " / " << other;
  }
  // Equal numbers hash alike: both zeros, and NaNs whatever their bits.
  const double nan1 = std::bit_cast<double>(0x7ff8000000000001ull), nan2 = std::bit_cast<double>(0x7ff8000000000002ull);
  // A table lookup by hash works only if equal groups have equal hashes. 0.0 and -0.0 compare
  // equal but differ in the sign bit, so hashing the raw bits would file one value twice.
  EXPECT_EQ(matrix_tx(0.0), matrix_tx(-0.0));
  EXPECT_EQ(canon_hash(matrix_tx(0.0)), canon_hash(matrix_tx(-0.0)));
  // Under plain floating-point comparison a NaN does not equal even itself. Group equality has to
  // treat NaNs as equal, or a group holding one would not be found again in the table.
  EXPECT_EQ(matrix_tx(nan1), matrix_tx(nan2));
  EXPECT_EQ(canon_hash(matrix_tx(nan1)), canon_hash(matrix_tx(nan2)));
  EXPECT_EQ(canon_hash(translate(box::translation_percent_plus_length{0.0, 1})),
            canon_hash(translate(box::translation_percent_plus_length{-0.0, 1})));
  EXPECT_EQ(canon_hash(shadow(0.0)), canon_hash(shadow(-0.0)));
}

// Documents give languages element by element too: the group holding the
// override tells them apart.
TEST(StyleRecord, GroupsDifferingOnlyByTheirLanguageHashApart) {
  // An empty optional leaves the initial group as it is, which gives a case without an override to
  // compare with the tagged ones.
  auto group = [](std::optional<std::string_view> t) {
    misc_inh_props g = *initial_style()->misc_inh_props;
    // The result of from_string is dereferenced unchecked, so the tags in the list must be ones
    // that parse.
    if (t) g.mi_zelvar_lang = lang_props::zelvar_lang_override{*language_tag::from_string(*t)};
    return g;
  };
  // The two private-use tags differ in their last character alone, so the whole tag has to reach
  // the hash and not just its first part.
  const std::optional<std::string_view> langs[] = {std::nullopt, "en", "fr", "x-l1", "x-l2"};
  for (const auto& a : langs) {
    EXPECT_EQ(canon_hash(group(a)), canon_hash(group(a)));
    for (const auto& b : langs)
      if (&a != &b) EXPECT_NE(canon_hash(group(a)), canon_hash(group(b))) << a.value_or("none") << " / " << b.value_or("none");
  }
}

// The canonical table of whole styles files a record under its groups'
// identities and its own fields: records differing only by one of those
// fields (a language, a colour, a baseline shift) hash apart, equal ones
// alike.
TEST(StyleRecord, StyleRecordsDifferingOnlyByTheirOwnFieldsHashApart) {
  // Copying the record copies the pointers to its groups, so these records agree on all groups and
  // differ just in the field that set writes.
  auto with = [](auto set) {
    style s = *initial_style();
    set(s);
    return s;
  };
  auto lang = [&](std::string_view t) { return with([&](style& s) { s.zelvar_lang_value = *language_tag::from_string(t); }); };
  auto shift = [&](double v) { return with([&](style& s) { s.vertical_align = box::vertical_align_length{v}; }); };
  auto underline = [&](double r) { return with([&](style& s) { s.text_underline_color = rgb(r, 0, 0); }); };
  // The colour rgb(0.5, 0, 0) is put into the decoration, underline, line-through and overline
  // fields in turn. The four records must hash apart, so the hash has to take in which field holds
  // the colour and not merely that it occurs.
  const std::vector<std::pair<const char*, style>> records = {
      {"initial", with([](style&) {})},
      {"lang en", lang("en")},
      {"lang fr", lang("fr")},
      {"lang x-l1", lang("x-l1")},
      {"middle", with([](style& s) { s.vertical_align = box::vertical_align_keyword::middle; })},
      {"top", with([](style& s) { s.vertical_align = box::vertical_align_keyword::top; })},
      {"shift 1", shift(1)},
      {"shift 2", shift(2)},
      {"column rule red", with([](style& s) { s.column_rule_color = rgb(1, 0, 0); })},
      {"decoration red", with([](style& s) { s.text_decoration_color = rgb(1, 0, 0); })},
      {"decoration 0.5", with([](style& s) { s.text_decoration_color = rgb(0.5, 0, 0); })},
      {"underline 0.5", underline(0.5)},
      {"line-through 0.5", with([](style& s) { s.text_line_through_color = rgb(0.5, 0, 0); })},
      {"overline 0.5", with([](style& s) { s.text_overline_color = rgb(0.5, 0, 0); })},
  };
  using compute_vals::canonical_key_hash;
  for (const auto& [name, a] : records) {
    EXPECT_EQ(canonical_key_hash(a), canonical_key_hash(style(a))) << name;
    for (const auto& [other, b] : records)
      if (&a != &b) EXPECT_NE(canonical_key_hash(a), canonical_key_hash(b)) << name << " / " << other;
  }
  const double nan1 = std::bit_cast<double>(0x7ff8000000000001ull), nan2 = std::bit_cast<double>(0x7ff8000000000002ull);
  // Equality is checked before the hash because the rule runs in that direction: records that
  // compare equal must hash alike. The pairs cover signed zeros and differing NaN bits, in a
  // length and in a colour component.
  for (const auto& [a, b] : {std::pair{shift(0.0), shift(-0.0)}, std::pair{shift(nan1), shift(nan2)},
                             std::pair{underline(0.0), underline(-0.0)}, std::pair{underline(nan1), underline(nan2)}}) {
    EXPECT_EQ(a, b);
    EXPECT_EQ(canonical_key_hash(a), canonical_key_hash(b));
  }
}

TEST(StyleRecord, OrderFollowsTheFieldOrder) {
  auto a = std::make_shared<style>(*initial_style());
  auto b = std::make_shared<style>(*initial_style());
  a->display = box::display(box::display_kind::block);  // field 9
  a->font_size = boxed_float{10};                       // field 13
  b->font_size = boxed_float{20};
  // The font sizes point the other way, 10 against 20, so an order that looked at them first would
  // give the opposite sign.
  EXPECT_TRUE(compare_style(a, b) > 0);  // block after inline decides before the font size
  EXPECT_TRUE(compare_style(b, a) < 0);
  // A separate copy of the initial style, once passed through the canonical table, still compares
  // equal to the initial style.
  EXPECT_TRUE(style_equal(initial_style(), compute_vals::canonical_style(std::make_shared<style>(*initial_style()))));
  EXPECT_TRUE(compare_style(a, a) == 0);
  spec_style root{parent_no{}, {}};
  spec_style child{parent_yes{initial_style()}, {}};
  // The property lists are both empty, so the parent alone decides: a spec style without a parent
  // sorts before one that has a parent.
  EXPECT_TRUE(compare_spec_style(root, child) < 0);
}

TEST(StyleRecord, FirstLineTakesTextButNotBoxProperties) {
  struct row {
    prop_id p;
    const char* value;
    bool applies;
  };
  // Inheritance is not the criterion. In CSS, text-indent and tab-size are inherited but are
  // refused here, while vertical-align and background-color are not inherited and are accepted.
  // Likewise align-items passes and align-self does not.
  const row rows[] = {
      {prop_color, "red", true},           {prop_font_size, "10pt", true},     {prop_line_height, "2", true},
      {prop_letter_spacing, "1pt", true},  {prop_vertical_align, "sub", true}, {prop_background_color, "red", true},
      {prop_text_decoration_line, "underline", true}, {prop_align_items, "center", true},
      {prop_align_self, "center", false},  {prop_text_indent, "1em", false},   {prop_display, "block", false},
      {prop_tab_size, "4", false},         {prop_margin_top, "1pt", false},
  };
  for (const auto& r : rows) EXPECT_EQ(applies_to_first_line(decl(r.p, r.value)), r.applies) << r.value;
  // An empty compound counts as applicable although it has no member that could decide the matter.
  EXPECT_TRUE(applies_to_first_line(property::compound{}));
}

TEST(InitialStyle, OneRecordSharedByAnonymousBoxes) {
  const style_ptr& i = initial_style();
  EXPECT_EQ(i, initial_style());
  EXPECT_EQ(i->font_size.value, 12);
  EXPECT_EQ(orphans(*i), 1);
  EXPECT_TRUE(std::holds_alternative<box::widows_lines>(widows(*i)));
  EXPECT_TRUE(std::holds_alternative<tooltip_props::tooltip_transparent>(zelvar_tooltip(*i).v));
  EXPECT_EQ(border_top_color(*i), rgb(0, 0, 0));
  EXPECT_EQ(font_family(*i), fonts::font_family{"serif"});
  EXPECT_EQ(i->svgstyle->lighting_color, rgb(1, 1, 1));
  EXPECT_EQ(background_origin(*i), box::background_origin{box::box_sizing::padding_box});
  EXPECT_EQ(i->align_self, box::align_items::stretch);

  style_ptr a = anonymous_box_style(i);
  // Both the background and the non-inherited group are the initial style's own, so an anonymous
  // box under it needs no new storage for them.
  EXPECT_TRUE(a->background.same(i->background));
  EXPECT_TRUE(a->misc_uninh_props.same(i->misc_uninh_props));
}

TEST(AnonymousBoxStyle, TakesTheParentsColourAlignmentAndNoCustomProperties) {
  auto p = std::make_shared<style>(*initial_style());
  auto mi = std::make_shared<misc_inh_props>(*p->misc_inh_props);
  mi->mi_color = rgb(1, 0, 0);
  p->misc_inh_props = mi;
  auto mu = std::make_shared<misc_uninh_props>(*p->misc_uninh_props);
  mu->mu_align_items = box::align_items::center;
  // These two values are there to be told apart later: the alignment reaches the anonymous box as
  // its align_self, whereas the text overflow is kept by just one of the two functions.
  mu->mu_text_overflow = box::text_overflow::ellipsis;
  p->misc_uninh_props = mu;
  p->custom_props = custom_props::custom_props(custom_props::value_map{{{"--x"}, value{}}});
  // canonical_style returns a pointer to a const record; the cast merely lets it go back into p.
  // The record may now be shared through the table, so p must not be written to from here on.
  p = std::const_pointer_cast<style>(compute_vals::canonical_style(p));

  style_ptr a = anonymous_box_style(p);
  // The box has no border of its own, with style none and width 0, but its border and underline
  // colours still follow the parent's text colour, red here.
  EXPECT_EQ(border_left_color(*a), rgb(1, 0, 0));
  EXPECT_EQ(border_top_color(*a), rgb(1, 0, 0));
  EXPECT_EQ(border_top_style(*a), box::line_style::none);
  EXPECT_EQ(border_top_width(*a), 0);
  EXPECT_EQ(a->text_underline_color, rgb(1, 0, 0));
  EXPECT_EQ(a->align_self, box::align_items::center);
  EXPECT_TRUE(a->custom_props.entries().empty());
  // The inherited properties are the parent's unchanged, so the group itself is shared and not
  // rebuilt.
  EXPECT_TRUE(a->misc_inh_props.same(p->misc_inh_props));
  EXPECT_EQ(text_overflow(*a), box::text_overflow::clip);
  EXPECT_EQ(text_overflow(*anonymous_box_style_keep_text_overflow(p)), box::text_overflow::ellipsis);
  EXPECT_EQ(anonymous_box_style(initial_style())->align_self, box::align_items::stretch);
}

// Derived styles are remembered per parent: the same parent gets the same
// record, a parent never stands in for another one made later, and the
// answers after the canonical tables empty are the new tables' records.
TEST(AnonymousBoxStyle, RememberedPerParentAndEmptiedWithTheCanonicalTables) {
  // Each call makes a new record that has not been through the canonical table, so equal colours
  // still give parents at different addresses while both are alive.
  const auto coloured = [](double red) {
    auto p = std::make_shared<style>(*initial_style());
    auto mi = std::make_shared<misc_inh_props>(*p->misc_inh_props);
    mi->mi_color = rgb(red, 0, 0);
    p->misc_inh_props = mi;
    return style_ptr(p);
  };
  style_ptr red = coloured(1);
  const style_ptr a = anonymous_box_style(red);
  EXPECT_EQ(anonymous_box_style(red), a);
  // Splitting a table yields the same anonymous style as asking for it directly, pointer for
  // pointer.
  EXPECT_EQ(split_table_style(red).anonymous, a);
  // Dropping this reference may free the parent and let a later one take its address. A memory
  // keyed by the bare address would then answer with the old red style.
  red.reset();
  // Each parent is a temporary that the test gives up at the end of its statement, so addresses
  // are likely to be reused. The shades run from 0 to 0.875 in steps of 0.125, which binary
  // doubles hold exactly, so the colours can be compared without a tolerance.
  for (int i = 0; i < 8; ++i) {
    const double shade = i / 8.0;
    EXPECT_EQ(border_top_color(*anonymous_box_style(coloured(shade))), rgb(shade, 0, 0));
  }

  const style_ptr dark = coloured(0.5);
  const style_ptr before = anonymous_box_style(dark);
  // The test still holds dark and before, so both outlive the emptied tables and can be compared
  // with what is derived afterwards.
  canon::reset();
  const style_ptr after = anonymous_box_style(dark);
  // Contents are compared here because the two records come from different fills of the tables and
  // need not be the same object.
  EXPECT_EQ(*after, *before);
  // Looking up a copy of the old record finds the new one, which shows that after is filed in the
  // refilled table and is not a leftover from before the reset.
  EXPECT_EQ(compute_vals::canonical_style(std::make_shared<style>(*before)), after);
}

TEST(TableSplit, PlacementToTheWrapperDrawingToTheTable) {
  using testing::decl_list;
  style_ptr e = child_of(initial_style(), decl_list{
                                               {prop_display, "table"},
                                               {prop_margin_top, "1em"},
                                               {prop_margin_left, "1em"},
                                               {prop_padding_top, "2pt"},
                                               {prop_border_top_style, "solid"},
                                               {prop_border_top_width, "1pt"},
                                               {prop_position, "relative"},
                                               {prop_overflow, "hidden"},
                                               {prop_clear, "both"},
                                               {prop_page_break_before, "always"},
                                               {prop_flex_direction, "column"},
                                               {prop_text_overflow, "ellipsis"},
                                           },
                       {testing::typed<property::width>(
                            box::spec_width(box::computed_alt<box::width>{box::width_percent{50}})),
                        testing::typed<property::box_sizing>(box::box_sizing::border_box)});
  // The offset's parser is not wired into the dispatcher; the typed value
  // goes in directly.
  e = set_top(e, box::position_offset_length{5});
  // One computed style becomes three: the wrapper takes the table's place in the surrounding
  // layout, the inner table draws the box, and the third serves anonymous boxes.
  table_split t = split_table_style(e);
  const style& w = *t.wrapper;
  const style& tb = *t.table;
  // No font size is declared, so 1em is the initial 12pt and the margin comes to 12.
  EXPECT_EQ(w.margin_top, (box::margin{box::margin_length{12}}));
  EXPECT_TRUE(std::holds_alternative<box::position_relative>(w.position));
  EXPECT_EQ(top(w), (box::position_offset{box::position_offset_length{5}}));
  // Border and padding go to the inner table; left on the wrapper too, they would be applied
  // twice.
  EXPECT_EQ(border_top_width(w), 0);
  EXPECT_EQ(w.padding_top, (box::padding{box::padding_length{0}}));
  EXPECT_EQ(w.display.kind, box::display_kind::table);
  EXPECT_EQ(clear(w), box::clear::both);
  EXPECT_EQ(page_break_before(w), box::page_break::always);
  EXPECT_EQ(overflow(w), box::overflow::visible);

  EXPECT_EQ(border_top_width(tb), 1);
  EXPECT_EQ(tb.padding_top, (box::padding{box::padding_length{2}}));
  // The percentage is passed on unresolved, together with the box sizing that says what the width
  // covers.
  EXPECT_EQ(tb.width, (box::width{box::width_percent{50}}));
  // Margin, position and clear return to their initial values here, as the wrapper already carries
  // them.
  EXPECT_EQ(tb.margin_top, (box::margin{box::margin_length{0}}));
  EXPECT_TRUE(std::holds_alternative<box::position_static>(tb.position));
  // The table display stays on the wrapper, so the inner table has the initial inline kind.
  EXPECT_EQ(tb.display.kind, box::display_kind::inline_);
  EXPECT_EQ(overflow(tb), box::overflow::hidden);
  EXPECT_EQ(box_sizing(tb), box::box_sizing::border_box);
  EXPECT_EQ(clear(tb), box::clear::none);

  // Flex direction and text overflow were declared on the element but go to neither half; both
  // read as initial.
  for (const style* s : {&w, &tb}) {
    EXPECT_EQ(flex_direction(*s), box::flex_direction::flex_row);
    EXPECT_EQ(text_overflow(*s), box::text_overflow::clip);
  }
  EXPECT_EQ(t.anonymous, anonymous_box_style(e));
}

TEST(SpecStyle, CompoundMembersLandInReverseOrder) {
  auto a = decl(prop_margin_top, "1pt");
  auto b = decl(prop_margin_left, "2pt");
  auto c = decl(prop_margin_right, "3pt");
  spec_style s = spec_style_without_props(parent_yes{initial_style()});
  // A property is added at the front of the list. Adding c gives [c]; the compound then adds a and
  // b in turn, giving [a, c] and then [b, a, c], so the member written last comes first.
  s = add_spec_property(c, std::move(s));
  s = add_spec_property(property::compound{{a, b}}, std::move(s));
  // A wrong size stops the test here, before the indexing below could read past the end.
  ASSERT_EQ(s.spec_style_props.size(), 3u);
  EXPECT_EQ(s.spec_style_props[0], b);
  EXPECT_EQ(s.spec_style_props[1], a);
  EXPECT_EQ(s.spec_style_props[2], c);
  EXPECT_TRUE(std::holds_alternative<parent_no>(root_spec_style({}).spec_style_parent));
}

}  // namespace
}  // namespace zelvar::css::style
