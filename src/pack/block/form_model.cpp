/*
 * Answers what a form field's layout asks of its trees of glyph runs, its element's place in the
 * document and its used border. The tree walks keep plain pointers to shared nodes, so a tree must
 * outlive any run pointer taken from it. The submit lookup finds the button's form first, then
 * reads each attribute from the button before the form and sorts it into missing, invalid or
 * usable.
 */
#include "pack/block/form_model.h"

#include <cmath>

#include "base/util.h"

namespace zelvar::forms {
namespace {

namespace rt = text_run_tree_alt;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// No attribute gives missing, and anything but get or post, in whatever letter case, gives
// invalid: "POST" is post, while "put" or an empty value is invalid.
submit_method method_of(const std::optional<std::string>& v) {
  if (!v) return attr_alt::missing{};
  const std::string m = lower(*v);
  if (m == "get") return form_method::get;
  if (m == "post") return form_method::post;
  return attr_alt::invalid{};
}

}  // namespace

const text_run* first_run(const text_run_tree& t) {
  // Walk down the left edge; right subtrees wait on a stack, so a long
  // chain of branches costs no recursion.
  std::vector<const text_run_tree*> todo{&t};
  while (!todo.empty()) {
    const text_run_tree* n = todo.back();
    todo.pop_back();
    if (const auto* r = std::get_if<rt::run>(n)) return &r->value;
    if (const auto* b = std::get_if<rt::branch>(n)) {
      // The right side goes on the stack first, so that the left is popped next and the first run
      // met is the leftmost.
      if (b->right) todo.push_back(b->right.get());
      if (b->left) todo.push_back(b->left.get());
    } else if (const auto* c = std::get_if<rt::change_dir>(n)) {
      if (c->tree) todo.push_back(c->tree.get());
    }
  }
  return nullptr;
}

double tree_width(const text_run_tree& t) {
  double w = 0;
  std::vector<const text_run_tree*> todo{&t};
  while (!todo.empty()) {
    const text_run_tree* n = todo.back();
    todo.pop_back();
    if (const auto* r = std::get_if<rt::run>(n)) w += r->value.run_width;
    else if (const auto* b = std::get_if<rt::branch>(n)) {
      if (b->left) todo.push_back(b->left.get());
      if (b->right) todo.push_back(b->right.get());
    } else if (const auto* c = std::get_if<rt::change_dir>(n)) {
      if (c->tree) todo.push_back(c->tree.get());
    }
  }
  return w;
}

// A non-empty `form` attribute settles the matter: when its id names no element, or one that is
// not a form, the answer is none and the ancestors are not tried.
dom::maybe_element owning_form(const dom::element_ref& e) {
  if (const auto id = dom::get_attribute(e, xmlname::make_name("form")); id && !id->empty()) {
    const dom::maybe_element named = dom::get_element_by_id(dom::document_of_element(e), *id);
    if (named && dom::element_name(named) == xmlname::xmlname_html_form) return named;
    return {};
  }
  dom::maybe_parent_node p = dom::element_parent(e);
  while (const auto* pe = std::get_if<dom::element_ref>(&p)) {
    if (dom::element_name(*pe) == xmlname::xmlname_html_form) return *pe;
    p = dom::element_parent(*pe);
  }
  return {};
}

submit_info button_submit_info(const dom::element_ref& button, std::string_view method_attr,
                               std::string_view url_attr) {
  const dom::maybe_element form = owning_form(button);
  const auto read = [&](std::string_view own, const char* of_form) -> std::optional<std::string> {
    // The button's attribute wins even when empty, so a blank target on the button makes the url
    // invalid although the form has an action.
    if (auto v = dom::get_attribute(button, xmlname::make_name(std::string(own)))) return v;
    if (form) return dom::get_attribute(form, xmlname::make_name(of_form));
    return std::nullopt;
  };
  submit_info out;
  out.method = method_of(read(method_attr, "method"));
  if (const auto url = read(url_attr, "action")) {
    // A blank target is no target at all.
    if (url->find_first_not_of(" \t\n\f\r") == std::string::npos) out.url = attr_alt::invalid{};
    else out.url = *url;
  }
  return out;
}

std::vector<select_option> datalist_options(const dom::element_ref& datalist) { return select_options(datalist); }

const std::string& option_display_text(const select_option& o) {
  return o.select_option_display_name ? *o.select_option_display_name : o.select_option_export_value;
}

std::optional<field_border_info> field_border(const used_style::used_style& u) {
  const css::box::borders& b = u.used_borders;
  const css::box::line_style style = b.borders_border_bottom_style;
  const double width = b.borders_border_bottom_width.value;
  // The negated test also turns a NaN width into no border.
  if (style == css::box::line_style::none || style == css::box::line_style::hidden || !(width > 0))
    return std::nullopt;
  // A width of 0.3 rounds to 0 and is raised to 1; 2.5 becomes 3.
  return field_border_info{b.borders_border_bottom_color, style, std::max(1.0, std::round(width))};
}

}  // namespace zelvar::forms
