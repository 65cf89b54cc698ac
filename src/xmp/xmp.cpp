/*
 * Turns a parsed RDF tree into a model of properties and writes the model back as an XMP packet.
 * read_xmp_document finds the rdf:RDF element, feeds its rdf:Description children to one reader,
 * and lets property_element recurse through structures, arrays and qualifiers; a failing property
 * is dropped with a message while the rest is kept. Names carry namespaces rather than prefixes,
 * so a prefix map is filled after reading and consulted when writing, where a namespace without a
 * prefix aborts. merge_xmp combines two models together with their maps.
 */
#include "xmp/xmp.h"

#include <algorithm>

#include "base/abort.h"
#include "base/utf8.h"
#include "docload/gimmexml.h"

namespace zelvar::xmp {

namespace xn = xmlname;

bool operator==(const xmp_struct& a, const xmp_struct& b) { return a.fields == b.fields; }
std::strong_ordering operator<=>(const xmp_struct& a, const xmp_struct& b) { return a.fields <=> b.fields; }
bool operator==(const xmp_array& a, const xmp_array& b) { return a.type == b.type && a.items == b.items; }
std::strong_ordering operator<=>(const xmp_array& a, const xmp_array& b) {
  if (auto c = a.type <=> b.type; c != 0) return c;
  return a.items <=> b.items;
}
bool operator==(const xmp_value& a, const xmp_value& b) { return a.value == b.value && a.quals == b.quals; }
std::strong_ordering operator<=>(const xmp_value& a, const xmp_value& b) {
  if (auto c = a.value <=> b.value; c != 0) return c;
  return a.quals <=> b.quals;
}
bool operator==(const xmp_pair& a, const xmp_pair& b) { return a.name == b.name && a.value == b.value; }
// Name decides before value. merge_xmp sorts qualifier lists with this order, so two lists holding
// the same qualifiers in a different sequence compare equal there.
std::strong_ordering operator<=>(const xmp_pair& a, const xmp_pair& b) {
  if (auto c = a.name <=> b.name; c != 0) return c;
  return a.value <=> b.value;
}

// ---------------------------------------------------------------------------
// The model.

xmp empty_xmp() { return {}; }

// These three namespaces have fixed prefixes and never enter a prefix_map: add_namespace_prefix
// returns early for them and prefix_of answers from here. It has to stay in step with
// builtin_namespace, which is the same table read the other way.
std::optional<xmp_ns_prefix> builtin_prefix(xn::xmlns ns) {
  if (ns == xn::xmlns_rdf) return "rdf";
  if (ns == xn::xmlns_xml) return "xml";
  if (ns == xn::xmlns_xmlns) return "xmlns";
  return std::nullopt;
}

std::optional<xn::xmlns> builtin_namespace(std::string_view prefix) {
  if (prefix == "rdf") return xn::xmlns_rdf;
  if (prefix == "xml") return xn::xmlns_xml;
  if (prefix == "xmlns") return xn::xmlns_xmlns;
  return std::nullopt;
}

// Returns a copy of the map in which ns has a prefix. A namespace that already has one keeps it,
// whatever is wanted now, so adding twice changes nothing.
prefix_map add_namespace_prefix(xn::xmlns ns, std::string_view wanted, const prefix_map& map) {
  if (builtin_prefix(ns) || map.prefixes.contains(ns)) return map;
  auto free = [&](const std::string& p) { return !builtin_namespace(p) && !map.namespaces.contains(p); };
  std::string chosen(wanted);
  // The number is appended to the wanted prefix, not to the last attempt: with ns and ns0 taken, a
  // third namespace wanting ns gets ns1. A built-in prefix counts as taken, so wanting rdf for
  // some other namespace gives rdf0.
  for (unsigned n = 0; !free(chosen); ++n) chosen = std::string(wanted) + std::to_string(n);
  prefix_map out = map;
  // Both directions are filled together, since the namespace lookup and the test for a free prefix
  // each rely on one of them.
  out.prefixes.emplace(ns, chosen);
  out.namespaces.emplace(chosen, ns);
  return out;
}

std::optional<xmp_ns_prefix> prefix_of(const prefix_map& map, xn::xmlns ns) {
  if (auto b = builtin_prefix(ns)) return b;
  auto it = map.prefixes.find(ns);
  if (it == map.prefixes.end()) return std::nullopt;
  return it->second;
}

// The prefix is a wish: the namespace keeps an earlier prefix if it has one, and gets a numbered
// variant if the wanted one is taken. Asking for a built-in prefix aborts, even for the namespace
// it belongs to.
xmp register_namespace(std::string_view prefix, xn::xmlns ns, const xmp& x) {
  if (builtin_namespace(prefix)) abort::abort("XMP invalid namespace prefix: " + std::string(prefix));
  xmp out = x;
  out.ns_prefix_map = add_namespace_prefix(ns, prefix, x.ns_prefix_map);
  return out;
}

// The namespace has to be registered before the property is set, and an earlier value under the
// same name is replaced. Only the property's own name is tested here; names nested inside the
// value also need a prefix by the time packet_writer writes them.
xmp set_property_value(xmp_name name, const xmp_value& value, const xmp& x) {
  auto ns = xn::namespace_of(name);
  if (!ns) abort::abort("XMP property has no namespace: " + xn::qualified_name(name));
  if (!prefix_of(x.ns_prefix_map, *ns)) abort::abort("XMP namespace does not exist: " + std::string(xn::xmlns_uri(*ns)));
  xmp out = x;
  out.props.insert_or_assign(name, value);
  return out;
}

xmp set_property(xmp_name name, const xmp_base_value& value, const xmp& x) {
  return set_property_value(name, xmp_value{value, {}}, x);
}

// ---------------------------------------------------------------------------
// The reader.

namespace {

using outcome = result<xmp_value>;
using fields_outcome = result<std::vector<xmp_pair>>;

// Passed down through the whole recursion. It turns to disallow on entering an rdf:value element
// and stays so for everything below it, because a value standing there may not bring qualifiers.
enum class qualifiers_allowed : std::uint8_t { allow_qualifiers_here, disallow_qualifiers_here };
constexpr auto allow = qualifiers_allowed::allow_qualifiers_here;
constexpr auto disallow = qualifiers_allowed::disallow_qualifiers_here;

const std::string no_nested_qualifiers = "rdf:value cannot contain nested qualifiers";

// An empty string counts as white space.
bool is_white_space(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
  });
}

