#include "xml/xmlname.h"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace zelvar::xmlname {

namespace detail {

struct other_ns_record {
  std::string uri;
};

struct other_name_record {
  bool has_ns;
  xmlns ns;
  std::string local;
};

}  // namespace detail

namespace {

// Index of a known namespace in the known-name table; `none` for names
// without namespace.
enum class known_ns : std::int8_t { none = -1, xhtml, svg, mathml, xlink, rdf, dc, adobe, xml, xmlns };

struct known_entry {
  known_ns ns;
  std::string_view local;
};

constexpr std::array<known_entry, known_name_count> known_names{{
    {known_ns::none, "align"},
    {known_ns::none, "alt"},
    {known_ns::none, "background"},
    {known_ns::none, "bgcolor"},
    {known_ns::none, "border"},
    {known_ns::none, "cellpadding"},
    {known_ns::none, "cellspacing"},
    {known_ns::none, "checked"},
    {known_ns::none, "class"},
    {known_ns::none, "color"},
    {known_ns::none, "cols"},
    {known_ns::none, "colspan"},
    {known_ns::none, "content"},
    {known_ns::none, "data"},
    {known_ns::none, "dir"},
    {known_ns::none, "disabled"},
    {known_ns::none, "dx"},
    {known_ns::none, "dy"},
    {known_ns::none, "face"},
    {known_ns::none, "fill"},
    {known_ns::none, "fill-opacity"},
    {known_ns::none, "font-family"},
    {known_ns::none, "font-size"},
    {known_ns::none, "font-style"},
    {known_ns::none, "font-weight"},
    {known_ns::none, "height"},
    {known_ns::none, "href"},
    {known_ns::none, "http-equiv"},
    {known_ns::none, "id"},
    {known_ns::none, "lang"},
    {known_ns::none, "link"},
    {known_ns::none, "media"},
    {known_ns::none, "name"},
    {known_ns::none, "noshade"},
    {known_ns::none, "onload"},
    {known_ns::none, "preserveAspectRatio"},
    {known_ns::none, "readonly"},
    {known_ns::none, "rel"},
    {known_ns::none, "rotate"},
    {known_ns::none, "rows"},
    {known_ns::none, "rowspan"},
    {known_ns::none, "rx"},
    {known_ns::none, "ry"},
    {known_ns::none, "scheme"},
    {known_ns::none, "selected"},
    {known_ns::none, "shape"},
    {known_ns::none, "size"},
    {known_ns::none, "src"},
    {known_ns::none, "start"},
    {known_ns::none, "stroke"},
    {known_ns::none, "stroke-dasharray"},
    {known_ns::none, "stroke-linejoin"},
    {known_ns::none, "stroke-opacity"},
    {known_ns::none, "stroke-width"},
    {known_ns::none, "style"},
    {known_ns::none, "summary"},
    {known_ns::none, "target"},
    {known_ns::none, "text"},
    {known_ns::none, "text-anchor"},
    {known_ns::none, "title"},
    {known_ns::none, "transform"},
    {known_ns::none, "type"},
    {known_ns::none, "valign"},
    {known_ns::none, "value"},
    {known_ns::none, "version"},
    {known_ns::none, "viewBox"},
    {known_ns::none, "width"},
    {known_ns::none, "x"},
    {known_ns::none, "y"},
    {known_ns::xhtml, "a"},
    {known_ns::xhtml, "abbr"},
    {known_ns::xhtml, "acronym"},
    {known_ns::xhtml, "address"},
    {known_ns::xhtml, "area"},
    {known_ns::xhtml, "article"},
    {known_ns::xhtml, "aside"},
    {known_ns::xhtml, "audio"},
    {known_ns::xhtml, "b"},
    {known_ns::xhtml, "base"},
    {known_ns::xhtml, "bdi"},
    {known_ns::xhtml, "bdo"},
    {known_ns::xhtml, "big"},
    {known_ns::xhtml, "blockquote"},
    {known_ns::xhtml, "body"},
    {known_ns::xhtml, "br"},
    {known_ns::xhtml, "button"},
    {known_ns::xhtml, "canvas"},
    {known_ns::xhtml, "caption"},
    {known_ns::xhtml, "center"},
    {known_ns::xhtml, "cite"},
    {known_ns::xhtml, "code"},
    {known_ns::xhtml, "col"},
    {known_ns::xhtml, "colgroup"},
    {known_ns::xhtml, "data"},
    {known_ns::xhtml, "datalist"},
    {known_ns::xhtml, "dd"},
    {known_ns::xhtml, "del"},
    {known_ns::xhtml, "details"},
    {known_ns::xhtml, "dfn"},
    {known_ns::xhtml, "dialog"},
    {known_ns::xhtml, "div"},
    {known_ns::xhtml, "dl"},
    {known_ns::xhtml, "dt"},
    {known_ns::xhtml, "em"},
    {known_ns::xhtml, "embed"},
    {known_ns::xhtml, "fieldset"},
    {known_ns::xhtml, "figcaption"},
    {known_ns::xhtml, "figure"},
    {known_ns::xhtml, "font"},
    {known_ns::xhtml, "footer"},
    {known_ns::xhtml, "form"},
    {known_ns::xhtml, "h1"},
    {known_ns::xhtml, "h2"},
    {known_ns::xhtml, "h3"},
    {known_ns::xhtml, "h4"},
    {known_ns::xhtml, "h5"},
    {known_ns::xhtml, "h6"},
    {known_ns::xhtml, "head"},
    {known_ns::xhtml, "header"},
    {known_ns::xhtml, "hgroup"},
    {known_ns::xhtml, "hr"},
    {known_ns::xhtml, "html"},
    {known_ns::xhtml, "i"},
    {known_ns::xhtml, "iframe"},
    {known_ns::xhtml, "img"},
    {known_ns::xhtml, "input"},
    {known_ns::xhtml, "ins"},
    {known_ns::xhtml, "kbd"},
    {known_ns::xhtml, "keygen"},
    {known_ns::xhtml, "label"},
    {known_ns::xhtml, "legend"},
    {known_ns::xhtml, "li"},
    {known_ns::xhtml, "link"},
    {known_ns::xhtml, "main"},
    {known_ns::xhtml, "map"},
    {known_ns::xhtml, "mark"},
    {known_ns::xhtml, "menu"},
    {known_ns::xhtml, "menuitem"},
    {known_ns::xhtml, "meta"},
    {known_ns::xhtml, "meter"},
    {known_ns::xhtml, "nav"},
    {known_ns::xhtml, "nobr"},
    {known_ns::xhtml, "noembed"},
    {known_ns::xhtml, "noframes"},
    {known_ns::xhtml, "noscript"},
    {known_ns::xhtml, "object"},
    {known_ns::xhtml, "ol"},
    {known_ns::xhtml, "optgroup"},
    {known_ns::xhtml, "option"},
    {known_ns::xhtml, "output"},
    {known_ns::xhtml, "p"},
    {known_ns::xhtml, "param"},
    {known_ns::xhtml, "plaintext"},
    {known_ns::xhtml, "pre"},
    {known_ns::xhtml, "progress"},
    {known_ns::xhtml, "q"},
    {known_ns::xhtml, "rp"},
    {known_ns::xhtml, "rt"},
    {known_ns::xhtml, "ruby"},
    {known_ns::xhtml, "s"},
    {known_ns::xhtml, "samp"},
    {known_ns::xhtml, "script"},
    {known_ns::xhtml, "section"},
    {known_ns::xhtml, "select"},
    {known_ns::xhtml, "small"},
    {known_ns::xhtml, "source"},
    {known_ns::xhtml, "span"},
    {known_ns::xhtml, "strong"},
    {known_ns::xhtml, "style"},
    {known_ns::xhtml, "sub"},
    {known_ns::xhtml, "summary"},
    {known_ns::xhtml, "sup"},
    {known_ns::xhtml, "table"},
    {known_ns::xhtml, "tbody"},
    {known_ns::xhtml, "td"},
    {known_ns::xhtml, "template"},
    {known_ns::xhtml, "textarea"},
    {known_ns::xhtml, "tfoot"},
    {known_ns::xhtml, "th"},
    {known_ns::xhtml, "thead"},
    {known_ns::xhtml, "time"},
    {known_ns::xhtml, "title"},
    {known_ns::xhtml, "tr"},
    {known_ns::xhtml, "track"},
    {known_ns::xhtml, "u"},
    {known_ns::xhtml, "ul"},
    {known_ns::xhtml, "var"},
    {known_ns::xhtml, "video"},
    {known_ns::xhtml, "wbr"},
    {known_ns::xhtml, "xmp"},
    {known_ns::svg, "a"},
    {known_ns::svg, "altGlyph"},
    {known_ns::svg, "altGlyphDef"},
    {known_ns::svg, "altGlyphItem"},
    {known_ns::svg, "animate"},
    {known_ns::svg, "animateColor"},
    {known_ns::svg, "animateMotion"},
    {known_ns::svg, "animateTransform"},
    {known_ns::svg, "circle"},
    {known_ns::svg, "clipPath"},
    {known_ns::svg, "color-profile"},
    {known_ns::svg, "cursor"},
    {known_ns::svg, "defs"},
    {known_ns::svg, "desc"},
    {known_ns::svg, "ellipse"},
    {known_ns::svg, "feBlend"},
    {known_ns::svg, "feColorMatrix"},
    {known_ns::svg, "feComponentTransfer"},
    {known_ns::svg, "feComposite"},
    {known_ns::svg, "feConvolveMatrix"},
    {known_ns::svg, "feDiffuseLighting"},
    {known_ns::svg, "feDisplacementMap"},
    {known_ns::svg, "feDistantLight"},
    {known_ns::svg, "feDropShadow"},
    {known_ns::svg, "feFlood"},
    {known_ns::svg, "feFuncA"},
    {known_ns::svg, "feFuncB"},
    {known_ns::svg, "feFuncG"},
    {known_ns::svg, "feFuncR"},
    {known_ns::svg, "feGaussianBlur"},
    {known_ns::svg, "feImage"},
    {known_ns::svg, "feMerge"},
    {known_ns::svg, "feMergeNode"},
    {known_ns::svg, "feMorphology"},
    {known_ns::svg, "feOffset"},
    {known_ns::svg, "fePointLight"},
    {known_ns::svg, "feSpecularLighting"},
    {known_ns::svg, "feSpotLight"},
    {known_ns::svg, "feTile"},
    {known_ns::svg, "feTurbulence"},
    {known_ns::svg, "filter"},
    {known_ns::svg, "font"},
    {known_ns::svg, "font-face"},
    {known_ns::svg, "font-face-format"},
    {known_ns::svg, "font-face-name"},
    {known_ns::svg, "font-face-src"},
    {known_ns::svg, "font-face-uri"},
    {known_ns::svg, "foreignObject"},
    {known_ns::svg, "g"},
    {known_ns::svg, "glyph"},
    {known_ns::svg, "glyphRef"},
    {known_ns::svg, "hkern"},
    {known_ns::svg, "image"},
    {known_ns::svg, "line"},
    {known_ns::svg, "linearGradient"},
    {known_ns::svg, "marker"},
    {known_ns::svg, "mask"},
    {known_ns::svg, "metadata"},
    {known_ns::svg, "missing-glyph"},
    {known_ns::svg, "mpath"},
    {known_ns::svg, "path"},
    {known_ns::svg, "pattern"},
    {known_ns::svg, "polygon"},
    {known_ns::svg, "polyline"},
    {known_ns::svg, "radialGradient"},
    {known_ns::svg, "rect"},
    {known_ns::svg, "script"},
    {known_ns::svg, "set"},
    {known_ns::svg, "stop"},
    {known_ns::svg, "style"},
    {known_ns::svg, "svg"},
    {known_ns::svg, "switch"},
    {known_ns::svg, "symbol"},
    {known_ns::svg, "text"},
    {known_ns::svg, "textPath"},
    {known_ns::svg, "title"},
    {known_ns::svg, "tref"},
    {known_ns::svg, "tspan"},
    {known_ns::svg, "use"},
    {known_ns::svg, "view"},
    {known_ns::svg, "vkern"},
    {known_ns::xlink, "actuate"},
    {known_ns::xlink, "href"},
    {known_ns::xlink, "role"},
    {known_ns::xlink, "show"},
    {known_ns::xlink, "title"},
    {known_ns::xlink, "type"},
    {known_ns::rdf, "about"},
    {known_ns::rdf, "Alt"},
    {known_ns::rdf, "Bag"},
    {known_ns::rdf, "datatype"},
    {known_ns::rdf, "Description"},
    {known_ns::rdf, "ID"},
    {known_ns::rdf, "li"},
    {known_ns::rdf, "nodeID"},
    {known_ns::rdf, "parseType"},
    {known_ns::rdf, "RDF"},
    {known_ns::rdf, "resource"},
    {known_ns::rdf, "Seq"},
    {known_ns::rdf, "type"},
    {known_ns::rdf, "value"},
    {known_ns::dc, "creator"},
    {known_ns::dc, "description"},
    {known_ns::dc, "format"},
    {known_ns::dc, "title"},
    {known_ns::adobe, "xmpmeta"},
    {known_ns::xml, "base"},
    {known_ns::xml, "id"},
    {known_ns::xml, "lang"},
    {known_ns::xml, "space"},
    {known_ns::xmlns, "html"},
    {known_ns::xmlns, "svg"},
    {known_ns::xmlns, "xmlns"},
    {known_ns::xmlns, "xlink"},
}};

struct ns_entry {
  std::string_view uri;
  std::string_view prefix;
};

constexpr std::array<ns_entry, 9> known_namespaces{{
    {"http://www.w3.org/1999/xhtml", "html"},
    {"http://www.w3.org/2000/svg", "svg"},
    {"http://www.w3.org/1998/Math/MathML", "math"},
    {"http://www.w3.org/1999/xlink", "xlink"},
    {"http://www.w3.org/1999/02/22-rdf-syntax-ns#", "rdf"},
    {"http://purl.org/dc/elements/1.1/", "dc"},
    {"adobe:ns:meta/", "x"},
    {"http://www.w3.org/XML/1998/namespace", "xml"},
    {"http://www.w3.org/2000/xmlns/", "xmlns"},
}};

// Lookup maps from local name to number, one per known namespace plus one for
// names without namespace (index 0). Built once, read without locks.
struct known_maps {
  std::array<std::unordered_map<std::string_view, std::uint16_t>, 10> by_ns;
  std::unordered_map<std::string_view, std::uint8_t> ns_by_uri;
  known_maps() {
    for (std::uint16_t i = 0; i < known_name_count; ++i) {
      const auto& e = known_names[i];
      by_ns[static_cast<std::size_t>(static_cast<int>(e.ns) + 1)].emplace(e.local, i);
    }
    for (std::uint8_t i = 0; i < known_namespaces.size(); ++i) ns_by_uri.emplace(known_namespaces[i].uri, i);
  }
};

const known_maps& maps() {
  static const known_maps m;
  return m;
}

std::optional<std::uint16_t> find_known(int ns_index, std::string_view local) {
  const auto& table = maps().by_ns[static_cast<std::size_t>(ns_index + 1)];
  auto it = table.find(local);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Interned other namespaces and other names. Records are allocated once and
// never freed, so views into them stay valid; the tables are reached through
// pointers that are never destroyed, which keeps them usable during static
// destruction of other objects.
struct name_key {
  std::uintptr_t ns;  // namespace word, or no_ns
  std::string_view local;
  bool operator==(const name_key&) const = default;
};
constexpr std::uintptr_t no_ns = ~std::uintptr_t{0};

struct name_key_hash {
  std::size_t operator()(const name_key& k) const {
    return std::hash<std::string_view>()(k.local) ^ (std::hash<std::uintptr_t>()(k.ns) * 0x9e3779b97f4a7c15ULL);
  }
};

struct intern_tables {
  std::shared_mutex lock;
  std::unordered_map<std::string_view, const detail::other_ns_record*> namespaces;
  std::unordered_map<name_key, const detail::other_name_record*, name_key_hash> names;
};

intern_tables& tables() {
  static intern_tables* t = new intern_tables;
  return *t;
}

}  // namespace

// Looks `key` up under the read lock; on a miss takes the write lock, looks
// again (another thread may have won) and stores the record `make` builds,
// keyed by a view into that record.
template <class Map, class Key, class Make>
static typename Map::mapped_type find_or_intern(Map& map, const Key& key, Make&& make) {
  auto& t = tables();
  {
    std::shared_lock read(t.lock);
    auto it = map.find(key);
    if (it != map.end()) return it->second;
  }
  std::unique_lock write(t.lock);
  auto it = map.find(key);
  if (it != map.end()) return it->second;
  auto [stored_key, record] = make();
  map.emplace(stored_key, record);
  return record;
}

// Only reached for URIs that are not one of the known namespaces.
static const detail::other_ns_record* intern_ns(std::string_view uri) {
  return find_or_intern(tables().namespaces, uri, [&] {
    auto* r = new detail::other_ns_record{std::string(uri)};
    return std::pair{std::string_view(r->uri), static_cast<const detail::other_ns_record*>(r)};
  });
}

static const detail::other_name_record* intern_name(std::optional<xmlns> ns, std::string_view local,
                                                    std::uintptr_t ns_word) {
  return find_or_intern(tables().names, name_key{ns_word, local}, [&] {
    auto* r = new detail::other_name_record{ns.has_value(), ns.value_or(xmlns_xhtml), std::string(local)};
    return std::pair{name_key{ns_word, r->local}, static_cast<const detail::other_name_record*>(r)};
  });
}

xmlns uri_to_xmlns(std::string_view uri) {
  if (auto known = xmlns_from_uri(uri)) return *known;
  return xmlns(intern_ns(uri));
}

std::optional<xmlns> xmlns_from_uri(std::string_view uri) {
  const auto& m = maps().ns_by_uri;
  auto it = m.find(uri);
  if (it == m.end()) return std::nullopt;
  return xmlns(static_cast<xmlns::known>(it->second));
}

std::string_view xmlns_uri(xmlns ns) {
  if (ns.is_other()) return ns.other_record()->uri;
  return known_namespaces[static_cast<std::size_t>(ns.known_kind())].uri;
}

std::string_view xmlns_prefix(xmlns ns) {
  if (ns.is_other()) return ns.other_record()->uri;
  return known_namespaces[static_cast<std::size_t>(ns.known_kind())].prefix;
}

std::strong_ordering operator<=>(xmlns a, xmlns b) {
  if (a.bits_ == b.bits_) return std::strong_ordering::equal;
  bool ao = a.is_other(), bo = b.is_other();
  if (!ao && !bo) return a.bits_ <=> b.bits_;
  if (ao != bo) return ao ? std::strong_ordering::greater : std::strong_ordering::less;
  return a.other_record()->uri.compare(b.other_record()->uri) <=> 0;
}

bool xmlns_equal(xmlns a, xmlns b) { return a == b; }
std::strong_ordering xmlns_compare(xmlns a, xmlns b) { return a <=> b; }

xmlname make_name(std::string_view local) {
  if (auto n = find_known(-1, local)) return xmlname(known_number{*n});
  return xmlname(intern_name(std::nullopt, local, no_ns));
}

xmlname make_ns_name(xmlns ns, std::string_view local) {
  if (!ns.is_other()) {
    if (auto n = find_known(static_cast<int>(ns.known_kind()), local)) return xmlname(known_number{*n});
  }
  return xmlname(intern_name(ns, local, ns.bits_));
}

std::optional<xmlname> lookup_name(std::string_view local) {
  if (auto n = find_known(-1, local)) return xmlname(known_number{*n});
  return std::nullopt;
}

std::optional<xmlname> lookup_ns_name(xmlns ns, std::string_view local) {
  if (ns.is_other()) return std::nullopt;
  if (auto n = find_known(static_cast<int>(ns.known_kind()), local)) return xmlname(known_number{*n});
  return std::nullopt;
}

std::optional<xmlname> name_from_number(std::uint16_t number) {
  if (number >= known_name_count) return std::nullopt;
  return xmlname(known_number{number});
}

std::string_view local_name(xmlname name) {
  if (name.is_known()) return known_names[name.number()].local;
  return name.other_record()->local;
}

bool has_namespace(xmlname name) {
  if (name.is_known()) return known_names[name.number()].ns != known_ns::none;
  return name.other_record()->has_ns;
}

std::optional<xmlns> namespace_of(xmlname name) {
  if (name.is_known()) {
    auto ns = known_names[name.number()].ns;
    if (ns == known_ns::none) return std::nullopt;
    return xmlns(static_cast<xmlns::known>(ns));
  }
  const auto* r = name.other_record();
  if (!r->has_ns) return std::nullopt;
  return r->ns;
}

std::optional<std::string_view> plain_local_name(xmlname name) {
  if (name.is_known() && !has_namespace(name)) return local_name(name);
  return std::nullopt;
}

std::optional<std::pair<xmlns, std::string_view>> known_name_parts(xmlname name) {
  if (!name.is_known() || !has_namespace(name)) return std::nullopt;
  return std::pair{*namespace_of(name), local_name(name)};
}

std::optional<std::string_view> mathml_local_name(xmlname name) {
  auto ns = namespace_of(name);
  if (ns && *ns == xmlns_mathml) return local_name(name);
  return std::nullopt;
}

std::string qualified_name(xmlname name) {
  auto ns = namespace_of(name);
  auto local = local_name(name);
  if (!ns) return std::string(local);
  auto prefix = xmlns_prefix(*ns);
  std::string out(prefix);
  if (prefix.empty() || (prefix.back() != '/' && prefix.back() != '#')) out += ':';
  out += local;
  return out;
}

int name_ordinal(xmlname name) {
  if (name.is_known()) return name.number();
  return has_namespace(name) ? known_name_count + 1 : known_name_count;
}

std::strong_ordering operator<=>(xmlname a, xmlname b) {
  if (a.bits_ == b.bits_) return std::strong_ordering::equal;
  int oa = name_ordinal(a), ob = name_ordinal(b);
  if (oa != ob) return oa <=> ob;
  // Same ordinal and different words: two other names of the same shape.
  const auto* ra = a.other_record();
  const auto* rb = b.other_record();
  if (ra->has_ns) {
    if (auto c = ra->ns <=> rb->ns; c != 0) return c;
  }
  return ra->local.compare(rb->local) <=> 0;
}

bool equal(xmlname a, xmlname b) { return a == b; }
std::strong_ordering compare(xmlname a, xmlname b) { return a <=> b; }

}  // namespace zelvar::xmlname
