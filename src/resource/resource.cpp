/*
 * Turns a resource's declared character encoding into the charset name handed to the text
 * decoders, and picks that encoding or a caller's fallback when the type is absent or declares
 * none.
 */
#include "resource/resource.h"

namespace zelvar::resource {

std::string encoding_name(const resource_encoding& e) {
  struct namer {
    std::string operator()(const encoding::utf8&) const { return "UTF-8"; }
    std::string operator()(const encoding::utf16& u) const {
      // Big-endian alone gets a suffix; the other byte order goes out as plain "UTF-16".
      return u.byte_order == std::endian::big ? "UTF-16BE" : "UTF-16";
    }
    std::string operator()(const encoding::iso_8859_1&) const { return "ISO-8859-1"; }
    std::string operator()(const encoding::ascii&) const { return "ASCII"; }
    std::string operator()(const encoding::windows1252&) const { return "WINDOWS-1252"; }
    std::string operator()(const encoding::unknown& u) const { return u.name; }
  };
  return std::visit(namer{}, e);
}

resource_encoding type_encoding(const std::optional<resource_type>& type, const resource_encoding& fallback) {
  if (type && type->resource_encoding) return *type->resource_encoding;
  return fallback;
}

}  // namespace zelvar::resource
