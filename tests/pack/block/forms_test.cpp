/*
 * Checks how form controls are laid out as placeholders and how their field records are filled
 * from the document's elements. The first tests pack controls with a fixed strut baseline swapped
 * into the global stages, and need no font. The later ones load a single known font, so that
 * widths can be worked out from its advances, and skip themselves when it is not installed. For
 * the records, a small document is built in memory, its control is looked up by id and passed with
 * a style, a used style and a place on the page, and the test then unpacks the typed field that
 * comes back.
 */
#include "pack/block/forms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fonts/font_context.h"
#include "pack/block/blocks.h"
#include "pack/block/stages.h"
#include "pack/stage_fixture.h"
#include "resource/loader.h"
#include "style_fixture.h"
#include "support/kept_log.h"
#include "support/raised.h"
#include "xml/dom.h"
#include "xml/xml.h"
#include "pack/block/form_model.h"
#include "textbreak/lang_ranges.h"
#include <stdexcept>

namespace zelvar::pack::forms {
namespace {

namespace fk = prepack::forms::form_control_block_info_alt;
namespace sk = prepack::forms::select_block_info_alt;
using info = prepack::forms::form_control_block_info;
using areas::area;
using test::styled;

// With no family given, the style keeps its initial fonts, which is enough where only the font
// size counts. The font properties are shared and const, so they are copied, changed and swapped
// in; changing them in place would reach other styles that hold them.
css::style::style_ptr sized_font(double size, const std::string& family = "") {
  return styled([&](css::style::style& s) {
    s.font_size = css::style::boxed_float{size};
    if (!family.empty()) {
      auto p = std::make_shared<css::fonts::font_props>(*s.font_props);
      p->family = {family};
      s.font_props = std::shared_ptr<const css::fonts::font_props>(std::move(p));
    }
  });
}

// Only the export value is set. The width tests below rely on that text also being the one shown.
zelvar::forms::select_option option(const std::string& text, bool selected = false) {
  zelvar::forms::select_option o;
  o.select_option_export_value = text;
  if (selected) o.select_option_selected = zelvar::forms::option_selected::option_is_selected;
  return o;
}

held<info> kind(info i) { return held<info>(std::make_shared<const info>(std::move(i))); }

// Line breaking's strut is stood in for by a fixed one: baselines 8pt
// below the top of the area.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    // set_stages returns the registry it replaces, and TearDown puts that one back. Without this
    // the fixed strut would stay in force for later tests in the same process.
    stages::registry r = stages::stages();
    r.strut_baseline = [](const page_info&, const css::style::style&, double top) { return top - 8; };
    saved_ = stages::set_stages(r);
  }
  void TearDown() override { stages::set_stages(saved_); }

 private:
  stages::registry saved_;
};

TEST_F(Controls, PlaceholdersTakeTheirHeightAndTextBaseline) {
  struct row {
    const char* name;
    info control;
    double font_size;
    double height;
    bool baseline;
  };
  // Two options but three rows: the height must follow the number of rows, 3 * 11 = 33, and not
  // the number of options.
  const fk::select listbox{sk::listbox_block_info{{option("a"), option("b")}, {}, 3}};
  // The heights scale with the font size: a check box is as high as the font size, a text input or
  // button 1.2 times, and a line of a text area, drop-down or list box 1.1 times. So 4 rows at
  // 12pt make 52.8. Controls without a line of text of their own to align with, such as an empty
  // button, have no baseline.
  const std::vector<row> rows{
      {"checkbox", fk::checkbox{}, 9, 9, true},
      {"radio", fk::radio{}, 9, 9, true},
      {"hidden", fk::hidden_input{}, 9, 0, false},
      {"textarea", fk::textarea{{30, 4}}, 12, 4 * 1.1 * 12, false},
      {"text input", fk::text_input{}, 10, 12, true},
      {"labelled button", fk::text_button{{"Go", {}}}, 10, 12, true},
      {"empty button", fk::text_button{}, 10, 12, false},
      {"dropdown", fk::select{sk::dropdown_block_info{{option("a")}}}, 10, 11, true},
      {"listbox", listbox, 10, 33, false},
  };
  const test::page p;
  const area a{500, 0, 0, 200};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [res, after] = pack_form_control(*sized_font(r.font_size), *used_style::zero_used_style(), p.pi, a,
                                                kind(r.control));
    const auto& m = std::get<block::bcontent_res_alt::packed_main>(res);
    const auto& box = *std::get<box_content_alt::form_control_placeholder>(m.content).control;
    // Coordinates grow upwards, so packing a control lowers the top of the area that is left.
    EXPECT_NEAR(after.top, 500 - r.height, 1e-9);
    EXPECT_EQ(box.formcontrolbox_base.has_value(), r.baseline);
    if (r.baseline) {
      // The strut puts the baseline 8 below the top of the area, at 500 - 8, whatever the font
      // size.
      EXPECT_EQ(*box.formcontrolbox_base, 492);
    }
  }
}

