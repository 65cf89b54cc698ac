#pragma once
// "zelvar-pdf-form": whether an element's form control becomes a PDF form
// field (auto leaves it to the conversion setting). Needs no computing.
#include <cstdint>
#include <optional>

#include "css/syntax/css.h"

namespace zelvar::css::form_props {

enum class zelvar_pdf_form : std::uint8_t { auto_, enable, disable };
using spec_zelvar_pdf_form = zelvar_pdf_form;

std::optional<zelvar_pdf_form> parse_zelvar_pdf_form(const value& v);

}  // namespace zelvar::css::form_props
