// Pattern names, the patterns and forms a drawing uses, the dependency
// graph's writing order and the discovery and writing passes over it.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "support/pattern_requests.h"
#include "support/raised.h"
#include "writepdf/pattern.h"

namespace zelvar::writepdf::pattern {
namespace {

using dep_graph::form_xobject;

// A pure translation, used to make two otherwise equal requests differ in one matrix.
matrix::matrix shift(double x) { return matrix::matrix{1, 0, 0, 1, x, 0}; }

// The same w and h fill both leading pairs, so a test that varies them varies the tiling step too.
// The red content is the same for every tile.
pdf_tiling tile(double w, double h) {
  return pdf_tiling{{w, h}, {w, h}, tiling_gradient{pdf::color::rgb{1, 0, 0}, 1, gir::none{}}};
}

using test::gradient_of;
using test::name_gradient;

// One counter numbers tilings and gradients alike. A request equal to an earlier one gets the old
// name back and doesn't move the counter, so after F2Pat1 is asked for twice the next new pattern
// is F2Pat2. The transforms belong to the request as much as the tile does.
TEST(PatternNames, EqualRequestsShareANameAndGradientsGetMasksAndMeasures) {
  pattern_map m = new_pattern_map("F2Pat");
  auto name_tile = [&](const pdf_tiling& t, const matrix::matrix& page) {
    return get_pattern_id(t, conversion::color_conversion_off, matrix::identity(), {matrix::identity()}, page, m);
  };
  EXPECT_EQ(name_tile(tile(10, 20), matrix::identity()), "F2Pat1");
  EXPECT_EQ(name_tile(tile(10, 20), matrix::identity()), "F2Pat1") << "same tile and transforms";
  EXPECT_EQ(name_tile(tile(10, 20), shift(5)), "F2Pat2") << "another page transform";
  EXPECT_EQ(name_tile(tile(10, 21), matrix::identity()), "F2Pat3");

  const auto linear = gradient::linear{0, 0, 1, 0};
  const auto radial = gradient::radial{0, 0, 0, 0, 0, 1};
  // Full opacity needs no soft mask, so the second half of the pair is empty; at 0.5 below there
  // is one.
  auto opaque = name_gradient(gradient_of(linear, 1), m);
  EXPECT_EQ(opaque, (std::pair<std::string, std::optional<pdf::content::soft_mask_for_gradient_pattern>>{
                        "F2Pat4", std::nullopt}));
  auto translucent = name_gradient(gradient_of(linear, 0.5), m);
  ASSERT_TRUE(translucent.second);
  EXPECT_EQ(translucent.second->id, translucent.first) << "the soft mask carries the pattern's name";
  EXPECT_EQ(name_gradient(gradient_of(linear, 0.5), m), translucent) << "asked again: same name and mask";
  auto round = name_gradient(gradient_of(radial, 1), m).first;
  auto repeating = name_gradient(gradient_of(linear, 1, gradient::spread_method::spreadmethod_repeat), m).first;
  // Extents are collected by name for the gradients that need measuring. The opaque and
  // translucent linear ones made earlier are in the same map and must not show up.
  EXPECT_EQ(patterns_requiring_extents(m), (std::set<std::string>{round, repeating}))
      << "radial and repeating gradients are measured, a padded linear one is not";
  ASSERT_NE(lookup_pattern(round, m), nullptr);
  EXPECT_TRUE(std::holds_alternative<gradient_pattern>(*lookup_pattern(round, m)));
  // An unknown name gives a null pointer here, whereas discover_dependencies raises an error for
  // one.
  EXPECT_EQ(lookup_pattern("Pat99", m), nullptr);

  // Planted by hand, because only gradients get masks. The repeated tile request then finds a mask
  // under its name and must raise an error.
  m.soft_masks.emplace("F2Pat1", pdf::content::soft_mask_for_gradient_pattern{"F2Pat1"});
  EXPECT_EQ(test_support::raised_by([&] { name_tile(tile(10, 20), matrix::identity()); }),
            "get_pattern_id: soft mask for tiling pattern");
}

TEST(PatternNames, StepsADictionaryWouldWriteAsZeroAreRefused) {
  // /XStep 0 is no pattern: a step the four-decimal numbers cannot hold
  // never gets a name (and so never reaches the file).
  pattern_map m = new_pattern_map("Pat");
  // NaN needs its own row: every ordered comparison with it is false, so a bare test for less than
  // 0.0001 would let it through. 0.00004 is positive, but with four decimals it is written as 0.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const auto& [w, h] : std::vector<std::pair<double, double>>{
           {0, 10}, {10, 0}, {0.00004, 10}, {10, -1}, {nan, 10}, {10, inf}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    EXPECT_EQ(test_support::raised_by([&] {
                get_pattern_id(tile(w, h), conversion::color_conversion_off, matrix::identity(),
                               {matrix::identity()}, matrix::identity(), m);
              }),
              "get_pattern_id: tiling step below 0.0001");
  }
  // A refused request uses up no number, so the first accepted tile below is Pat1.
  EXPECT_EQ(m.pattern_counter, 0);
  // The limit itself is accepted: 0.0001 is the smallest step that four decimals can hold.
  EXPECT_EQ(get_pattern_id(tile(0.0001, 10), conversion::color_conversion_off, matrix::identity(),
                           {matrix::identity()}, matrix::identity(), m),
            "Pat1");
}

TEST(PatternNames, ExtentsUnite) {
  pattern_map m = new_pattern_map("Pat");
  gir_clip::pattern_and_soft_mask_extents a, b;
  a.pattern_extents["Pat1"] = {{0, 0}, {10, 10}};
  b.pattern_extents["Pat1"] = {{-5, 2}, {8, 20}};
  b.soft_mask_extents[{"Pat1"}] = {{1, 1}, {2, 2}};
  merge_extents(a, m);
  merge_extents(b, m);
  // The union takes the smaller lower corner and the larger upper one, each coordinate on its own:
  // -5 and 0 below, 10 and 20 above. The soft mask box, found in just one of the two, is kept as
  // it is.
  EXPECT_EQ(m.pattern_extents.at("Pat1"), (gir_bbox::corners{{-5, 0}, {10, 20}}));
  EXPECT_EQ(m.soft_mask_extents.at({"Pat1"}), (gir_bbox::corners{{1, 1}, {2, 2}}));
}

gir::graphics_object fill_with(const std::string& pattern) {
  return gir::to_graphics_object(gir::graphics_state_op{gir::set_color_fill{pdf::color::pattern{pattern}, {}}});
}
gir::graphics_object stroke_with(const std::string& pattern) {
  return gir::to_graphics_object(gir::graphics_state_op{gir::set_color_stroke{pdf::color::pattern{pattern}, {}}});
}
// The form carries its body with it, so a walk could enter it; the tests use this to show that it
// doesn't.
gir::graphics_object draw_form(const std::string& name, const gir::graphics_object& body) {
  return gir::form_xobject_do{{name}, gir::form_xobject{body, matrix::identity(), {{0, 0}, {1, 1}}}};
}

// Each pattern is named after the place it is used in, so a missing name shows which branch the
// walk skipped. Saved state, text operators, a group's body and the group's mask all count, and
// both fill and stroke colours do. The plain black fill adds nothing.
TEST(PatternDependencies, WhatADrawingUses) {
  gir::text_object text;
  text.ops.push_back(gir::graphics_state{gir::set_color_fill{pdf::color::pattern{"InText"}, {}}});
  gir::transparency_group group;
  group.group.transp_group_body = fill_with("InGroup");
  group.mask = gir::soft_mask_from_group{{fill_with("InMask"), std::nullopt, {}}, gir::luminosity{}};
  const gir::graphics_object drawing = gir::to_graphics_object(std::vector<gir::graphics_object>{
      fill_with("Fill"), gir::save(stroke_with("Saved")), gir::to_graphics_object(text), group,
      draw_form("Fm1", fill_with("InsideTheForm")),
      gir::to_graphics_object(gir::graphics_state_op{gir::set_color_fill{pdf::color::rgb{0, 0, 0}, {}}})});
  used_resources used = used_patterns_and_forms(drawing);
  EXPECT_EQ(used.patterns, (std::set<std::string>{"Fill", "Saved", "InText", "InGroup", "InMask"}));
  // The form's name is reported, but InsideTheForm is missing from the patterns above: what a form
  // uses has to be found by expanding the form itself.
  EXPECT_EQ(used.forms, (std::set<gir::form_xobject_id>{{"Fm1"}})) << "the walk does not enter forms";

  // Deep nesting is walked without recursion.
  gir::graphics_object deep = fill_with("Deep");
  for (int i = 0; i < 100000; ++i) deep = gir::save(deep);
  EXPECT_EQ(used_patterns_and_forms(deep).patterns, (std::set<std::string>{"Deep"}));
}

// Turns names into queue elements in the given order, as an expected result or as an order to
// write.
std::vector<queue_element> pats(std::initializer_list<const char*> names) {
  std::vector<queue_element> out;
  for (const char* n : names) out.push_back(dep_graph::pattern{n});
  return out;
}

TEST(PatternDependencies, WritingOrder) {
  dep_graph::dep_graph g = dep_graph::empty();
  // The arguments are the user, the patterns it uses and the forms it uses. B never gets a call of
  // its own but still appears in the order. Users come first because writing one reserves the
  // references by which write_in_order knows what else is needed.
  dep_graph::add_dependencies(dep_graph::pattern{"A"}, {"B"}, {}, g);
  EXPECT_EQ(dep_graph::write_order(g), pats({"A", "B"})) << "a user before what it uses";

  // Top uses Y, Y uses X and Z, and X uses Y again. X and Y can't be put in order by use, so they
  // are handled as one component between Top and Z.
  dep_graph::dep_graph cycle = dep_graph::empty();
  dep_graph::add_dependencies(dep_graph::pattern{"Top"}, {"Y"}, {}, cycle);
  dep_graph::add_dependencies(dep_graph::pattern{"Y"}, {"X", "Z"}, {}, cycle);
  dep_graph::add_dependencies(dep_graph::pattern{"X"}, {"Y"}, {}, cycle);
  auto order = dep_graph::write_order(cycle);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], queue_element{dep_graph::pattern{"Top"}});
  // Y is reached first from Top, yet X precedes it: within a cycle the order follows the names,
  // not the way the walk arrived.
  EXPECT_EQ((std::vector<queue_element>(order.begin() + 1, order.begin() + 3)), pats({"X", "Y"}))
      << "the cycle together, in name order";
  EXPECT_EQ(order[3], queue_element{dep_graph::pattern{"Z"}});

  dep_graph::dep_graph mixed = dep_graph::empty();
  // The form uses P and itself, and P uses the form, so both fall into one component.
  dep_graph::add_dependencies(form_xobject{{"Fm1"}}, {"P"}, {{"Fm1"}}, mixed);
  dep_graph::add_dependencies(dep_graph::pattern{"P"}, {}, {{"Fm1"}}, mixed);
  EXPECT_EQ(dep_graph::write_order(mixed),
            (std::vector<queue_element>{dep_graph::pattern{"P"}, form_xobject{{"Fm1"}}}))
      << "patterns before forms inside one component";

  // A chain of 100,000 is ordered without recursion.
  dep_graph::dep_graph chain = dep_graph::empty();
  for (int i = 0; i < 100000; ++i)
    dep_graph::add_dependencies(dep_graph::pattern{"P" + std::to_string(i)}, {"P" + std::to_string(i + 1)}, {}, chain);
  auto long_order = dep_graph::write_order(chain);
  // 100,000 links join 100,001 patterns; the last one appears just as a dependency.
  ASSERT_EQ(long_order.size(), 100001u);
  EXPECT_EQ(long_order.front(), queue_element{dep_graph::pattern{"P0"}});
  EXPECT_EQ(long_order.back(), queue_element{dep_graph::pattern{"P100000"}});
}

