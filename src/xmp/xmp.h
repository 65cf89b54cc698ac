#pragma once
// One XMP metadata packet: the properties of a single resource, whose values
// are strings, URLs, structures or arrays, each with optional qualifiers,
// together with the namespace prefixes the packet is written with.
//
// Values are immutable records compared field by field. The prefix map keeps
// every namespace at one prefix and every prefix on one namespace; the three
// built-in namespaces (rdf, xml, xmlns) never enter it and always write with
// their own prefixes. Model depth is bounded by the XML parser's nesting
// limit, since every model comes from a parsed file or from the generator.
#include <compare>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "log/log.h"
#include "resource/loader.h"
#include "resource/locator.h"
#include "xml/xml.h"
#include "xml/xmlname.h"

namespace zelvar::xmp {

using xmp_name = xmlname::xmlname;
using xmp_lang = std::string;
using xmp_ns_prefix = std::string;

struct xmp_value;
struct xmp_pair;

struct xmp_string {
  std::string text;
  friend bool operator==(const xmp_string&, const xmp_string&) = default;
  friend auto operator<=>(const xmp_string&, const xmp_string&) = default;
};
struct xmp_url {
  std::string uri;
  friend bool operator==(const xmp_url&, const xmp_url&) = default;
  friend auto operator<=>(const xmp_url&, const xmp_url&) = default;
};
struct xmp_struct {
  std::vector<xmp_pair> fields;  // in order
  friend bool operator==(const xmp_struct&, const xmp_struct&);
  friend std::strong_ordering operator<=>(const xmp_struct&, const xmp_struct&);
};
enum class rdf_array_type : std::uint8_t { rdf_array_bag, rdf_array_seq, rdf_array_alt };
struct xmp_array {
  rdf_array_type type = rdf_array_type::rdf_array_bag;
  std::vector<xmp_value> items;
  friend bool operator==(const xmp_array&, const xmp_array&);
  friend std::strong_ordering operator<=>(const xmp_array&, const xmp_array&);
};
using xmp_base_value = std::variant<xmp_string, xmp_url, xmp_struct, xmp_array>;

struct xmp_value {
  xmp_base_value value;
  std::vector<xmp_pair> quals;  // qualifiers in order
  friend bool operator==(const xmp_value&, const xmp_value&);
  friend std::strong_ordering operator<=>(const xmp_value&, const xmp_value&);
};

struct xmp_pair {
  xmp_name name;
  xmp_value value;
  friend bool operator==(const xmp_pair&, const xmp_pair&);
  friend std::strong_ordering operator<=>(const xmp_pair&, const xmp_pair&);
};

using xmp_props = std::map<xmp_name, xmp_value>;

// Two-way: `namespaces` mirrors `prefixes` and takes no part in comparisons.
struct prefix_map {
  std::map<xmlname::xmlns, xmp_ns_prefix> prefixes;
  std::map<xmp_ns_prefix, xmlname::xmlns> namespaces;
  friend bool operator==(const prefix_map& a, const prefix_map& b) { return a.prefixes == b.prefixes; }
  friend auto operator<=>(const prefix_map& a, const prefix_map& b) { return a.prefixes <=> b.prefixes; }
};

struct xmp {
  prefix_map ns_prefix_map;
  xmp_props props;
  std::string about;  // the resource's rdf:about; empty for the document
  friend bool operator==(const xmp&, const xmp&) = default;
  friend auto operator<=>(const xmp&, const xmp&) = default;
};

struct error {
  std::string message;
  friend bool operator==(const error&, const error&) = default;
  friend auto operator<=>(const error&, const error&) = default;
};
struct warning {
  std::string message;
  friend bool operator==(const warning&, const warning&) = default;
  friend auto operator<=>(const warning&, const warning&) = default;
};
using problem = std::variant<error, warning>;
using errs = std::vector<problem>;

xmp empty_xmp();

// "rdf", "xml" and "xmlns" for the built-in namespaces; nothing otherwise.
std::optional<xmp_ns_prefix> builtin_prefix(xmlname::xmlns ns);
std::optional<xmlname::xmlns> builtin_namespace(std::string_view prefix);

// A built-in namespace, or one that already has a prefix, leaves the map
// alone. Otherwise the namespace takes the wanted prefix when it is free and
// not built in, else the first free of wanted+"0", wanted+"1", ...
prefix_map add_namespace_prefix(xmlname::xmlns ns, std::string_view wanted, const prefix_map& map);

// The prefix a name is written with: built in, from the map, or nothing.
std::optional<xmp_ns_prefix> prefix_of(const prefix_map& map, xmlname::xmlns ns);

// Raises a program error for a built-in prefix.
xmp register_namespace(std::string_view prefix, xmlname::xmlns ns, const xmp& x);
// Adds or replaces one property; raises a program error for a name without
// namespace or a namespace the map has no prefix for.
xmp set_property_value(xmp_name name, const xmp_value& value, const xmp& x);
xmp set_property(xmp_name name, const xmp_base_value& value, const xmp& x);

// The model of a parsed document and the problems found, in document order.
// Never raises for bad input: what cannot be accepted is left out.
struct read_result {
  zelvar::xmp::xmp packet;
  errs problems;
};
read_result read_xmp_document(const xml::document& doc);

// Loads and parses the file (no XInclude, no external resources, no DTD) and
// reads it, logging each problem against the file. Nothing when the file
// does not parse.
std::optional<xmp> read_xmp_file(const log::log& g, const resource::loader::loader& ld,
                                 const resource::locator::locator& loc);

// The same over bytes already in hand; nothing outside them is read.
std::optional<xmp> read_xmp_bytes(const log::log& g, const resource::locator::locator& loc,
                                  const bytes::bytes& data);

// Text as an XML parser will give it back from the packet: broken UTF-8
// becomes U+FFFD and the characters XML 1.0 forbids (C0 controls other than
// tab, line feed and carriage return; U+FFFE, U+FFFF) are left out. The
// packet writes every text this way; an Info dictionary that must agree with
// the packet takes its text from here too.
std::string xml_text(std::string_view text);

// The single-line, read-only packet text.
std::string xmp_packet(const xmp& x);

// The user's packet merged into the generated one: the generated value wins
// for a name in both, except that two Bags with the same qualifiers join,
// the user's items first.
xmp merge_xmp(const xmp& user, const xmp& generated);

}  // namespace zelvar::xmp
