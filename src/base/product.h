#pragma once
// The product's name, version and web address: the few facts about the
// program itself that output written deep inside the system (the PDF
// Producer entry) needs as much as the command line's version text does.
#include <string>
#include <string_view>

namespace zelvar::product {

extern const std::string_view product_name;
extern const std::string_view version_number;
// Where users find the product; the help text, the user agent and the
// default PDF producer name it.
extern const std::string_view web_address;

// "Zelvar 0.1.0".
std::string version_text();

}  // namespace zelvar::product
