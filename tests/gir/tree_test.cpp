#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

#include "gir/gir_clip.h"
#include "gir/gir_invisible_text.h"
#include "gir/gir_simplify.h"
#include "support.h"

namespace {

using namespace zelvar;
using namespace zelvar::gir_test;

const graphics_object a = fill_box(0, 0, 1, 1);
const graphics_object b = fill_box(2, 0, 1, 1);
const graphics_object c = fill_box(4, 0, 1, 1);

TEST(Builders, AppendTable) {
  struct {
    const char* name;
    graphics_object got, expected;
  } cases[] = {
      {"x + empty", append(a, empty()), a},
      {"empty + x", append(empty(), a), a},
      {"empty + compound", append(empty(), seq({a, b})), seq({a, b})},
      {"compound first stays one child", append(seq({a}), b), seq({seq({a}), b})},
      {"compound second lends children", append(a, seq({b, c})), seq({a, b, c})},
      {"compound + compound", append(seq({a, b}), seq({c})), seq({a, b, c})},
      {"list of one", to_graphics_object(std::vector<graphics_object>{a}), a},
      {"empty list", to_graphics_object(std::vector<graphics_object>{}), empty()},
      {"absent optional", to_graphics_object(std::optional<graphics_object>{}), empty()},
      {"reversed list", to_graphics_object(rlist::snoc(rlist::snoc(rlist::rlist<graphics_object>{}, a), b)), seq({a, b})},
      {"with_transform", with_transform(matrix::scale(2, 2), a), save(seq({concat_matrix(matrix::scale(2, 2)), a}))},
      {"with_maybe_clip none", with_maybe_clip_subpath(std::nullopt, a), a},
  };
  for (const auto& t : cases) EXPECT_EQ(t.got, t.expected) << t.name;
  EXPECT_TRUE(append(a, empty()).same_node(a));
  EXPECT_EQ(rect_from_corners({10, 20}, {4, 30}), (subpath{rect{{10, 20}, -6, 10}}));
}

// Appending two lists given up moves their handles; the drawing must be
// the one the lists' own drawings appended make, shape for shape (drawings
// compare by structure: a compound of one more level is another drawing).
TEST(Builders, AppendListsAsTheirDrawings) {
  using list = std::vector<graphics_object>;
  const graphics_object d = fill_box(6, 0, 1, 1);
  const list shapes[] = {
      {},
      {a},
      {empty()},
      {seq({b, c})},
      {seq({})},
      {a, b},
      {seq({a}), c},
      {empty(), empty()},
      {a, seq({b, c}), d},
  };
  for (const list& first : shapes)
    for (const list& second : shapes) {
      const graphics_object expected = append(to_graphics_object(first), to_graphics_object(second));
      list f = first, s = second;
      const graphics_object got = append(std::move(f), std::move(s));
      EXPECT_EQ(got, expected) << first.size() << " then " << second.size();
    }
}

// A path made from a list handed over is the one made from the same list
// lent (which stays as it was), and a one-subpath path the one made from
// its list, for every painting.
TEST(Builders, PathsFromListsHandedOverOrLent) {
  const std::vector<subpath> one{rect{{0, 0}, 1, 2}};
  const std::vector<subpath> two{rect{{0, 0}, 1, 2}, rect{{3, 0}, 1, 1}};
  using lent_builder = graphics_object (*)(const std::vector<subpath>&);
  using handed_builder = graphics_object (*)(std::vector<subpath>&&);
  using one_builder = graphics_object (*)(const subpath&);
  const struct {
    const char* name;
    lent_builder lent;
    handed_builder handed;
    one_builder single;
    path_paint_op paint;
  } cases[] = {
      {"fill nonzero", fill_nonzero_path, fill_nonzero_path, fill_nonzero_subpath, path_paint_op::fill_nonzero},
      {"fill evenodd", fill_evenodd_path, fill_evenodd_path, fill_evenodd_subpath, path_paint_op::fill_evenodd},
      {"stroke", stroke_path, stroke_path, stroke_subpath, path_paint_op::stroke},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto* l : {&one, &two}) {
      const graphics_object lent = c.lent(*l);
      const auto* p = lent.get_if<path_object>();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->subpaths, *l);
      EXPECT_EQ(p->paint, c.paint);
      EXPECT_FALSE(p->maybe_clip);
      EXPECT_EQ(c.handed(std::vector<subpath>(*l)), lent);
    }
    EXPECT_EQ(c.single(one.front()), c.lent(one));
  }
  const graphics_object clip = clip_to_subpath(one.front());
  const auto* p = clip.get_if<path_object>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->subpaths, one);
  EXPECT_EQ(p->maybe_clip, clip_path_op::modify_clip_path_nonzero);
  EXPECT_EQ(p->paint, path_paint_op::nop);
}

