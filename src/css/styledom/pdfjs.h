#pragma once
// The open actions of a PDF read from their CSS form. Style sheets name them
// in their PDF settings; the script object takes the same text, so both read
// it here.
#include <optional>
#include <vector>

#include "css/syntax/css.h"
#include "writepdf/metadata.h"

namespace zelvar::pdfjs {

// "none" gives no actions. An action is "print", zoom() of a percentage or
// of fit-page, fit-width or fit-height, or command() of a string or an
// identifier naming the action. A space-separated list gives its actions in
// order and fails when any item fails. Keywords compare exactly.
std::optional<std::vector<metadata::pdf_open_action>> parse_open_action(const css::value& v);

}  // namespace zelvar::pdfjs