TEST_F(Controls, AControlThatDoesNotFitWaitsUnlessTheAreaIsTheLargest) {
  test::page p;
  auto used = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  // The used height takes precedence over the check box's own 10pt, and at 300 it cannot fit in an
  // area 200 high.
  used->used_height = 300;
  const area a{200, 0, 0, 200};
  // With more room possibly to come, the control is held back, and the area must come back
  // untouched so that the caller can try again elsewhere.
  p.pi.flags.max_page_area = false;
  auto r = pack_form_control(*sized_font(10), *used, p.pi, a, kind(fk::checkbox{}));
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(r.first));
  EXPECT_EQ(r.second, a);
  // No larger area exists now, so waiting would never end; the control is placed anyway and the
  // top drops below the bottom, 200 - 300 = -100.
  p.pi.flags.max_page_area = true;
  r = pack_form_control(*sized_font(10), *used, p.pi, a, kind(fk::checkbox{}));
  EXPECT_EQ(r.second.top, -100);
  // An image button has no height of its own to fall back on.
  EXPECT_EQ(test_support::raised_by([&] {
              pack_form_control(*sized_font(10), *used_style::zero_used_style(), p.pi, a, kind(fk::image_button{}));
            }),
            "pack_form_control: content height expected.");
}

TEST_F(Controls, ADocumentsFirstControlSaysFieldsAreNotWrittenYet) {
  test::page p;
  // The same block is packed twice, so the second box shows how far the first one moved the
  // position: 500 - 12 = 488.
  const prepack::block control{
      prepack::bcontent_alt::form_control{
          prepack::opaque<info>::make(std::make_shared<const info>(fk::checkbox{}))},
      sized_font(12)};
  const auto r = blocks::pack_blocks(used_style::zero_used_style(), css::box::direction::ltr, false, std::nullopt,
                                     std::nullopt, blocks::remain_list{{}, prepack::blocks({control, control}), 0},
                                     p.pi, margin_collapsing::margin_eater{}, margin_collapsing::margin_eater{},
                                     areas::from_area(area{500, 0, 0, 200}));
  const auto& boxes = std::get<blocks::blocks_res_alt::packed_main>(r.res).boxes;
  ASSERT_EQ(boxes.size(), 2u);
  // A check box is as wide and as high as its font size.
  EXPECT_EQ(boxes[1].box_y, 488);
  EXPECT_EQ(boxes[1].box_w, 12);
  // Two controls were packed but the message appears once.
  EXPECT_EQ(p.log.count("form fields are not built yet: form controls are left empty"), 1);
}

// DejaVu Sans as family "T", with no system fonts: its "0" advances
// 1303/2048 em, "a" 1255, "b" 1300, "c" 1126, "d" 1300 and the space 651.
struct dejavu {
  static constexpr const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Members are initialised in the order they are declared, and the loader and the fonts log
  // through this page, so it has to come first.
  test::page p;
  resource::loader::loader loader = zelvar::test::make_loader(p.log.handle);
  // Filled in the constructor's body, because the font context exists only after its faces have
  // been added and finished.
  std::shared_ptr<fonts::fonts> f;
  lang_ranges::lang_ranges ranges = lang_ranges::new_lang_ranges();