// Runs the whole path: name the patterns, reserve what the content uses, fill the first queue,
// discover dependencies, order them and write. Discovery must build only what can be reached from
// the queue.
TEST(PatternDependencies, DiscoveryAndWriting) {
  test::memory_pdf pdf;
  pdf::pdf_writer& w = pdf.w();
  pattern_map m = new_pattern_map("Pat");
  auto name_tile = [&](double size) {
    return get_pattern_id(tile(size, size), conversion::color_conversion_off, matrix::identity(),
                          {matrix::identity()}, matrix::identity(), m);
  };
  // Four tiles are named, but just the first two are referenced below.
  const std::string a = name_tile(1), c = name_tile(2), unused_inner = name_tile(3), unreferenced = name_tile(4);
  const std::string b = name_gradient(gradient_of(gradient::linear{0, 0, 1, 0}, 1), m).first;
  // A's tile uses gradient B and form Fm1; C's tile uses Fm1 too; the tile
  // nobody references uses a pattern of its own.
  std::map<std::string, gir::graphics_object> tiles{
      {a, gir::to_graphics_object(std::vector<gir::graphics_object>{fill_with(b), draw_form("Fm1", gir::empty())})},
      {c, draw_form("Fm1", gir::empty())},
      {unreferenced, fill_with(unused_inner)}};
  int tiles_built = 0, forms_expanded = 0;
  // The map has no entry for unused_inner, so building that tile would throw. The unreferenced
  // tile does have one, so it is the count that shows it was left alone.
  auto build = [&](const std::string& name, const tiling_pattern&) {
    ++tiles_built;
    return tiling_pattern_object{tiles.at(name), false};
  };
  auto form = [&](const gir::form_xobject_id&) {
    ++forms_expanded;
    return gir::empty();
  };
  // Asking for a named reference reserves it, which is what marks a pattern as used when the first
  // queue is formed.
  pdf::get_named_ref(w, a);  // written content referenced A and C only
  pdf::get_named_ref(w, c);
  std::deque<queue_element> first = first_queue(m, {{"Fm1"}}, w);
  // A and C from the reserved names plus the form passed in. Gradient B isn't queued yet, as
  // nothing has reserved it; discovery finds it through A's tile.
  EXPECT_EQ(first.size(), 3u);
  discovered d = discover_dependencies(first, m, build, form);
  EXPECT_EQ(tiles_built, 2);
  EXPECT_EQ(forms_expanded, 1) << "a form drawn in two tiles is expanded once";
  EXPECT_EQ(d.objects.count(unreferenced), 0u);
  EXPECT_EQ(d.objects.count(unused_inner), 0u);
  EXPECT_TRUE(std::holds_alternative<gradient_pattern_object>(d.objects.at(b)));
  auto order = dep_graph::write_order(d.graph);
  // Gives the index of an element in the writing order, so that two positions can be compared.
  auto pos = [&](const queue_element& x) { return std::find(order.begin(), order.end(), x) - order.begin(); };
  EXPECT_LT(pos(dep_graph::pattern{a}), pos(dep_graph::pattern{b}));
  EXPECT_LT(pos(dep_graph::pattern{a}), pos(form_xobject{{"Fm1"}}));

  // Writing: A's Resources reserve B and Fm1, so all of them are written,
  // each once; nothing reserved is left unwritten.
  std::vector<std::string> written;
  write_in_order(order, w, [&](const queue_element& x, pdf::ref) {
    if (const auto* p = std::get_if<dep_graph::pattern>(&x)) {
      written.push_back(p->name);
      // Stands in for writing A's resources. B has no reference until this point and is written
      // only because its turn comes after A's.
      if (p->name == a) {
        pdf::get_named_ref(w, b);
        pdf::get_named_ref(w, "Fm1");
      }
    } else {
      written.push_back(std::get<form_xobject>(x).id.name);
    }
  });
  // Only the set of names and their number matter here, so both lists are sorted. A name written
  // twice would still make them differ.
  std::sort(written.begin(), written.end());
  std::vector<std::string> expected{a, b, c, "Fm1"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
}

// Members of a cycle reserved after their turn are still written, once.
TEST(PatternDependencies, LateReservationsInACycleAreWritten) {
  test::memory_pdf pdf;
  pdf::pdf_writer& w = pdf.w();
  // Y alone is reserved at the start. X comes first in the order but is passed over for lack of a
  // reference, until writing Y reserves it; a single pass would leave that reference without an
  // object.
  pdf::get_named_ref(w, "Y");
  std::vector<std::string> written;
  write_in_order(pats({"X", "Y"}), w, [&](const queue_element& x, pdf::ref) {
    const std::string& name = std::get<dep_graph::pattern>(x).name;
    written.push_back(name);
    if (name == "Y") pdf::get_named_ref(w, "X");  // Y's tile uses X, whose turn has passed
  });
  EXPECT_EQ(written, (std::vector<std::string>{"Y", "X"}));
  EXPECT_EQ(test_support::raised_by([&] {
              pattern_map m = new_pattern_map("Pat");
              // Both callbacks are left empty: the name is looked up first, and the lookup error
              // is raised before either would be called.
              discover_dependencies({dep_graph::pattern{"Nope"}}, m, {}, {});
            }),
            "discover_dependencies: unknown pattern Nope");
}

}  // namespace
}  // namespace zelvar::writepdf::pattern
