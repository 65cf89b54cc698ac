/*
 * Packs an XML name, and likewise a namespace, into one word that holds either a small constant or
 * the address of an interned record, so that copying, comparing and hashing need no string work.
 * Text enters through the make and lookup functions, usually with a namespace obtained from
 * uri_to_xmlns first, and comes back out through local_name, namespace_of and qualified_name.
 * Whether a word is a number or an address is decided by its size alone, so the kind must be
 * tested before the word is read as either. The constants in the second half can be compared
 * directly with any name that comes from the constructors.
 */
#pragma once
// Interned element and attribute names.
//
// A name is one machine word. The 304 names the program tests for directly are
// small integers (their fixed numbers); every other (namespace, local name)
// pair is interned once for the life of the process and represented by the
// address of its record. Because the constructors below always map a known
// pair to its constant and intern every other pair exactly once, equality of
// names is a comparison of two words, and names are safe to share between
// threads.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zelvar::xmlname {

namespace detail {
// The records stay opaque here: the classes below only store and cast their addresses, so users of
// this header do not depend on the layout. The address serves as the identity, so a record must
// not be moved, copied to a new place or freed while a name or namespace refers to it.
struct other_ns_record;
struct other_name_record;
}  // namespace detail

// The number of names with constants of their own.
inline constexpr std::uint16_t known_name_count = 304;

// A namespace: one of nine known namespaces, or any other namespace by its URI.
class xmlns;
// Declared ahead of its definition because the friend list of xmlns mentions make_ns_name, whose
// signature uses both classes. A function declaration may return an incomplete type, so this is
// enough to break the cycle.
class xmlname;
xmlname make_ns_name(xmlns ns, std::string_view local);

// The word is below 9 for a known namespace and a record address otherwise. This rests on no
// record ever lying at an address from 0 to 8. An xmlns owns nothing, so it is cheap to pass by
// value and needs no destructor.
class xmlns {
 public:
  // The enumerator values 0 to 8 are stored directly as the word and also define the sort order.
  // Adding, removing or moving one therefore changes both, and known_count must be kept equal to
  // the number of enumerators.
  enum class known : std::uint8_t { xhtml, svg, mathml, xlink, rdf, dc, adobe, xml, xmlns };

  // Left implicit so that xmlns::known::svg can be passed wherever an xmlns is expected. Being
  // constexpr, it lets the constants below be initialized at compile time.
  constexpr xmlns(known k) : bits_(static_cast<std::uintptr_t>(k)) {}

  // For the last known namespace the word is 8, and 8 >= 9 is false; a record address is far
  // larger and gives true. Test this before calling known_kind(), which would otherwise cut an
  // address down to one byte and return a meaningless enumerator.
  bool is_other() const { return bits_ >= known_count; }
  // The known alternative; only meaningful when !is_other().
  known known_kind() const { return static_cast<known>(bits_); }

  // Comparing words is enough only while each URI has a single representation: a known URI must
  // become its enumerator and any other URI must map to one record. Creating a second record for
  // the same URI would make equal namespaces compare unequal.
  friend bool operator==(xmlns a, xmlns b) { return a.bits_ == b.bits_; }
  // Known namespaces in declaration order, then other namespaces by URI bytes.
  friend std::strong_ordering operator<=>(xmlns a, xmlns b);

  // Hashes the word and not the URI, which agrees with operator==. For other namespaces the result
  // depends on where the record was allocated, so it may differ between runs and must not be
  // stored or used to fix an output order.
  std::size_t hash() const { return std::hash<std::uintptr_t>()(bits_); }

 private:
  // The boundary between enumerator values and addresses. If it were lower than the number of
  // enumerators, the last ones would be taken for record pointers and dereferenced.
  static constexpr std::uintptr_t known_count = 9;
  // Private, so only the friends below can wrap a record. The pointer must be a real record: a
  // null one would normally become 0, which is the word of known::xhtml. The cast also keeps this
  // constructor from being constexpr.
  explicit xmlns(const detail::other_ns_record* r) : bits_(reinterpret_cast<std::uintptr_t>(r)) {}
  // Valid only when is_other() holds. For a known namespace such as svg the cast would produce a
  // pointer made from the number 1.
  const detail::other_ns_record* other_record() const {
    return reinterpret_cast<const detail::other_ns_record*>(bits_);
  }
  // Has no default value, and the class has no default constructor, so an xmlns always starts out
  // as a known kind or a record.
  std::uintptr_t bits_;
  // The functions granted access are those that have to create a record pointer or look behind
  // one. Code outside this list must go through the public members and the free functions.
  friend xmlns uri_to_xmlns(std::string_view uri);
  friend xmlname make_ns_name(xmlns ns, std::string_view local);
  friend std::string_view xmlns_uri(xmlns ns);
  friend std::string_view xmlns_prefix(xmlns ns);
  friend class xmlname;
  friend struct detail::other_name_record;
};