  static bool installed() { return std::filesystem::exists(file); }
  // The order matters: the context is made without system fonts, the one face is added to it, and
  // only the finished result is shared with the page. Leaving out system fonts means that no other
  // font can step in and change the widths.
  dejavu() {
    auto made = fonts::new_fonts(p.log.handle, loader, fonts::dont_use_system_fonts{});
    if (!made) throw std::runtime_error("no font context");
    css::fonts::font_face face;
    face.family = "T";
    face.weight.value = 400;
    face.src = {css::fonts::src::url{resource::locator::parse_url_or_path(
        file, resource::locator::path_or_url::path_or_url, std::nullopt,
        resource::locator::locator_origin::command_line_origin)}};
    fonts::font_request::add_font_face_rule(*made, face);
    f = std::make_shared<fonts::fonts>(fonts::font_request::finish_font_faces(*made));
    // The page's general record is copied, given the fonts and put back whole, so that layout
    // through p.pi and the records made through env() use the same fonts.
    general g = *p.pi.general;
    g.fonts = held<fonts::fonts>(f);
    p.pi.general = g;
  }
  // The fonts are released before the loader they were made with.
  ~dejavu() {
    fonts::free_fonts(*f);
    resource::loader::free(loader);
  }
  // The environment holds a pointer to this object's language ranges, so it must not outlive the
  // fixture.
  field_env env() { return field_env{p.log.handle, loader, *f, &ranges}; }
};
// One font unit as a fraction of the font size. An advance times this times the size gives points:
// "a" at 10pt is 1255 / 2048 * 10, about 6.13.
constexpr double em = 1.0 / 2048;

// GTEST_SKIP returns from the function it stands in, so this is a macro for use in the test body
// itself. It has to come before a fixture is declared, because the fixture's constructor loads the
// font file.
#define NEED_DEJAVU() \
  if (!dejavu::installed()) GTEST_SKIP() << "font not installed: " << dejavu::file

TEST(ControlWidths, ComeFromTheControlsFont) {
  NEED_DEJAVU();
  dejavu d;
  struct row {
    const char* name;
    info control;
    double size;
    double width;
  };
  // Text inputs and text areas count columns of "0": 20 * 1303 / 2048 * 10 is 127.25, rounded up
  // to 128. A button keeps the exact width of its label, about 12.48, without rounding. The select
  // is sized by the wider of its options, and with none its width is 0.
  for (const row& r : std::vector<row>{
           {"text input", fk::text_input{{{}, 20}}, 10, 128},  // ceiling of 127.25
           {"textarea", fk::textarea{{30, 4}}, 12, 230},       // ceiling of 229.04
           {"select", fk::select{sk::dropdown_block_info{{option("a"), option("ab")}}}, 10, 16},
           {"empty select", fk::select{sk::dropdown_block_info{}}, 10, 0},
           {"button", fk::text_button{{"ab", {}}}, 10, (1255 + 1300) * em * 10},
           {"checkbox", fk::checkbox{}, 9, 9},
           {"hidden", fk::hidden_input{}, 9, 0},
       }) {
    SCOPED_TRACE(r.name);
    EXPECT_NEAR(intrinsic_width(d.p.pi, *sized_font(r.size, "T"), r.control), r.width, 1e-6);
  }
}

xml::xml el(xmlname::xmlname name, xml::attributes attrs = {}, std::vector<xml::xml> kids = {}) {
  return xml::xml{xml::element{name, std::move(attrs), std::move(kids)}};
}
xml::xml txt(const char* t) { return xml::xml{xml::text{t}}; }
xmlname::xmlname name(const char* n) { return xmlname::make_name(n); }

// Elements in a document of their own, under its root; the control is the
// element with id "c".
struct control_doc {
  dom::document_ref doc;
  // The elements become children of a fresh html root. The document is built from these values and
  // not read from disk, so the path only gives it a location.
  explicit control_doc(std::vector<xml::xml> body) {
    auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_url_or_path(
        "/nowhere/a.html", resource::locator::path_or_url::path_or_url, std::nullopt,
        resource::locator::locator_origin::command_line_origin));
    xml::document src{loc, std::nullopt, std::nullopt, {}, {},
                      xml::element{xmlname::xmlname_html_html, {}, std::move(body)}};
    doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                            src);
  }
  // A lone input with these attributes.
  explicit control_doc(xml::attributes attrs)
      : control_doc(std::vector<xml::xml>{
            [&] {
              // attrs is the constructor's own copy, so it can be extended and then moved from.
              // The work is done in a lambda because the other constructor needs the finished
              // element before any body could run. The id is what control() searches for.
              attrs.push_back({xmlname::xmlname_id, "c"});
              return el(xmlname::xmlname_html_input, std::move(attrs));
            }()}) {}
  // Documents built from a list of elements have to give the control the id "c" themselves.
  dom::element_ref control() const { return dom::get_element_by_id(doc, "c"); }
};