// Points into the element's own attribute list, so the result lasts only as long as the element;
// null means the attribute is absent.
const std::string* attribute(const xml::element& e, xn::xmlname name) {
  for (const auto& [n, v] : e.element_attrs)
    if (n == name) return &v;
  return nullptr;
}

// Serves field lists too, since fields and qualifiers are both lists of named values.
bool has_qualifier(const std::vector<xmp_pair>& quals, xn::xmlname name) {
  return std::any_of(quals.begin(), quals.end(), [&](const xmp_pair& q) { return q.name == name; });
}

xmp_pair language(const std::string& lang) { return {xn::xmlname_xml_lang, xmp_value{xmp_string{lang}, {}}}; }

// Whether any value inside carries qualifiers: such content cannot stand
// as the rdf:value of a qualified value.
bool holds_qualifiers(const xmp_base_value& v) {
  // A base value has no qualifiers of its own to show, so the search starts with those of its
  // fields or items; strings and URLs simply answer false.
  if (const auto* s = std::get_if<xmp_struct>(&v)) {
    for (const auto& f : s->fields)
      if (!f.value.quals.empty() || holds_qualifiers(f.value.value)) return true;
  } else if (const auto* a = std::get_if<xmp_array>(&v)) {
    for (const auto& item : a->items)
      if (!item.quals.empty() || holds_qualifiers(item.value)) return true;
  }
  return false;
}

enum class elt_kind : std::uint8_t {
  empty_property_elt,
  literal_property_elt,
  resource_property_elt,
  parse_type_resource_property_elt,
  invalid_rdf_datatype_attr,
  invalid_rdf_parse_type_value,
};

struct classified {
  elt_kind kind;
  std::string text;  // for literals
};

// Decides from the attributes first and looks at the children only when nothing but rdf:ID and
// xml:lang is present. The first other attribute settles the kind, so an element with rdf:resource
// or a field attribute is an empty property whatever it contains; empty_element then refuses
// element children.
classified classify(const xml::element& e) {
  // The other forms have room for three attributes at most: rdf:ID, xml:lang and one of
  // rdf:datatype or rdf:parseType.
  if (e.element_attrs.size() >= 4) return {elt_kind::empty_property_elt, {}};
  for (const auto& [name, value] : e.element_attrs) {
    if (name == xn::xmlname_rdf_datatype) return {elt_kind::invalid_rdf_datatype_attr, {}};
    if (name == xn::xmlname_rdf_ID || name == xn::xmlname_xml_lang) continue;
    if (name == xn::xmlname_rdf_parseType)
      return {value == "Resource" ? elt_kind::parse_type_resource_property_elt : elt_kind::invalid_rdf_parse_type_value,
              {}};
    return {elt_kind::empty_property_elt, {}};
  }
  if (e.element_children.empty()) return {elt_kind::empty_property_elt, {}};
  std::string text;
  for (const auto& child : e.element_children) {
    // One element child is enough, even after text; classified_property_element rejects the
    // mixture later.
    if (child.as_element()) return {elt_kind::resource_property_elt, {}};
    // Text split by a comment is joined, so ab and cd around a comment read as abcd. Blanks are
    // kept, which makes an element holding a single space a literal and not an empty property.
    if (const auto* t = child.as_text()) text += t->value;
  }
  if (text.empty()) return {elt_kind::empty_property_elt, {}};
  return {elt_kind::literal_property_elt, std::move(text)};
}

