/*
 * Defines the product's facts; the version is taken from a build-time macro, or is 0.0.0 when the
 * build sets none.
 */
#include "base/product.h"

#ifndef ZELVAR_VERSION
#define ZELVAR_VERSION "0.0.0"
#endif

namespace zelvar::product {

const std::string_view product_name = "Zelvar";
const std::string_view version_number = ZELVAR_VERSION;
const std::string_view web_address = "http://zelvar.org";

std::string version_text() { return std::string(product_name) + " " + std::string(version_number); }

}  // namespace zelvar::product
