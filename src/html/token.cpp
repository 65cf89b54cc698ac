/*
 * Prints one token for debugging: a line for its type, then either the character run or the name,
 * followed for a start tag by its attributes and their namespaces.
 */
#include "html/token.h"

#include <cstdio>

namespace zelvar::html {

namespace {
const char* ns_tag(html_ns ns) {
  switch (ns) {
    case ns_html: return "(ns-html)";
    case ns_mathml: return "(ns-mathml)";
    case ns_svg: return "(ns-svg)";
    case ns_xlink: return "(ns-xlink)";
    case ns_xml: return "(ns-xml)";
    case ns_xmlns: return "(ns-xmlns)";
    default: return "(ns-default)";
  }
}
}  // namespace

void print_token(const token& t) {
  switch (t.type) {
    case token_type::doctype: std::printf("Token type: DOCTYPE.\n"); break;
    case token_type::start_tag: std::printf("Token type: START TAG.\n"); break;
    case token_type::end_tag: std::printf("Token type: END TAG.\n"); break;
    case token_type::comment: std::printf("Token type: COMMENT.\n"); break;
    case token_type::multi_char: std::printf("Token type: MULTI CHAR.\n"); break;
    case token_type::end_of_file: std::printf("Token type: EOF.\n"); break;
  }
  if (t.type == token_type::multi_char) {
    // The run is a view with no terminating NUL of its own, so its length is passed as the
    // precision. A NUL inside the run would still end the output early.
    std::printf("%.*s\n", static_cast<int>(t.chars.size()), t.chars.data());
    return;
  }
  std::printf("%s\n", t.name.c_str());
  if (t.type == token_type::start_tag) {
    std::printf("Attributes: [");
    // Each attribute prints as name=value, its namespace label and a space.
    for (const auto& a : t.attributes) std::printf("%s=%s%s ", a.name.c_str(), a.value.c_str(), ns_tag(a.ns));
    std::printf("]\n");
  }
}

}  // namespace zelvar::html