TEST(ControlRecords, TakeTheirFieldFromTheElement) {
  NEED_DEJAVU();
  dejavu d;
  const control_doc named({{xmlname::xmlname_type, "checkbox"},
                           {name("name"), "agree"},
                           {xmlname::xmlname_title, "I agree"},
                           {name("form"), "f1"}});
  // The scale of 2 doubles both position and size: x from 10 to 20, the width from 20 to 40 and
  // the height from 10 to 20.
  const control_place where{links::link_anchor_location::link_anchor_page_body, matrix::scale(2, 2), {10, 100},
                            {20, 10}, false};
  const auto r = make_form_control(d.env(), named.control(), sized_font(10, "T"), used_style::zero_used_style(), where,
                                   fk::checkbox{});
  ASSERT_TRUE(r);
  // The one name attribute supplies the field name, the mapping name and the export name; the
  // title becomes the alternative name.
  EXPECT_EQ(r->form_control_name, "agree");
  EXPECT_EQ(r->form_control_mapping_name, "agree");
  EXPECT_EQ(r->form_control_alt_name, "I agree");
  EXPECT_EQ(r->form_control_assoc_form, "f1");
  EXPECT_TRUE(r->form_control_enabled);
  EXPECT_EQ(r->form_control_export, "agree");
  // The rectangle goes through the box's transform.
  EXPECT_EQ(r->form_control_pos.x, 20);
  EXPECT_EQ(r->form_control_size.w, 40);
  EXPECT_EQ(r->form_control_size.h, 20);

  // "isindex" is no name; a disabled control is not exported.
  const control_doc odd({{name("name"), "isindex"}, {xmlname::xmlname_disabled, ""}, {xmlname::xmlname_title, ""}});
  const auto o =
      make_form_control(d.env(), odd.control(), sized_font(10, "T"), used_style::zero_used_style(), {}, fk::text_input{});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->form_control_name);
  EXPECT_FALSE(o->form_control_alt_name);
  EXPECT_FALSE(o->form_control_enabled);
  EXPECT_FALSE(o->form_control_export);
  // Ids must differ even between controls of separate documents that share the same element id.
  EXPECT_NE(o->form_control_id, r->form_control_id);

  // A form fills in "_charset_" itself: no field unless it has a value.
  const auto charset = [&](std::optional<const char*> value) {
    xml::attributes a{{xmlname::xmlname_type, "hidden"}, {name("name"), "_charset_"}};
    if (value) a.push_back({xmlname::xmlname_value, *value});
    const control_doc doc(a);
    return make_form_control(d.env(), doc.control(), sized_font(10, "T"), used_style::zero_used_style(), {},
                             fk::hidden_input{});
  };
  EXPECT_FALSE(charset(std::nullopt));
  EXPECT_TRUE(charset("UTF-8"));
}

namespace fm = zelvar::forms;
namespace rt = zelvar::forms::text_run_tree_alt;

// The result refers into r, so a caller that passes a temporary must copy it within the same
// statement, as field does by returning by value. An empty record throws here, which ends the test
// with a message instead of reading an absent value.
const fm::form_control_type& type_of(const std::optional<fm::form_control>& r) {
  if (!r) throw std::runtime_error("no field");
  return *r->form_control_type.ptr();
}

// The control's kind comes from this argument and not from the element's type attribute, so a test
// can pair any kind with a bare input. A null style means the test font at 10pt, and the place has
// no transform, so size is the size the field really gets.
fm::form_control_type field(dejavu& d, const control_doc& doc, const info& kind, zelvar::util::size size = {100, 20},
                            const used_style::used_style_ptr& used = used_style::zero_used_style(),
                            const css::style::style_ptr& style = nullptr) {
  const control_place where{links::link_anchor_location::link_anchor_page_body, std::nullopt, {0, 100}, size, false};
  return type_of(make_form_control(d.env(), doc.control(), style ? style : sized_font(10, "T"), used, where, kind));
}

