/*
 * Builds the XMP metadata packet and writes it as a stream object. document_xmp generates
 * properties from the options and metadata when a profile is set, then merges in the user's XMP
 * file if one is named and can be read. The packet is handled as a value: each helper takes one
 * and returns the extended one, so a result that is not assigned back is lost. Namespaces are
 * registered next to the properties that use them.
 */
#include "writepdf/xmp.h"

#include "base/abort.h"
#include "base/isodate.h"
#include "writepdf/uuid.h"

namespace zelvar::writepdf::xmp {

namespace model = zelvar::xmp;
namespace xn = xmlname;
using pdf::profile::profile_kind;

namespace {

// The namespaces of the document packet, as their standards publish them.
struct schema {
  // The prefix serves registration, while property names are built from the URI. Both views point
  // at string literals, so they stay valid for the whole run.
  std::string_view prefix;
  std::string_view uri;
};
constexpr schema xmp_basic{"xmp", "http://ns.adobe.com/xap/1.0/"};
constexpr schema xmp_mm{"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"};
constexpr schema pdf_schema{"pdf", "http://ns.adobe.com/pdf/1.3/"};
constexpr schema pdfx{"pdfx", "http://ns.adobe.com/pdfx/1.3/"};
// Used for PDF/X-4, whose version property lives in this namespace; the earlier PDF/X kinds use
// pdfx.
constexpr schema pdfxid{"pdfxid", "http://www.npes.org/pdfx/ns/id/"};
constexpr schema pdfaid{"pdfaid", "http://www.aiim.org/pdfa/ns/id/"};
constexpr schema pdfuaid{"pdfuaid", "http://www.aiim.org/pdfua/ns/id/"};
constexpr schema pdfa_extension{"pdfaExtension", "http://www.aiim.org/pdfa/ns/extension/"};
constexpr schema pdfa_schema{"pdfaSchema", "http://www.aiim.org/pdfa/ns/schema#"};
constexpr schema pdfa_property{"pdfaProperty", "http://www.aiim.org/pdfa/ns/property#"};

// The name carries the namespace URI but no prefix, which is why callers pair it with registered()
// to tie a prefix to that URI.
xn::xmlname name_in(const schema& s, std::string_view local) {
  return xn::make_ns_name(xn::uri_to_xmlns(s.uri), local);
}

model::xmp registered(const schema& s, const model::xmp& x) {
  return model::register_namespace(s.prefix, xn::uri_to_xmlns(s.uri), x);
}

// The empty second part means the value has no qualifiers; default_language_alt shows one that is
// filled, with the language.
model::xmp_value text(std::string_view t) { return {model::xmp_string{std::string(t)}, {}}; }

model::xmp_pair field(const schema& s, std::string_view local, model::xmp_value v) {
  return {name_in(s, local), std::move(v)};
}

// An Alt of one item in the default language: how titles and descriptions
// are given.
model::xmp_base_value default_language_alt(std::string_view t) {
  // The xml:lang qualifier sits on the item, not on the array, because an Alt array picks among
  // its items by language.
  model::xmp_value item{model::xmp_string{std::string(t)},
                        {{xn::xmlname_xml_lang, text("x-default")}}};
  return model::xmp_array{model::rdf_array_type::rdf_array_alt, {std::move(item)}};
}

// Adds the properties by which a file declares its profile. The lambdas capture x by reference and
// reassign it, so the order of calls in a case is the order in which the packet grows. The switch
// has no default: a profile kind without a case would leave the packet without identification.
model::xmp identification(const pdf::profile::pdf_profile& p, model::xmp x) {
  auto pdfa = [&](std::string_view part, std::string_view conformance) {
    x = registered(pdfaid, x);
    x = model::set_property(name_in(pdfaid, "part"), model::xmp_string{std::string(part)}, x);
    x = model::set_property(name_in(pdfaid, "conformance"), model::xmp_string{std::string(conformance)}, x);
  };
  auto pdfua = [&] {
    x = registered(pdfuaid, x);
    x = model::set_property(name_in(pdfuaid, "part"), model::xmp_string{"1"}, x);
  };
  // Called for the PDF/X kinds, which require the file to state whether it has been trapped.
  auto trapped = [&] {
    x = registered(pdf_schema, x);
    x = model::set_property(name_in(pdf_schema, "Trapped"), model::xmp_string{"False"}, x);
  };
  auto pdfx_version = [&](const schema& s, std::string_view version) {
    x = registered(s, x);
    x = model::set_property(name_in(s, "GTS_PDFXVersion"), model::xmp_string{std::string(version)}, x);
  };
  switch (p.kind) {
    case profile_kind::pdfa_1a:
    case profile_kind::pdfa_2a:
    case profile_kind::pdfa_3a:
      // The three accessible levels differ only in the part number: pdfa_2a gives part 2 with
      // conformance A.
      pdfa(p.kind == profile_kind::pdfa_1a ? "1" : p.kind == profile_kind::pdfa_2a ? "2" : "3", "A");
      // PDF/A wants properties outside its predefined schemas to be described in the packet, so a
      // combined PDF/A and PDF/UA file gets the extension schema as well as the PDF/UA part. The
      // plain pdfua_1 case needs no such description.
      if (p.pdfua == pdf::profile::maybe_pdfua::yes_pdfua_1) {
        x = add_pdfua_extension_schema(x);
        pdfua();
      }
      break;
    case profile_kind::pdfa_1b: pdfa("1", "B"); break;
    case profile_kind::pdfa_2b: pdfa("2", "B"); break;
    case profile_kind::pdfa_3b: pdfa("3", "B"); break;
    case profile_kind::pdfua_1: pdfua(); break;
    // This edition splits its claim over two properties: the version says PDF/X-1:2001 and the
    // conformance says PDF/X-1a:2001. The other PDF/X cases put everything in the version.
    case profile_kind::pdfx_1a_2001:
      pdfx_version(pdfx, "PDF/X-1:2001");
      x = model::set_property(name_in(pdfx, "GTS_PDFXConformance"), model::xmp_string{"PDF/X-1a:2001"}, x);
      trapped();
      break;
    case profile_kind::pdfx_1a_2003: pdfx_version(pdfx, "PDF/X-1a:2003"); trapped(); break;
    case profile_kind::pdfx_3_2002: pdfx_version(pdfx, "PDF/X-3:2002"); trapped(); break;
    case profile_kind::pdfx_3_2003: pdfx_version(pdfx, "PDF/X-3:2003"); trapped(); break;
    case profile_kind::pdfx_4: pdfx_version(pdfxid, "PDF/X-4"); trapped(); break;
  }
  return x;
}

std::string joined(const std::vector<std::string>& keywords) {
  std::string out;
  for (const auto& k : keywords) {
    // The separator depends on the text so far, not on the index: a, b gives "a, b", and an empty
    // keyword at the front adds no comma, but one in the middle does, as in "a, , b".
    if (!out.empty()) out += ", ";
    out += k;
  }
  return out;
}

// Requires options.pdf_profile to be set whenever identification is allowed, because it is
// dereferenced unchecked. document_xmp meets this by calling here only with a profile.
model::xmp generated(const metadata::pdf_options& options, const metadata::metadata& m,
                     metadata::identify_pdf_profile identify) {
  model::xmp x = model::empty_xmp();
  if (identify == metadata::identify_pdf_profile::may_identify_pdf_profile)
    x = identification(*options.pdf_profile, std::move(x));
  // The outer test keeps the namespace from being registered when none of its properties will
  // follow.
  if (m.creator || m.creation_date || m.modification_date) {
    x = registered(xmp_basic, x);
    if (m.creator) x = model::set_property(name_in(xmp_basic, "CreatorTool"), model::xmp_string{*m.creator}, x);
    if (m.creation_date)
      x = model::set_property(name_in(xmp_basic, "CreateDate"),
                              model::xmp_string{isodate::date_to_string(*m.creation_date)}, x);
    if (m.modification_date) {
      // One string serves both dates, so ModifyDate and MetadataDate agree exactly.
      const std::string when = isodate::date_to_string(*m.modification_date);
      x = model::set_property(name_in(xmp_basic, "ModifyDate"), model::xmp_string{when}, x);
      x = model::set_property(name_in(xmp_basic, "MetadataDate"), model::xmp_string{when}, x);
    }
  }
  if (m.document_uuid) {
    // The record holds the identifier's bytes; anything but 16 of them is a
    // broken invariant of whoever set it.
    auto id = uuid::uuid_from_bytes(*m.document_uuid);
    // Stops the program rather than returning an error, so callers must set either a 16-byte
    // identifier or none.
    if (!id) zelvar::abort::abort("writepdf.xmp.document_xmp: document identifier is not 16 bytes");
    x = registered(xmp_mm, x);
    x = model::set_property(name_in(xmp_mm, "DocumentID"), model::xmp_string{"uuid:" + uuid::uuid_to_string(*id)}, x);
    x = model::set_property(name_in(xmp_mm, "VersionID"), model::xmp_string{"1"}, x);
    x = model::set_property(name_in(xmp_mm, "RenditionClass"), model::xmp_string{"default"}, x);
  }
  const auto producer = metadata::producer_text(options.producer);
  if (!m.keywords.empty() || producer) {
    // For a PDF/X profile this namespace was already registered along with Trapped; the same
    // prefix and URI are given again here, since the other profiles have not registered it.
    x = registered(pdf_schema, x);
    if (!m.keywords.empty())
      x = model::set_property(name_in(pdf_schema, "Keywords"), model::xmp_string{joined(m.keywords)}, x);
    if (producer) x = model::set_property(name_in(pdf_schema, "Producer"), model::xmp_string{*producer}, x);
  }
  // Registered without a condition because the format property below is always set.
  x = model::register_namespace("dc", xn::xmlns_dc, x);
  x = model::set_property(xn::xmlname_dc_format, model::xmp_string{"application/pdf"}, x);
  if (m.title) x = model::set_property(xn::xmlname_dc_title, default_language_alt(*m.title), x);
  if (m.subject) x = model::set_property(xn::xmlname_dc_description, default_language_alt(*m.subject), x);
  // The author becomes a one-item ordered array. The string is not split, so "A, B" stays a single
  // creator.
  if (m.author)
    x = model::set_property(xn::xmlname_dc_creator,
                            model::xmp_array{model::rdf_array_type::rdf_array_seq, {text(*m.author)}}, x);
  return x;
}

}  // namespace

// Describes the PDF/UA part property in the PDF/A extension format. The value is built from the
// inside out: a property record goes into a Seq, that into a schema record, and that into the Bag
// stored under schemas. Three namespaces are registered because each nesting level takes its field
// names from a different one.
model::xmp add_pdfua_extension_schema(const model::xmp& x) {
  model::xmp out = registered(pdfa_extension, x);
  out = registered(pdfa_schema, out);
  out = registered(pdfa_property, out);
  model::xmp_value property{
      model::xmp_struct{{field(pdfa_property, "name", text("part")), field(pdfa_property, "valueType", text("Integer")),
                         field(pdfa_property, "category", text("internal")),
                         field(pdfa_property, "description", text("Part of PDF/UA standard"))}},
      {}};
  // The URI comes from the pdfuaid constant so that it matches the one identification() uses for
  // the property. The prefix is spelled out here and must be kept equal to that constant's.
  model::xmp_value described{
      model::xmp_struct{{field(pdfa_schema, "namespaceURI", text(pdfuaid.uri)), field(pdfa_schema, "prefix", text("pdfuaid")),
                         field(pdfa_schema, "schema", text("PDF/UA ID Schema")),
                         field(pdfa_schema, "property",
                               {model::xmp_array{model::rdf_array_type::rdf_array_seq, {std::move(property)}}, {}})}},
      {}};
  return model::set_property(name_in(pdfa_extension, "schemas"),
                             model::xmp_array{model::rdf_array_type::rdf_array_bag, {std::move(described)}}, out);
}

// Without a profile the generated part is empty, so the result holds what the user's file
// supplies, if anything.
model::xmp document_xmp(const log::log& g, const resource::loader::loader& ld, const metadata::pdf_options& options,
                        const metadata::metadata& m, metadata::identify_pdf_profile identify) {
  model::xmp made = options.pdf_profile ? generated(options, m, identify) : model::empty_xmp();
  if (const auto* user_file = std::get_if<metadata::pdf_xmp_url>(&options.pdf_xmp)) {
    // A file that cannot be read does not fail the write here: control falls through and the
    // generated packet is returned alone.
    if (auto user = model::read_xmp_file(g, ld, user_file->locator)) return model::merge_xmp(*user, made);
  }
  return made;
}

void write_metadata_stream(pdf::pdf_writer& w, const model::xmp& x, pdf::ref r) {
  pdf::dict entries{{pdf::name{"Type"}, pdf::name_obj("Metadata")}, {pdf::name{"Subtype"}, pdf::name_obj("XML")}};
  // The packet is stored without a filter, so it stays readable as plain XML to tools that scan
  // the file, unless encryption applies. The key pointer is null when the writer has no keys.
  pdf::write_stream_object_keys(w, r, pdf::stream_filter::as_is, std::move(entries), model::xmp_packet(x),
                                w.keys ? &*w.keys : nullptr);
}

}  // namespace zelvar::writepdf::xmp