TEST(Queries, EmptyModifiesPaintsUnwrap) {
  const graphics_object ann = annotated{seq({empty(), empty()}), truncated_clippath{}};
  const graphics_object no_subpaths = path_object{{}, clip_path_op::modify_clip_path_nonzero, path_paint_op::nop};
  EXPECT_TRUE(is_empty(ann));
  EXPECT_FALSE(is_empty(no_subpaths));
  EXPECT_FALSE(is_empty(save(empty())));
  EXPECT_FALSE(is_empty(text_object{}));
  struct {
    graphics_object g;
    bool modifies, paints_nothing;
  } cases[] = {
      {save(fill_rgb(1, 0, 0)), false, true},
      {transparency_group{{a, std::nullopt, {}}, none{}}, true, false},
      {no_subpaths, true, false},
      {a, false, false},
      {seq({a, fill_rgb(0, 0, 1)}), true, false},
      {concat_matrix(matrix::scale(2, 2)), true, true},
      {text_object{{font(1, 10)}}, true, true},
      {text_object{{show({})}}, false, false},
      {an_image(), false, false},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(modifies_graphics_state(t.g), t.modifies);
    EXPECT_EQ(paints_nothing(t.g), t.paints_nothing);
  }
  EXPECT_EQ(unwrap_single(save(seq({empty(), save(a)}))), a);
  EXPECT_EQ(unwrap_single(seq({a, b})), seq({a, b}));
}

// The filter count moves for each filter node made, a copy of one rebuilt
// included, and for nothing else: walks for filters are skipped on it.
TEST(Queries, FiltersMadeCountsFilterNodes) {
  const auto before = filters_made();
  const graphics_object plain = seq({save(a), annotated{b, truncated_clippath{}}, text_object{{font(1, 10)}}});
  EXPECT_EQ(filters_made(), before);
  const graphics_object f = gir::filter{zelvar::filter::filter_funcs{}, zelvar::filter::not_svg{},
                                        css::filter_props::resolution_auto{}, {},
                                        maybe_add_invisible_text::do_not_add_invisible_text, plain};
  EXPECT_EQ(filters_made(), before + 1);
  const graphics_object shared = f;
  EXPECT_EQ(filters_made(), before + 1);
  gir::filter rebuilt = *f.get_if<gir::filter>();
  rebuilt.content = a;
  const graphics_object g = std::move(rebuilt);
  EXPECT_EQ(filters_made(), before + 2);
}

// Floats order totally: a NaN sorts after every number and equals itself, so
// maps keyed by drawings hold together.
TEST(Order, NanTreesKeyMaps) {
  const graphics_object n1 = gs(set_line_width{NAN});
  const graphics_object n2 = gs(set_line_width{NAN});
  const graphics_object five = gs(set_line_width{5});
  EXPECT_EQ(n1, n2);
  EXPECT_LT(five, n1);
  EXPECT_LT(fill_box(0, 0, 1, 1), fill_box(0, 0, 1, NAN));
  std::map<graphics_object, int> m;
  m[n1] = 1;
  m[n2] = 2;
  m[five] = 3;
  EXPECT_EQ(m.size(), 2u);
  // Alternatives order by declaration: compound first.
  EXPECT_LT(empty(), n1);
}