TEST(ControlRecords, ChecksRadiosAndHiddenInputsReadTheirAttributes) {
  NEED_DEJAVU();
  dejavu d;
  const auto box = std::get<fm::checkbox>(field(
      d, control_doc({{xmlname::xmlname_type, "checkbox"}, {name("checked"), ""}, {name("required"), ""}}),
      fk::checkbox{}));
  // checked and required have empty values in the markup, so their presence is what counts.
  // Without a value attribute a check box exports "on".
  EXPECT_TRUE(box.checked);
  EXPECT_TRUE(box.required);
  EXPECT_EQ(box.value, "on");
  EXPECT_TRUE(box.check_mark.has_value());
  const auto radio = std::get<fm::radio_button>(
      field(d, control_doc({{xmlname::xmlname_type, "radio"}, {xmlname::xmlname_value, "x"}}), fk::radio{}));
  EXPECT_FALSE(radio.checked);
  EXPECT_EQ(radio.value, "x");
  const auto hidden = std::get<fm::hidden_input>(
      field(d, control_doc({{xmlname::xmlname_type, "hidden"}, {name("name"), "n"}}), fk::hidden_input{}));
  // A missing value stays missing instead of becoming an empty string. The record is still made,
  // because the name is not the special "_charset_".
  EXPECT_FALSE(hidden.value);
}

