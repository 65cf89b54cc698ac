#include "xml/htmldom.h"

#include <initializer_list>

namespace zelvar::htmldom {

namespace {

html_interface row(std::string_view name, std::initializer_list<std::string_view> elements,
                   std::initializer_list<std::string_view> attributes, mixin m = mixin::none) {
  html_interface out{name, {}, {}, m};
  for (auto e : elements) out.elements.push_back(xmlname::make_ns_name(xmlname::xmlns_xhtml, e));
  for (auto a : attributes) out.attributes.push_back(xmlname::make_name(a));
  return out;
}

std::vector<html_interface> build() {
  const auto link = mixin::html_hyperlink_element_utils;
  return {
      row("HTMLAnchorElement", {"a"}, {"name", "target"}, link),
      row("HTMLAreaElement", {"area"}, {"alt", "coords", "shape", "target", "download", "rel"}, link),
      row("HTMLBaseElement", {"base"}, {"href", "target"}),
      row("HTMLBodyElement", {"body"}, {}),
      row("HTMLBRElement", {"br"}, {}),
      row("HTMLCanvasElement", {"canvas"}, {}),
      row("HTMLDivElement", {"div"}, {}),
      row("HTMLDListElement", {"dl"}, {}),
      row("HTMLHeadElement", {"head"}, {}),
      row("HTMLHeadingElement", {"h1", "h2", "h3", "h4", "h5", "h6"}, {}),
      row("HTMLHRElement", {"hr"}, {}),
      row("HTMLHtmlElement", {"html"}, {}),
      row("HTMLImageElement", {"img"}, {"alt", "src", "width", "height"}),
      row("HTMLInputElement", {"input"}, {"checked", "disabled", "name", "type", "value"}),
      row("HTMLLIElement", {"li"}, {"value"}),
      row("HTMLLinkElement", {"link"}, {"href", "hreflang", "media", "rel", "type"}),
      row("HTMLMetaElement", {"meta"}, {"name", "content"}),
      row("HTMLModElement", {"del", "ins"}, {"cite"}),
      row("HTMLOListElement", {"ol"}, {"start", "type"}),
      row("HTMLOptionElement", {"option"}, {"disabled", "selected", "value"}),
      row("HTMLParagraphElement", {"p"}, {}),
      row("HTMLPreElement", {"pre"}, {}),
      row("HTMLQuoteElement", {"blockquote", "q"}, {"cite"}),
      row("HTMLScriptElement", {"script"}, {"src", "type"}),
      row("HTMLSpanElement", {"span"}, {}),
      row("HTMLStyleElement", {"style"}, {"media", "type"}),
      row("HTMLTableElement", {"table"}, {}),
      row("HTMLTableCaptionElement", {"caption"}, {}),
      row("HTMLTableColElement", {"col", "colgroup"}, {"span"}),
      row("HTMLTableDataCellElement", {"td"}, {}),
      row("HTMLTableHeaderCellElement", {"th"}, {}),
      row("HTMLTableRowElement", {"tr"}, {}),
      row("HTMLTableSectionElement", {"tbody", "tfoot", "thead"}, {}),
      row("HTMLTextAreaElement", {"textarea"}, {}),
      row("HTMLTitleElement", {"title"}, {}),
      row("HTMLUListElement", {"ul"}, {}),
  };
}

}  // namespace

const std::vector<html_interface>& html_interfaces() {
  static const std::vector<html_interface> table = build();
  return table;
}

}  // namespace zelvar::htmldom
