#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/abort.h"
#include "fonts/font_context.h"
#include "pdf/content_item.h"
#include "support.h"

namespace zelvar::paint_test {
namespace {

using namespace gir;
using writepdf::writegir::glyphs_to_string;

graphics_object fill(pdf::color::color c) {
  return graphics_state{set_color_fill{std::move(c), conversion::color_conversion_off}};
}

TEST(WriteGir, PathOperatorsInOrder) {
  path_object p{{moveto{{0, 0}, segments{{lineto{{10, 0}}, curveto{{10, 5}, {5, 10}, {0, 10}}}, true}},
                 rect{{1, 2}, 3, 4}},
                clip_path_op::modify_clip_path_evenodd, path_paint_op::nop};
  EXPECT_EQ(write_form(p),
            "0.0000 0.0000 m\n10.0000 0.0000 l\n10.0000 5.0000 5.0000 10.0000 0.0000 10.0000 c\nh\n"
            "1.0000 2.0000 3.0000 4.0000 re\nW*\nn\n");
  // A zero-length subpath keeps its square cap visible with a tiny run.
  EXPECT_EQ(write_form(path_object{{moveto{{10, 20}, degenerate_square_cap{}}}, std::nullopt, path_paint_op::stroke}),
            "10.0000 20.0000 m\n10.0005 20.0000 l\nS\n");
  struct {
    path_paint_op op;
    const char* text;
  } paints[] = {{path_paint_op::fill_nonzero, "f"},
                {path_paint_op::fill_evenodd, "f*"},
                {path_paint_op::fill_nonzero_then_stroke, "B"},
                {path_paint_op::fill_evenodd_then_stroke, "B*"}};
  for (const auto& c : paints)
    EXPECT_EQ(write_form(path_object{{rect{{0, 0}, 1, 1}}, clip_path_op::modify_clip_path_nonzero, c.op}),
              std::string("0.0000 0.0000 1.0000 1.0000 re\nW\n") + c.text + "\n");
}

TEST(WriteGir, StateOperatorsAreSuppressedWhenInForce) {
  stream s;
  graphics_object tree = compound{{fill(pdf::color::rgb{1, 0, 0}), fill(pdf::color::rgb{1, 0, 0}),
                                   save(compound{{fill(pdf::color::rgb{0, 1, 0})}}), fill(pdf::color::rgb{1, 0, 0}),
                                   concat_matrix_precision({1, 0, 0, 1, 5, 6}, pdf::content::precision::default_precision),
                                   special_op(modify_transform_matrix_int{{2, 0, 0, 2, 1, 1}})}};
  EXPECT_EQ(s.form(tree),
            "1.0000 0.0000 0.0000 rg\nq\n0.0000 1.0000 0.0000 rg\nQ\n"
            "1.0000 0.0000 0.0000 1.0000 5.0000 6.0000 cm\n2 0 0 2 1 1 cm\n");
}

TEST(WriteGir, ColourPreparation) {
  // A Separation the document has no colour space for paints black.
  EXPECT_EQ(write_form(fill(pdf::color::separation{{"Gold"}, 0.5})), "0 g\n");
  stream s;
  s.colorspaces.sep_devn_colorspace_refs[{{"Gold"}}] = pdf::ref{12};
  EXPECT_NE(s.form(fill(pdf::color::separation{{"Gold"}, 0.5})), "0 g\n");
  // Converted components name the device space unless the destination is
  // an embedded profile.
  EXPECT_EQ(write_form(fill(pdf::color::converted_color{pdf::color::components_cmyk{0, 0, 0, 1}})),
            "0.0000 0.0000 0.0000 1.0000 k\n");
  auto kept = writepdf::writegir::prepare_converted_color(
      pdf::color::converted_color{pdf::color::components_gray{0.5}}, colorconv::simple_colorconv_dest::icc_ref, {});
  EXPECT_TRUE(std::holds_alternative<pdf::color::converted_color>(kept));
}

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(WriteGir, GlyphStrings) {
  using writepdf::writegir::codes_to_string;
  using writepdf::writegir::glyph_code;
  const glyph_code c254{fonts::macroman_char{254}}, c255{fonts::macroman_char{255}}, paren{fonts::macroman_char{'('}},
      by_index{fonts::glyph_index_as_code{}, 7}, cid{fonts::cff_cid{0x1234}}, custom{fonts::cff_custom{'A'}};
  auto text = [&](const pdf::content::string_to_show& s) {
    pdf::buffer_t out(nullptr, 16);
    pdf::content::write_string_to_show(out, s);
    return std::string(out.view());
  };
  // A byte string opening with 254, 255 would read as UTF-16: hex instead.
  EXPECT_EQ(text(codes_to_string(fonts::macroman_encoding{}, {c254, c255, paren})), "<FEFF28>");
  EXPECT_EQ(text(codes_to_string(fonts::macroman_encoding{}, {paren, c255})), "(\\(\xff)");
  EXPECT_EQ(text(codes_to_string(fonts::identity_encoding{}, {by_index, cid})), "<00071234>");
  EXPECT_EQ(text(codes_to_string(fonts::simple_identity_encoding{}, {by_index})), "<07>");
  // One-byte identity codes: a glyph shown by index writes its new index, a
  // CID its CID (not its new index); other kinds fail as the two-byte ones.
  const glyph_code by_index_ab{fonts::glyph_index_as_code{}, 0xAB}, cid_12{fonts::cff_cid{0x12}, 0x34};
  EXPECT_EQ(text(codes_to_string(fonts::simple_identity_encoding{}, {by_index_ab, cid_12})), "<AB12>");
  EXPECT_EQ(message_of([&] { codes_to_string(fonts::simple_identity_encoding{}, {c254}); }),
            "glyph_get_identity: macroman_char(254)");
  EXPECT_EQ(message_of([&] { codes_to_string(fonts::identity_encoding{}, {custom}); }),
            "glyph_get_identity: cff_custom(65)");
  EXPECT_EQ(text(codes_to_string(fonts::custom_encoding{fonts::original_encoding::macroman_original_encoding, {}},
                                 {custom})),
            "(A)");
  EXPECT_EQ(text(codes_to_string(fonts::custom_encoding{fonts::original_encoding::unspecified_original_encoding, {}},
                                 {custom})),
            "<41>");
  EXPECT_EQ(message_of([&] { codes_to_string(fonts::identity_encoding{}, {c254}); }),
            "glyph_get_identity: macroman_char(254)");
  EXPECT_EQ(message_of([&] { codes_to_string(fonts::macroman_encoding{}, {cid}); }), "glyph_get_macroman: cff_cid(4660)");
  EXPECT_EQ(message_of([&] { codes_to_string(fonts::custom_encoding{}, {by_index}); }),
            "glyph_get_custom: glyph_index_as_code");
  // A glyph no subfont holds: fonts were not prepared for output.
  EXPECT_NE(message_of([&] { writepdf::writegir::glyphs_to_string(fonts::macroman_encoding{}, {gir::shown_glyph{}}); })
                .find("no subfont"),
            std::string::npos);
}

TEST(WriteGir, TextObjects) {
  // Glyphs without a used font stand in for shown text: only the TJ layout
  // is checked here, so the runs are empty.
  show_strings sh{fonts::macroman_encoding{}, css::box::writing_mode::horizontal, {}, {}, {{0, 0, {}}, {0, 0.25, {}}}};
  // A run with no adjustment continues on the same line.
  EXPECT_EQ(write_form(text_object{{text_show{sh}}}), "BT\n[()()\n250.0000 ()] TJ\nET\n");
  sh.runs.pop_back();
  EXPECT_EQ(write_form(text_object{{text_show{sh}, text_position{move_text_position{{1, 2}}}}}),
            "BT\n[()()] TJ\n1.0000 2.0000 Td\nET\n");
}

// The shows of a text object are written straight from the glyphs' codes
// into the writer's batch, and a show in an opening through the codes'
// bytes; both must write the same text: hex and byte-list strings, codes
// wider than a byte, bytes escaped or opening as UTF-16, one string or
// several, strings at and past the size of the batch, and strings that
// fill a batch already holding an earlier word.
TEST(WriteGir, ShowsWrittenInPlaceAsThroughTheirBytes) {
  // Glyph i of a font with `code_of(i)`'s code and new index 0x1A0 + i.
  auto font_of = [](const std::function<fonts::pdf_index(std::uint16_t)>& code_of) {
    auto font = std::make_shared<fonts::used_font>();
    fonts::subfont sub;
    sub.id = 1;
    for (std::uint16_t i = 0; i < 600; ++i) {
      fonts::used_glyph u;
      u.index = i;
      u.new_index = static_cast<std::uint16_t>(0x1A0 + i);
      u.pdf_index = code_of(i);
      sub.glyphs.push_back(u);
    }
    font->subfonts.push_back(sub);
    return font;
  };
  // By index, or from 500 on a CID.
  const auto identity = font_of([](std::uint16_t i) -> fonts::pdf_index {
    if (i >= 500) return fonts::cff_cid{0x12F0 + i};
    return fonts::glyph_index_as_code{};
  });
  const auto roman = font_of([](std::uint16_t i) { return fonts::macroman_char{i % 256}; });
  const auto custom = font_of([](std::uint16_t i) { return fonts::cff_custom{i % 256}; });
  // CIDs past 16 bits, which no note can carry.
  const auto wide_cid = font_of([](std::uint16_t i) { return fonts::cff_cid{0xFFFE + i}; });
  auto glyphs = [](const std::shared_ptr<fonts::used_font>& f, std::size_t n, std::uint32_t from = 0) {
    glyph_list out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({f.get(), static_cast<std::uint32_t>((from + i) % 600), 0.5, 1});
    return out;
  };
  auto list = [](const std::shared_ptr<fonts::used_font>& f, std::vector<std::uint32_t> indices) {
    glyph_list out;
    for (std::uint32_t i : indices) out.push_back({f.get(), i, 0.5, 1});
    return out;
  };
  auto show = [&](fonts::font_pdf_encoding e, glyph_list first, std::vector<glyph_list> more = {}) {
    show_strings sh{std::move(e), css::box::writing_mode::horizontal, {}, std::move(first), {}};
    for (std::size_t i = 0; i < more.size(); ++i) {
      sh.runs.push_back({0, 0.25 * double(i + 1), sh.glyphs.size()});
      sh.glyphs.insert(sh.glyphs.end(), more[i].begin(), more[i].end());
    }
    return text_show{std::move(sh)};
  };
  // A show whose pieces start at `starts` among its glyphs, whatever their
  // order.
  auto cut = [](fonts::font_pdf_encoding e, glyph_list all, std::vector<std::size_t> starts) {
    show_strings sh{std::move(e), css::box::writing_mode::horizontal, {}, std::move(all), {}};
    for (std::size_t i = 0; i < starts.size(); ++i) sh.runs.push_back({0, 0.25 * double(i + 1), starts[i]});
    return text_show{std::move(sh)};
  };
  const fonts::font_pdf_encoding one = fonts::simple_identity_encoding{}, two = fonts::identity_encoding{},
                                 mac = fonts::macroman_encoding{},
                                 cust = fonts::custom_encoding{fonts::original_encoding::macroman_original_encoding, {}},
                                 cust_hex = fonts::custom_encoding{};
  const auto& i = identity;
  // The glyphs with their codes noted for encodings of `kind` as a painter
  // notes them from their records, or with a code no record gives.
  auto noted = [](glyph_list gl, const std::shared_ptr<fonts::used_font>& f, std::uint8_t kind) {
    for (auto& g : gl) g.note = writepdf::text::note_of(f->subfonts.front().glyphs[g.index], kind);
    return gl;
  };
  auto noted_wrongly = [](glyph_list gl, std::uint8_t kind) {
    for (auto& g : gl) g.note = std::uint32_t{kind} << 16 | 0x4142;
    return gl;
  };
  glyph_list half_noted = noted(glyphs(i, 6, 497), i, 2);
  half_noted[1].note = half_noted[4].note = 0;
  // From the third glyph on, left to the writer's lookup.
  const glyph_list wide_noted = noted(glyphs(wide_cid, 4), wide_cid, 2);
  EXPECT_NE(wide_noted[1].note, 0u);
  EXPECT_EQ(wide_noted[2].note, 0u);
  EXPECT_EQ(wide_noted[3].note, 0u);
  struct row {
    const char* what;
    std::vector<text_show> words;  // each a text object of its own, side by side
  };
  const row rows[] = {
      {"one-byte codes, by index and by CID", {show(one, glyphs(i, 6, 497))}},
      {"two-byte codes, by index and by CID", {show(two, glyphs(i, 6, 497))}},
      {"a justified show", {show(one, glyphs(i, 3)), show(two, glyphs(i, 2), {glyphs(i, 4, 10), glyphs(i, 1, 550)})}},
      {"empty strings", {show(one, {}), show(two, glyphs(i, 1), {{}}), show(mac, {})}},
      // A justified show's pieces are written by a loop of their own for
      // each way an encoding writes its codes.
      {"justified shows in every kind of encoding",
       {show(mac, glyphs(roman, 3), {glyphs(roman, 2, 40), list(roman, {254, 255})}),
        show(cust, glyphs(custom, 2), {glyphs(custom, 3, 7)}), show(cust_hex, glyphs(custom, 2), {glyphs(custom, 3, 7)}),
        show(two, noted(glyphs(i, 3), i, 2), {noted(glyphs(i, 2, 498), i, 2), glyphs(i, 600)})}},
      {"pieces starting past the glyphs or before the piece before",
       {cut(one, glyphs(i, 4), {6}), cut(two, glyphs(i, 4), {3, 1, 9}), cut(one, glyphs(i, 5), {2, 2, 7, 4})}},
      {"every byte as a byte list and in hex",
       {show(mac, glyphs(roman, 256)), show(cust, glyphs(custom, 256)), show(cust_hex, glyphs(custom, 256))}},
      {"bytes opening as UTF-16, alone and after a move",
       {show(mac, list(roman, {254, 255, 40})), show(cust, list(custom, {254, 255})),
        show(mac, list(roman, {41}), {list(roman, {254, 255}), list(roman, {254}), list(roman, {255, 254})})}},
      {"the longest one-byte strings a batch holds, and one more glyph",
       {show(one, glyphs(i, 1023)), show(one, glyphs(i, 1024)), show(mac, list(roman, std::vector<std::uint32_t>(1023, 40))),
        show(mac, list(roman, std::vector<std::uint32_t>(1024, 65)))}},
      {"the longest two-byte string a batch holds, and one more glyph",
       {show(two, glyphs(i, 511)), show(two, glyphs(i, 512))}},
      {"codes noted by the painter, in every kind of encoding",
       {show(one, noted(glyphs(i, 6, 497), i, 2)), show(two, noted(glyphs(i, 6, 497), i, 2)),
        show(mac, noted(glyphs(roman, 256), roman, 1)), show(cust, noted(glyphs(custom, 256), custom, 3)),
        show(cust_hex, noted(glyphs(custom, 256), custom, 3)), show(two, half_noted)}},
      {"CIDs past 16 bits among noted codes", {show(two, wide_noted), show(one, wide_noted)}},
      {"noted bytes opening as UTF-16", {show(mac, noted(list(roman, {254, 255, 40}), roman, 1))}},
      {"codes noted for another kind of encoding",
       {show(one, noted_wrongly(glyphs(i, 3), 1)), show(two, noted_wrongly(glyphs(i, 3), 3)),
        show(mac, noted_wrongly(glyphs(roman, 3), 2)), show(cust, noted_wrongly(glyphs(custom, 3), 1))}},
      {"strings that fill a batch holding earlier words",
       {show(one, glyphs(i, 400)), show(two, glyphs(i, 300)), show(one, glyphs(i, 10), {glyphs(i, 700), glyphs(i, 5)}),
        show(mac, glyphs(roman, 500)), show(mac, glyphs(roman, 600))}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<graphics_object> in_place, through_bytes;
    for (const auto& w : r.words) {
      in_place.push_back(text_object{{w}});
      through_bytes.push_back(text_object{{}, std::make_shared<const text_object_ops>(text_object_ops{w})});
    }
    EXPECT_EQ(write_form(compound{std::move(in_place)}), write_form(compound{std::move(through_bytes)}));
  }
  // A code of another kind fails as it does through the bytes, and a glyph
  // in no subfont too.
  identity->subfonts.front().glyphs[3].pdf_index = fonts::macroman_char{65};
  for (const auto& e : {one, two}) {
    EXPECT_EQ(message_of([&] { write_form(text_object{{show(e, glyphs(i, 5))}}); }),
              "glyph_get_identity: macroman_char(65)");
    EXPECT_NE(message_of([&] { write_form(text_object{{show(e, list(i, {700}))}}); }).find("no subfont"),
              std::string::npos);
  }
  EXPECT_EQ(message_of([&] { write_form(text_object{{show(mac, glyphs(i, 1))}}); }),
            "glyph_get_macroman: glyph_index_as_code");
  EXPECT_EQ(message_of([&] { write_form(text_object{{show(cust, glyphs(i, 1))}}); }),
            "glyph_get_custom: glyph_index_as_code");
}

TEST(WriteGir, SharedOpeningIsSetAgainOnlyAfterAChange) {
  auto opening_of = [](pdf::color::color c, std::optional<soft_mask> mask = std::nullopt) {
    text_object_ops ops{graphics_state{set_color_fill{std::move(c), conversion::color_conversion_off}},
                        text_state{set_character_spacing{0.5}}};
    if (mask) ops.emplace_back(graphics_state{set_soft_mask{*mask}});
    return std::make_shared<const text_object_ops>(std::move(ops));
  };
  const auto red = opening_of(pdf::color::rgb{1, 0, 0});
  auto word = [&](double x, std::shared_ptr<const text_object_ops> opening) -> graphics_object {
    return text_object{{text_position{move_text_position{{x, 0}}}}, std::move(opening)};
  };
  const std::string open = "BT\n1.0000 0.0000 0.0000 rg\n0.5000 Tc\n";
  auto td = [](int x) { return std::to_string(x) + ".0000 0.0000 Td\n"; };
  // More words side by side than the writer gathers before it must write.
  std::vector<graphics_object> many;
  std::string many_written = open;
  for (int x = 1; x <= 300; ++x) {
    many.push_back(word(x, red));
    many_written += (x == 1 ? "" : "BT\n") + td(x) + "ET\n";
  }
  struct {
    const char* what;
    graphics_object tree;
    std::string written;
  } cases[] = {
      {"words in a row, grouped and marked",
       compound{{word(1, red), compound{{word(2, red)}}, annotated{word(3, red), do_not_apply_text_shadow{}}}},
       open + td(1) + "ET\nBT\n" + td(2) + "ET\nBT\n" + td(3) + "ET\n"},
      {"a word marked as an artifact", compound{{word(1, red), annotated{word(2, red), marked_artifact{}}}},
       open + td(1) + "ET\n/Artifact BMC\nBT\n" + td(2) + "ET\nEMC\n"},
      {"a word marked between two", compound{{word(1, red), annotated{word(2, red), marked_artifact{}}, word(3, red)}},
       open + td(1) + "ET\n/Artifact BMC\nBT\n" + td(2) + "ET\nEMC\nBT\n" + td(3) + "ET\n"},
      {"a word alone in a marked group", annotated{compound{{word(1, red)}}, marked_artifact{}},
       "/Artifact BMC\n" + open + td(1) + "ET\nEMC\n"},
      {"many words in a row", compound{std::move(many)}, many_written},
      {"a fill between", compound{{word(1, red), fill(pdf::color::rgb{0, 0, 1}), word(2, red)}},
       open + td(1) + "ET\n0.0000 0.0000 1.0000 rg\nBT\n1.0000 0.0000 0.0000 rg\n" + td(2) + "ET\n"},
      {"restored after the first word", compound{{save(word(1, red)), word(2, red)}},
       "q\n" + open + td(1) + "ET\nQ\n" + open + td(2) + "ET\n"},
      {"an own setting of the first word",
       compound{{text_object{{graphics_state{set_color_fill{pdf::color::rgb{0, 1, 0}, conversion::color_conversion_off}}},
                             red},
                 word(2, red)}},
       open + "0.0000 1.0000 0.0000 rg\nET\nBT\n1.0000 0.0000 0.0000 rg\n" + td(2) + "ET\n"},
      // The earlier word waits in the walker's batch: the own setting,
      // written past the batch, must come after it.
      {"an own setting of the second word",
       compound{{word(1, red),
                 text_object{{text_position{move_text_position{{2, 0}}},
                              graphics_state{set_color_fill{pdf::color::rgb{0, 1, 0}, conversion::color_conversion_off}}},
                             red}}},
       open + td(1) + "ET\nBT\n" + td(2) + "0.0000 1.0000 0.0000 rg\nET\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_form(c.tree), c.written) << c.what;
  // An opening met again after a change settles again each time, however
  // often, and so does one met after another opening.
  const auto blue = opening_of(pdf::color::rgb{0, 0, 1});
  const std::string open_blue = "BT\n0.0000 0.0000 1.0000 rg\n";
  const std::string red_again = "BT\n1.0000 0.0000 0.0000 rg\n";
  EXPECT_EQ(write_form(compound{{word(1, red), fill(pdf::color::rgb{0, 0, 1}), word(2, red),
                                 fill(pdf::color::rgb{0, 0, 1}), word(3, red), word(4, red)}}),
            open + td(1) + "ET\n0.0000 0.0000 1.0000 rg\n" + red_again + td(2) + "ET\n0.0000 0.0000 1.0000 rg\n" +
                red_again + td(3) + "ET\nBT\n" + td(4) + "ET\n");
  EXPECT_EQ(write_form(compound{{word(1, red), word(2, blue), word(3, blue), word(4, red), word(5, red)}}),
            open + td(1) + "ET\n" + open_blue + td(2) + "ET\nBT\n" + td(3) + "ET\n" + red_again + td(4) +
                "ET\nBT\n" + td(5) + "ET\n");
  // A soft mask is set again by every object that asks for it, after an
  // opening that settled as well.
  const auto masked = opening_of(pdf::color::rgb{1, 0, 0}, pdf::content::soft_mask_for_gradient_pattern{"M1"});
  for (const graphics_object& tree :
       {graphics_object{compound{{word(1, masked), word(2, masked), word(3, masked)}}},
        graphics_object{compound{{word(1, red), word(2, masked), word(3, masked), word(4, masked)}}}}) {
    const std::string written = write_form(tree);
    std::size_t sets = 0;
    for (auto at = written.find(" gs\n"); at != std::string::npos; at = written.find(" gs\n", at + 1)) ++sets;
    EXPECT_EQ(sets, 3u) << written;
  }
}

graphics_object unit_fill() { return fill_nonzero_subpath(rect{{0, 0}, 1, 1}); }

TEST(WriteGir, MarkedContentAndMcids) {
  const std::string body = "0.0000 0.0000 1.0000 1.0000 re\nf\n";
  auto tagged = [&](const pdf::content_item::content_item& item, std::optional<std::string> text = std::nullopt) {
    return graphics_object(annotated{unit_fill(), marked_content{pdf::marked_content_tag_from_parent{"P"}, item, text}});
  };
  // Untagged content: the tag alone, or only the replacement text.
  EXPECT_EQ(write_form(tagged(pdf::content_item::null_content_item())), "/P BMC\n" + body + "EMC\n");
  EXPECT_EQ(write_form(tagged(pdf::content_item::null_content_item(), "fi")),
            "/P <</ActualText (fi)>> BDC\n" + body + "EMC\n");

  auto item = [] {
    auto i = pdf::content_item::new_content_item(true);
    pdf::content_item::reference_content_item(i, 42, pdf::marked_content_tag_from_parent{"P"});
    return i;
  };
  // A form XObject has no page: its referenced items stay unassigned.
  auto in_form = item();
  stream form;
  EXPECT_EQ(form.form(tagged(in_form)), "/P BMC\n" + body + "EMC\n");
  EXPECT_TRUE(form.mcids.empty());
  EXPECT_TRUE(std::holds_alternative<pdf::content_item::content_item_referenced>(
      pdf::content_item::content_item_state_cell(in_form)));

  // On a page MCIDs count from 0 and each item is finalised once.
  auto first = item(), second = item();
  stream page;
  EXPECT_EQ(page.page(compound{{tagged(first), tagged(second, "x")}}),
            "/P <</MCID 0>> BDC\n" + body + "EMC\n/P <</MCID 1\n/ActualText (x)>> BDC\n" + body + "EMC\n");
  EXPECT_EQ(page.mcids, (pdf::struct_parents{{0, 42}, {1, 42}}));
  auto st = pdf::content_item::content_item_state_cell(second);
  ASSERT_TRUE(std::holds_alternative<pdf::content_item::content_item_finalised>(st));
  EXPECT_EQ(std::get<pdf::content_item::content_item_finalised>(st).mcr.mcr_id, 1);
  EXPECT_EQ(message_of([&] { stream().page(tagged(first)); }), "maybe_assign_mcid: content item already finalised");

  EXPECT_EQ(write_form(annotated{unit_fill(), marked_artifact{"Pagination", "Header"}}),
            "/Artifact <</Type /Pagination\n/Subtype /Header>> BDC\n" + body + "EMC\n");
  EXPECT_EQ(write_form(annotated{unit_fill(), marked_artifact{}}), "/Artifact BMC\n" + body + "EMC\n");
  stream truncated;
  truncated.form(annotated{unit_fill(), gir::truncated_clippath{}});
  EXPECT_TRUE(truncated.g.used_resources.truncated_clippath);
}

TEST(WriteGir, TransparencyGroups) {
  transparency_group_xobject body{unit_fill(), std::nullopt, {}};
  transparency_group_xobject mask{fill_nonzero_subpath(rect{{0, 0}, 2, 2}), std::nullopt, {}};
  graphics_object masked = transparency_group{body, soft_mask_from_group{mask, alpha{}}};
  graphics_object plain = transparency_group{body, gir::none{}};

  stream s;
  std::string text = s.form(compound{{masked, plain}});
  // Mask first, then the group it masks; one "Do" per group drawn.
  EXPECT_EQ(std::vector<std::string>({"TG1", "TG2", "TG3"}),
            [&] {
              std::vector<std::string> names;
              for (const auto& [n, info] : s.groups.groups) names.push_back(n);
              return names;
            }());
  EXPECT_TRUE(s.groups.groups.at("TG1").subtype.has_value());
  EXPECT_FALSE(s.groups.groups.at("TG2").subtype.has_value());
  EXPECT_NE(text.find("/TG2 Do\n"), std::string::npos);
  EXPECT_NE(text.find("/TG3 Do\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'D'), 2);
  EXPECT_EQ(pdf::content::used_soft_masks(s.g.used_resources).size(), 1u);

  // A profile without transparency: the body inline, no group, the loss noted.
  stream strip(true);
  EXPECT_EQ(strip.form(masked), "0.0000 0.0000 1.0000 1.0000 re\nf\n");
  EXPECT_TRUE(writepdf::transparency_group::no_groups(strip.groups));
  EXPECT_TRUE(strip.g.used_resources.stripped_transparency);
}

TEST(WriteGir, DeepNestingStaysBalanced) {
  // A hundred thousand nested saves, each beside a text object and a text
  // object innermost: text is written without the guard, so it must run at
  // every depth without exhausting the stack.
  const graphics_object word = text_object{{text_position{move_text_position{{1, 2}}}}};
  graphics_object tree = word;
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) tree = annotated{save(compound{{tree, word}}), do_not_apply_text_shadow{}};
  std::string text = write_form(tree);
  std::size_t q = 0, Q = 0, bt = 0, et = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i + 1] != '\n' || (i > 0 && text[i - 1] != '\n')) continue;
    q += text[i] == 'q';
    Q += text[i] == 'Q';
  }
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (i > 0 && text[i - 1] != '\n') continue;
    bt += text.compare(i, 3, "BT\n") == 0;
    et += text.compare(i, 3, "ET\n") == 0;
  }
  EXPECT_EQ(q, static_cast<std::size_t>(depth));
  EXPECT_EQ(Q, static_cast<std::size_t>(depth));
  EXPECT_EQ(bt, static_cast<std::size_t>(depth) + 1);
  EXPECT_EQ(et, static_cast<std::size_t>(depth) + 1);
}

}  // namespace
}  // namespace zelvar::paint_test