TEST(ControlRecords, TextFieldsFlagsByKind) {
  NEED_DEJAVU();
  dejavu d;
  using sub = fm::text_input_subtype;
  struct row {
    const char* name;
    xml::attributes attrs;
    sub subtype;
    bool spellcheck, readonly, required;
    std::optional<std::int64_t> maxlength;
  };
  // Spellcheck is turned off by "false" in any case, but not by a word it does not know, such as
  // "yes"; read-only, disabled, password and file fields have it off regardless. A read-only field
  // is not required even when marked so. The length is parsed leniently: " +12px" gives 12, with
  // the space, the sign and the trailing letters accepted, while -1 gives no limit. A file field
  // ignores both read-only and the length.
  const std::vector<row> rows{
      {"plain", {}, sub::single_line_generic, true, false, false, std::nullopt},
      {"FALSE", {{name("spellcheck"), "FALSE"}}, sub::single_line_generic, false, false, false, std::nullopt},
      {"yes", {{name("spellcheck"), "yes"}}, sub::single_line_generic, true, false, false, std::nullopt},
      {"read-only", {{name("readonly"), ""}, {name("required"), ""}}, sub::single_line_generic, false, true, false,
       std::nullopt},
      {"disabled", {{xmlname::xmlname_disabled, ""}}, sub::single_line_generic, false, false, false, std::nullopt},
      {"password", {{name("required"), ""}, {name("maxlength"), " +12px"}}, sub::single_line_password, false, false,
       true, 12},
      {"negative length", {{name("maxlength"), "-1"}}, sub::single_line_nospellcheck, false, false, false,
       std::nullopt},
      {"file ignores read-only", {{name("readonly"), ""}, {name("maxlength"), "3"}}, sub::single_line_file, false,
       false, false, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto t = std::get<fm::text_input>(
        field(d, control_doc(r.attrs), fk::text_input{{r.subtype, 20}}));
    EXPECT_EQ(t.subtype, r.subtype);
    EXPECT_EQ(t.spellcheck, r.spellcheck);
    EXPECT_EQ(t.readonly, r.readonly);
    EXPECT_EQ(t.required, r.required);
    EXPECT_EQ(t.maxlength, r.maxlength);
  }
}

double width_of(const fm::text_run_tree& t) { return fm::tree_width(t); }

TEST(ControlRecords, TextFieldsShowTheirValue) {
  NEED_DEJAVU();
  dejavu d;
  // A password shows one star per character of its value.
  const auto pw = std::get<fm::text_input>(field(d, control_doc({{xmlname::xmlname_value, "\xC3\xA9t\xC3\xA9"}}),
                                                 fk::text_input{{fm::text_input_subtype::single_line_password, 20}}));
  ASSERT_EQ(pw.display_lines.size(), 1u);
  const fm::text_run* stars = fm::first_run(pw.display_lines[0]);
  ASSERT_TRUE(stars);
  EXPECT_EQ(stars->run_grs.size(), 3u);
  EXPECT_EQ(pw.default_value, "\xC3\xA9t\xC3\xA9");

  // A value that is one of the suggestions shows that suggestion's label.
  const control_doc listed(
      {el(xmlname::xmlname_html_input, {{xmlname::xmlname_id, "c"}, {name("list"), "l"}, {xmlname::xmlname_value, "1"}}),
       el(xmlname::xmlname_html_datalist, {{xmlname::xmlname_id, "l"}},
          {el(xmlname::xmlname_html_option, {{xmlname::xmlname_value, "1"}, {name("label"), "ab"}})})});
  // The label "ab" and the value "1" differ in width, so the width tells which of them is shown.
  const auto t = std::get<fm::text_input>(field(d, listed, fk::text_input{}));
  ASSERT_EQ(t.options.size(), 1u);
  ASSERT_EQ(t.display_lines.size(), 1u);
  EXPECT_NEAR(width_of(t.display_lines[0]), (1255 + 1300) * em * 10, 1e-9);

  // An empty field shows nothing and is represented by the space.
  const auto empty = std::get<fm::text_input>(field(d, control_doc(xml::attributes{}), fk::text_input{}));
  EXPECT_TRUE(empty.display_lines.empty());
}

// A text area breaks its text into the lines its inner box holds: 45pt
// wide and 25pt high at 10pt hold two lines of 11pt; "aaa bbb" is 40.6pt.
TEST(ControlRecords, TextAreasBreakIntoTheLinesTheyShow) {
  NEED_DEJAVU();
  dejavu d;
  const control_doc doc({el(xmlname::xmlname_html_textarea, {{xmlname::xmlname_id, "c"}}, {txt("aaa bbb ccc ddd eee")})});
  // The inner box is 45 wide: "aaa bbb" takes 40.6 and fits, and another word would bring it past
  // 60. A height of 25 holds two lines of 11, so "eee" is not shown, though the default value
  // keeps the whole text.
  const auto t = std::get<fm::text_input>(field(d, doc, fk::textarea{{20, 2}}, {45, 25}));
  EXPECT_EQ(t.subtype, fm::text_input_subtype::textarea);
  EXPECT_EQ(t.default_value, "aaa bbb ccc ddd eee");
  ASSERT_EQ(t.display_lines.size(), 2u);
  EXPECT_NEAR(width_of(t.display_lines[0]), (3 * 1255 + 651 + 3 * 1300) * em * 10, 1e-9);
  EXPECT_NEAR(width_of(t.display_lines[1]), (3 * 1126 + 651 + 3 * 1300) * em * 10, 1e-9);
  // A 3pt border drawn inside the field takes 6pt off each extent: the
  // line is now too narrow for "aaa bbb", and only one line fits.
  auto bordered = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  // Only the bottom border is set, and twice its width comes off both extents. That leaves 39 by
  // 19, less than the 40.6 that "aaa bbb" needs and less than the 22 of two lines.
  bordered->used_borders.borders_border_bottom_style = css::box::line_style::solid;
  bordered->used_borders.borders_border_bottom_width.value = 3;
  const auto narrow = std::get<fm::text_input>(field(d, doc, fk::textarea{{20, 2}}, {45, 25}, bordered));
  ASSERT_EQ(narrow.display_lines.size(), 1u);
  EXPECT_NEAR(width_of(narrow.display_lines[0]), 3 * 1255 * em * 10, 1e-9);
}

TEST(ControlRecords, SelectsKeepOneSelectionUnlessMultiple) {
  NEED_DEJAVU();
  dejavu d;
  const control_doc doc({el(xmlname::xmlname_html_select, {{xmlname::xmlname_id, "c"}})});
  // Option i is the letter "a" repeated i + 1 times, so the width of a shown text tells which
  // option it is.
  const auto opts = [](std::vector<bool> selected) {
    std::vector<fm::select_option> out;
    for (std::size_t i = 0; i < selected.size(); ++i) out.push_back(option(std::string(i + 1, 'a'), selected[i]));
    return out;
  };
  const auto selected = [](const fm::select& s) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < s.options.size(); ++i)
      if (s.options[i].select_option_selected == fm::option_selected::option_is_selected) out.push_back(i);
    return out;
  };
  // A drop-down shows its last selected option, else its first.
  for (const auto& [marks, shown] : std::vector<std::pair<std::vector<bool>, std::size_t>>{
           {{false, true, false, true}, 3}, {{false, false, false}, 0}}) {
    const auto s = std::get<fm::select>(field(d, doc, fk::select{sk::dropdown_block_info{opts(marks)}}));
    EXPECT_EQ(selected(s), std::vector<std::size_t>{shown});
    const auto& tree = std::get<fm::select_subtype_alt::select_dropdown>(s.subtype).tree;
    EXPECT_NEAR(width_of(tree), static_cast<double>(shown + 1) * 1255 * em * 10, 1e-9);
  }
  // A list box of 3 rows scrolls so that its selected sixth option is the
  // last row shown; a single-selection list box may show none selected.
  const std::vector<bool> sixth{false, false, false, false, false, true, false};
  const auto l = std::get<fm::select>(field(d, doc, fk::select{sk::listbox_block_info{opts(sixth), {}, 3}}));
  const auto& box = std::get<fm::select_subtype_alt::select_listbox>(l.subtype);
  // The selected option has index 5, and 5 - 3 + 1 = 3 puts it in the last of three rows. The rows
  // then hold the options 3 to 5, so the first visible text is four letters long.
  EXPECT_EQ(box.top_index, 3);
  ASSERT_EQ(box.visible_items.size(), 3u);
  EXPECT_TRUE(box.visible_items[2].selected);
  EXPECT_NEAR(width_of(box.visible_items[0].tree), 4 * 1255 * em * 10, 1e-9);
  // Nothing is selected for the reader here, unlike in the drop-down, and the list starts at its
  // top.
  const auto none = std::get<fm::select>(
      field(d, doc, fk::select{sk::listbox_block_info{opts({false, false}), {}, 3}}));
  EXPECT_TRUE(selected(none).empty());
  EXPECT_EQ(std::get<fm::select_subtype_alt::select_listbox>(none.subtype).top_index, 0);
  const auto many = std::get<fm::select>(field(
      d, doc,
      fk::select{sk::listbox_block_info{opts({true, false, true}), fm::num_selectable::multiple_selection, 3}}));
  EXPECT_EQ(selected(many), (std::vector<std::size_t>{0, 2}));
}