// A text object is the one sequence of its shared opening and its own
// operations: however the sequence is split, it compares, orders, answers
// the queries and flattens as the same object.
TEST(Order, TextObjectsSplitAnywhereAreOneSequence) {
  const text_object_op f = font(1, 10), g = font(2, 12), s = show({});
  auto opening = [](std::vector<text_object_op> ops) {
    return std::make_shared<const text_object_ops>(ops.begin(), ops.end());
  };
  const text_object flat{{f, g, s}};
  const text_object splits[] = {
      {{g, s}, opening({f})}, {{s}, opening({f, g})}, {{}, opening({f, g, s})}, {{f, g, s}, opening({})}};
  for (const auto& t : splits) {
    EXPECT_EQ(t, flat);
    EXPECT_EQ(t <=> flat, std::weak_ordering::equivalent);
    EXPECT_EQ(std::vector<text_object_op>(t.all().begin(), t.all().end()), (std::vector<text_object_op>{f, g, s}));
    EXPECT_EQ(t.all().size(), 3u);
    EXPECT_EQ(flattened(t).opening, nullptr);
    EXPECT_EQ(flattened(t).ops, flat.ops);
  }
  // Order looks across the split: the opening's operations come first
  // ([g] before [g, f], though its own [g] sorts after [f]).
  EXPECT_LT((text_object{{g}}), (text_object{{f}, opening({g})}));
  EXPECT_NE((text_object{{f}, opening({f})}), (text_object{{f}}));
  // A font set only in the opening still modifies the state; a show only
  // in the opening still paints.
  EXPECT_TRUE(modifies_graphics_state(text_object{{}, opening({f})}));
  EXPECT_FALSE(paints_nothing(text_object{{f}, opening({s})}));
  EXPECT_TRUE(paints_nothing(text_object{{f}, opening({g})}));
}

// A show holds its pieces' glyphs in one list cut at each later piece's
// start, yet compares and orders as the pieces each with a list of its
// own: the first piece's glyphs, then every further piece's place, move
// and glyphs. A piece cut past the list, or ending before it starts, holds
// only what lies inside both its ends.
TEST(Order, ShowsCompareAsTheirPieces) {
  struct piece {
    double pos_x = 0, pdf_dx = 0;
    std::vector<std::uint32_t> glyphs;
  };
  auto glyph = [](std::uint32_t i) { return shown_glyph{nullptr, i, 0.5, 1}; };
  // The show of the pieces (the first piece's place is not kept).
  auto show_of = [&](const std::vector<piece>& pieces) {
    show_strings sh;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      if (j > 0) sh.runs.push_back({pieces[j].pos_x, pieces[j].pdf_dx, sh.glyphs.size()});
      for (std::uint32_t i : pieces[j].glyphs) sh.glyphs.push_back(glyph(i));
    }
    return sh;
  };
  // The order of the pieces as lists of their own.
  using own = std::tuple<geom::real, geom::real, std::vector<shown_glyph>>;
  auto own_of = [&](const std::vector<piece>& pieces) {
    std::vector<own> out;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      std::vector<shown_glyph> gl;
      for (std::uint32_t i : pieces[j].glyphs) gl.push_back(glyph(i));
      out.emplace_back(j == 0 ? 0.0 : pieces[j].pos_x, j == 0 ? 0.0 : pieces[j].pdf_dx, std::move(gl));
    }
    return out;
  };
  const std::vector<std::vector<piece>> shows = {
      {{0, 0, {}}},
      {{0, 0, {1, 2, 3}}},
      {{0, 0, {1, 2}}, {5, -0.02, {3}}},
      {{0, 0, {1}}, {5, -0.02, {2, 3}}},
      {{0, 0, {1, 2}}, {5, -0.03, {3}}},
      {{0, 0, {1, 2}}, {6, -0.02, {3}}},
      {{0, 0, {1, 2}}, {5, NAN, {3}}},
      {{0, 0, {1, 2}}, {5, -0.02, {}}, {7, 0.01, {3}}},
      {{0, 0, {1, 2}}, {5, -0.02, {3}}, {7, 0.01, {}}},
      {{0, 0, {1, 2}}, {5, -0.02, {3, 4}}},
      {{0, 0, {2}}, {5, -0.02, {1}}},
  };
  for (std::size_t x = 0; x < shows.size(); ++x)
    for (std::size_t y = 0; y < shows.size(); ++y) {
      SCOPED_TRACE(testing::Message() << "shows " << x << " and " << y);
      const show_strings a = show_of(shows[x]), b = show_of(shows[y]);
      const auto expected = own_of(shows[x]) <=> own_of(shows[y]);
      EXPECT_EQ(a <=> b, expected);
      EXPECT_EQ(a == b, expected == 0);
    }
  // A start past the end cuts an empty piece; so does one past the next.
  show_strings cut = show_of({{0, 0, {1, 2}}, {5, -0.02, {3}}, {7, 0.01, {}}});
  cut.runs[1].from = 9;
  EXPECT_EQ(cut, show_of({{0, 0, {1, 2}}, {5, -0.02, {3}}, {7, 0.01, {}}}));
  EXPECT_EQ(cut.piece(1).size(), 0u);
  cut.runs[0].from = 7;
  EXPECT_EQ(cut, show_of({{0, 0, {1, 2, 3}}, {5, -0.02, {}}, {7, 0.01, {}}}));
}

