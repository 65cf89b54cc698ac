// fuzz-libs: zelvar_html
// The whole HTML5 path: bytes are decoded, parsed into the parser's tree and
// converted into document values; the first byte also picks a fragment parse
// with one of a few context elements.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "html/libhtml.h"
#include "xml/xmlname.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto document = zelvar::libhtml::parse_html5(bytes, size % 2 == 0);
  (void)document;
  if (size > 0) {
    using namespace zelvar::xmlname;
    const xmlname contexts[] = {xmlname_html_div, xmlname_html_table, xmlname_html_select,
                                xmlname_html_title, xmlname_html_template,
                                make_ns_name(xmlns_svg, "svg"), make_ns_name(xmlns_mathml, "mi")};
    xmlname context = contexts[data[0] % (sizeof(contexts) / sizeof(contexts[0]))];
    auto nodes = zelvar::libhtml::parse_html5_fragment(context, bytes.substr(1), data[0] & 0x80);
    (void)nodes;
  }
  return 0;
}