TEST(ControlRecords, ButtonsSubmitWhereTheirFormSays) {
  NEED_DEJAVU();
  dejavu d;
  // Reads the submit information from the button's field, and on the way checks that the label is
  // laid out. It expects an action to be present, so it suits submit buttons only.
  const auto submit_of = [&](const control_doc& doc) {
    const auto b = std::get<fm::push_button>(field(
        d, doc, fk::text_button{{"ab", fm::button_action::submit_form}}));
    EXPECT_NEAR(width_of(std::get<fm::push_button_content_alt::label>(b.content).tree), (1255 + 1300) * em * 10,
                1e-9);
    return std::get<fm::button_action_alt::submit>(*b.action).info;
  };
  const auto button = [](xml::attributes a) {
    a.push_back({xmlname::xmlname_id, "c"});
    return el(xmlname::xmlname_html_button, std::move(a));
  };
  // From the enclosing form.
  const auto in_form = submit_of(control_doc(
      {el(xmlname::xmlname_html_form, {{name("method"), "POST"}, {name("action"), "/go"}}, {button({})})}));
  EXPECT_EQ(std::get<fm::form_method>(in_form.method), fm::form_method::post);
  EXPECT_EQ(std::get<std::string>(in_form.url), "/go");
  // The button's own attributes first; a method the form does not know is
  // rejected; a form named by id is the button's even when elsewhere.
  const auto own = submit_of(control_doc(
      {el(xmlname::xmlname_html_form, {{xmlname::xmlname_id, "f"}, {name("action"), "/f"}}),
       button({{name("form"), "f"}, {name("formmethod"), "put"}})}));
  EXPECT_TRUE(std::holds_alternative<fm::attr_alt::invalid>(own.method));
  EXPECT_EQ(std::get<std::string>(own.url), "/f");
  // Missing is kept apart from invalid: with no form at all, neither a method nor an address was
  // ever given.
  const auto alone = submit_of(control_doc({button({})}));
  EXPECT_TRUE(std::holds_alternative<fm::attr_alt::missing>(alone.method));
  EXPECT_TRUE(std::holds_alternative<fm::attr_alt::missing>(alone.url));
  // A reset button resets; a plain one does nothing.
  const control_doc plain({button({})});
  EXPECT_TRUE(std::holds_alternative<fm::button_action_alt::reset>(
      *std::get<fm::push_button>(field(d, plain, fk::text_button{{"x", fm::button_action::reset_form}})).action));
  // The action is left empty, so code that reads it has to allow for a button without one.
  EXPECT_FALSE(std::get<fm::push_button>(field(d, plain, fk::text_button{{"x", {}}})).action);
}

