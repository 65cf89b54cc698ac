/*
 * Checks the exact text of PDF content-stream operators and the graphics state that decides
 * whether an operator is needed at all. The setters compare a new value with the state in gs,
 * write only on a change, and note the fonts, colours and external graphics states used, which
 * later become resources. Path, text and painting operators write straight to the buffer, and
 * text_batch must give the same bytes while gathering them. Implementation limits are passed by
 * reference: a value out of range changes the caller's variable and the operator goes on without
 * throwing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pdf/content.h"
#include "pdf/writer.h"
#include "util.h"

namespace zelvar::pdf::content {
namespace {

using test::capture;

// A content stream under test: a growing memory buffer together with the state the setters read
// and update.
struct stream {
  bulkio::buffer::bulkio_buffer b{nullptr, 64};
  gs g;
  // Out-parameter of the setters. Tests that start it at check_implementation_limits_pdf_1_4
  // expect it to become implementation_limit_exceeded; unchecked serves the tests that look at
  // text alone.
  implementation_limits lim = implementation_limits::unchecked;
  // A page starts from known default values, while a form starts from unknown ones because it
  // inherits whatever its caller has set. With strip, settings that need transparency are dropped
  // and flagged.
  explicit stream(bool page = true, bool strip = false) : g(page ? new_gs(strip) : new_gs_unknown(strip)) {}
  std::string text() const { return std::string(b.view()); }
};

TEST(ContentState, RedundantOperatorsAreSuppressed) {
  // In a form the width is unknown, so the first 1.0 must be written although it is the PDF
  // default; on a page the same call writes nothing.
  stream form(false);
  set_line_width(form.b, 1.0, form.g, form.lim);
  set_line_width(form.b, 1.0, form.g, form.lim);
  EXPECT_EQ(form.text(), "1.0000 w\n");
  stream page;
  set_line_width(page.b, 1.0, page.g, page.lim);
  EXPECT_EQ(page.text(), "");

  stream dash;
  // Phases 0 and 0.0 count as the same dash here, so the second call writes nothing. Gray levels
  // are stricter: there the integer and the float are different colours.
  set_line_dash(dash.b, {{3, 2}, number::of_int(0)}, dash.g, dash.lim);
  set_line_dash(dash.b, {{3, 2}, number::of_float(0)}, dash.g, dash.lim);
  EXPECT_EQ(dash.text(), "[3.0000 2.0000] 0 d\n");

  stream q;
  save_gs(q.b, q.g);
  set_line_width(q.b, 2.0, q.g, q.lim);
  restore_gs(q.b, q.g);
  // Q brings back the width from before q, so 2.0 is a change again. Had the state not been
  // restored with it, this operator would be wrongly left out.
  set_line_width(q.b, 2.0, q.g, q.lim);
  EXPECT_EQ(q.text(), "q\n2.0000 w\nQ\n2.0000 w\n");
  // The one saved level is used up, and a restore without a matching save throws.
  EXPECT_THROW(restore_gs(q.b, q.g), pdf_exception);

  stream t;
  set_font_and_size(t.b, 3, 12, t.g, t.lim);
  set_font_and_size(t.b, 3, 12, t.g, t.lim);
  set_text_render_mode(t.b, text_render_mode::clip, t.g);
  set_line_cap(t.b, stroke_linecap::round, t.g);
  set_line_join(t.b, stroke_linejoin::bevel, t.g);
  set_character_spacing(t.b, 0.5, t.g, t.lim);
  set_miter_limit(t.b, 4, t.g, t.lim);
  EXPECT_EQ(t.text(), "/F3 12.0000 Tf\n7 Tr\n1 J\n2 j\n0.5000 Tc\n4.0000 M\n");
  EXPECT_EQ(t.g.used_resources.font_resources, std::set<fonts::font_id>{3});
}

TEST(ContentState, FontAndSizeText) {
  // The name, size and operator are written together: ids of every
  // length, negative ones, sizes that take the exact conversion, and
  // values that are no number.
  const struct {
    // The ids cover the whole signed 64-bit range. The lowest one is spelled as a subtraction
    // because 9223372036854775808 alone does not fit a signed literal.
    fonts::font_id font;
    // Sizes get four decimals, so 0.00004 comes out as 0.0000; NaN and infinity are also written
    // as 0.0000, since PDF has no syntax for them.
    double size;
    const char* text;
  } rows[] = {
      {0, 10, "/F0 10.0000 Tf\n"},
      {12, 9.5, "/F12 9.5000 Tf\n"},
      {-7, -0.25, "/F-7 -0.2500 Tf\n"},
      {9223372036854775807, 1e12, "/F9223372036854775807 1000000000000.0000 Tf\n"},
      {-9223372036854775807 - 1, 0.00004, "/F-9223372036854775808 0.0000 Tf\n"},
      {5, std::nan(""), "/F5 0.0000 Tf\n"},
      {5, -INFINITY, "/F5 0.0000 Tf\n"},
  };
  for (const auto& r : rows) {
    // Each row gets its own unknown state, so nothing is suppressed and the font set holds this
    // row's id alone.
    stream t(false);
    set_font_and_size(t.b, r.font, r.size, t.g, t.lim);
    EXPECT_EQ(t.text(), r.text) << r.font;
    EXPECT_EQ(t.g.used_resources.font_resources, std::set<fonts::font_id>{r.font});
  }
  // The size is checked against the limits.
  stream big;
  big.lim = implementation_limits::check_implementation_limits_pdf_1_4;
  set_font_and_size(big.b, 1, 40000, big.g, big.lim);
  EXPECT_EQ(big.lim, implementation_limits::implementation_limit_exceeded);
}

TEST(ContentState, ExtGStates) {
  stream op;
  // In PDF, setting OP alone also sets the fill overprint. The stroke setter therefore writes an
  // explicit fill value beside it, and the fill call that follows finds false already in force.
  set_overprint_stroke(op.b, true, op.g);
  set_overprint_fill(op.b, false, op.g);
  EXPECT_EQ(op.text(), "/GS1 gs\n");
  EXPECT_EQ(ext_gs_entries(op.g.used_resources).at(0).second,
            (ext_gs{param::overprint_both_or_stroke{true}, param::overprint_fill{false}}));
  EXPECT_FALSE(uses_transparency(op.g.used_resources));

  stream unknown(false);
  // Even from an unknown state, the fill overprint is known to be false after the stroke call,
  // because both entries were written.
  set_overprint_stroke(unknown.b, true, unknown.g);
  EXPECT_TRUE(unknown.g.gs0.known_overprint_fill);
  EXPECT_FALSE(unknown.g.gs0.overprint_fill);

  stream a;
  set_alpha_fill(a.b, 0.5, a.g, a.lim);
  set_alpha_fill(a.b, 1.0, a.g, a.lim);
  // The third call changes the state back and needs an operator, but its dictionary equals the
  // first one, so the name GS1 is used again.
  set_alpha_fill(a.b, 0.5, a.g, a.lim);
  EXPECT_EQ(a.text(), "/GS1 gs\n/GS2 gs\n/GS1 gs\n");
  EXPECT_TRUE(uses_transparency(a.g.used_resources));

  stream strip(false, true);
  // Multiply needs transparency, so nothing is written and only the flag tells that something was
  // left out.
  set_blend_mode(strip.b, blend_mode::bm_multiply, strip.g);
  EXPECT_EQ(strip.text(), "");
  EXPECT_TRUE(strip.g.used_resources.stripped_transparency);
  // Values that need no transparency can still be written while stripping; the two calls together
  // give a single gs operator.
  set_blend_mode(strip.b, blend_mode::bm_normal, strip.g);
  set_alpha_fill(strip.b, 1.0, strip.g, strip.lim);
  EXPECT_EQ(strip.text(), "/GS1 gs\n");

  stream grp;
  // An opacity just below 1 already counts as transparency.
  set_alpha_stroke(grp.b, 0.999, grp.g, grp.lim);
  EXPECT_TRUE(uses_transparency(grp.g.used_resources));
  // Entering a group sets the opacity to its default, so a fill opacity of 1.0 writes nothing, and
  // clears the collected entries so that the group gathers its own. The text still holds the gs
  // written before.
  enter_transparency_group(grp.g);
  set_alpha_fill(grp.b, 1.0, grp.g, grp.lim);
  EXPECT_EQ(grp.text(), "/GS1 gs\n");
  EXPECT_TRUE(ext_gs_entries(grp.g.used_resources).empty());

  stream m;
  // set_ext_gs writes every time, without comparing with the state. The parameters form a sorted
  // set, so both orders give one entry and one name.
  set_ext_gs(m.b, {param::alpha_fill{0.5}, param::blend_mode{blend_mode::bm_multiply}}, m.g);
  set_ext_gs(m.b, {param::blend_mode{blend_mode::bm_multiply}, param::alpha_fill{0.5}}, m.g);
  EXPECT_EQ(m.text(), "/GS1 gs\n/GS1 gs\n");
  const ext_gs sorted = ext_gs_entries(m.g.used_resources).at(0).second;
  EXPECT_EQ(test::ser(ext_gs_dict(sorted, {}, {})), "<</BM /Multiply\n/ca 0.5000>>");

  // A mask made from a group needs the group's object reference from the table passed in, here TG1
  // as object 9. An empty mask is written as /None and needs no reference.
  ext_gs masks{param::soft_mask{soft_mask_from_group{"TG1", soft_mask_from_group_subtype::alpha}},
               param::soft_mask{std::nullopt}};
  EXPECT_EQ(test::ser(ext_gs_dict(masks, {}, {{"TG1", ref{9}}})),
            "<</SMask <</Type /Mask\n/S /Alpha\n/G 9 0 R>>\n/SMask /None>>");
  try {
    ext_gs_dict(masks, {}, {});
    // Reached only if the call above did not throw.
    ADD_FAILURE();
  } catch (const pdf_exception& e) {
    EXPECT_EQ(e.what_kind(), pdf_exception::kind::missing_transparency_group);
  }
  // A gradient mask is refused in the same way when both tables are empty.
  EXPECT_THROW(ext_gs_dict({param::soft_mask{soft_mask_for_gradient_pattern{"g"}}}, {}, {}), pdf_exception);
}

TEST(ContentState, DeepSaveNestingIsFreedWithoutRecursion) {
  stream s;
  // The saved states form a chain. Freeing 100,000 links by nested destructor calls would take a
  // stack frame for each and could overflow the stack.
  for (int i = 0; i < 100000; ++i) save_gs(s.b, s.g);
  stream copy;
  copy.g = s.g;  // shares the chain
  for (int i = 0; i < 100000; ++i) restore_gs(s.b, s.g);
  // 200,000 operators of two bytes each, the letter and a line feed.
  EXPECT_EQ(s.b.length(), 400000u);
  // `copy` and the unbalanced original go out of scope holding 100,000 levels.
  for (int i = 0; i < 100000; ++i) save_gs(s.b, s.g);
}

TEST(ContentColors, OperatorsAndResources) {
  stream page;
  // Black is the starting fill of a page, so nothing is written.
  set_color_fill(page.b, color::black, page.g, page.lim);
  EXPECT_EQ(page.text(), "");
  // Gray 0 as a float is not equal to the starting black, so it is written even though it looks
  // the same.
  set_color_fill(page.b, color::gray{number::of_float(0)}, page.g, page.lim);
  set_color_stroke(page.b, color::rgb{1, 0, 0}, page.g, page.lim);
  set_color_stroke(page.b, color::rgb{1, 0, 0}, page.g, page.lim);
  set_color_stroke(page.b, color::cmyk{0, 0, 0, 1}, page.g, page.lim);
  EXPECT_EQ(page.text(), "0.0000 g\n1.0000 0.0000 0.0000 RG\n0.0000 0.0000 0.0000 1.0000 K\n");

  stream p;
  // A pattern needs its colour space selected once; the second pattern only changes the name given
  // to scn.
  set_color_fill(p.b, color::pattern{"P1"}, p.g, p.lim);
  set_color_fill(p.b, color::pattern{"P2"}, p.g, p.lim);
  color_name::color_name spot{"Spot"}, other{"Other Ink"};
  set_color_fill(p.b, color::separation{spot, 0.5}, p.g, p.lim);
  // The same ink with another tint writes scn alone, while another ink selects a new space. The
  // blank in its name is escaped as #20.
  set_color_fill(p.b, color::separation{spot, 1.0}, p.g, p.lim);
  set_color_fill(p.b, color::separation{other, 1.0}, p.g, p.lim);
  set_color_stroke(p.b, color::rgb{0, 0, 1}, p.g, p.lim);
  // Converted colours share one space, CS1, whatever their number of components. The rgb stroke
  // before had switched spaces, so CS is written for the first of them and not for the second.
  set_color_stroke(p.b, color::converted_color{color::components_gray{0.25}}, p.g, p.lim);
  set_color_stroke(p.b, color::converted_color{color::components_cmyk{0, 1, 0, 0}}, p.g, p.lim);
  EXPECT_EQ(p.text(),
            "/Pattern cs\n/P1 scn\n/P2 scn\n/Spot cs\n0.5000 scn\n1.0000 scn\n/Other#20Ink cs\n1.0000 scn\n"
            "0.0000 0.0000 1.0000 RG\n/CS1 CS\n0.2500 SCN\n0.0000 1.0000 0.0000 0.0000 SCN\n");
  const auto& u = p.g.used_resources;
  EXPECT_EQ(u.pattern_resources, (std::set<std::string>{"P1", "P2"}));
  EXPECT_EQ(u.named_color_resources, (std::set<color_name::color_name>{spot, other}));
  EXPECT_EQ(u.colorspace_resources, std::set<std::string>{"CS1"});
  EXPECT_TRUE(u.has_device_rgb);
  EXPECT_FALSE(u.has_device_gray_not_bw);

  struct row {
    color::color c;
    // Black and white are 0 and 1 for float grays and 0 and 255 for integer ones. Of the rows,
    // only 0.5 counts as a real gray.
    bool not_bw;
  };
  const row rows[] = {{color::gray{number::of_float(0.5)}, true},
                      {color::gray{number::of_float(1.0)}, false},
                      {color::gray{number::of_float(0.0)}, false},
                      {color::gray{number::of_int(0)}, false},
                      {color::gray{number::of_int(255)}, false}};
  for (const row& r : rows) {
    // A fresh state keeps a flag set by an earlier row from showing up in a later one.
    gs g = new_gs(false);
    note_device_color(r.c, g);
    EXPECT_EQ(g.used_resources.has_device_gray_not_bw, r.not_bw);
  }
  EXPECT_NE(color::color(color::gray{number::of_int(0)}), color::color(color::gray{number::of_float(0)}));
  // The order has to separate what equality separates, integer before float, or ordered containers
  // would merge the two.
  EXPECT_LT(color::color(color::gray{number::of_int(0)}), color::color(color::gray{number::of_float(0)}));
  EXPECT_EQ(test::ser(color::colorspace_object(color::icc_based{ref{7}})), "[/ICCBased 7 0 R]");
}

TEST(ContentOperators, ExactText) {
  implementation_limits lim = implementation_limits::unchecked;
  struct row {
    // Writes one or more operators. The lambdas hold the limits by reference, and these are
    // unchecked, so no row affects another.
    std::function<void(buffer_t&)> f;
    std::string text;
  };
  // Some rows show rules of number and string output: the higher precision keeps 0.00001 where the
  // default writes 0.0000; a TJ move is multiplied by 1000, so -0.25 becomes -250.0000, and a move
  // of 0 is left out while its strings stay separate; a string starting with the bytes FE FF is
  // written in hex.
  const row rows[] = {
      {[&](buffer_t& b) { move_to(b, 0, 0, lim); }, "0.0000 0.0000 m\n"},
      {[&](buffer_t& b) { rectangle(b, 10, 20, 30, 40, lim); }, "10.0000 20.0000 30.0000 40.0000 re\n"},
      {[&](buffer_t& b) { curve_to(b, 1, 2, 3, 4, 5, 6, lim); }, "1.0000 2.0000 3.0000 4.0000 5.0000 6.0000 c\n"},
      {[&](buffer_t& b) { clip_evenodd(b), end_path(b); }, "W*\nn\n"},
      {[&](buffer_t& b) { write_cm(b, precision::default_precision, 0.00001, 0, 0, 1, -0.00002, 5, lim); },
       "0.0000 0.0000 0.0000 1.0000 0.0000 5.0000 cm\n"},
      {[&](buffer_t& b) { write_cm(b, precision::higher_precision, 0.00001, 0.5, 0, 1, 0, 0, lim); },
       "0.00001 0.5000 0.0000 1.0000 0.0000 0.0000 cm\n"},
      {[&](buffer_t& b) { write_cm_int(b, 1, 0, 0, 1, 72, -3); }, "1 0 0 1 72 -3 cm\n"},
      // Td writes its operands and name at once, long numbers as well.
      {[&](buffer_t& b) { move_text_position(b, 56.25, -0.00004, lim); }, "56.2500 -0.0000 Td\n"},
      {[&](buffer_t& b) { move_text_position(b, -1e22, 1e22, lim); },
       "-1" + std::string(22, '0') + ".0000 1" + std::string(22, '0') + ".0000 Td\n"},
      {[&](buffer_t& b) { move_text_position(b, std::nan(""), 1, lim); }, "0.0000 1.0000 Td\n"},
      {[&](buffer_t& b) {
         // The kind of number decides its form: integers have no decimals, floats have four, and
         // precise values keep just the digits they need.
         set_text_matrix(b, {number::of_int(1), number::of_int(0), number::of_int(0), number::of_int(1),
                             number::of_float(2.5), number::of_precise(0.125)},
                         lim);
       },
       "1 0 0 1 2.5000 0.125 Tm\n"},
      {[&](buffer_t& b) { show_text_adjusted(b, bytes_list{"A"}, {{0.0, bytes_list{"B"}}}, lim); }, "[(A)(B)] TJ\n"},
      {[&](buffer_t& b) { show_text_adjusted(b, bytes_list{"A"}, {{-0.25, bytes_list{"B"}}}, lim); },
       "[(A)\n-250.0000 (B)] TJ\n"},
      {[&](buffer_t& b) { show_text(b, bytes_list{"a(b)c\\"}); }, "(a\\(b\\)c\\\\) Tj\n"},
      // A CR glyph code stays a CR for every reader.
      {[&](buffer_t& b) { show_text(b, bytes_list{"x\ry"}); }, "(x\\ry) Tj\n"},
      {[&](buffer_t& b) { show_text(b, bytes_list{std::string("\xFE\xFF\x00\x41", 4)}); }, "<FEFF0041> Tj\n"},
      {[&](buffer_t& b) { show_text(b, hex_bytes{"A"}); }, "<41> Tj\n"},
      {[&](buffer_t& b) { begin_marked_content(b, "P", {}, lim); }, "/P BMC\n"},
      {[&](buffer_t& b) { begin_marked_content(b, "Span", {{name{"MCID"}, int_obj(3)}}, lim), end_marked_content(b); },
       "/Span <</MCID 3>> BDC\nEMC\n"},
      {[&](buffer_t& b) { paint_shading(b, "Sh1"), paint_xobject(b, "TG1"); }, "/Sh1 sh\n/TG1 Do\n"},
      {[&](buffer_t& b) { write_operator(b, {name_obj("GS1"), float_obj(0.5)}, "x", lim); }, "/GS1 0.5000 x\n"},
  };
  for (const row& r : rows) EXPECT_EQ(capture(r.f), r.text);
  // Each Td operand is checked against the limits.
  for (const auto& [x, y] : {std::pair{40000.0, 0.0}, std::pair{0.0, -40000.0}}) {
    // Reset for each pair, so x and y each have to trigger the check on their own.
    implementation_limits old = implementation_limits::check_implementation_limits_pdf_1_4;
    capture([&](buffer_t& b) { move_text_position(b, x, y, old); });
    EXPECT_EQ(old, implementation_limits::implementation_limit_exceeded) << x << " " << y;
  }
  stream s;
  // Unlike paint_xobject in the rows above, these two also take the state and record the name,
  // images and forms in separate sets.
  paint_image_xobject(s.b, "I1", s.g);
  paint_form_xobject(s.b, "Fm1", s.g);
  EXPECT_EQ(s.text(), "/I1 Do\n/Fm1 Do\n");
  EXPECT_EQ(s.g.used_resources.image_xobject_resources, std::set<std::string>{"I1"});
  EXPECT_EQ(s.g.used_resources.form_xobject_resources, std::set<std::string>{"Fm1"});
}

TEST(ContentOperators, GatheredTextObjectIsWrittenAsItsOperators) {
  // The strings and moves of the rows above, and ones longer than the
  // gathering holds, so that it passes what it has on and goes on.
  const std::string long_text(3000, 'a'), half_text(700, '(');
  // Every byte value, in a string short enough to be gathered (514
  // characters at most), so the gathering's own hex digits and escapes are
  // checked against the buffer's.
  std::string every_byte(256, '\0');
  // The cast turns the counter into every char value, including those that are negative where char
  // is signed.
  for (std::size_t b = 0; b < every_byte.size(); ++b) every_byte[b] = static_cast<char>(b);
  // The flag asks for hex. The strings FE and FF FE stand beside the mark FE FF, which forces hex
  // by itself, and 700 parentheses double to 1400 characters when escaped.
  const std::pair<std::string, bool> shows[] = {
      {"", false},      {"a(b)c\\", false}, {"x\ry", false}, {std::string("\xFE\xFF\x00\x41", 4), false},
      {"A", true},      {long_text, false}, {half_text, false}, {half_text, true},
      {"\xFE", false}, {"\xFF\xFE", false}, {every_byte, true}, {every_byte, false},
  };
  const std::pair<double, double> moves[] = {{56.25, -0.00004}, {-1e22, 1e22}, {std::nan(""), 1}};
  // The moves between the strings of a TJ array: none is written for 0.
  const double adjustments[] = {0, 12.5, -1e22, std::nan(""), 0.00004, -0.0};
  implementation_limits lim = implementation_limits::unchecked;
  // The reference: the same sequence written by the free functions, each going straight to the
  // buffer.
  auto one_by_one = [&](buffer_t& b) {
    begin_text(b);
    for (const auto& [x, y] : moves) move_text_position(b, x, y, lim);
    for (int round = 0; round < 3; ++round) {
      for (const auto& [bytes, hex] : shows) {
        move_text_position(b, round, 1, lim);
        write_show_bytes(b, bytes, hex);
        end_show_text(b);
      }
      begin_show_adjusted(b);
      for (std::size_t i = 0; i < std::size(shows); ++i) {
        // Moves stand only between strings, so the first string has none. The round shifts the
        // list: the move before the second string is 12.5, then -1e22, then NaN.
        if (i > 0) show_adjustment(b, adjustments[(i + round) % std::size(adjustments)], lim);
        write_show_bytes(b, shows[i].first, shows[i].second);
      }
      end_show_adjusted(b);
    }
    end_text(b);
  };
  // Each string is written from its bytes (width 0) or from its codes of
  // `width` bytes, the high byte first, as the walker writes glyph codes;
  // a string of odd length has no two-byte codes and goes as bytes, and
  // one too long for show_codes goes as bytes, as in the walker.
  auto show = [](text_batch& w, const std::string& bytes, bool hex, std::size_t width) {
    // Unsigned bytes keep values from 0x80 up positive; a negative one would spoil the combined
    // two-byte code.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // A false result means the string was not taken. Nothing of it may have been written by then,
    // because it is written again below as bytes.
    if (width == 1 && w.show_codes(bytes.size(), 1, hex, byte)) return;
    // Two bytes make one code: 0x61 and 0x28 become 0x6128. Half the size is therefore the number
    // of codes.
    if (width == 2 && bytes.size() % 2 == 0 &&
        w.show_codes(bytes.size() / 2, 2, hex, [&](std::size_t i) { return byte(2 * i) << 8 | byte(2 * i + 1); }))
      return;
    w.show_string(bytes, hex);
  };
  auto gathered = [&](buffer_t& b, std::size_t width) {
    text_batch w(b);
    w.begin_text();
    for (const auto& [x, y] : moves) w.move_text_position(x, y, lim);
    for (int round = 0; round < 3; ++round) {
      for (const auto& [bytes, hex] : shows) {
        w.move_text_position(round, 1, lim);
        // Width 0 uses the single call that writes the string and its Tj; the other widths write
        // the string and end it separately, as the reference does.
        if (width == 0) {
          w.show_text(bytes, hex);
        } else {
          show(w, bytes, hex, width);
          w.end_show_text();
        }
      }
      w.begin_show_adjusted();
      for (std::size_t i = 0; i < std::size(shows); ++i) {
        if (i > 0) w.show_adjustment(adjustments[(i + round) % std::size(adjustments)], lim);
        show(w, shows[i].first, shows[i].second, width);
      }
      w.end_show_adjusted();
    }
    w.end_text();
    // The batch holds text back, so it has to be flushed before the buffer's content is compared.
    w.flush();
  };
  // One expected text serves all widths: neither the gathering nor the way a string is supplied
  // may show in the output.
  const std::string expected = capture(one_by_one);
  for (std::size_t width : {0, 1, 2})
    EXPECT_EQ(capture([&](buffer_t& b) { gathered(b, width); }), expected) << "codes of width " << width;
  // Td's operands are checked against the limits when gathered too.
  implementation_limits old = implementation_limits::check_implementation_limits_pdf_1_4;
  capture([&](buffer_t& b) {
    text_batch w(b);
    // Only y is out of range here, and the text is ignored; what counts is the change in the
    // limits variable.
    w.move_text_position(0, -40000, old);
    w.flush();
  });
  EXPECT_EQ(old, implementation_limits::implementation_limit_exceeded);
  // And so are a TJ array's moves.
  old = implementation_limits::check_implementation_limits_pdf_1_4;
  capture([&](buffer_t& b) {
    text_batch w(b);
    // The check applies to the number as written: 40 becomes 40000 thousandths, which is beyond
    // the limit.
    w.show_adjustment(40, old);
    w.flush();
  });
  EXPECT_EQ(old, implementation_limits::implementation_limit_exceeded);
}

// A Td's y is written from the text of the y before it when the two are
// the same number: runs of one y, and neighbours that only look alike
// (signed zeros, a NaN written as 0, texts at the edge of what is kept),
// through both writers of Td, against the general formatting.
TEST(ContentOperators, RepeatedTdOperandIsWrittenAsItsValue) {
  const double nan = std::nan("");
  // Plain == would not do for deciding that a text can be used again: -0.0 equals 0.0, and NaN
  // never equals itself. With four decimals, 12345678901 takes 16 characters and 123456789012
  // takes 17. The value 780 returns after others, so a text that was replaced must not be used.
  const double ys[] = {780,  780,   780,  -0.0, 0.0,   0.0,  -0.0,           nan,           0.0,          nan,
                       nan,  1e22,  1e22, 780,  768.5, 780,  12345678901.0,  12345678901.0, 123456789012.0,
                       123456789012.0, 12345678901.0, -858993.4592, -858993.4592, 0.00005, 0.00005, 1e-300, 780};
  implementation_limits lim = implementation_limits::unchecked;
  // Built by formatting each value anew, with nothing carried from one line to the next. The x
  // operand is the index, so it differs on each line and only y repeats.
  std::string expected;
  for (std::size_t i = 0; i < std::size(ys); ++i)
    expected += format_fixed4(double(i)) + " " + format_fixed4(ys[i]) + " Td\n";
  const std::string direct = capture([&](buffer_t& b) {
    for (std::size_t i = 0; i < std::size(ys); ++i) move_text_position(b, double(i), ys[i], lim);
  });
  const std::string gathered = capture([&](buffer_t& b) {
    // A single batch takes all the moves, so each y can meet the one before it.
    text_batch w(b);
    for (std::size_t i = 0; i < std::size(ys); ++i) w.move_text_position(double(i), ys[i], lim);
    w.flush();
  });
  EXPECT_EQ(direct, expected);
  EXPECT_EQ(gathered, expected);
  // A y repeated is still checked against the limits.
  implementation_limits old = implementation_limits::check_implementation_limits_pdf_1_4;
  capture([&](buffer_t& b) {
    // This call passes the limits that check nothing and leaves 40000 as the last y. The next one
    // repeats it with checking on, so taking over the earlier text must not skip the check.
    move_text_position(b, 0, 40000, lim);
    move_text_position(b, 0, 40000, old);
  });
  EXPECT_EQ(old, implementation_limits::implementation_limit_exceeded);
}

TEST(ResourceNames, NamesInOrder) {
  // Names are the prefix and a number counted from 1. A value seen before gets its first name back
  // and uses up no number.
  resources::resources<std::string> t("GS");
  EXPECT_EQ(t.get_resource_name("A"), "GS1");
  EXPECT_EQ(t.get_resource_name("B"), "GS2");
  EXPECT_EQ(t.get_resource_name("A"), "GS1");
  EXPECT_EQ(t.resources_in_order(), (std::vector<std::pair<std::string, std::string>>{{"GS1", "A"}, {"GS2", "B"}}));
  // Eight more values after A and B bring the count to 10. As text GS10 sorts before GS2, so
  // finding it last shows that the list follows the numbers.
  for (int i = 3; i <= 10; ++i) t.get_resource_name(std::to_string(i));
  EXPECT_EQ(t.resources_in_order().back().first, "GS10");
}

}  // namespace
}  // namespace zelvar::pdf::content
