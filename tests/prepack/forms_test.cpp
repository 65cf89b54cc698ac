// Form controls: which elements are controls, a select's options, what a
// control block draws, and which controls become fields under a profile.
#include "prepack/forms.h"

#include <gtest/gtest.h>

#include <string>

#include "css/style/style.h"
#include "style_decls.h"
#include "support/kept_log.h"

namespace zelvar::prepack::forms {
namespace {

namespace fb = form_control_block_info_alt;
namespace ft = zelvar::forms::form_control_element_type_alt;
namespace it = zelvar::forms::html_input_type_alt;
using zelvar::forms::option_selected;

xml::xml el(xmlname::xmlname name, xml::attributes attrs = {}, std::vector<xml::xml> children = {}) {
  return xml::element{name, std::move(attrs), std::move(children)};
}

// Wraps the given element as the sole child of an html root, with no body between them, which is
// why control() can step straight to it. No markup is parsed, so names and attributes reach the
// code under test exactly as written here.
struct fixture {
  dom::document_ref doc;
  explicit fixture(xml::xml body_child) {
    auto loc = std::make_shared<const resource::locator::locator>(resource::locator::parse_url_or_path(
        "/nowhere/a.html", resource::locator::path_or_url::path_or_url, std::nullopt,
        resource::locator::locator_origin::command_line_origin));
    xml::document src{loc, std::nullopt, std::nullopt, {}, {},
                      std::get<xml::element>(el(xmlname::xmlname_html_html, {}, {std::move(body_child)}))};
    doc = dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                            src);
  }
  dom::element_ref control() const { return dom::first_element_child(dom::document_element(doc)); }
};

// Makes a name from bare text. As an element name it lies outside the HTML namespace, which the
// plain input case needs; it also serves for attributes such as label and disabled.
xmlname::xmlname name(const char* n) { return xmlname::make_name(n); }

// Takes an element the whole way to its drawing information: wrap it in a document, find its
// control type, then build the block info from both. The element must be a control, because the
// type is dereferenced. The second half of the returned pair is dropped and the image cache starts
// empty, so no call sees images from an earlier one.
form_control_block_info info_of(xml::xml element) {
  fixture f(std::move(element));
  test::kept_log log;
  const auto loader = test::make_loader(log.handle);
  const auto type = zelvar::forms::element_form_control_type(f.control());
  EXPECT_TRUE(type);
  return make_form_control_block_info(log.handle, loader, f.control(), *type, images::init_images({})).first;
}

TEST(FormControls, KindsOfElements) {
  const auto kind = [](xml::xml e) { return zelvar::forms::element_form_control_type(fixture(std::move(e)).control()); };
  using zelvar::forms::text_input_subtype;
  // Types match without regard to case, as in TEXT and Password. The value datetime gives the same
  // plain text input as a missing type, while tel and datetime-local become text inputs without
  // spell checking.
  const std::pair<const char*, zelvar::forms::html_input_type> inputs[] = {
      {"TEXT", it::html_input_text{}},
      {" text", it::html_input_text{}},
      {"datetime", it::html_input_text{}},
      {"tel", it::html_input_text{text_input_subtype::single_line_nospellcheck}},
      {"datetime-local", it::html_input_text{text_input_subtype::single_line_nospellcheck}},
      {"Password", it::html_input_text{text_input_subtype::single_line_password}},
      {"Hidden", it::html_input_hidden{}},
      {"reset", it::html_input_button{button_action::reset_form}},
      {"image", it::html_input_image{}},
  };
  for (const auto& [type, expected] : inputs)
    EXPECT_EQ(kind(el(xmlname::xmlname_html_input, {{xmlname::xmlname_type, type}})),
              form_control_element_type{ft::html_input_element{expected}})
        << type;
  // A missing type still makes a text input, unlike an element that is no control, such as the div
  // below, which gives no value at all.
  EXPECT_EQ(kind(el(xmlname::xmlname_html_input)), form_control_element_type{ft::html_input_element{it::html_input_text{}}});
  EXPECT_EQ(kind(el(xmlname::xmlname_html_textarea)), form_control_element_type{ft::html_textarea_element{}});
  EXPECT_EQ(kind(el(xmlname::xmlname_html_div)), std::nullopt);
  // An input outside the HTML namespace is no control.
  EXPECT_EQ(kind(el(name("input"))), std::nullopt);

  EXPECT_TRUE(zelvar::forms::is_hidden_input(fixture(el(xmlname::xmlname_html_input, {{xmlname::xmlname_type, "hIdDeN"}})).control()));
  EXPECT_FALSE(zelvar::forms::is_hidden_input(fixture(el(xmlname::xmlname_html_input)).control()));
}

TEST(FormControls, SelectOptionsInDocumentOrder) {
  using xmlname::xmlname_html_option;
  const auto opt = [](xml::attributes a, const char* text) { return el(xmlname_html_option, std::move(a), {xml::text{text}}); };
  // A disabled option and the content of a disabled optgroup are left out, while an option in an
  // enabled group is found even below a div. Script text does not count, so the last option reads
  // as "with".
  fixture f(el(xmlname::xmlname_html_select, {},
               {opt({}, "  Red   apple "), opt({{xmlname::xmlname_value, "r"}}, "Red"),
                opt({{xmlname::xmlname_value, "c"}, {name("label"), "Crimson"}}, "Red"),
                opt({{xmlname::xmlname_value, "e"}, {name("label"), ""}, {xmlname::xmlname_selected, ""}}, "Empty"),
                opt({{name("disabled"), ""}}, "off"),
                el(xmlname::xmlname_html_optgroup, {{name("disabled"), ""}}, {opt({}, "hidden")}),
                el(xmlname::xmlname_html_optgroup, {}, {el(xmlname::xmlname_html_div, {}, {opt({}, "deep")})}),
                el(xmlname_html_option, {}, {xml::text{"with"}, el(xmlname::xmlname_html_script, {}, {xml::text{"x"}})})}));
  // The fields are the value, a separate label and the selected state. Without a value attribute
  // the collapsed text is the value and there is no separate label: "  Red   apple " gives "Red
  // apple" and nullopt. With one, the label attribute beats the text (Crimson over Red), but an
  // empty label falls back to it. Selected counts by presence, so an empty string is enough.
  const std::vector<select_option> expected{
      {"Red apple", std::nullopt, option_selected::option_is_not_selected},
      {"r", "Red", option_selected::option_is_not_selected},
      {"c", "Crimson", option_selected::option_is_not_selected},
      {"e", "Empty", option_selected::option_is_selected},
      {"deep", std::nullopt, option_selected::option_is_not_selected},
      {"with", std::nullopt, option_selected::option_is_not_selected},
  };
  EXPECT_EQ(zelvar::forms::select_options(f.control()), expected);
}

TEST(FormControls, SizesFromAttributes) {
  const auto input_size = [](std::optional<const char*> size) {
    xml::attributes a;
    if (size) a.push_back({xmlname::xmlname_size, *size});
    return std::get<fb::text_input>(info_of(el(xmlname::xmlname_html_input, a))).value.size;
  };
  // Zero, negative, non-numeric and empty sizes give the default of 20. A number with a trailing
  // unit is rejected whole, so "12px" yields 20 and not 12, whereas blanks around a number are
  // tolerated.
  for (const char* bad : {"0", "-3", "x", "", "12px"}) EXPECT_EQ(input_size(bad), 20) << bad;
  EXPECT_EQ(input_size(std::nullopt), 20);
  EXPECT_EQ(input_size(" 12\t"), 12);

  // Columns come before rows in the pair: a bare textarea is 20 by 2, and cols 40 with rows 5
  // gives {40, 5}.
  EXPECT_EQ(info_of(el(xmlname::xmlname_html_textarea)), (form_control_block_info{fb::textarea{{20, 2}}}));
  EXPECT_EQ(info_of(el(xmlname::xmlname_html_textarea, {{xmlname::xmlname_cols, "40"}, {xmlname::xmlname_rows, "5"}})),
            (form_control_block_info{fb::textarea{{40, 5}}}));

  using select_block_info_alt::dropdown_block_info;
  using select_block_info_alt::listbox_block_info;
  const auto select = [](xml::attributes a) { return std::get<fb::select>(info_of(el(xmlname::xmlname_html_select, a))).value; };
  EXPECT_EQ(select({}), select_block_info{dropdown_block_info{}});
  // Either multiple or a size of 3 turns the dropdown into a list box. With multiple and no size
  // it shows 4 rows; size 1 keeps it a list box, of one row. The option list is empty because the
  // select has no children.
  EXPECT_EQ(select({{name("multiple"), ""}}), (select_block_info{listbox_block_info{{}, num_selectable::multiple_selection, 4}}));
  EXPECT_EQ(select({{name("multiple"), ""}, {xmlname::xmlname_size, "1"}}),
            (select_block_info{listbox_block_info{{}, num_selectable::multiple_selection, 1}}));
  EXPECT_EQ(select({{xmlname::xmlname_size, "3"}}), (select_block_info{listbox_block_info{{}, num_selectable::single_selection, 3}}));
}

TEST(FormControls, ButtonLabelsAndActions) {
  const auto button = [](xml::xml e) { return std::get<fb::text_button>(info_of(std::move(e))).value; };
  using xmlname::xmlname_type;
  using xmlname::xmlname_value;
  // The default label replaces a missing value, not an empty one: no value gives "Submit", an
  // empty value an empty label. Type button has no default label, so without a value it stays
  // empty.
  EXPECT_EQ(button(el(xmlname::xmlname_html_input, {{xmlname_type, "submit"}})), (text_button_block_info{"Submit", button_action::submit_form}));
  EXPECT_EQ(button(el(xmlname::xmlname_html_input, {{xmlname_type, "submit"}, {xmlname_value, ""}})),
            (text_button_block_info{"", button_action::submit_form}));
  EXPECT_EQ(button(el(xmlname::xmlname_html_input, {{xmlname_type, "reset"}})), (text_button_block_info{"Reset", button_action::reset_form}));
  EXPECT_EQ(button(el(xmlname::xmlname_html_input, {{xmlname_type, "button"}})), (text_button_block_info{"", button_action::no_action}));
  const auto tag = [&](std::optional<const char*> type) {
    xml::attributes a;
    if (type) a.push_back({xmlname_type, *type});
    // The label is the text of all descendants, trimmed and with blanks collapsed: "  Go \n"
    // followed by "now" inside the b element becomes "Go now".
    return button(el(xmlname::xmlname_html_button, a, {xml::text{"  Go \n"}, el(xmlname::xmlname_html_b, {}, {xml::text{"now"}})}));
  };
  EXPECT_EQ(tag("RESET"), (text_button_block_info{"Go now", button_action::reset_form}));
  EXPECT_EQ(tag("submit").text_button_action, button_action::submit_form);
  EXPECT_EQ(tag(std::nullopt).text_button_action, button_action::submit_form);
  EXPECT_EQ(tag("button").text_button_action, button_action::no_action);

  // An image that cannot be loaded: a submit button with the alt text.
  EXPECT_EQ(button(el(xmlname::xmlname_html_input, {{xmlname_type, "image"}, {xmlname::xmlname_src, "missing.png"}})),
            (text_button_block_info{"Submit", button_action::submit_form}));
  // The alt text takes the place of the default label, which the case above falls back to.
  EXPECT_EQ(button(el(xmlname::xmlname_html_input, {{xmlname_type, "image"}, {xmlname::xmlname_alt, "Send"}})),
            (text_button_block_info{"Send", button_action::submit_form}));
  EXPECT_TRUE(has_control_size(fb::text_button{}));
  EXPECT_FALSE(has_control_size(fb::image_button{}));
}

TEST(FormControls, FieldsUnderProfiles) {
  using pdf::profile::profile_kind;
  const form_control_element_type hidden{ft::html_input_element{it::html_input_hidden{}}};
  const form_control_element_type text{ft::html_input_element{it::html_input_text{}}};
  const auto visible = testing::style_of({});
  const auto invisible = testing::style_of({{"visibility", "hidden"}});
  struct profile_case {
    std::optional<profile_kind> profile;
    bool hidden_input, visible_control, invisible_control;
  };
  // No profile and PDF/UA-1 make fields of all three controls. PDF/A-2b keeps the visible one and
  // drops the two that cannot be seen, and PDF/X-4 takes none.
  const profile_case cases[] = {
      {std::nullopt, true, true, true},
      {profile_kind::pdfua_1, true, true, true},
      {profile_kind::pdfa_2b, false, true, false},
      {profile_kind::pdfx_4, false, false, false},
  };
  for (const auto& c : cases) {
    std::optional<pdf::profile::pdf_profile> p;
    if (c.profile) p = pdf::profile::make(*c.profile);
    const int row = c.profile ? static_cast<int>(*c.profile) : -1;
    // The hidden input is paired with the visible style, so a false here comes from its type and
    // not from its visibility.
    EXPECT_EQ(generate_form_control(p, hidden, *visible), c.hidden_input) << row;
    EXPECT_EQ(generate_form_control(p, text, *visible), c.visible_control) << row;
    EXPECT_EQ(generate_form_control(p, text, *invisible), c.invisible_control) << row;
  }
}

}  // namespace
}  // namespace zelvar::prepack::forms