// Text in a field is laid out by direction: a right-to-left stretch is a
// run of its own, in visual order, under a change of direction.
TEST(ControlRecords, RunTreesFollowTheTextsDirections) {
  NEED_DEJAVU();
  dejavu d;
  const auto req = [&](const css::style::style& s) {
    return fonts::font_request::get_font_req(*d.f, *s.font_props, s.zelvar_lang_value);
  };
  const auto ltr = sized_font(10, "T");
  EXPECT_TRUE(std::holds_alternative<rt::empty>(text_run_tree(d.env(), *ltr, *req(*ltr), "")));
  // Text that runs in the field's own direction needs no wrapper: the tree is a single run.
  const auto plain = text_run_tree(d.env(), *ltr, *req(*ltr), "ab");
  ASSERT_TRUE(std::holds_alternative<rt::run>(plain));
  EXPECT_EQ(std::get<rt::run>(plain).value.run_direction, unicode::bidi::direction::ltr);

  // "ab " then two Hebrew letters: the letters come second, turned.
  const auto mixed = text_run_tree(d.env(), *ltr, *req(*ltr), "ab \xD7\x90\xD7\x91");
  // The tree branches where the direction changes. The left side holds "ab " with its space, three
  // glyphs, and the right side wraps the Hebrew run in a change to right-to-left.
  const auto& b = std::get<rt::branch>(mixed);
  EXPECT_EQ(std::get<rt::run>(*b.left).value.run_grs.size(), 3u);
  const auto& turned = std::get<rt::change_dir>(*b.right);
  EXPECT_EQ(turned.dir, unicode::bidi::direction::rtl);
  const auto& hebrew = std::get<rt::run>(*turned.tree).value;
  EXPECT_EQ(hebrew.run_direction, unicode::bidi::direction::rtl);
  ASSERT_EQ(hebrew.run_grs.size(), 2u);
  // Visual order: the second letter (bet) stands first.
  const auto alone = text_run_tree(d.env(), *ltr, *req(*ltr), "\xD7\x91");
  const auto& bet = std::get<rt::run>(*std::get<rt::change_dir>(alone).tree).value;
  EXPECT_EQ(hebrew.run_grs.front(), bet.run_grs.front());

  // In a right-to-left field, Latin text is the stretch that turns.
  const auto rtl = styled([](css::style::style& s) {
    s.font_size = css::style::boxed_float{10};
    auto p = std::make_shared<css::fonts::font_props>(*s.font_props);
    p->family = {"T"};
    s.font_props = std::shared_ptr<const css::fonts::font_props>(std::move(p));
  });
  // The field's direction comes from the style, not from the text. With the base turned, the same
  // "ab" that was a bare run above now sits under a change to left-to-right.
  const auto rtl_style = css::style::set_direction(rtl, css::box::direction::rtl);
  const auto latin = text_run_tree(d.env(), *rtl_style, *req(*rtl_style), "ab");
  EXPECT_EQ(std::get<rt::change_dir>(latin).dir, unicode::bidi::direction::ltr);
}

}  // namespace
}  // namespace zelvar::pack::forms
