/*
 * Answers what a parser must know about SVG and MathML inside HTML, and restores names that have
 * been turned to lower case. The predicates look at an element or a start tag and change nothing.
 * The adjust functions rewrite names in place: the SVG ones use two lookup tables, the MathML one
 * handles a single attribute, and the foreign one splits known prefixes off into a namespace.
 * Renaming matches the exact lower-case name, so a name that is not listed stays as it is. The
 * tables are filled once and then only read.
 */
#include "html/foreign.h"

#include "html/misc.h"

#include <string_view>
#include <unordered_map>

namespace zelvar::html {

namespace {

using rename_table = std::unordered_map<std::string_view, std::string_view>;

// Keys and values are views of string literals, which live as long as the program, so the table
// owns no text. It is built on the first call. A new entry needs its key in lower case, or a
// lower-case name will not match it.
const rename_table& svg_tag_names() {
  static const rename_table table = {
      {"altglyph", "altGlyph"}, {"altglyphdef", "altGlyphDef"}, {"altglyphitem", "altGlyphItem"},
      {"animatecolor", "animateColor"}, {"animatemotion", "animateMotion"},
      {"animatetransform", "animateTransform"}, {"clippath", "clipPath"},
      {"feblend", "feBlend"}, {"fecolormatrix", "feColorMatrix"},
      {"fecomponenttransfer", "feComponentTransfer"}, {"fecomposite", "feComposite"},
      {"feconvolvematrix", "feConvolveMatrix"}, {"fediffuselighting", "feDiffuseLighting"},
      {"fedisplacementmap", "feDisplacementMap"}, {"fedistantlight", "feDistantLight"},
      {"fedropshadow", "feDropShadow"}, {"feflood", "feFlood"}, {"fefunca", "feFuncA"},
      {"fefuncb", "feFuncB"}, {"fefuncg", "feFuncG"}, {"fefuncr", "feFuncR"},
      {"fegaussianblur", "feGaussianBlur"}, {"feimage", "feImage"}, {"femerge", "feMerge"},
      {"femergenode", "feMergeNode"}, {"femorphology", "feMorphology"}, {"feoffset", "feOffset"},
      {"fepointlight", "fePointLight"}, {"fespecularlighting", "feSpecularLighting"},
      {"fespotlight", "feSpotLight"}, {"fetile", "feTile"}, {"feturbulence", "feTurbulence"},
      {"foreignobject", "foreignObject"}, {"glyphref", "glyphRef"},
      {"lineargradient", "linearGradient"}, {"radialgradient", "radialGradient"},
      {"textpath", "textPath"},
  };
  return table;
}

// Kept apart from the tag table because the same word can need different treatment: "clippath"
// becomes "clipPath" as a tag but stays unchanged as an attribute, while "glyphref" is in both
// tables.
const rename_table& svg_attribute_names() {
  static const rename_table table = {
      {"attributename", "attributeName"}, {"attributetype", "attributeType"},
      {"basefrequency", "baseFrequency"}, {"baseprofile", "baseProfile"}, {"calcmode", "calcMode"},
      {"clippathunits", "clipPathUnits"}, {"contentscripttype", "contentScriptType"},
      {"contentstyletype", "contentStyleType"}, {"diffuseconstant", "diffuseConstant"},
      {"edgemode", "edgeMode"}, {"externalresourcesrequired", "externalResourcesRequired"},
      {"filterres", "filterRes"}, {"filterunits", "filterUnits"}, {"glyphref", "glyphRef"},
      {"gradienttransform", "gradientTransform"}, {"gradientunits", "gradientUnits"},
      {"kernelmatrix", "kernelMatrix"}, {"kernelunitlength", "kernelUnitLength"},
      {"keypoints", "keyPoints"}, {"keysplines", "keySplines"}, {"keytimes", "keyTimes"},
      {"lengthadjust", "lengthAdjust"}, {"limitingconeangle", "limitingConeAngle"},
      {"markerheight", "markerHeight"}, {"markerunits", "markerUnits"},
      {"markerwidth", "markerWidth"}, {"maskcontentunits", "maskContentUnits"},
      {"maskunits", "maskUnits"}, {"numoctaves", "numOctaves"}, {"pathlength", "pathLength"},
      {"patterncontentunits", "patternContentUnits"}, {"patterntransform", "patternTransform"},
      {"patternunits", "patternUnits"}, {"pointsatx", "pointsAtX"}, {"pointsaty", "pointsAtY"},
      {"pointsatz", "pointsAtZ"}, {"preservealpha", "preserveAlpha"},
      {"preserveaspectratio", "preserveAspectRatio"}, {"primitiveunits", "primitiveUnits"},
      {"refx", "refX"}, {"refy", "refY"}, {"repeatcount", "repeatCount"},
      {"repeatdur", "repeatDur"}, {"requiredextensions", "requiredExtensions"},
      {"requiredfeatures", "requiredFeatures"}, {"specularconstant", "specularConstant"},
      {"specularexponent", "specularExponent"}, {"spreadmethod", "spreadMethod"},
      {"startoffset", "startOffset"}, {"stddeviation", "stdDeviation"},
      {"stitchtiles", "stitchTiles"}, {"surfacescale", "surfaceScale"},
      {"systemlanguage", "systemLanguage"}, {"tablevalues", "tableValues"},
      {"targetx", "targetX"}, {"targety", "targetY"}, {"textlength", "textLength"},
      {"viewbox", "viewBox"}, {"viewtarget", "viewTarget"},
      {"xchannelselector", "xChannelSelector"}, {"ychannelselector", "yChannelSelector"},
      {"zoomandpan", "zoomAndPan"},
  };
  return table;
}

}  // namespace

// The namespace is tested along with the id, so an element with the same id outside MathML does
// not count. n must not be null.
bool is_mathml_text_integration_point(const html_node* n) {
  return n->ns == ns_mathml && (n->id == tag::mi || n->id == tag::mo || n->id == tag::mn ||
                                n->id == tag::ms || n->id == tag::mtext);
}

// SVG elements are decided by id alone. In MathML, annotation_xml also needs an encoding attribute
// with one of two values, so without that attribute the answer is false.
bool is_html_integration_point(const html_node* n) {
  if (n->ns == ns_svg) return n->id == tag::foreignobject || n->id == tag::desc || n->id == tag::title;
  if (n->ns == ns_mathml && n->id == tag::annotation_xml) {
    auto encoding = get_attribute_value("encoding", n->attributes);
    return encoding && (ascii_iequal(*encoding, "text/html") ||
                        ascii_iequal(*encoding, "application/xhtml+xml"));
  }
  return false;
}

// font is the one tag that depends on its attributes: with color, face or size it leaves foreign
// content, while with none of them, or only others such as class, it stays.
bool is_breakout_start_tag(const token& t) {
  switch (t.id) {
    case tag::b: case tag::big: case tag::blockquote: case tag::body: case tag::br:
    case tag::center: case tag::code: case tag::dd: case tag::div: case tag::dl: case tag::dt:
    case tag::em: case tag::embed: case tag::h1: case tag::h2: case tag::h3: case tag::h4:
    case tag::h5: case tag::h6: case tag::head: case tag::hr: case tag::i: case tag::img:
    case tag::li: case tag::listing: case tag::menu: case tag::meta: case tag::nobr:
    case tag::ol: case tag::p: case tag::pre: case tag::ruby: case tag::s: case tag::small:
    case tag::span: case tag::strong: case tag::strike: case tag::sub: case tag::sup:
    case tag::table: case tag::tt: case tag::u: case tag::ul: case tag::var:
      return true;
    case tag::font:
      return attribute_name_in_list("color", t.attributes) ||
             attribute_name_in_list("face", t.attributes) ||
             attribute_name_in_list("size", t.attributes);
    default:
      return false;
  }
}

// Turns "foreignobject" into "foreignObject", for example. A second run does no harm, since the
// mixed-case result is not a key.
void adjust_svg_start_tag_name(std::string& name) {
  const auto& table = svg_tag_names();
  auto it = table.find(name);
  if (it != table.end()) name.assign(it->second);
}

// Values are left alone: a viewbox of "0 0 10 10" becomes a viewBox with the same value.
void adjust_svg_attributes(attribute_list& attributes) {
  const auto& table = svg_attribute_names();
  for (auto& a : attributes) {
    auto it = table.find(a.name);
    if (it != table.end()) a.name.assign(it->second);
  }
}

void adjust_mathml_attributes(attribute_list& attributes) {
  for (auto& a : attributes)
    if (a.name == "definitionurl") {
      a.name = "definitionURL";
      // Stopping here renames the first match only, which is enough while names in the list are
      // unique.
      return;
    }
}

// Turns a prefixed name into a local name and a namespace: "xlink:href" becomes "href" in
// ns_xlink. Only the listed names are split, so "xlink:foo" keeps its prefix and its namespace.
void adjust_foreign_attributes(attribute_list& attributes) {
  struct rule {
    std::string_view from;
    html_ns ns;
    std::string_view local;
  };
  static const rule rules[] = {
      {"xlink:actuate", ns_xlink, "actuate"}, {"xlink:arcrole", ns_xlink, "arcrole"},
      {"xlink:href", ns_xlink, "href"},       {"xlink:role", ns_xlink, "role"},
      {"xlink:show", ns_xlink, "show"},       {"xlink:title", ns_xlink, "title"},
      {"xlink:type", ns_xlink, "type"},       {"xml:base", ns_xml, "base"},
      {"xml:lang", ns_xml, "lang"},           {"xml:space", ns_xml, "space"},
      {"xmlns", ns_xmlns, "xmlns"},           {"xmlns:xlink", ns_xmlns, "xlink"},
  };
  for (auto& a : attributes) {
    // A cheap test before the rules: each rule starts with "x", and the shortest, "xmlns", has
    // five characters. A new rule must fit this or it is never reached. The namespace test keeps a
    // second run from touching attributes that are already adjusted.
    if (a.ns != ns_default || a.name.size() < 5 || a.name[0] != 'x') continue;
    for (const auto& r : rules)
      if (a.name == r.from) {
        a.name.assign(r.local);
        a.ns = r.ns;
        break;
      }
  }
}

}  // namespace zelvar::html
