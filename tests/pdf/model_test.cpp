// The value builders: profiles, functions and calculator programs,
// patterns, rectangles and dates, destinations and actions, annotations,
// the outline and content items.
#include <gtest/gtest.h>

#include "base/abort.h"
#include "pdf/annot.h"
#include "pdf/content_item.h"
#include "pdf/function.h"
#include "pdf/outlines.h"
#include "pdf/pattern.h"
#include "pdf/postscript_calculator.h"
#include "util.h"

namespace zelvar::pdf {
namespace {

using test::ser;

// A profile can combine a PDF/A level with PDF/UA-1, and each question is answered for the
// combination. In a2u the title rule comes from the PDF/UA part, while the bans on attachments,
// encryption and JavaScript come from PDF/A-2a.
TEST(Profiles, Rules) {
  using profile::make;
  using pk = profile::profile_kind;
  auto a2u = make(pk::pdfa_2a, profile::maybe_pdfua::yes_pdfua_1);
  EXPECT_TRUE(profile::requires_language(a2u) && profile::requires_tagging(a2u) && profile::allows_transparency(a2u) &&
              profile::allows_associated_files(a2u));
  EXPECT_EQ(profile::title_requirement(a2u), profile::requires_title::requires_title_for_accessibility);
  EXPECT_FALSE(profile::allows_attachments(a2u) || profile::allows_encryption(a2u) || profile::allows_javascript(a2u));
  EXPECT_EQ(profile::profile_name(profile::pdf_profile_name_alt::full, a2u), "PDF/A-2a+PDF/UA-1");
  EXPECT_EQ(profile::profile_name(profile::pdf_profile_name_alt::only_pdfa, a2u), "PDF/A-2a");
  EXPECT_EQ(profile::profile_name(profile::pdf_profile_name_alt::only_pdfua, a2u), "PDF/UA-1");

  // Associated files and attachments are separate questions: PDF/A-2a above allows the first and
  // refuses the second, PDF/A-3b allows both.
  auto a3b = make(pk::pdfa_3b);
  EXPECT_TRUE(profile::allows_attachments(a3b) && profile::allows_associated_files(a3b) &&
              profile::allows_transparency(a3b));
  EXPECT_FALSE(profile::requires_tagging(a3b));
  EXPECT_EQ(profile::title_requirement(a3b), profile::requires_title::does_not_require_title);

  // PDF/UA-1 alone is about accessibility, so it leaves encryption, scripts, colour and named
  // actions unrestricted and asks for no output intent.
  auto ua = make(pk::pdfua_1);
  EXPECT_TRUE(profile::allows_encryption(ua) && profile::allows_javascript(ua) && profile::allows_form_actions(ua));
  EXPECT_FALSE(profile::output_intent(ua));
  EXPECT_TRUE(profile::named_action_allowed(ua, "Print"));
  EXPECT_FALSE(profile::restricts_blending_color_space(ua));

  auto x4 = make(pk::pdfx_4), x1 = make(pk::pdfx_1a_2001);
  EXPECT_TRUE(profile::allows_attachments(x4) && profile::allows_transparency(x4) && profile::allows_icc_v4(x4) &&
              profile::requires_document_id(x4));
  EXPECT_EQ(profile::pdf_version(x4), pdf_version::pdf_1_6);
  EXPECT_FALSE(profile::allows_attachments(x1) || profile::allows_transparency(x1) || profile::allows_icc_v4(x1) ||
               profile::allows_rgb_output_intent(x1));
  EXPECT_EQ(profile::pdf_version(x1), pdf_version::pdf_1_3);
  EXPECT_EQ(profile::pdf_version(make(pk::pdfx_3_2003)), pdf_version::pdf_1_4);
  EXPECT_EQ(profile::output_intent(x1), profile::output_intent_type::pdfx_output_intent);
  EXPECT_TRUE(profile::requires_trapped(x1) && profile::requires_trim_box(x1) && profile::is_pdfx_1a(x1));

  EXPECT_TRUE(profile::requires_popup_print_flag(make(pk::pdfa_1b)));
  EXPECT_FALSE(profile::requires_popup_print_flag(make(pk::pdfa_2b)));
  // Restricted profiles accept named actions from a fixed set and compare case exactly: "nextpage"
  // is refused although "NextPage" passes.
  for (auto k : {pk::pdfa_1a, pk::pdfa_2b, pk::pdfx_3_2002}) {
    EXPECT_FALSE(profile::named_action_allowed(make(k), "Print"));
    EXPECT_FALSE(profile::named_action_allowed(make(k), "nextpage"));
  }
  EXPECT_TRUE(profile::named_action_allowed(make(pk::pdfa_1b), "NextPage"));
}

TEST(Functions, CalculatorText) {
  using namespace postscript_calculator;
  using pc = postscript_code;
  EXPECT_EQ(to_text(pc{seq{}}), "{ }");
  EXPECT_EQ(to_text(pc{seq{{pc{push{1}}, pc{op::add}}}}), "{ 1 add }");
  EXPECT_EQ(to_text(pc{push{2.5}}), "{ 2.5000 }");
  // Steps that change nothing at four decimals disappear: multiplying by 1.0, and adding 0.00001,
  // which would print as 0.0000. The nl operator puts a line break where the separating space
  // would be.
  EXPECT_EQ(to_text(pc{seq{{pc{push{0.5}}, pc{mul_x{1.0}}, pc{add_x{0.00001}}, pc{op::nl}, pc{op::dup}}}}),
            "{ 0.5000\ndup }");
  // A conditional ends its own line, so the closing brace of the enclosing sequence follows
  // without a space.
  EXPECT_EQ(to_text(pc{seq{{pc{push{1}}, pc{op::lt}, make_ifthenelse(pc{push{0}}, pc{push{1}})}}}),
            "{ 1 lt { 0 }\n{ 1 } ifelse\n}");
  EXPECT_EQ(to_text(pc{seq{{make_ifthen(pc{op::pop})}}}), "{ { pop } if\n}");
  EXPECT_EQ(to_text(pc{roll{3, -1}}), "{ 3 -1 roll }");
  EXPECT_EQ(to_text(pc{seq{{pc{sub_x{-3}}, pc{div_x{0.25}}, pc{copy{2}}, pc{index{1}}}}}),
            "{ -3 sub 0.2500 div 2 copy 1 index }");
}

TEST(Functions, Objects) {
  using namespace function;
  bounds unit{number::of_int(0), number::of_int(1)};
  // Two functions are joined at one bound, 0.5, and Encode receives one 0 1 pair for each of them,
  // hence four numbers.
  auto st = function_to_object({{unit}, {unit}, stitched{{ref{4}, ref{5}}, {number::of_float(0.5)}}});
  EXPECT_EQ(ser(std::get<function_dict>(st).entries),
            "<</FunctionType 3\n/Domain [0 1]\n/Range [0 1]\n/Functions [4 0 R 5 0 R]\n/Bounds [0.5000]\n"
            "/Encode [0 1 0 1]>>");
  // Two samples of three outputs give six bytes at 8 bits each, matching the three pairs in Range.
  // The value 300 keeps only its low byte: 300 - 256 = 44, or 0x2C.
  auto sp = function_to_object({{unit}, {unit, unit, unit}, sampled{{sample{{1, 2, 3}}, sample{{4, 5, 300}}}, 2}});
  const auto& s = std::get<function_stream>(sp);
  EXPECT_EQ(ser(s.entries),
            "<</FunctionType 0\n/Domain [0 1]\n/Range [0 1 0 1 0 1]\n/Size [2]\n/BitsPerSample 8>>");
  EXPECT_EQ(s.data, std::string("\x01\x02\x03\x04\x05\x2C", 6));
  // An empty range is still written, as an empty array, and the result is a plain dictionary.
  // Sampled and calculator functions carry data and come back as streams, so std::get with the
  // wrong alternative would throw.
  auto in = function_to_object({{unit}, {}, interpolation{{number::of_int(0)}, {number::of_int(1)}, number::of_int(1)}});
  EXPECT_EQ(ser(std::get<function_dict>(in).entries),
            "<</FunctionType 2\n/Domain [0 1]\n/Range []\n/C0 [0]\n/C1 [1]\n/N 1>>");
  auto ps = function_to_object({{unit}, {unit}, postscript_calculator{"{ 1 add }"}});
  EXPECT_EQ(std::get<function_stream>(ps).data, "{ 1 add }");
}

TEST(Patterns, Dictionaries) {
  using namespace pattern;
  // The empty last member stands for the identity matrix. Matrix entries are written as
  // four-decimal reals even when whole, unlike the box and the steps, which keep their integers.
  tiling t{common::make_rect(0, 0, 10, 10), number::of_int(10), number::of_int(10), ref{3}, {}};
  EXPECT_EQ(ser(pattern_dict(t)),
            "<</Type /Pattern\n/PatternType 1\n/PaintType 1\n/TilingType 1\n/BBox [0 0 10 10]\n/XStep 10\n"
            "/YStep 10\n/Resources 3 0 R\n/Matrix [1.0000 0.0000 0.0000 1.0000 0.0000 0.0000]>>");
  radial r{1, 2, 3, 4, 5, 6, color::device_rgb{}, ref{8}};
  EXPECT_EQ(ser(pattern_dict(shading_pattern{r, {}})),
            "<</Type /Pattern\n/PatternType 2\n/Shading <</ShadingType 3\n/ColorSpace /DeviceRGB\n"
            "/Coords [1.0000 2.0000 3.0000 4.0000 5.0000 6.0000]\n/Extend [true true]\n/Function 8 0 R>>\n"
            "/Matrix [1.0000 0.0000 0.0000 1.0000 0.0000 0.0000]>>");
  function_based_shading f{{0, 1, 2, 3}, {}, color::icc_based{ref{2}}, ref{9}};
  // The shading has a matrix of its own besides that of the pattern. Searching from the opening <<
  // to the closing >> of the inner dictionary makes sure the matrix found is the shading's.
  EXPECT_NE(ser(pattern_dict(shading_pattern{f, {}}))
                .find("<</ShadingType 1\n/ColorSpace [/ICCBased 2 0 R]\n/Domain [0.0000 1.0000 2.0000 3.0000]\n"
                      "/Matrix [1.0000 0.0000 0.0000 1.0000 0.0000 0.0000]\n/Function 9 0 R>>"),
            std::string::npos);
}

TEST(Common, RectanglesAndDates) {
  // make_rect turns whole coordinates into integers, so 842 prints bare while 595.5 takes four
  // decimals. quad_elements follows the same rule.
  EXPECT_EQ(ser(common::rect_object(common::make_rect(0, 0, 595.5, 842))), "[0 0 595.5000 842]");
  common::quad q{{{1, 2}, {3.5, 4}, {0, 0}, {7, 8}}};
  EXPECT_EQ(ser(common::quad_elements(q)), "[1 2 3.5000 4 0 0 7 8]");
  struct row {
    isodate::date d;
    const char* text;
  };
  using isodate::time;
  // Offsets are in minutes: 330 is 5 * 60 + 30 and prints as +05'30. For -30 the hour part is
  // zero, so the sign has to be taken from the whole offset or it would be lost. A missing time
  // ends the text after the day, and a missing zone ends it after the seconds.
  const row rows[] = {
      {{2024, 3, 5, std::nullopt}, "(D:20240305)"},
      {{2024, 3, 5, time{7, 8, 9, std::nullopt}}, "(D:20240305070809)"},
      {{2024, 3, 5, time{7, 8, 9, isodate::utc{}}}, "(D:20240305070809Z)"},
      {{2024, 3, 5, time{7, 8, 9, isodate::timezone_offset{330}}}, "(D:20240305070809+05'30)"},
      {{2024, 3, 5, time{7, 8, 9, isodate::timezone_offset{-30}}}, "(D:20240305070809-00'30)"},
      {{2024, 3, 5, time{7, 8, 9, isodate::timezone_offset{-480}}}, "(D:20240305070809-08'00)"},
      {{999, 1, 2, std::nullopt}, "(D:09990102)"},
      // Out-of-range fields are held to what a PDF date can write.
      {{12345, 1, 2, std::nullopt}, "(D:99990102)"},
      {{-5, 0, 40, time{24, 60, 61, isodate::timezone_offset{-100000}}}, "(D:00000131235959-23'59)"},
  };
  for (const row& r : rows) EXPECT_EQ(ser(common::pdf_date(r.d)), r.text);
}

TEST(Actions, DestinationsAndChains) {
  using namespace dest;
  auto page = page_ref{ref{4}};
  // Coordinates left unset become null, which tells a viewer to keep its current value; an unset
  // zoom is written as 0, with the same meaning.
  EXPECT_EQ(ser(dest_to_object(explicit_dest{page, align::xyz{}})), "[4 0 R /XYZ null null 0]");
  EXPECT_EQ(ser(dest_to_object(explicit_dest{page, align::fit_width{}})), "[4 0 R /FitH null]");
  // A page is either an indirect reference or a plain number. The go-to-remote action below uses
  // the number, since an object reference could not point into another file.
  EXPECT_EQ(ser(dest_to_object(explicit_dest{page_num{2}, align::fit_rect{common::make_rect(1, 2, 3, 4.5)}})),
            "[2 /FitR 1 2 3 4.5000]");
  // The destination is written as a name, so the space is escaped as #20; the 1 after it belongs
  // to the text.
  EXPECT_EQ(ser(dest_to_object(named_dest{"chap 1"})), "/chap#201");

  action::goto_remote remote{"other.pdf", explicit_dest{page_num{0}, align::fit{}}, std::nullopt};
  EXPECT_EQ(ser(action::action_to_object(remote)), "<</Type /Action\n/S /GoToR\n/F (other.pdf)\n/D [0 /Fit]>>");
  // The entry has three states: unset writes nothing, while false is written out explicitly.
  remote.remote_newwindow = false;
  EXPECT_TRUE(ser(action::action_to_object(remote)).ends_with("/NewWindow false>>"));
  // Next is an array even for a single following action. Parentheses in the address are escaped
  // because it is a literal string.
  EXPECT_EQ(ser(action::action_with_next_to_object(action::uri{"http://x.test/a(b)"}, {action::named_action{"NextPage"}})),
            "<</Type /Action\n/S /URI\n/URI (http://x.test/a\\(b\\))\n/Next [<</Type /Action\n/S /Named\n/N /NextPage>>]>>");
}

TEST(Annotations, Dictionaries) {
  using namespace annot;
  auto a2b = profile::make(profile::profile_kind::pdfa_2b);
  auto r = common::make_rect(10, 20, 30, 40);
  link_dest link{dest::named_dest{"n"}};
  // Under PDF/A the link carries /F 4, the print flag. The same link without a profile, below, has
  // no /F at all.
  EXPECT_EQ(ser(annot_to_object(a2b, r, std::nullopt, std::nullopt, link, std::nullopt, std::nullopt, std::nullopt)),
            "<</Type /Annot\n/Rect [10 20 30 40]\n/Border [0 0 0]\n/Subtype /Link\n/Dest /n\n/F 4>>");
  // With a quad present the rectangle grows by 0.0001 on each side, 10 becoming 9.9999 and 30
  // becoming 30.0001, so that it encloses the quad points. The border style goes into /BS, and
  // /Border stays at zero width.
  std::string plain = ser(annot_to_object(std::nullopt, r, common::quad{}, border::border{number::of_int(1), border::border_style::dashed},
                                          link, std::string("C"), ref{5}, 2));
  EXPECT_EQ(plain,
            "<</Type /Annot\n/Rect [9.9999 19.9999 30.0001 40.0001]\n/Border [0 0 0]\n/QuadPoints [0 0 0 0 0 0 0 0]\n"
            "/Contents (C)\n/AP <</N 5 0 R>>\n/BS <</Type /Border\n/W 1\n/S /D>>\n/StructParent 2\n/Subtype /Link\n"
            "/Dest /n>>");
  popup pop{true, ref{6}};
  // The popup's print flag follows requires_popup_print_flag: absent for PDF/A-2b, present for
  // PDF/A-1b.
  EXPECT_TRUE(ser(annot_to_object(a2b, r, {}, {}, pop, {}, {}, {})).ends_with("/Open true>>"));
  EXPECT_TRUE(ser(annot_to_object(profile::make(profile::profile_kind::pdfa_1b), r, {}, {}, pop, {}, {}, {}))
                  .ends_with("/Open true\n/F 4>>"));
  text note{"T", "S", "C", std::nullopt, std::nullopt};
  EXPECT_TRUE(ser(annot_to_object(std::nullopt, r, {}, {}, note, {}, {}, {})).ends_with("/Contents (C)>>"));
  // 28 is 4 + 8 + 16: print, no zoom and no rotate. Without a profile the entry is omitted.
  EXPECT_TRUE(ser(annot_to_object(a2b, r, {}, {}, note, {}, {}, {})).ends_with("/Contents (C)\n/F 28>>"));
  EXPECT_EQ(ser(tooltip_field_entries(0, "tip")), "<</FT /Btn\n/Ff 65536\n/T (fld0)\n/TU (tip)>>");
  EXPECT_EQ(text_annot_flags(profile::make(profile::profile_kind::pdfua_1)), 0);
  // Entering the area runs Hide with /H false, which shows the target annotation; leaving it runs
  // Hide with /H true.
  EXPECT_TRUE(ser(annot_to_object({}, r, {}, {}, hover_rect{ref{7}}, {}, {}, {}))
                  .find("/AA <</E <</Type /Action\n/S /Hide\n/H false\n/T 7 0 R>>\n/X <</Type /Action\n/S /Hide\n/H true") !=
              std::string::npos);
  EXPECT_EQ(ser(annot_to_object({}, r, {}, {}, tooltip_label{"L"}, {}, {}, {})),
            "<</Type /Annot\n/Rect [10 20 30 40]\n/Border [0 0 1]\n/F 24\n/Subtype /FreeText\n/DA ()\n/Contents (L)>>");
}

// Holds a buffer and a PDF writer that outputs into it. The order of the members matters: out must
// exist before begin_pdf takes it, and it outlives w because members are destroyed in reverse
// order. text() copies what the buffer holds so far.
struct outline_doc {
  bulkio::buffer::bulkio_buffer out{nullptr, 64};
  std::unique_ptr<pdf_writer> w =
      begin_pdf(out, pdf_version::pdf_1_4, std::nullopt, "id", std::nullopt, false, nullptr).value();
  std::string text() const { return std::string(out.view()); }
};

// Builds an entry without an action, so the expected dictionaries contain only the title, the
// links and the count.
outlines::outline entry(std::string title, outlines::outline_state s, std::vector<outlines::outline> children = {}) {
  return {std::move(title), outlines::no_action{}, s, std::move(children)};
}

TEST(Outline, LinksAndCounts) {
  using outlines::outline_state;
  outline_doc d;
  ref root = new_ref(*d.w);
  outlines::write_outlines(*d.w, root, {entry("Only", outline_state::open)});
  // The first 16 bytes, ahead of the first object, are skipped. The root took number 1 from
  // new_ref but is written last, after the entry it points to. A leaf has no /Count.
  EXPECT_EQ(d.text().substr(16), "2 0 obj\n<</Title (Only)\n/Parent 1 0 R>>\nendobj\n\n"
                                 "1 0 obj\n<</Type /Outlines\n/First 2 0 R\n/Last 2 0 R\n/Count 1>>\nendobj\n\n");

  auto leaf = [&](const char* t) { return entry(t, outline_state::open); };
  outline_doc c;
  ref r2 = new_ref(*c.w);
  auto open_child = entry("b", outline_state::open, {leaf("b1"), leaf("b2")});
  outlines::write_outlines(*c.w, r2, {entry("closed", outline_state::closed, {leaf("a"), open_child, leaf("c")})});
  // Siblings are numbered before their children: a, b and c become 3 to 5, and b1 and b2 follow.
  // The count is what opening the entry would reveal, a, b, b1, b2 and c, so 5, negated because
  // the entry is closed.
  EXPECT_NE(c.text().find("(closed)\n/Parent 1 0 R\n/First 3 0 R\n/Last 5 0 R\n/Count -5>>"), std::string::npos);
  EXPECT_NE(c.text().find("/Count 1>>\nendobj\n\n"), std::string::npos);  // the root: one visible entry

  outline_doc e;
  ref r3 = new_ref(*e.w);
  auto closed4 = [&] { return entry("x", outline_state::closed, {leaf("1"), leaf("2"), leaf("3"), leaf("4")}); };
  outlines::write_outlines(*e.w, r3, {entry("open", outline_state::open, {closed4(), closed4()})});
  // Each closed child counts as one visible line and hides its four leaves, so the open parent has
  // 2, not 10.
  EXPECT_NE(e.text().find("(open)\n/Parent 1 0 R\n/First 3 0 R\n/Last 4 0 R\n/Count 2>>"), std::string::npos);
  EXPECT_NE(e.text().find("/Prev 3 0 R\n/First"), std::string::npos);
}

// A chain of 100001 nested entries would exhaust the stack if the writer used a call per level.
// The list is also destroyed at this depth when the test ends.
TEST(Outline, DeepNestingWithoutRecursion) {
  outline_doc d;
  outlines::outline top = entry("level", outlines::outline_state::open);
  outlines::outline* at = &top;
  for (int i = 0; i < 100000; ++i) {
    at->children.push_back(entry("level", outlines::outline_state::open));
    // The pointer stays valid because each children vector receives exactly one element and so
    // never reallocates after its address is taken.
    at = &at->children.back();
  }
  std::vector<outlines::outline> list;
  // Pushed by move: putting it in a braced list would copy the whole chain.
  list.push_back(std::move(top));
  ref root = new_ref(*d.w);
  outlines::write_outlines(*d.w, root, list);
  EXPECT_NE(d.text().find("/Count 100001>>"), std::string::npos);
}

// An item goes from unreferenced to referenced to finalised, one step at a time. Each refused call
// must leave the state alone: a is still referenced normally after the early finalise failed, and
// finalised normally after the second reference failed.
TEST(ContentItems, Lifecycle) {
  using namespace content_item;
  auto null = new_content_item(false);
  EXPECT_TRUE(std::holds_alternative<content_item_unreferenced>(content_item_state_cell(null)));
  // Returns the message of the program error, or "no error" if nothing was thrown, so a missing
  // throw shows up as a failed comparison.
  auto msg = [](auto f) {
    try {
      f();
    } catch (const abort::program_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  marked_content_tag tag = marked_content_tag_from_parent{"P"};
  EXPECT_EQ(msg([&] { reference_content_item(null, 1, tag); }), "reference_content_item: content item null");
  EXPECT_EQ(msg([&] { finalise_content_item(null, {}); }), "finalise_content_item: content item null");
  auto a = new_content_item(true), b = new_content_item(true);
  // Equality is by identity, not by state: both items are fresh and unreferenced, yet they differ.
  // The null item sorts before a real one.
  EXPECT_NE(a, b);
  EXPECT_LT(null, a);
  EXPECT_EQ(msg([&] { finalise_content_item(a, {}); }), "finalise_content_item: content item not referenced");
  // Written with its namespace because, after the using directive, the bare name could mean either
  // the namespace or the type. The copy shares its state with a, so referencing a is seen through
  // copy as well.
  pdf::content_item::content_item copy = a;
  reference_content_item(a, 7, tag);
  EXPECT_EQ(copy, a);
  EXPECT_TRUE(std::holds_alternative<content_item_referenced>(content_item_state_cell(copy)));
  EXPECT_EQ(msg([&] { reference_content_item(a, 7, tag); }), "reference_content_item: content item already referenced");
  finalise_content_item(a, mcr{ref{3}, std::nullopt, tag, 0, 7});
  EXPECT_EQ(msg([&] { finalise_content_item(a, {}); }), "finalise_content_item: content item already finalised");
  EXPECT_EQ(msg([&] { reference_content_item(a, 7, tag); }), "reference_content_item: content item already finalised");
}

}  // namespace
}  // namespace zelvar::pdf