// Reports trouble in two ways. A returned error gives up the value being read and travels up to
// read_description, which drops the property; add_error and add_warning only note a problem in the
// shared list and let reading go on.
class reader {
 public:
  errs problems;

  void add_error(std::string m) { problems.emplace_back(error{std::move(m)}); }
  void add_warning(std::string m) { problems.emplace_back(warning{std::move(m)}); }
  // Comments and white space pass; other text is reported and reading goes on.
  void skip_text(const xml::xml& node) {
    if (const auto* t = node.as_text(); t && !is_white_space(t->value)) add_error("unexpected text content");
  }

  outcome property_element(const xml::element& e, qualifiers_allowed q) {
    // The outermost property enters with depth_ at 0, so 100 nested calls pass and the next one is
    // refused. That error rises through all the callers and costs the whole outermost property.
    if (depth_ >= max_depth) return make_error("XMP values nested too deeply");
    ++depth_;
    outcome out = classified_property_element(e, q);
    --depth_;
    return out;
  }

 private:
  // The written form of a value takes up to two element levels for each
  // level read (a parseType="Resource" property becomes a property holding
  // an rdf:Description), and the XML parser stops at 256: values nested
  // deeper than this would write a packet that no parser reads back.
  static constexpr int max_depth = 100;
  // Counts the property_element calls in progress. The decrement follows the inner call on success
  // and on failure alike, so the count is back at 0 between properties.
  int depth_ = 0;

  outcome classified_property_element(const xml::element& e, qualifiers_allowed q) {
    const classified c = classify(e);
    switch (c.kind) {
      case elt_kind::literal_property_elt: {
        xmp_value v{xmp_string{c.text}, {}};
        if (const auto* lang = attribute(e, xn::xmlname_xml_lang)) {
          if (q == disallow) return make_error(no_nested_qualifiers);
          v.quals.push_back(language(*lang));
        }
        return v;
      }
      case elt_kind::empty_property_elt: return empty_element(e, q);
      case elt_kind::parse_type_resource_property_elt: {
        // One warning stands for all the ignored attributes, however many there are; xml:lang is
        // not among them, as with_language uses it below.
        bool warned = false;
        for (const auto& [name, value] : e.element_attrs) {
          if (name == xn::xmlname_xml_lang || name == xn::xmlname_rdf_parseType || warned) continue;
          add_warning("ignored attribute on rdf:parseType=\"Resource\" property element");
          warned = true;
        }
        // Passing false keeps the attributes out of the structure, so only child elements become
        // fields.
        auto v = structure(e, false, q);
        if (!v) return v;
        return with_language(e, std::move(*v), q);
      }
      case elt_kind::invalid_rdf_datatype_attr: return make_error("rdf:datatype attribute not allowed");
      case elt_kind::invalid_rdf_parse_type_value: return make_error("invalid value for rdf:parseType attribute");
      case elt_kind::resource_property_elt: {
        // Exactly one element child is accepted, with nothing but blanks and comments around it.
        const xml::element* node = nullptr;
        for (const auto& child : e.element_children) {
          if (const auto* el = child.as_element()) {
            if (node) return make_error("malformed resource property element");
            node = el;
          } else if (const auto* t = child.as_text(); t && !is_white_space(t->value)) {
            return make_error("malformed resource property element");
          }
        }
        // classify picks this kind only after seeing an element child, so node cannot be null
        // here.
        auto v = node_element(*node, q);
        if (!v) return v;
        return with_language(e, std::move(*v), q);
      }
    }
    return make_error("malformed resource property element");
  }

  // The xml:lang of a parseType or resource property element, on the value
  // its content gave.
  static outcome with_language(const xml::element& e, xmp_value v, qualifiers_allowed q) {
    const auto* lang = attribute(e, xn::xmlname_xml_lang);
    if (!lang) return v;
    if (q == disallow) return make_error(no_nested_qualifiers);
    // The content may have brought a language already: an inner rdf:Description with rdf:value and
    // xml:lang fr yields a value qualified by fr, and an outer xml:lang en would then be a second
    // one.
    if (has_qualifier(v.quals, xn::xmlname_xml_lang)) return make_error("duplicate xml:lang qualifier");
    v.quals.push_back(language(*lang));
    return v;
  }

