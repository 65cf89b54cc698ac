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

namespace zelvar::pack::forms {
namespace {

namespace fk = prepack::forms::form_control_block_info_alt;
namespace sk = prepack::forms::select_block_info_alt;
using info = prepack::forms::form_control_block_info;
using areas::area;
using test::styled;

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
  const fk::select listbox{sk::listbox_block_info{{option("a"), option("b")}, {}, 3}};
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
    EXPECT_NEAR(after.top, 500 - r.height, 1e-9);
    EXPECT_EQ(box.formcontrolbox_base.has_value(), r.baseline);
    if (r.baseline) {
      EXPECT_EQ(*box.formcontrolbox_base, 492);
    }
  }
}

TEST_F(Controls, AControlThatDoesNotFitWaitsUnlessTheAreaIsTheLargest) {
  test::page p;
  auto used = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  used->used_height = 300;
  const area a{200, 0, 0, 200};
  p.pi.flags.max_page_area = false;
  auto r = pack_form_control(*sized_font(10), *used, p.pi, a, kind(fk::checkbox{}));
  EXPECT_TRUE(std::holds_alternative<block::bcontent_res_alt::none>(r.first));
  EXPECT_EQ(r.second, a);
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
  EXPECT_EQ(p.log.count("form fields are not built yet: form controls are left empty"), 1);
}

// Widths measured in DejaVu Sans, whose "0" advances 1303/2048 em, "a"
// 1255, "b" 1300 and the space 651.
TEST(ControlWidths, ComeFromTheControlsFont) {
  const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "font not installed: " << file;
  test::page p;
  auto loader = zelvar::test::make_loader(p.log.handle);
  auto made = fonts::new_fonts(p.log.handle, loader, fonts::dont_use_system_fonts{});
  ASSERT_TRUE(made);
  css::fonts::font_face face;
  face.family = "T";
  face.weight.value = 400;
  face.src = {css::fonts::src::url{resource::locator::parse_url_or_path(
      file, resource::locator::path_or_url::path_or_url, std::nullopt,
      resource::locator::locator_origin::command_line_origin)}};
  fonts::font_request::add_font_face_rule(*made, face);
  auto f = std::make_shared<fonts::fonts>(fonts::font_request::finish_font_faces(*made));
  general g = *p.pi.general;
  g.fonts = held<fonts::fonts>(f);
  p.pi.general = g;

  struct row {
    const char* name;
    info control;
    double size;
    double width;
  };
  const double em = 1.0 / 2048;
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
    EXPECT_NEAR(intrinsic_width(p.pi, *sized_font(r.size, "T"), r.control), r.width, 1e-6);
  }
  fonts::free_fonts(*f);
  resource::loader::free(loader);
}

// One control element in a document of its own.
struct control_doc {
  dom::document_ref doc;
  explicit control_doc(xml::attributes attrs) {
    auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_url_or_path(
        "/nowhere/a.html", resource::locator::path_or_url::path_or_url, std::nullopt,
        resource::locator::locator_origin::command_line_origin));
    xml::element input{xmlname::xmlname_html_input, std::move(attrs), {}};
    xml::document src{loc, std::nullopt, std::nullopt, {}, {},
                      xml::element{xmlname::xmlname_html_html, {}, {xml::xml{std::move(input)}}}};
    doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                            src);
  }
  dom::element_ref control() const { return dom::first_element_child(dom::document_element(doc)); }
};

TEST(ControlRecords, TakeTheirFieldFromTheElement) {
  const auto name = [](const char* n) { return xmlname::make_name(n); };
  const control_doc named({{xmlname::xmlname_type, "checkbox"},
                           {name("name"), "agree"},
                           {xmlname::xmlname_title, "I agree"},
                           {name("form"), "f1"}});
  const control_place where{links::link_anchor_location::link_anchor_page_body, matrix::scale(2, 2), {10, 100},
                            {20, 10}, false};
  const auto r = make_form_control(named.control(), sized_font(10), used_style::zero_used_style(), where,
                                   fk::checkbox{});
  ASSERT_TRUE(r);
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
  const auto o = make_form_control(odd.control(), sized_font(10), used_style::zero_used_style(), {}, fk::text_input{});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->form_control_name);
  EXPECT_FALSE(o->form_control_alt_name);
  EXPECT_FALSE(o->form_control_enabled);
  EXPECT_FALSE(o->form_control_export);
  EXPECT_NE(o->form_control_id, r->form_control_id);

  // A form fills in "_charset_" itself: no field unless it has a value.
  const auto charset = [&](std::optional<const char*> value) {
    xml::attributes a{{xmlname::xmlname_type, "hidden"}, {name("name"), "_charset_"}};
    if (value) a.push_back({xmlname::xmlname_value, *value});
    const control_doc d(a);
    return make_form_control(d.control(), sized_font(10), used_style::zero_used_style(), {}, fk::hidden_input{});
  };
  EXPECT_FALSE(charset(std::nullopt));
  EXPECT_TRUE(charset("UTF-8"));
}

}  // namespace
}  // namespace zelvar::pack::forms
