/*
 * Reads the values of two PDF properties: a keyword looked up in a small table, and a destination
 * given by keyword, string or attribute.
 */
#include "css/props/pdf_props.h"

namespace zelvar::css::color_props {

std::optional<zelvar_pdf_color_conversion> parse_pdf_color_conversion(const value& v) {
  static constexpr std::pair<std::string_view, zelvar_pdf_color_conversion> table[] = {
      {"auto", zelvar_pdf_color_conversion::auto_}, {"none", zelvar_pdf_color_conversion::none}};
  return box::keyword_of(v, table);
}

}  // namespace zelvar::css::color_props

namespace zelvar::css::dest_props {

std::optional<spec_zelvar_pdf_destination> parse_pdf_destination(const value& v) {
  using D = spec_zelvar_pdf_destination;
  if (box::is_keyword(v, "none")) return D(D::computed{zelvar_pdf_destination(dest::none{})});
  if (const auto* s = v.get_if<values::string>()) return D(D::computed{zelvar_pdf_destination(dest::string{s->text})});
  // A value that is neither the keyword nor a string is left to attr_value, which gets the string
  // type, the none destination and this same parser to work with.
  return box::attr_value<D>(v, expr::accepted_types::string, D(D::computed{zelvar_pdf_destination(dest::none{})}),
                            parse_pdf_destination);
}

}  // namespace zelvar::css::dest_props