  // Each attribute becomes a named plain string. The result serves as the fields of a structure or
  // as the qualifiers of a value, depending on the caller. The four RDF attributes passed over
  // describe the node and are not data.
  fields_outcome attribute_fields(const xml::attributes& attrs) {
    std::vector<xmp_pair> fields;
    for (const auto& [name, value] : attrs) {
      if (name == xn::xmlname_rdf_about || name == xn::xmlname_rdf_datatype || name == xn::xmlname_rdf_ID ||
          name == xn::xmlname_rdf_nodeID)
        continue;
      if (!xn::has_namespace(name)) return make_error("missing namespace for attribute " + xn::qualified_name(name));
      if (has_qualifier(fields, name)) return make_error("duplicate field/qualifier " + xn::qualified_name(name));
      fields.push_back({name, xmp_value{xmp_string{value}, {}}});
    }
    return fields;
  }

  // Yields one of three things: a string or URL taken from rdf:value or rdf:resource with the
  // other attributes as qualifiers, an empty string when only identifiers or a language are
  // present, or a structure whose fields are the attributes.
  outcome empty_element(const xml::element& e, qualifiers_allowed q) {
    for (const auto& child : e.element_children)
      if (child.as_element()) return make_error("nested content not allowed on element " + xn::qualified_name(e.element_name));
    const auto* value = attribute(e, xn::xmlname_rdf_value);
    const auto* resource = attribute(e, xn::xmlname_rdf_resource);
    if (value || resource) {
      xml::attributes rest;
      bool taken = false;
      for (const auto& a : e.element_attrs) {
        if (!taken && a.first == (value ? xn::xmlname_rdf_value : xn::xmlname_rdf_resource)) {
          taken = true;
          continue;
        }
        rest.push_back(a);
      }
      // With rdf:value 3 and a:unit cm, rest holds only a:unit, and the result is the string 3
      // qualified by the unit cm.
      auto quals = attribute_fields(rest);
      if (!quals) return quals.err();
      if (q == disallow && !quals->empty()) return make_error(no_nested_qualifiers);
      xmp_base_value base = value ? xmp_base_value{xmp_string{*value}} : xmp_base_value{xmp_url{*resource}};
      return xmp_value{std::move(base), std::move(*quals)};
    }
    // Also true when there are no attributes at all, so a bare empty element reads as an empty
    // string and not as an empty structure.
    const bool only_ids = std::all_of(e.element_attrs.begin(), e.element_attrs.end(), [](const auto& a) {
      return a.first == xn::xmlname_rdf_ID || a.first == xn::xmlname_rdf_nodeID || a.first == xn::xmlname_xml_lang;
    });
    if (only_ids) {
      xmp_value v{xmp_string{}, {}};
      if (const auto* lang = attribute(e, xn::xmlname_xml_lang)) {
        if (q == disallow) return make_error(no_nested_qualifiers);
        v.quals.push_back(language(*lang));
      }
      return v;
    }
    auto fields = attribute_fields(e.element_attrs);
    if (!fields) return fields.err();
    return xmp_value{xmp_struct{std::move(*fields)}, {}};
  }

  // Reads the element inside a resource property: rdf:Description gives a structure or qualified
  // value, the three RDF containers give an array, and an element of another name that has a
  // namespace is a typed node, read like rdf:Description with its type added as a qualifier.
  outcome node_element(const xml::element& e, qualifiers_allowed q) {
    const xn::xmlname name = e.element_name;
    if (name == xn::xmlname_rdf_Description) return structure(e, true, q);
    if (name == xn::xmlname_rdf_Bag || name == xn::xmlname_rdf_Seq || name == xn::xmlname_rdf_Alt) {
      xmp_array array;
      array.type = name == xn::xmlname_rdf_Bag   ? rdf_array_type::rdf_array_bag
                   : name == xn::xmlname_rdf_Seq ? rdf_array_type::rdf_array_seq
                                                 : rdf_array_type::rdf_array_alt;
      for (const auto& child : e.element_children) {
        const auto* item = child.as_element();
        if (!item) {
          // Stray text is only reported and the array goes on, whereas a wrong element or a
          // failing item gives up the whole array.
          skip_text(child);
          continue;
        }
        if (item->element_name != xn::xmlname_rdf_li)
          return make_error("unknown element " + xn::qualified_name(item->element_name) + ", expected rdf:li");
        auto v = property_element(*item, q);
        if (!v) return v;
        array.items.push_back(std::move(*v));
      }
      return xmp_value{std::move(array), {}};
    }
    auto ns = xn::namespace_of(name);
    if (!ns) return make_error("missing namespace for element " + xn::qualified_name(name));
    // A typed node.
    auto v = structure(e, true, q);
    if (!v) return v;
    if (has_qualifier(v->quals, xn::xmlname_rdf_type)) return make_error("duplicate qualifier rdf:type");
    // Once typed, a plain structure is a qualified value, written with its
    // fields under rdf:value; a value there may carry no qualifiers, so such
    // content is refused here rather than written in a form that reads back
    // differently.
    if (v->quals.empty() && holds_qualifiers(v->value)) return make_error(no_nested_qualifiers);
    // The type is a URL made of the namespace URI directly followed by the local name.
    v->quals.push_back({xn::xmlname_rdf_type,
                        xmp_value{xmp_url{std::string(xn::xmlns_uri(*ns)) + std::string(xn::local_name(name))}, {}}});
    return v;
  }

