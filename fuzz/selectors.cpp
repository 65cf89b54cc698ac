// fuzz-libs: zelvar_css_select
// Arbitrary text as a script's selector string and as a style rule's
// prelude, parsed and matched against every element of a small fixed tree
// (HTML and namespaced XML), and filed into a rule index that is looked up:
// no input may crash, hang, throw or run the stack out.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "css/select/match.h"
#include "css/select/parse_selector.h"
#include "css/select/prules.h"

namespace {

namespace cp = zelvar::css::parser;
namespace sel = zelvar::css::selector;
namespace xn = zelvar::xmlname;
namespace dom = zelvar::dom;
namespace xml = zelvar::xml;

xml::element el(xn::xmlname name, xml::attributes attrs, std::vector<xml::xml> children = {}) {
  return xml::element{name, std::move(attrs), std::move(children)};
}

// <html lang=en><body><div id=a class="x y"><p class=x>t</p><!--c--><p/></div><ul><li/><li class=y/></ul></body></html>
// and the same shape in XML with one element in another namespace.
dom::document_ref make_doc(bool html) {
  const xn::xmlns ns = html ? xn::xmlns_xhtml : xn::uri_to_xmlns("urn:fuzz");
  auto n = [&](const char* local) { return html ? xn::make_ns_name(ns, local) : xn::make_name(local); };
  xml::element root = el(
      n("html"), {{xn::xmlname_lang, "en"}},
      {el(n("body"), {},
          {el(n("div"), {{xn::xmlname_id, "a"}, {xn::xmlname_class, "x y"}},
              {el(n("p"), {{xn::xmlname_class, "x"}}, {xml::text{"t"}}), xml::comment{"c"}, el(n("p"), {})}),
           el(html ? n("ul") : xn::make_ns_name(ns, "ul"), {},
              {el(n("li"), {}), el(n("li"), {{xn::xmlname_class, "y"}, {xn::xmlname_xml_lang, "fr"}})})})});
  return dom::new_document(html ? zelvar::doctype::doctype::html5 : zelvar::doctype::doctype::xml,
                           zelvar::doctype::xmltype::xml, dom::default_doc_style_info(), nullptr,
                           xml::document{nullptr, std::nullopt, std::nullopt, {}, {}, std::move(root)});
}

void elements_below(const dom::parent_node& p, std::vector<dom::element_ref>& out) {
  for (auto e = dom::first_element_child(p); e; e = dom::next_element_sibling(dom::child_node{e})) {
    out.push_back(e);
    elements_below(dom::parent_node{e}, out);
  }
}

const std::vector<dom::element_ref>& elements() {
  static const std::vector<dom::element_ref> all = [] {
    std::vector<dom::element_ref> out;
    for (bool html : {true, false}) {
      static std::vector<dom::document_ref> keep;
      keep.push_back(make_doc(html));
      elements_below(dom::parent_node{keep.back()}, out);
    }
    return out;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto list = cp::parse_selector_string(input))
    for (const auto& s : *list)
      for (const auto& e : elements()) (void)zelvar::styledom::match::matches(s, e);

  static const auto base = zelvar::resource::locator::parse_absolute("http://example.com/fuzz.css");
  cp::info in = cp::make_info(zelvar::css::origin::author, base, zelvar::log::filename{"fuzz.css"}, input);
  in.namespaces.ns_prefix_map["f"] = sel::ns::xmlns{xn::uri_to_xmlns("urn:fuzz")};
  cp::position pos = cp::start_position(1, cp::sheet_buffer_hint);
  auto r = cp::parse_selector_list(in, cp::stop_at_eof{}, cp::next_nonspace_token(in, pos), pos);
  if (!cp::no_warning(r.warning)) return 0;
  sel::rules tree;
  for (const auto& s : r.list) sel::add_rule(s, {}, tree);
  const auto index = zelvar::styledom::prules::build(tree);
  for (const auto& e : elements()) (void)zelvar::styledom::prules::element_rules(e, index, {});
  return 0;
}
