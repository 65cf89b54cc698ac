/*
 * Reads a CSS value into a list of PDF open actions. The public function deals with `none` and
 * with lists, and hands each single value to one helper that knows the action forms. A failure
 * anywhere gives nothing at all, so a caller never sees half a list.
 */
#include "css/styledom/pdfjs.h"

namespace zelvar::pdfjs {

namespace {

double to_double(const number::number& n) {
  return std::visit([](auto x) { return static_cast<double>(x); }, n);
}

std::optional<metadata::pdf_open_action> parse_action(const css::value& v) {
  namespace cv = css::values;
  if (const auto* id = v.get_if<cv::ident>()) {
    if (id->name == "print") return metadata::named_action_print{};
    return std::nullopt;
  }
  const auto* f = v.get_if<cv::function>();
  // The remaining forms are functions of exactly one argument, which makes taking the front of the
  // list below valid.
  if (f == nullptr || f->args.size() != 1) return std::nullopt;
  const css::value& arg = f->args.front();
  if (f->name == "zoom") {
    // The percentage is passed on as it stands, with no range check here.
    if (const auto* p = arg.get_if<cv::percent>()) return metadata::zoom{metadata::zoom_percent{to_double(p->n)}};
    if (const auto* id = arg.get_if<cv::ident>()) {
      if (id->name == "fit-page") return metadata::zoom{metadata::zoom_fit_page{}};
      if (id->name == "fit-width") return metadata::zoom{metadata::zoom_fit_width{}};
      if (id->name == "fit-height") return metadata::zoom{metadata::zoom_fit_height{}};
    }
    return std::nullopt;
  }
  if (f->name == "command") {
    // The action name is taken as given, as a string or an identifier, and not checked against
    // known names.
    if (const auto* s = arg.get_if<cv::string>()) return metadata::named_action{s->text};
    if (const auto* id = arg.get_if<cv::ident>()) return metadata::named_action{id->name};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<metadata::pdf_open_action>> parse_open_action(const css::value& v) {
  // `none` counts only when it stands alone. Inside a list parse_action does not know it, so `none
  // print` fails as a whole.
  if (const auto* id = v.get_if<css::values::ident>(); id != nullptr && id->name == "none")
    return std::vector<metadata::pdf_open_action>{};
  std::vector<metadata::pdf_open_action> out;
  if (const auto* list = v.get_if<css::values::values>()) {
    if (list->items.empty()) return std::nullopt;
    for (const css::value& item : list->items) {
      auto a = parse_action(item);
      if (!a) return std::nullopt;
      out.push_back(std::move(*a));
    }
    return out;
  }
  auto a = parse_action(v);
  if (!a) return std::nullopt;
  out.push_back(std::move(*a));
  return out;
}

}  // namespace zelvar::pdfjs