  // Gathers named fields from attributes, if asked, and from child elements, then looks for
  // rdf:value among them. Without it the fields form a structure. With it they describe one value:
  // fields rdf:value 3 and a:unit cm give the string 3 with the qualifier a:unit.
  outcome structure(const xml::element& e, bool attributes_are_fields, qualifiers_allowed q) {
    std::vector<xmp_pair> fields;
    if (attributes_are_fields) {
      auto from_attrs = attribute_fields(e.element_attrs);
      if (!from_attrs) return from_attrs.err();
      fields = std::move(*from_attrs);
    }
    for (const auto& child : e.element_children) {
      const auto* el = child.as_element();
      if (!el) {
        skip_text(child);
        continue;
      }
      const xn::xmlname name = el->element_name;
      if (!xn::has_namespace(name)) return make_error("missing namespace for element " + xn::qualified_name(name));
      // Only the content of rdf:value loses the right to qualifiers; its siblings keep the rule
      // that applied to the whole structure.
      auto v = property_element(*el, name == xn::xmlname_rdf_value ? disallow : q);
      if (!v) return v;
      // Attribute fields are already in the list, so a name given once as an attribute and once as
      // a child element is a duplicate too.
      if (has_qualifier(fields, name)) return make_error("duplicate field/qualifier " + xn::qualified_name(name));
      fields.push_back({name, std::move(*v)});
    }
    auto value_field =
        std::find_if(fields.begin(), fields.end(), [](const xmp_pair& f) { return f.name == xn::xmlname_rdf_value; });
    if (value_field == fields.end()) return xmp_value{xmp_struct{std::move(fields)}, {}};
    xmp_value out = value_field->value;
    for (auto& f : fields) {
      if (f.name == xn::xmlname_rdf_value) continue;
      // Reached when a qualified value is itself nested inside an rdf:value, where its siblings
      // would be qualifiers of a qualifier-free value.
      if (q == disallow) return make_error(no_nested_qualifiers);
      // Names in fields are unique by now, so a match here can only be a qualifier that came with
      // the content of rdf:value.
      if (has_qualifier(out.quals, f.name)) return make_error("duplicate qualifier " + xn::qualified_name(f.name));
      out.quals.push_back(std::move(f));
    }
    return out;
  }
};

// The namespaces of every name the model holds, at any depth: the packet
// must declare each of them, and no more, so that it reads back the same.
void collect_namespaces(xn::xmlname name, const xmp_value& v, std::set<xn::xmlns>& out) {
  // The RDF and XML namespaces may be collected as well; add_namespace_prefix passes over them.
  if (auto ns = xn::namespace_of(name)) out.insert(*ns);
  for (const auto& q : v.quals) collect_namespaces(q.name, q.value, out);
  if (const auto* s = std::get_if<xmp_struct>(&v.value)) {
    for (const auto& f : s->fields) collect_namespaces(f.name, f.value, out);
  } else if (const auto* a = std::get_if<xmp_array>(&v.value)) {
    for (const auto& item : a->items) collect_namespaces(xn::xmlname_rdf_li, item, out);
  }
}

// Moves only forward, from empty to non_empty to mismatch, over all the rdf:Description elements
// of one packet.
enum class about_state : std::uint8_t { empty, non_empty, mismatch };

// Adds one rdf:Description to props, which all of them share, so a property repeated in a later
// rdf:Description is a duplicate as well. The first occurrence is kept and later ones are
// reported. Nothing here stops the reading of the remaining properties.
void read_description(reader& r, const xml::element& d, xmp_props& props, about_state& state, std::string& about) {
  for (const auto& [name, value] : d.element_attrs) {
    auto ns = xn::namespace_of(name);
    if (!ns) {
      r.add_error("missing namespace for property " + xn::qualified_name(name));
    } else if (name == xn::xmlname_rdf_about && !value.empty()) {
      // Values a and a leave the state at non_empty, while a and b make it a mismatch. An empty
      // rdf:about never gets here and so agrees with any other.
      if (state == about_state::empty) {
        state = about_state::non_empty;
        about = value;
      } else if (state == about_state::non_empty && value != about) {
        state = about_state::mismatch;
      }
    } else if (*ns == xn::xmlns_rdf) {
      // Other RDF attributes (and an empty rdf:about) say nothing about the
      // properties.
    } else if (name == xn::xmlname_xml_lang) {
      r.add_warning("ignored xml:lang attribute on rdf:Description");
    } else if (props.contains(name)) {
      r.add_error("duplicate property " + xn::qualified_name(name));
    } else {
      // An attribute property is a plain string without qualifiers.
      props.emplace(name, xmp_value{xmp_string{value}, {}});
    }
  }
  for (const auto& child : d.element_children) {
    const auto* el = child.as_element();
    if (!el) {
      r.skip_text(child);
      continue;
    }
    const xn::xmlname name = el->element_name;
    if (!xn::has_namespace(name)) {
      r.add_error("missing namespace for property " + xn::qualified_name(name));
      continue;
    }
    auto v = r.property_element(*el, allow);
    if (!v) {
      // The error ends here: its text is extended with the property's name, and the loop goes on
      // with the next child.
      r.add_error(v.message() + ", dropped property " + xn::qualified_name(name));
    } else if (props.contains(name)) {
      r.add_error("duplicate property " + xn::qualified_name(name));
    } else {
      props.emplace(name, std::move(*v));
    }
  }
}