// These are inline constexpr, so they are constant-initialized and can be used from the
// initializers of other static objects without any concern about initialization order.
inline constexpr xmlns xmlns_xhtml{xmlns::known::xhtml};
inline constexpr xmlns xmlns_svg{xmlns::known::svg};
inline constexpr xmlns xmlns_mathml{xmlns::known::mathml};
inline constexpr xmlns xmlns_xlink{xmlns::known::xlink};
inline constexpr xmlns xmlns_rdf{xmlns::known::rdf};
inline constexpr xmlns xmlns_dc{xmlns::known::dc};
inline constexpr xmlns xmlns_adobe{xmlns::known::adobe};
inline constexpr xmlns xmlns_xml{xmlns::known::xml};
inline constexpr xmlns xmlns_xmlns{xmlns::known::xmlns};

// Tag for building a known name from its number (only the constants below do).
struct known_number {
  // Wrapping the number in its own type stops a bare integer from turning into a name by accident,
  // since an integer does not convert to this struct implicitly. The value is not checked: it has
  // to be below known_name_count, or the resulting name would be read as a record address.
  std::uint16_t value;
};

// An element or attribute name.
class xmlname {
 public:
  // Widens the 16-bit number to a full word, so the upper bits are zero and is_known() can
  // recognize it. Use name_from_number for a number that comes from outside, because it reports
  // values beyond the table.
  constexpr xmlname(known_number n) : bits_(n.value) {}

  // True for words 0 to 303. Call it before number(), which keeps only the low 16 bits: a record
  // at address 0x10040 would yield 0x40, that is 64, and be mistaken for xmlname_version. A switch
  // over number() therefore needs this test first.
  bool is_known() const { return bits_ < known_name_count; }
  // The fixed number of a known name; only meaningful when is_known().
  constexpr std::uint16_t number() const { return static_cast<std::uint16_t>(bits_); }

  // No text is compared. Names with the same local part in different namespaces differ because
  // their words differ, for instance 69 for xmlname_html_a and 190 for xmlname_svg_a.
  friend bool operator==(xmlname a, xmlname b) { return a.bits_ == b.bits_; }
  // Known names in number order, then names without namespace, then names in
  // a namespace (see compare).
  friend std::strong_ordering operator<=>(xmlname a, xmlname b);

  // Consistent with operator==, since equal names have equal words. As with namespaces, the hash
  // of an interned name follows its address, so the iteration order of a hash container keyed by
  // names is not reproducible from run to run.
  std::size_t hash() const { return std::hash<std::uintptr_t>()(bits_); }

 private:
  // Takes a record that is already interned; wrapping a temporary or duplicate record here would
  // break both the lifetime and the equality of names. The address must be at least 304 to be told
  // apart from a number.
  explicit xmlname(const detail::other_name_record* r) : bits_(reinterpret_cast<std::uintptr_t>(r)) {}
  // Meaningful only when is_known() is false. A known name has no record, so its text has to be
  // found from its number instead.
  const detail::other_name_record* other_record() const {
    return reinterpret_cast<const detail::other_name_record*>(bits_);
  }
  // Either a number below known_name_count or a record address. The same small word means
  // different things in the two classes: 1 is xmlname_alt here but the svg namespace in xmlns, and
  // only the static type keeps them apart.
  std::uintptr_t bits_;
  // Functions declared below but not listed here, such as compare, equal and name_ordinal, have no
  // access to the record and must work through the public members or these friends.
  friend xmlname make_name(std::string_view local);
  friend xmlname make_ns_name(xmlns ns, std::string_view local);
  friend std::string_view local_name(xmlname name);
  friend std::optional<xmlns> namespace_of(xmlname name);
  friend std::optional<xmlname> name_from_number(std::uint16_t number);
  friend bool has_namespace(xmlname name);
};

// Constructors. A known pair always yields its constant.
xmlname make_name(std::string_view local);
// The namespace takes part in the identity, so the same local name given with two namespaces
// yields two different names. Use make_name for a name that has no namespace, because no xmlns
// value expresses that case.
xmlname make_ns_name(xmlns ns, std::string_view local);
// The known name of the string (pair), or nothing.
std::optional<xmlname> lookup_name(std::string_view local);
// An empty result says only that the pair has no constant. It does not mean the pair is invalid or
// has not been interned; make_ns_name still accepts it.
std::optional<xmlname> lookup_ns_name(xmlns ns, std::string_view local);
// The known name with the given number, or nothing beyond the table.
std::optional<xmlname> name_from_number(std::uint16_t number);