// The readers of a text object's operations see its shared opening too: an
// opening of alpha, colour and render mode reads as the flat object would.
TEST(Order, TextObjectReadersSeeTheOpening) {
  const text_object_op alpha = graphics_state{set_alpha_fill{0.5}};
  const text_object_op colour =
      graphics_state{set_color_fill{pdf::color::rgb{1, 0, 0}, conversion::color_conversion_off}};
  const text_object_op mode = text_state{set_text_render_mode{pdf::content::text_render_mode::stroke}};
  const text_object_op f = font(1, 10), s = show({});
  const graphics_object flat = text_object{{alpha, colour, mode, f, s}};
  const graphics_object split =
      text_object{{f, s}, std::make_shared<const text_object_ops>(text_object_ops{alpha, colour, mode})};
  ASSERT_EQ(split, flat);
  const auto flat_of = [](const graphics_object& g) {
    const text_object* t = g.get_if<text_object>();
    return t ? graphics_object(flattened(*t)) : g;
  };
  EXPECT_EQ(flat_of(gir_clip::multiply_alpha_constants(split, 0.5)), flat_of(gir_clip::multiply_alpha_constants(flat, 0.5)));
  EXPECT_NE(gir_clip::multiply_alpha_constants(split, 0.5), split);  // the opening's alpha was scaled
  EXPECT_EQ(gir_simplify::simplify_object(split), gir_simplify::simplify_object(flat));
  EXPECT_EQ(gir_invisible_text::invisible_text(split), gir_invisible_text::invisible_text(flat));
}