// The rdf:RDF element of the document, or the error that leaves the packet
// empty.
result<const xml::element*> find_rdf(const xml::element& root) {
  // Accepts rdf:RDF as the root itself or as the single element inside the xmpmeta wrapper. The
  // pointer returned leads into root and is valid only as long as the document.
  if (root.element_name == xn::xmlname_rdf_RDF) return &root;
  if (root.element_name != xn::xmlname_adobe_xmpmeta)
    return make_error("unknown root element " + xn::qualified_name(root.element_name));
  const xml::element* only = nullptr;
  bool extra = false;
  for (const auto& child : root.element_children) {
    if (const auto* el = child.as_element()) {
      if (only) extra = true;
      only = el;
    } else if (const auto* t = child.as_text(); t && !is_white_space(t->value)) {
      extra = true;
    }
  }
  // Tested before the name, so two children or stray text are refused even when one child is
  // rdf:RDF; comments and blanks do no harm.
  if (extra) return make_error("expected rdf:RDF element");
  if (!only) return make_error("missing rdf:RDF element");
  if (only->element_name != xn::xmlname_rdf_RDF)
    return make_error("unknown element " + xn::qualified_name(only->element_name) + ", expected rdf:RDF");
  return only;
}

// A namespace the file bound only as a default namespace has no prefix of
// its own there; it gets this one (or a numbered variant).
constexpr std::string_view fallback_prefix = "ns";

void log_problems(const log::log& g, const resource::locator::locator& loc, const errs& problems) {
  const std::string shown = resource::locator::display_string(loc);
  for (const auto& p : problems) {
    if (const auto* e = std::get_if<error>(&p)) log::error_in_file(g, shown, e->message);
    else log::warning_in_file(g, shown, std::get<warning>(p).message);
  }
}

}  // namespace

// Always returns a packet. If rdf:RDF cannot be found, the packet is empty and the one error says
// why; otherwise it holds whatever could be read, with the problems beside it.
read_result read_xmp_document(const xml::document& doc) {
  read_result out;
  auto rdf = find_rdf(doc.doc_root);
  if (!rdf) {
    out.problems.emplace_back(error{rdf.message()});
    return out;
  }
  reader r;
  const xml::element& rdf_element = **rdf;
  if (!rdf_element.element_attrs.empty()) r.add_warning("ignored attributes on rdf:RDF element");
  about_state state = about_state::empty;
  std::string about;
  for (const auto& child : rdf_element.element_children) {
    const auto* el = child.as_element();
    if (!el) {
      r.skip_text(child);
    } else if (el->element_name == xn::xmlname_rdf_Description) {
      read_description(r, *el, out.packet.props, state, about);
    } else {
      r.add_error("unknown element " + xn::qualified_name(el->element_name) + ", expected rdf:Description");
    }
  }
  if (state == about_state::mismatch) {
    r.add_error("XMP contains mismatched rdf:about attributes");
    // On a mismatch no value is preferred over another, so the packet is left without one while
    // its properties stay.
    about.clear();
  }
  out.packet.about = std::move(about);
  // Prefixes are assigned only now, when the kept properties are known; names in dropped ones
  // leave no namespace behind.
  std::set<xn::xmlns> used;
  for (const auto& [name, value] : out.packet.props) collect_namespaces(name, value, used);
  for (xn::xmlns ns : used) {
    // The document's own prefix is the first choice. Two namespaces without one get ns and ns0.
    auto declared = doc.doc_ns_map.find(ns);
    out.packet.ns_prefix_map = add_namespace_prefix(
        ns, declared != doc.doc_ns_map.end() ? std::string_view(declared->second) : fallback_prefix,
        out.packet.ns_prefix_map);
  }
  out.problems = std::move(r.problems);
  return out;
}

