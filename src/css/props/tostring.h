#pragma once
// CSS values written back out as CSS text, and the text forms of numbers,
// lengths and percentages that every writer of computed values shares.
#include <optional>
#include <string>
#include <string_view>

#include "css/syntax/css.h"
#include "css/props/text.h"
#include "base/stringbuf.h"

namespace zelvar::css::tostring {

stringbuf::stringbuf& value_to_string(const value& v, stringbuf::stringbuf& sb);
std::string value_text(const value& v);

std::optional<text::text_align> text_align_from_string(std::string_view s);
// The same lookup under the name the property parsers use.
std::optional<text::text_align> text_align_from_keyword(std::string_view s);
std::string text_align_name(text::text_align a);

// Shared forms: "%.*g" at the shortest of precision 15, 16, 17 that reads
// back exactly, with ".0" when it looks like an integer.
std::string number_text(double d);
std::string fixed_text(double d);          // "%f"
std::string int_text(long long i);         // "%ld"
std::string length_text(double points);    // number form + "pt"
std::string percent_text(double percent);  // number form + "%"
std::string mixed_text(double percent, double points);
std::string quoted_text(std::string_view s);
std::string url_text(const resource::locator::locator& loc);
// A name (counter, string, flow) by the identifier rule of declared values,
// so that no name can end the function it is written into.
std::string ident_text(std::string_view s);

}  // namespace zelvar::css::tostring
