#include "css/props/form_props.h"

#include "css/props/box_model.h"

namespace zelvar::css::form_props {

std::optional<zelvar_pdf_form> parse_zelvar_pdf_form(const value& v) {
  static constexpr std::pair<std::string_view, zelvar_pdf_form> k_keywords[] = {
      {"auto", zelvar_pdf_form::auto_}, {"enable", zelvar_pdf_form::enable}, {"disable", zelvar_pdf_form::disable}};
  return box::keyword_of(v, k_keywords);
}

}  // namespace zelvar::css::form_props