// The local name; the returned view stays valid for the life of the process.
std::string_view local_name(xmlname name);
// The local name of a known name without namespace.
std::optional<std::string_view> plain_local_name(xmlname name);
// Namespace and local name of a known name in a namespace.
std::optional<std::pair<xmlns, std::string_view>> known_name_parts(xmlname name);
// A friend of xmlname, so for a name that is not known the answer can come from its record.
bool has_namespace(xmlname name);
// The result is optional because every xmlns denotes some namespace: even the word 0 already means
// xhtml, so there is no spare value for "none". Check the optional before using it.
std::optional<xmlns> namespace_of(xmlname name);
// None of the constants below is for MathML, so such names cannot be tested against a constant the
// way HTML or SVG elements are. This gives callers the local name as text to compare instead.
std::optional<std::string_view> mathml_local_name(xmlname name);
// The printed form: "local" without namespace, else prefix ":" local, or
// prefix followed directly by local when the prefix ends in "/" or "#".
std::string qualified_name(xmlname name);

// A known name's number; 304 for every other name without namespace and 305
// for every other name in a namespace.
int name_ordinal(xmlname name);
// The named counterpart of operator==, useful where a plain function is easier to pass than an
// operator.
bool equal(xmlname a, xmlname b);
// The order follows the same three groups as name_ordinal. Two names with different ordinals are
// settled by those alone, for example 68 before 304 and 304 before 305; a tie at 304 or 305 does
// not mean the names are equal, so a further comparison is needed there.
std::strong_ordering compare(xmlname a, xmlname b);

// Access to the private word is needed because the URI of an other namespace is held by its record
// and not by the xmlns itself.
std::string_view xmlns_uri(xmlns ns);
// Supplies the first part of a printed name. By the rule given for qualified_name, prefix "p" and
// local name "n" give "p:n", while a prefix "p#" that already ends in a separator gives "p#n".
std::string_view xmlns_prefix(xmlns ns);
// Returns a namespace for whatever URI it is given, with no way to report failure. It is the only
// free function taking just a URI that may wrap a new record, so the rule of one record per URI is
// kept here.
xmlns uri_to_xmlns(std::string_view uri);
// Unlike uri_to_xmlns this can return nothing, so the result must be checked. It is not a friend
// of xmlns, so it can only build its result from a known kind or obtain it from another function.
std::optional<xmlns> xmlns_from_uri(std::string_view uri);
// The named counterpart of operator== for namespaces.
bool xmlns_equal(xmlns a, xmlns b);
// Known namespaces come first, so svg (1) sorts before mathml (2) and both sort before any other
// URI. Ordering the rest by their bytes and not by record address keeps sorted results the same in
// every run, which the hash cannot promise.
std::strong_ordering xmlns_compare(xmlns a, xmlns b);

