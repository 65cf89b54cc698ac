#pragma once
// The named character references of HTML (generated table in entities.cpp).
#include <cstddef>

namespace zelvar::html {

struct named_reference {
  const char* name;         // without the "&", with the ";" where the name has one
  const char* replacement;  // UTF-8
};

extern const named_reference named_references[];
extern const std::size_t named_reference_count;

}  // namespace zelvar::html
