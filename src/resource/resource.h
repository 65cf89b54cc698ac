#pragma once
// The type of a loaded resource: its declared MIME type with parameters, the
// category the system acts on, and the character encoding of its text.
#include <compare>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"

namespace zelvar::resource {

enum class image_format { avif = 0, gif = 1, jpeg = 2, png = 3, tiff = 4, webp = 5 };

// The alternatives of a category live in their own namespace: several of the
// names (xml, html, unknown) are taken elsewhere.
namespace category {
#define ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(name) \
  struct name {                                 \
    friend auto operator<=>(const name&, const name&) = default; \
  };
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(css)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(html)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(xhtml)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(xml)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(svg)
struct image {
  image_format format;
  friend auto operator<=>(const image&, const image&) = default;
};
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(font)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(javascript)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(unknown)
}  // namespace category

using resource_category = std::variant<category::css, category::html, category::xhtml, category::xml,
                                       category::svg, category::image, category::font,
                                       category::javascript, category::unknown>;

namespace encoding {
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(utf8)
struct utf16 {
  bytes::endianness byte_order;
  friend auto operator<=>(const utf16&, const utf16&) = default;
};
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(iso_8859_1)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(ascii)
ZELVAR_RESOURCE_EMPTY_ALTERNATIVE(windows1252)
// A charset the system does not know, by the name it was declared with.
struct unknown {
  std::string name;
  friend auto operator<=>(const unknown&, const unknown&) = default;
};
}  // namespace encoding
#undef ZELVAR_RESOURCE_EMPTY_ALTERNATIVE

using resource_encoding = std::variant<encoding::utf8, encoding::utf16, encoding::iso_8859_1, encoding::ascii,
                                       encoding::windows1252, encoding::unknown>;

struct resource_type {
  std::string mimetype;  // lower-case, without parameters; may be empty
  std::vector<std::pair<std::string, std::string>> mimetype_params;  // in order, lower-case
  resource_category category;
  std::optional<zelvar::resource::resource_encoding> resource_encoding;  // from the "charset" parameter
  friend bool operator==(const resource_type&, const resource_type&) = default;
};

// The charset name the text decoders (CSS, XML) are given.
std::string encoding_name(const resource_encoding& encoding);

// The type's own encoding when it declares one, else `fallback`.
resource_encoding type_encoding(const std::optional<resource_type>& type, const resource_encoding& fallback);

}  // namespace zelvar::resource