namespace {

// Nullopt means that there was no document to read. A document with faulty XMP still gives a
// packet, possibly an empty one, once its problems are logged.
std::optional<xmp> read_parsed(const log::log& g, const resource::locator::locator& loc,
                               const std::optional<xml::document>& doc) {
  if (!doc) return std::nullopt;
  read_result r = read_xmp_document(*doc);
  log_problems(g, loc, r.problems);
  // The packet is a member of r, so a plain return would copy it.
  return std::move(r.packet);
}

}  // namespace

std::optional<xmp> read_xmp_file(const log::log& g, const resource::loader::loader& ld,
                                 const resource::locator::locator& loc) {
  // A metadata file has no business reaching out: no XInclude, no external
  // entities, no DTD.
  const xml::xml_options options{xml::process_xinclude{false}, xml::xml_external_resources{false},
                                 xml::load_dtd{false}};
  return read_parsed(g, loc, gimmexml::parse_xml_locator_with_ns_map(g, ld, std::nullopt, loc, options));
}

std::optional<xmp> read_xmp_bytes(const log::log& g, const resource::locator::locator& loc,
                                  const bytes::bytes& data) {
  return read_parsed(g, loc, gimmexml::parse_xml_bytes_without_loader_with_ns_map(g, std::nullopt, loc, data));
}

}  // namespace zelvar::xmp

// ---------------------------------------------------------------------------
// The packet.

namespace zelvar::xmp {

namespace {

// Carriage returns are written as references since a parser would turn
// them into line feeds; in attributes tab and line feed too, which a parser
// would turn into blanks. Only "]]>" among the uses of ">" is forbidden in
// text.
void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
  // Filtering comes first, and the loop then indexes the filtered text, so the look back for two
  // brackets sees the characters that are really written.
  const std::string clean = xml_text(text);
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const char c = clean[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '\r': out += "&#13;"; break;
      // The writer encloses attribute values in double quotes, so only there does a quote need a
      // reference.
      case '"': out += in_attribute ? "&quot;" : "\""; break;
      case '\t': out += in_attribute ? "&#9;" : "\t"; break;
      case '\n': out += in_attribute ? "&#10;" : "\n"; break;
      case '>': out += !in_attribute && i >= 2 && clean[i - 1] == ']' && clean[i - 2] == ']' ? "&gt;" : ">"; break;
      default: out += c;
    }
  }
}

// Builds the packet by appending to out, which xmp_packet also writes to directly for the parts
// around the properties.
class packet_writer {
 public:
  explicit packet_writer(const prefix_map& map) : map_(map) {}
  std::string out;

  // A name without a namespace is written bare. A namespace missing from the map aborts, since the
  // packet would otherwise use an undeclared prefix.
  std::string qualified(xn::xmlname name) const {
    auto ns = xn::namespace_of(name);
    if (!ns) return std::string(xn::local_name(name));
    auto prefix = prefix_of(map_, *ns);
    if (!prefix) abort::abort("XMP namespace does not exist: " + std::string(xn::xmlns_uri(*ns)));
    return *prefix + ":" + std::string(xn::local_name(name));
  }

  // Only the value is escaped; the name goes out as given and must already be in its written form.
  void attribute(std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_escaped(out, value, true);
    out += '"';
  }

  void property(xn::xmlname name, const xmp_value& v) {
    const std::string n = qualified(name);
    // A lone language that is a plain string fits into an attribute. If it had qualifiers of its
    // own they would have no place there, so the long form is used.
    const bool language_only = v.quals.size() == 1 && v.quals[0].name == xn::xmlname_xml_lang &&
                               v.quals[0].value.quals.empty() &&
                               std::holds_alternative<xmp_string>(v.quals[0].value.value);
    if (v.quals.empty() || language_only) {
      const std::string* lang = language_only ? &std::get<xmp_string>(v.quals[0].value.value).text : nullptr;
      content(n, v.value, lang);
      return;
    }
    // The long form mirrors what structure reads: a description holding rdf:value and, next to it,
    // one element for each qualifier, so the string 3 with the unit cm is written as two sibling
    // elements.
    out += "<" + n + "><rdf:Description>";
    content("rdf:value", v.value, nullptr);
    // Qualifiers go through property again, as they may be structures, arrays or qualified values
    // themselves.
    for (const auto& q : v.quals) property(q.name, q.value);
    out += "</rdf:Description></" + n + ">";
  }

