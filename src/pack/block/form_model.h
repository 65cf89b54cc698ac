#pragma once
// What a form field holds, by kind, once layout has read its element and
// laid out the text it shows: labels, values and option texts as trees of
// glyph runs in visual order, ready for an appearance to draw. The records
// are immutable; a page's field record holds one by identity, so that two
// fields never compare by the glyphs they show.
//
// Beside the records sit the few questions a field asks of its element's
// form: where a submit button sends the form, the suggestions of a
// datalist, and the border a field's appearance draws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "css/syntax/color.h"
#include "css/props/box.h"
#include "fonts/grapheme.h"
#include "image/images.h"
#include "prepack/form_kinds.h"
#include "prepack/forms.h"
#include "prepack/used_style.h"
#include "unicode/bidi.h"
#include "xml/dom.h"

namespace zelvar::forms {

// A run of graphemes of one direction, in visual order (a right-to-left
// run's graphemes reversed), and its advance at the field's font size.
struct text_run {
  std::vector<fonts::grapheme> run_grs;
  double run_width = 0;
  unicode::bidi::direction run_direction = unicode::bidi::direction::ltr;
};

struct text_run_tree;
using text_run_tree_ptr = std::shared_ptr<const text_run_tree>;
namespace text_run_tree_alt {
struct empty {};
struct run {
  text_run value;
};
// Two trees, left one first on the page.
struct branch {
  text_run_tree_ptr left, right;
};
// A stretch laid out in the other direction.
struct change_dir {
  unicode::bidi::direction dir = unicode::bidi::direction::ltr;
  text_run_tree_ptr tree;
};
}  // namespace text_run_tree_alt
struct text_run_tree : std::variant<text_run_tree_alt::empty, text_run_tree_alt::run, text_run_tree_alt::branch,
                                    text_run_tree_alt::change_dir> {
  using variant::variant;
};

// The first run on the page's left, when the tree holds one.
const text_run* first_run(const text_run_tree& t);
// The total advance of a tree's runs.
double tree_width(const text_run_tree& t);

// A submit button's method and target: each as written, rejected, or absent.
enum class form_method : std::uint8_t { get, post };
namespace attr_alt {
struct missing {};
struct invalid {};
}  // namespace attr_alt
using submit_method = std::variant<attr_alt::missing, attr_alt::invalid, form_method>;
using submit_url = std::variant<attr_alt::missing, attr_alt::invalid, std::string>;
struct submit_info {
  submit_method method = attr_alt::missing{};
  submit_url url = attr_alt::missing{};
};

namespace push_button_content_alt {
struct label {
  std::string text;
  text_run_tree tree;
  fonts::grapheme repr_glyph;
};
struct image {
  images::image_canon_location location;
  prepack::forms::image_info0 image;
};
}  // namespace push_button_content_alt
using push_button_content = std::variant<push_button_content_alt::label, push_button_content_alt::image>;

namespace button_action_alt {
struct submit {
  submit_info info;
};
struct reset {};
}  // namespace button_action_alt
using push_button_action = std::variant<button_action_alt::submit, button_action_alt::reset>;

struct push_button {
  push_button_content content;
  std::optional<push_button_action> action;
};

struct checkbox {
  bool required = false;
  bool checked = false;
  std::string value = "on";
  // None only when the fonts give nothing for U+2713, which was reported.
  std::optional<fonts::grapheme> check_mark;
};

struct radio_button {
  bool required = false;
  bool checked = false;
  std::string value = "on";
};

struct text_input {
  bool readonly = false;
  bool required = false;
  text_input_subtype subtype = text_input_subtype::single_line_generic;
  bool spellcheck = false;
  std::optional<std::int64_t> maxlength;
  std::optional<std::string> default_value;
  std::vector<select_option> options;
  fonts::grapheme repr_glyph;
  std::vector<text_run_tree> display_lines;  // top line first; none for an empty text
};

struct listbox_item {
  text_run_tree tree;
  bool selected = false;
};

namespace select_subtype_alt {
struct select_dropdown {
  text_run_tree tree;  // the selected option's text
};
struct select_listbox {
  num_selectable selection = num_selectable::single_selection;
  std::int64_t top_index = 0;
  std::vector<listbox_item> visible_items;
};
}  // namespace select_subtype_alt
using select_subtype = std::variant<select_subtype_alt::select_dropdown, select_subtype_alt::select_listbox>;

struct select {
  bool required = false;
  std::vector<select_option> options;  // with the selection a field shows
  fonts::grapheme repr_glyph;
  select_subtype subtype;
};

struct hidden_input {
  std::optional<std::string> value;
};

struct form_control_type
    : std::variant<push_button, checkbox, radio_button, text_input, select, hidden_input> {
  using variant::variant;
};

// Where a submit button sends its form: the button's own attributes (named
// by the caller) first, then those of its form, "method" and "action".
submit_info button_submit_info(const dom::element_ref& button, std::string_view method_attr,
                               std::string_view url_attr);
// The form an element belongs to: the element its `form` attribute names,
// when that is a form, else its nearest form ancestor.
dom::maybe_element owning_form(const dom::element_ref& e);
// The suggestions of a datalist, as a select's options.
std::vector<select_option> datalist_options(const dom::element_ref& datalist);
const std::string& option_display_text(const select_option& o);

// The border a field's appearance draws along its edge: the bottom border
// when it is drawn at all, its width rounded and at least 1.
struct field_border_info {
  css::color::color color;
  css::box::line_style style = css::box::line_style::solid;
  double width = 1;
};
std::optional<field_border_info> field_border(const used_style::used_style& u);

}  // namespace zelvar::forms