// A hundred thousand nested save/restores, and as many left appends, pass
// every walk, comparison and release without overflowing the stack.
TEST(Deep, NestedSavesAndLeftAppends) {
  constexpr int depth = 100000;
  gir_test::fake_fonts fonts;
  graphics_object saves = fill_box(0, 0, 1, 1);
  graphics_object appends = fill_box(0, 0, 1, 1);
  for (int i = 0; i < depth; ++i) {
    saves = save(seq({fill_rgb(1, 0, 0), saves}));
    appends = append(appends, gs(set_line_width{double(i % 7)}));
  }
  graphics_object saves2 = saves;
  for (const graphics_object* g : {&saves, &appends}) {
    EXPECT_TRUE(*g == *g);
    EXPECT_FALSE(is_empty(*g));
    EXPECT_FALSE(paints_nothing(*g));
    (void)modifies_graphics_state(*g);
    const graphics_object s = gir_simplify::simplify_object(*g);
    EXPECT_FALSE(is_empty(s));
    const auto r = gir_clip::clip_extents({}, gir_clip::clip_area{10, 0, 0, 10}, *g, fonts);
    ASSERT_TRUE(r.extent);
    EXPECT_EQ(r.extent->second, (matrix::point{1, 1}));
  }
  // Structurally equal but not shared: the comparison walks all the way down.
  graphics_object other = fill_box(0, 0, 1, 1);
  for (int i = 0; i < depth; ++i) other = save(seq({fill_rgb(1, 0, 0), other}));
  EXPECT_EQ(saves, other);
  EXPECT_EQ(saves <=> other, std::weak_ordering::equivalent);
  saves = empty();
  other = empty();
  appends = empty();
}

// Nodes made on one thread and released on another, after their maker has
// ended, and made again from the blocks such releases leave behind: each
// node keeps its own value throughout.
TEST(Threads, NodesOutliveTheirThread) {
  constexpr int count = 20000;
  auto one = [](int i) { return save(seq({fill_rgb(i % 2, 0, 0), fill_box(i, 0, 1, 1)})); };
  auto build = [&](int first) {
    std::vector<graphics_object> out;
    for (int i = 0; i < count; ++i) out.push_back(one(first + i));
    return out;
  };
  std::vector<graphics_object> made;
  std::thread([&] { made = build(0); }).join();
  for (int i = 0; i < count; i += 997) EXPECT_EQ(made[i], one(i));
  std::vector<graphics_object> again;
  std::thread([&] {
    made.clear();  // released here, then reused by the nodes built next
    again = build(count);
  }).join();
  for (int i = 0; i < count; i += 997) EXPECT_EQ(again[i], one(count + i));
  again.clear();
}

// The pooled lists of text: lists of many sizes live at once, some freed
// and made again from the blocks they leave, others freed on another
// thread after their maker ended, and the largest bypassing the pool. No
// two live lists share storage and each keeps its own values throughout.
TEST(Threads, PooledListsKeepTheirValues) {
  using list = gir::pooled_vector<std::uint64_t>;
  auto make = [](std::uint64_t id, std::size_t n) { return list(n, id); };
  auto intact = [](const std::vector<list>& ls) {
    std::map<const std::uint64_t*, const std::uint64_t*> spans;
    for (std::size_t i = 0; i < ls.size(); ++i) {
      for (std::uint64_t v : ls[i])
        if (v != i) return false;
      if (!ls[i].empty()) spans.emplace(ls[i].data(), ls[i].data() + ls[i].size());
    }
    const std::uint64_t* end = nullptr;
    for (const auto& [b, e] : spans) {
      if (end && b < end) return false;
      end = e;
    }
    return true;
  };
  // Up to 1,200 words: the last lists are past the largest pooled size.
  auto size_of = [](std::size_t i) { return i * 7 % 1201; };
  std::vector<list> lists;
  std::thread([&] {
    for (std::size_t i = 0; i < 600; ++i) lists.push_back(make(i, size_of(i)));
  }).join();
  EXPECT_TRUE(intact(lists));
  std::thread([&] {
    for (std::size_t i = 0; i < lists.size(); i += 2) lists[i] = list();
    for (std::size_t i = 0; i < lists.size(); i += 2) lists[i] = make(i, size_of(i + 1));
    EXPECT_TRUE(intact(lists));
    for (std::size_t i = 1; i < lists.size(); i += 3) lists[i] = list();
  }).join();
  for (std::size_t i = 1; i < lists.size(); i += 3) lists[i] = make(i, size_of(i));
  EXPECT_TRUE(intact(lists));
}

}  // namespace