 private:
  void content(const std::string& n, const xmp_base_value& v, const std::string* lang) {
    out += "<" + n;
    // A URL lives in the rdf:resource attribute of an element without content, which classify and
    // empty_element turn back into a URL.
    if (const auto* url = std::get_if<xmp_url>(&v)) {
      attribute("rdf:resource", url->uri);
      if (lang) attribute("xml:lang", *lang);
      out += "/>";
      return;
    }
    if (lang) attribute("xml:lang", *lang);
    out += ">";
    if (const auto* s = std::get_if<xmp_string>(&v)) {
      append_escaped(out, s->text, false);
    } else if (const auto* st = std::get_if<xmp_struct>(&v)) {
      // The empty rdf:Description is written out because an element with nothing inside would read
      // back as an empty string; the empty containers below are written for the same reason.
      if (st->fields.empty()) {
        out += "<rdf:Description/>";
      } else {
        out += "<rdf:Description>";
        for (const auto& f : st->fields) property(f.name, f.value);
        out += "</rdf:Description>";
      }
    } else {
      const auto& a = std::get<xmp_array>(v);
      const char* kind = a.type == rdf_array_type::rdf_array_bag   ? "rdf:Bag"
                         : a.type == rdf_array_type::rdf_array_seq ? "rdf:Seq"
                                                                   : "rdf:Alt";
      if (a.items.empty()) {
        out += std::string("<") + kind + "/>";
      } else {
        out += std::string("<") + kind + ">";
        // Items take the same route as properties under the name rdf:li, so an item's language or
        // other qualifiers get the same short or long form.
        for (const auto& item : a.items) property(xn::xmlname_rdf_li, item);
        out += std::string("</") + kind + ">";
      }
    }
    out += "</" + n + ">";
  }

  // Held by reference, so the map must outlive the writer; xmp_packet passes the one inside its
  // argument.
  const prefix_map& map_;
};

}  // namespace

// Makes text fit for XML: an undecodable byte becomes the replacement character, and characters
// that XML 1.0 forbids are left out. Thus a, byte FF, b keeps three characters, while a, control
// character 1, b becomes ab.
std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto d = utf8::decode_one(text.substr(i));
    if (!d) {
      utf8::append_encoded(out, utf8::replacement_character);
      // Moving on by a single byte lets decoding pick up again at the next valid sequence.
      ++i;
      continue;
    }
    const char32_t c = d->c;
    if (!((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF))
      out += text.substr(i, d->length);
    i += d->length;
  }
  return out;
}

// Every namespace used at any depth of x must have a prefix in its map, or writing aborts;
// read_xmp_document arranges this for the packets it returns.
std::string xmp_packet(const xmp& x) {
  packet_writer w(x.ns_prefix_map);
  w.out = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  w.out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
  w.out += "<rdf:RDF xmlns:rdf=\"" + std::string(xn::xmlns_uri(xn::xmlns_rdf)) + "\">";
  w.out += "<rdf:Description";
  // Written even when empty, which reads back as an empty rdf:about.
  w.attribute("rdf:about", x.about);
  // All declarations sit on this one element, so the nested elements need none. A mapped prefix x
  // would hide the wrapper's x only inside this element, and the wrapper's end tag still resolves.
  for (const auto& [ns, prefix] : x.ns_prefix_map.prefixes) w.attribute("xmlns:" + prefix, xn::xmlns_uri(ns));
  if (x.props.empty()) {
    w.out += "/>";
  } else {
    w.out += ">";
    for (const auto& [name, value] : x.props) w.property(name, value);
    w.out += "</rdf:Description>";
  }
  w.out += "</rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>";
  return std::move(w.out);
}

// Starts from generated and adds what user has beyond it. For a property in both, the generated
// value stands, unless both are unordered arrays with equal qualifiers, which are joined.
xmp merge_xmp(const xmp& user, const xmp& generated) {
  xmp out = generated;
  // Prefixes already in generated win; a user prefix that is taken gets a number. Properties are
  // unaffected, as their names refer to namespaces.
  for (const auto& [ns, prefix] : user.ns_prefix_map.prefixes)
    out.ns_prefix_map = add_namespace_prefix(ns, prefix, out.ns_prefix_map);
  // Takes its list by value, so sorting for the comparison leaves the order in both models alone.
  auto sorted = [](std::vector<xmp_pair> quals) {
    std::sort(quals.begin(), quals.end());
    return quals;
  };
  for (const auto& [name, u] : user.props) {
    auto g = out.props.find(name);
    if (g == out.props.end()) {
      out.props.emplace(name, u);
      continue;
    }
    const auto* ua = std::get_if<xmp_array>(&u.value);
    const auto* ga = std::get_if<xmp_array>(&g->second.value);
    if (ua && ga && ua->type == rdf_array_type::rdf_array_bag && ga->type == rdf_array_type::rdf_array_bag &&
        sorted(u.quals) == sorted(g->second.quals)) {
      // User items come first and repeats are kept: a, b from the user and b, c generated give a,
      // b, b, c.
      xmp_array joined{rdf_array_type::rdf_array_bag, ua->items};
      joined.items.insert(joined.items.end(), ga->items.begin(), ga->items.end());
      // ga points into the value being replaced, so the joined array has to be complete before
      // this assignment.
      g->second = xmp_value{std::move(joined), u.quals};
    }
  }
  if (!user.about.empty()) out.about = user.about;
  return out;
}

}  // namespace zelvar::xmp