// The known names, in number order.
inline constexpr xmlname xmlname_align{known_number{0}};
// Numbers 0 to 68 are the names without a namespace. The numbering across all blocks must stay
// free of gaps and repeats: two constants with one number would compare equal, and inserting one
// shifts those after it, so known_name_count and anything indexed by number() must change along
// with it.
inline constexpr xmlname xmlname_alt{known_number{1}};
inline constexpr xmlname xmlname_background{known_number{2}};
inline constexpr xmlname xmlname_bgcolor{known_number{3}};
inline constexpr xmlname xmlname_border{known_number{4}};
inline constexpr xmlname xmlname_cellpadding{known_number{5}};
inline constexpr xmlname xmlname_cellspacing{known_number{6}};
inline constexpr xmlname xmlname_checked{known_number{7}};
inline constexpr xmlname xmlname_class{known_number{8}};
inline constexpr xmlname xmlname_color{known_number{9}};
inline constexpr xmlname xmlname_cols{known_number{10}};
inline constexpr xmlname xmlname_colspan{known_number{11}};
inline constexpr xmlname xmlname_content{known_number{12}};
inline constexpr xmlname xmlname_data{known_number{13}};
inline constexpr xmlname xmlname_dir{known_number{14}};
inline constexpr xmlname xmlname_disabled{known_number{15}};
inline constexpr xmlname xmlname_dx{known_number{16}};
inline constexpr xmlname xmlname_dy{known_number{17}};
inline constexpr xmlname xmlname_face{known_number{18}};
inline constexpr xmlname xmlname_fill{known_number{19}};
// A C++ identifier cannot contain a hyphen, so do not derive the spelling of a name from its
// constant. Use local_name when the text is needed.
inline constexpr xmlname xmlname_fill_opacity{known_number{20}};
inline constexpr xmlname xmlname_font_family{known_number{21}};
inline constexpr xmlname xmlname_font_size{known_number{22}};
inline constexpr xmlname xmlname_font_style{known_number{23}};
inline constexpr xmlname xmlname_font_weight{known_number{24}};
inline constexpr xmlname xmlname_height{known_number{25}};
// A separate name from xmlname_xlink_href (272). Code that accepts a link target in either form
// has to test both constants.
inline constexpr xmlname xmlname_href{known_number{26}};
inline constexpr xmlname xmlname_http_equiv{known_number{27}};
inline constexpr xmlname xmlname_id{known_number{28}};
inline constexpr xmlname xmlname_lang{known_number{29}};
inline constexpr xmlname xmlname_link{known_number{30}};
inline constexpr xmlname xmlname_media{known_number{31}};
inline constexpr xmlname xmlname_name{known_number{32}};
inline constexpr xmlname xmlname_noshade{known_number{33}};
inline constexpr xmlname xmlname_onload{known_number{34}};
inline constexpr xmlname xmlname_preserveAspectRatio{known_number{35}};
inline constexpr xmlname xmlname_readonly{known_number{36}};
inline constexpr xmlname xmlname_rel{known_number{37}};
inline constexpr xmlname xmlname_rotate{known_number{38}};
inline constexpr xmlname xmlname_rows{known_number{39}};
inline constexpr xmlname xmlname_rowspan{known_number{40}};
inline constexpr xmlname xmlname_rx{known_number{41}};
inline constexpr xmlname xmlname_ry{known_number{42}};
inline constexpr xmlname xmlname_scheme{known_number{43}};
inline constexpr xmlname xmlname_selected{known_number{44}};
inline constexpr xmlname xmlname_shape{known_number{45}};
inline constexpr xmlname xmlname_size{known_number{46}};
inline constexpr xmlname xmlname_src{known_number{47}};
inline constexpr xmlname xmlname_start{known_number{48}};
inline constexpr xmlname xmlname_stroke{known_number{49}};
inline constexpr xmlname xmlname_stroke_dasharray{known_number{50}};
inline constexpr xmlname xmlname_stroke_linejoin{known_number{51}};
inline constexpr xmlname xmlname_stroke_opacity{known_number{52}};
inline constexpr xmlname xmlname_stroke_width{known_number{53}};
inline constexpr xmlname xmlname_style{known_number{54}};
inline constexpr xmlname xmlname_summary{known_number{55}};
inline constexpr xmlname xmlname_target{known_number{56}};
inline constexpr xmlname xmlname_text{known_number{57}};
inline constexpr xmlname xmlname_text_anchor{known_number{58}};
// The local part title has five constants: this one, xmlname_html_title (181), xmlname_svg_title
// (265), xmlname_xlink_title (275) and xmlname_dc_title (294). Picking the wrong one compiles
// without complaint and simply never matches.
inline constexpr xmlname xmlname_title{known_number{59}};
inline constexpr xmlname xmlname_transform{known_number{60}};
inline constexpr xmlname xmlname_type{known_number{61}};
inline constexpr xmlname xmlname_valign{known_number{62}};
inline constexpr xmlname xmlname_value{known_number{63}};
inline constexpr xmlname xmlname_version{known_number{64}};
inline constexpr xmlname xmlname_viewBox{known_number{65}};
inline constexpr xmlname xmlname_width{known_number{66}};
inline constexpr xmlname xmlname_x{known_number{67}};
inline constexpr xmlname xmlname_y{known_number{68}};
// Numbers 69 to 189 are the 121 XHTML names. An element created without the XHTML namespace does
// not equal any of them, even if its local name is the same.
inline constexpr xmlname xmlname_html_a{known_number{69}};
inline constexpr xmlname xmlname_html_abbr{known_number{70}};
inline constexpr xmlname xmlname_html_acronym{known_number{71}};
inline constexpr xmlname xmlname_html_address{known_number{72}};
inline constexpr xmlname xmlname_html_area{known_number{73}};
inline constexpr xmlname xmlname_html_article{known_number{74}};
inline constexpr xmlname xmlname_html_aside{known_number{75}};
inline constexpr xmlname xmlname_html_audio{known_number{76}};
inline constexpr xmlname xmlname_html_b{known_number{77}};
inline constexpr xmlname xmlname_html_base{known_number{78}};
inline constexpr xmlname xmlname_html_bdi{known_number{79}};
inline constexpr xmlname xmlname_html_bdo{known_number{80}};
inline constexpr xmlname xmlname_html_big{known_number{81}};
inline constexpr xmlname xmlname_html_blockquote{known_number{82}};
inline constexpr xmlname xmlname_html_body{known_number{83}};
inline constexpr xmlname xmlname_html_br{known_number{84}};
inline constexpr xmlname xmlname_html_button{known_number{85}};
inline constexpr xmlname xmlname_html_canvas{known_number{86}};
inline constexpr xmlname xmlname_html_caption{known_number{87}};
inline constexpr xmlname xmlname_html_center{known_number{88}};
inline constexpr xmlname xmlname_html_cite{known_number{89}};
inline constexpr xmlname xmlname_html_code{known_number{90}};
inline constexpr xmlname xmlname_html_col{known_number{91}};
inline constexpr xmlname xmlname_html_colgroup{known_number{92}};
inline constexpr xmlname xmlname_html_data{known_number{93}};
inline constexpr xmlname xmlname_html_datalist{known_number{94}};
inline constexpr xmlname xmlname_html_dd{known_number{95}};
inline constexpr xmlname xmlname_html_del{known_number{96}};
inline constexpr xmlname xmlname_html_details{known_number{97}};
inline constexpr xmlname xmlname_html_dfn{known_number{98}};
inline constexpr xmlname xmlname_html_dialog{known_number{99}};
inline constexpr xmlname xmlname_html_div{known_number{100}};
inline constexpr xmlname xmlname_html_dl{known_number{101}};
inline constexpr xmlname xmlname_html_dt{known_number{102}};
inline constexpr xmlname xmlname_html_em{known_number{103}};
inline constexpr xmlname xmlname_html_embed{known_number{104}};
inline constexpr xmlname xmlname_html_fieldset{known_number{105}};
inline constexpr xmlname xmlname_html_figcaption{known_number{106}};
inline constexpr xmlname xmlname_html_figure{known_number{107}};
inline constexpr xmlname xmlname_html_font{known_number{108}};
inline constexpr xmlname xmlname_html_footer{known_number{109}};
inline constexpr xmlname xmlname_html_form{known_number{110}};
inline constexpr xmlname xmlname_html_h1{known_number{111}};
inline constexpr xmlname xmlname_html_h2{known_number{112}};
inline constexpr xmlname xmlname_html_h3{known_number{113}};
inline constexpr xmlname xmlname_html_h4{known_number{114}};
inline constexpr xmlname xmlname_html_h5{known_number{115}};
inline constexpr xmlname xmlname_html_h6{known_number{116}};
inline constexpr xmlname xmlname_html_head{known_number{117}};
inline constexpr xmlname xmlname_html_header{known_number{118}};
inline constexpr xmlname xmlname_html_hgroup{known_number{119}};
inline constexpr xmlname xmlname_html_hr{known_number{120}};
inline constexpr xmlname xmlname_html_html{known_number{121}};
inline constexpr xmlname xmlname_html_i{known_number{122}};
inline constexpr xmlname xmlname_html_iframe{known_number{123}};
inline constexpr xmlname xmlname_html_img{known_number{124}};
inline constexpr xmlname xmlname_html_input{known_number{125}};
inline constexpr xmlname xmlname_html_ins{known_number{126}};
inline constexpr xmlname xmlname_html_kbd{known_number{127}};
inline constexpr xmlname xmlname_html_keygen{known_number{128}};
inline constexpr xmlname xmlname_html_label{known_number{129}};
inline constexpr xmlname xmlname_html_legend{known_number{130}};
inline constexpr xmlname xmlname_html_li{known_number{131}};
inline constexpr xmlname xmlname_html_link{known_number{132}};
inline constexpr xmlname xmlname_html_main{known_number{133}};
inline constexpr xmlname xmlname_html_map{known_number{134}};
inline constexpr xmlname xmlname_html_mark{known_number{135}};
inline constexpr xmlname xmlname_html_menu{known_number{136}};
inline constexpr xmlname xmlname_html_menuitem{known_number{137}};
inline constexpr xmlname xmlname_html_meta{known_number{138}};
inline constexpr xmlname xmlname_html_meter{known_number{139}};
inline constexpr xmlname xmlname_html_nav{known_number{140}};
inline constexpr xmlname xmlname_html_nobr{known_number{141}};
inline constexpr xmlname xmlname_html_noembed{known_number{142}};
inline constexpr xmlname xmlname_html_noframes{known_number{143}};
inline constexpr xmlname xmlname_html_noscript{known_number{144}};
inline constexpr xmlname xmlname_html_object{known_number{145}};
inline constexpr xmlname xmlname_html_ol{known_number{146}};
inline constexpr xmlname xmlname_html_optgroup{known_number{147}};
inline constexpr xmlname xmlname_html_option{known_number{148}};
inline constexpr xmlname xmlname_html_output{known_number{149}};
inline constexpr xmlname xmlname_html_p{known_number{150}};
inline constexpr xmlname xmlname_html_param{known_number{151}};
inline constexpr xmlname xmlname_html_plaintext{known_number{152}};
inline constexpr xmlname xmlname_html_pre{known_number{153}};
inline constexpr xmlname xmlname_html_progress{known_number{154}};
inline constexpr xmlname xmlname_html_q{known_number{155}};
inline constexpr xmlname xmlname_html_rp{known_number{156}};
inline constexpr xmlname xmlname_html_rt{known_number{157}};
inline constexpr xmlname xmlname_html_ruby{known_number{158}};
inline constexpr xmlname xmlname_html_s{known_number{159}};
inline constexpr xmlname xmlname_html_samp{known_number{160}};
inline constexpr xmlname xmlname_html_script{known_number{161}};
inline constexpr xmlname xmlname_html_section{known_number{162}};
inline constexpr xmlname xmlname_html_select{known_number{163}};
inline constexpr xmlname xmlname_html_small{known_number{164}};
inline constexpr xmlname xmlname_html_source{known_number{165}};
inline constexpr xmlname xmlname_html_span{known_number{166}};
inline constexpr xmlname xmlname_html_strong{known_number{167}};
inline constexpr xmlname xmlname_html_style{known_number{168}};
inline constexpr xmlname xmlname_html_sub{known_number{169}};
inline constexpr xmlname xmlname_html_summary{known_number{170}};
inline constexpr xmlname xmlname_html_sup{known_number{171}};
inline constexpr xmlname xmlname_html_table{known_number{172}};
inline constexpr xmlname xmlname_html_tbody{known_number{173}};
inline constexpr xmlname xmlname_html_td{known_number{174}};
inline constexpr xmlname xmlname_html_template{known_number{175}};
inline constexpr xmlname xmlname_html_textarea{known_number{176}};
inline constexpr xmlname xmlname_html_tfoot{known_number{177}};
inline constexpr xmlname xmlname_html_th{known_number{178}};
inline constexpr xmlname xmlname_html_thead{known_number{179}};
inline constexpr xmlname xmlname_html_time{known_number{180}};
inline constexpr xmlname xmlname_html_title{known_number{181}};
inline constexpr xmlname xmlname_html_tr{known_number{182}};
inline constexpr xmlname xmlname_html_track{known_number{183}};
inline constexpr xmlname xmlname_html_u{known_number{184}};
inline constexpr xmlname xmlname_html_ul{known_number{185}};
inline constexpr xmlname xmlname_html_var{known_number{186}};
inline constexpr xmlname xmlname_html_video{known_number{187}};
inline constexpr xmlname xmlname_html_wbr{known_number{188}};
inline constexpr xmlname xmlname_html_xmp{known_number{189}};
// Numbers 190 to 270 are the 81 SVG names. Several share a local part with an HTML constant, such
// as a, font, script, style and title, so a test on the local name alone cannot tell the two
// vocabularies apart.
inline constexpr xmlname xmlname_svg_a{known_number{190}};
inline constexpr xmlname xmlname_svg_altGlyph{known_number{191}};
inline constexpr xmlname xmlname_svg_altGlyphDef{known_number{192}};
inline constexpr xmlname xmlname_svg_altGlyphItem{known_number{193}};
inline constexpr xmlname xmlname_svg_animate{known_number{194}};
inline constexpr xmlname xmlname_svg_animateColor{known_number{195}};
inline constexpr xmlname xmlname_svg_animateMotion{known_number{196}};
inline constexpr xmlname xmlname_svg_animateTransform{known_number{197}};
inline constexpr xmlname xmlname_svg_circle{known_number{198}};
inline constexpr xmlname xmlname_svg_clipPath{known_number{199}};
inline constexpr xmlname xmlname_svg_color_profile{known_number{200}};
inline constexpr xmlname xmlname_svg_cursor{known_number{201}};
inline constexpr xmlname xmlname_svg_defs{known_number{202}};
inline constexpr xmlname xmlname_svg_desc{known_number{203}};
inline constexpr xmlname xmlname_svg_ellipse{known_number{204}};
inline constexpr xmlname xmlname_svg_feBlend{known_number{205}};
inline constexpr xmlname xmlname_svg_feColorMatrix{known_number{206}};
inline constexpr xmlname xmlname_svg_feComponentTransfer{known_number{207}};
inline constexpr xmlname xmlname_svg_feComposite{known_number{208}};
inline constexpr xmlname xmlname_svg_feConvolveMatrix{known_number{209}};
inline constexpr xmlname xmlname_svg_feDiffuseLighting{known_number{210}};
inline constexpr xmlname xmlname_svg_feDisplacementMap{known_number{211}};
inline constexpr xmlname xmlname_svg_feDistantLight{known_number{212}};
inline constexpr xmlname xmlname_svg_feDropShadow{known_number{213}};
inline constexpr xmlname xmlname_svg_feFlood{known_number{214}};
inline constexpr xmlname xmlname_svg_feFuncA{known_number{215}};
inline constexpr xmlname xmlname_svg_feFuncB{known_number{216}};
inline constexpr xmlname xmlname_svg_feFuncG{known_number{217}};
inline constexpr xmlname xmlname_svg_feFuncR{known_number{218}};
inline constexpr xmlname xmlname_svg_feGaussianBlur{known_number{219}};
inline constexpr xmlname xmlname_svg_feImage{known_number{220}};
inline constexpr xmlname xmlname_svg_feMerge{known_number{221}};
inline constexpr xmlname xmlname_svg_feMergeNode{known_number{222}};
inline constexpr xmlname xmlname_svg_feMorphology{known_number{223}};
inline constexpr xmlname xmlname_svg_feOffset{known_number{224}};
inline constexpr xmlname xmlname_svg_fePointLight{known_number{225}};
inline constexpr xmlname xmlname_svg_feSpecularLighting{known_number{226}};
inline constexpr xmlname xmlname_svg_feSpotLight{known_number{227}};
inline constexpr xmlname xmlname_svg_feTile{known_number{228}};
inline constexpr xmlname xmlname_svg_feTurbulence{known_number{229}};
inline constexpr xmlname xmlname_svg_filter{known_number{230}};
inline constexpr xmlname xmlname_svg_font{known_number{231}};
inline constexpr xmlname xmlname_svg_font_face{known_number{232}};
inline constexpr xmlname xmlname_svg_font_face_format{known_number{233}};
inline constexpr xmlname xmlname_svg_font_face_name{known_number{234}};
inline constexpr xmlname xmlname_svg_font_face_src{known_number{235}};
inline constexpr xmlname xmlname_svg_font_face_uri{known_number{236}};
inline constexpr xmlname xmlname_svg_foreignObject{known_number{237}};
inline constexpr xmlname xmlname_svg_g{known_number{238}};
inline constexpr xmlname xmlname_svg_glyph{known_number{239}};
inline constexpr xmlname xmlname_svg_glyphRef{known_number{240}};
inline constexpr xmlname xmlname_svg_hkern{known_number{241}};
inline constexpr xmlname xmlname_svg_image{known_number{242}};
inline constexpr xmlname xmlname_svg_line{known_number{243}};
inline constexpr xmlname xmlname_svg_linearGradient{known_number{244}};
inline constexpr xmlname xmlname_svg_marker{known_number{245}};
inline constexpr xmlname xmlname_svg_mask{known_number{246}};
inline constexpr xmlname xmlname_svg_metadata{known_number{247}};
inline constexpr xmlname xmlname_svg_missing_glyph{known_number{248}};
inline constexpr xmlname xmlname_svg_mpath{known_number{249}};
inline constexpr xmlname xmlname_svg_path{known_number{250}};
inline constexpr xmlname xmlname_svg_pattern{known_number{251}};
inline constexpr xmlname xmlname_svg_polygon{known_number{252}};
inline constexpr xmlname xmlname_svg_polyline{known_number{253}};
inline constexpr xmlname xmlname_svg_radialGradient{known_number{254}};
inline constexpr xmlname xmlname_svg_rect{known_number{255}};
inline constexpr xmlname xmlname_svg_script{known_number{256}};
inline constexpr xmlname xmlname_svg_set{known_number{257}};
inline constexpr xmlname xmlname_svg_stop{known_number{258}};
inline constexpr xmlname xmlname_svg_style{known_number{259}};
inline constexpr xmlname xmlname_svg_svg{known_number{260}};
inline constexpr xmlname xmlname_svg_switch{known_number{261}};
inline constexpr xmlname xmlname_svg_symbol{known_number{262}};
inline constexpr xmlname xmlname_svg_text{known_number{263}};
inline constexpr xmlname xmlname_svg_textPath{known_number{264}};
inline constexpr xmlname xmlname_svg_title{known_number{265}};
inline constexpr xmlname xmlname_svg_tref{known_number{266}};
inline constexpr xmlname xmlname_svg_tspan{known_number{267}};
inline constexpr xmlname xmlname_svg_use{known_number{268}};
inline constexpr xmlname xmlname_svg_view{known_number{269}};
inline constexpr xmlname xmlname_svg_vkern{known_number{270}};
// Numbers 271 to 276 are the XLink names.
inline constexpr xmlname xmlname_xlink_actuate{known_number{271}};
inline constexpr xmlname xmlname_xlink_href{known_number{272}};
inline constexpr xmlname xmlname_xlink_role{known_number{273}};
inline constexpr xmlname xmlname_xlink_show{known_number{274}};
inline constexpr xmlname xmlname_xlink_title{known_number{275}};
inline constexpr xmlname xmlname_xlink_type{known_number{276}};
// Numbers 277 to 290 are the RDF names. The mixed capitals are deliberate parts of the names,
// since XML names are case-sensitive.
inline constexpr xmlname xmlname_rdf_about{known_number{277}};
inline constexpr xmlname xmlname_rdf_Alt{known_number{278}};
inline constexpr xmlname xmlname_rdf_Bag{known_number{279}};
inline constexpr xmlname xmlname_rdf_datatype{known_number{280}};
inline constexpr xmlname xmlname_rdf_Description{known_number{281}};
// Distinct from xmlname_id (28), which has no namespace, and from xmlname_xml_id (297).
inline constexpr xmlname xmlname_rdf_ID{known_number{282}};
inline constexpr xmlname xmlname_rdf_li{known_number{283}};
inline constexpr xmlname xmlname_rdf_nodeID{known_number{284}};
inline constexpr xmlname xmlname_rdf_parseType{known_number{285}};
inline constexpr xmlname xmlname_rdf_RDF{known_number{286}};
inline constexpr xmlname xmlname_rdf_resource{known_number{287}};
inline constexpr xmlname xmlname_rdf_Seq{known_number{288}};
inline constexpr xmlname xmlname_rdf_type{known_number{289}};
inline constexpr xmlname xmlname_rdf_value{known_number{290}};
// Numbers 291 to 294 are the dc names, followed by a single adobe name at 295.
inline constexpr xmlname xmlname_dc_creator{known_number{291}};
inline constexpr xmlname xmlname_dc_description{known_number{292}};
inline constexpr xmlname xmlname_dc_format{known_number{293}};
inline constexpr xmlname xmlname_dc_title{known_number{294}};
inline constexpr xmlname xmlname_adobe_xmpmeta{known_number{295}};
// Numbers 296 to 299 belong to the xml namespace, so xmlname_xml_lang (298) and the plain
// xmlname_lang (29) are different names and have to be looked up separately.
inline constexpr xmlname xmlname_xml_base{known_number{296}};
inline constexpr xmlname xmlname_xml_id{known_number{297}};
inline constexpr xmlname xmlname_xml_lang{known_number{298}};
inline constexpr xmlname xmlname_xml_space{known_number{299}};
// Numbers 300 to 303 are names in the xmlns namespace, which XML uses for namespace declarations.
inline constexpr xmlname xmlname_xmlns_html{known_number{300}};
inline constexpr xmlname xmlname_xmlns_svg{known_number{301}};
// This one precedes xmlname_xmlns_xlink, so the numbers do not follow alphabetical order
// everywhere and a search must not assume that they do.
inline constexpr xmlname xmlname_xmlns_xmlns{known_number{302}};
// The highest number, 303, is one less than known_name_count. A name appended after it needs the
// count raised as well, or is_known() would treat its number as an address.
inline constexpr xmlname xmlname_xmlns_xlink{known_number{303}};

}  // namespace zelvar::xmlname

// Lets names be keys of the unordered containers. In the qualified name the first xmlname is the
// namespace and the second is the class. The specialization has to be seen before a container
// keyed by names is first instantiated, so keep it in this header beside the class.
template <>
struct std::hash<zelvar::xmlname::xmlname> {
  std::size_t operator()(zelvar::xmlname::xmlname n) const { return n.hash(); }
};
// The same for namespaces as keys. Both specializations forward to the member hash(), so a change
// to what equality means must be matched there and not here.
template <>
struct std::hash<zelvar::xmlname::xmlns> {
  std::size_t operator()(zelvar::xmlname::xmlns n) const { return n.hash(); }
};
