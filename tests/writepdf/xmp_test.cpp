/*
 * Builds the XMP packet of a document from options and metadata and compares it with the expected
 * text, character for character. A case fills in the metadata and the options, and the fixture
 * turns them into a packet and cuts out the part inside rdf:RDF. The fixture's log and loader
 * serve the calls of one test, and a user's XMP file has to be written into its scratch directory
 * before the options can name it. The last case goes one step further and looks for the packet as
 * a stream object in PDF output.
 */
#include "writepdf/xmp.h"

#include <gtest/gtest.h>

#include "log/server_log.h"
#include "support/scratch.h"
#include "support/libxml_setup.h"

namespace zelvar::writepdf::xmp {
namespace {

namespace model = zelvar::xmp;
using metadata::identify_pdf_profile;
using pdf::profile::make;
using pdf::profile::maybe_pdfua;
using pdf::profile::profile_kind;

// The initializer registers the environment before main runs, so that GoogleTest sets it up ahead
// of the first test. The pointer exists just to have something to initialize. GoogleTest takes
// ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const setup =
    ::testing::AddGlobalTestEnvironment(new test_support::libxml_setup);

// Members are destroyed in reverse order, so the loader and the log go before the directory that
// the loader was given.
struct fixture {
  test::scratch_dir dir;
  log::log g;
  resource::loader::loader ld;
  fixture() {
    auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                  log::lock::new_lock());
    g = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
    // With the network off, a case depends on nothing but the files it writes into dir.
    auto options = resource::loader::default_loader_options("t", resource::loader::use_network::dont_use_network,
                                                            resource::loader::local_files::use_local_files{});
    ld = resource::loader::new_loader(g, options, {dir.path.string()}, {dir.path.string()}, {}).value();
  }
  // Returns the text between the rdf:RDF tags, so the expected strings can leave out the packet's
  // wrapper. The packet must open rdf:RDF with exactly the text in open, with no other declaration
  // on it, because the position found is used without a check. The closing tag is sought from the
  // end.
  std::string body(const metadata::pdf_options& o, const metadata::metadata& m,
                   identify_pdf_profile id = identify_pdf_profile::may_identify_pdf_profile) {
    const std::string p = model::xmp_packet(document_xmp(g, ld, o, m, id));
    const std::string open = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    const auto a = p.find(open);
    return p.substr(a + open.size(), p.rfind("</rdf:RDF>") - a - open.size());
  }
};

// The producer stays the default one, so a case that compares a whole packet replaces it first.
metadata::pdf_options with_profile(profile_kind k, maybe_pdfua ua = maybe_pdfua::no_pdfua_1) {
  metadata::pdf_options o = metadata::default_pdf_options();
  o.pdf_profile = make(k, ua);
  return o;
}

// Whole packets are compared, so the order of the declarations is part of the expectation. Two of
// these namespaces, pdfaProperty and pdfaSchema, end in # where the others end in a slash.
const std::string declarations_all =
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\""
    " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
    " xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\""
    " xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\""
    " xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"";

TEST(DocumentXmp, EveryFieldUnderPdfaAndPdfua) {
  fixture f;
  metadata::metadata m;
  m.title = "T & <t>";
  m.subject = "S";
  m.author = "A";
  m.keywords = {"a", "b"};
  m.creator = "C";
  m.creation_date = isodate::date{2024, 2, 29, isodate::time{13, 5, 9, isodate::utc{}}};
  // The offset of 330 minutes prints as +05:30. This date is expected twice, as ModifyDate and as
  // MetadataDate.
  m.modification_date = isodate::date{2025, 1, 2, isodate::time{3, 4, 5, isodate::timezone_offset{330}}};
  std::string id;
  // The bytes a0 to af lie above 7f, so a sign-extended char would show up in the text. They are
  // expected unchanged in groups of 4, 2, 2, 2 and 6 bytes, with no version or variant bits put
  // in.
  for (int i = 0; i < 16; ++i) id += static_cast<char>(0xa0 + i);
  m.document_uuid = bytes::from_string(id);
  // Claiming PDF/A and PDF/UA together brings in the pdfaExtension block, which describes the
  // pdfuaid schema. The pdfua_1 row of the next test, without PDF/A, expects no such block.
  auto o = with_profile(profile_kind::pdfa_2a, maybe_pdfua::yes_pdfua_1);
  // A fixed producer keeps the expected text free of the product's own name.
  o.producer = metadata::pdf_producer_custom{"P"};
  // In the title & and < are escaped while > stays as it is. Within a schema the properties come
  // in order of name, not in the order set above: CreateDate stands before CreatorTool, and
  // conformance before part.
  EXPECT_EQ(f.body(o, m),
            "<rdf:Description rdf:about=\"\"" + declarations_all + ">"
            "<dc:creator><rdf:Seq><rdf:li>A</rdf:li></rdf:Seq></dc:creator>"
            "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">S</rdf:li></rdf:Alt></dc:description>"
            "<dc:format>application/pdf</dc:format>"
            "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T &amp; &lt;t></rdf:li></rdf:Alt></dc:title>"
            "<pdf:Keywords>a, b</pdf:Keywords><pdf:Producer>P</pdf:Producer>"
            "<xmp:CreateDate>2024-02-29T13:05:09Z</xmp:CreateDate><xmp:CreatorTool>C</xmp:CreatorTool>"
            "<xmp:MetadataDate>2025-01-02T03:04:05+05:30</xmp:MetadataDate>"
            "<xmp:ModifyDate>2025-01-02T03:04:05+05:30</xmp:ModifyDate>"
            "<xmpMM:DocumentID>uuid:a0a1a2a3-a4a5-a6a7-a8a9-aaabacadaeaf</xmpMM:DocumentID>"
            "<xmpMM:RenditionClass>default</xmpMM:RenditionClass><xmpMM:VersionID>1</xmpMM:VersionID>"
            "<pdfaExtension:schemas><rdf:Bag><rdf:li><rdf:Description>"
            "<pdfaSchema:namespaceURI>http://www.aiim.org/pdfua/ns/id/</pdfaSchema:namespaceURI>"
            "<pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix><pdfaSchema:schema>PDF/UA ID Schema</pdfaSchema:schema>"
            "<pdfaSchema:property><rdf:Seq><rdf:li><rdf:Description><pdfaProperty:name>part</pdfaProperty:name>"
            "<pdfaProperty:valueType>Integer</pdfaProperty:valueType>"
            "<pdfaProperty:category>internal</pdfaProperty:category>"
            "<pdfaProperty:description>Part of PDF/UA standard</pdfaProperty:description>"
            "</rdf:Description></rdf:li></rdf:Seq></pdfaSchema:property>"
            "</rdf:Description></rdf:li></rdf:Bag></pdfaExtension:schemas>"
            "<pdfaid:conformance>A</pdfaid:conformance><pdfaid:part>2</pdfaid:part>"
            "<pdfuaid:part>1</pdfuaid:part></rdf:Description>");
}

// Each profile's identification, and none at all when it may not be claimed.
TEST(DocumentXmp, IdentificationByProfile) {
  fixture f;
  metadata::metadata m;
  m.title = "T";
  // With a title as the sole metadata, this part is the same for every row, so a row lists just
  // what its profile adds.
  const std::string dc = "<dc:format>application/pdf</dc:format>"
                         "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt></dc:title>";
  const std::string d_dc = " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  const std::string d_pdf = " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"";
  const std::string d_pdfx = " xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\"";
  const std::string d_aid = " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";
  const std::string trapped = "<pdf:Trapped>False</pdf:Trapped>";
  // The declarations name the schemas a packet uses and no others. The PDF/X rows also expect
  // Trapped, though the metadata sets nothing of the kind. The 2001 form of X-1a needs two
  // properties, conformance and version, where the 2003 form puts everything into the version; X-4
  // has its version in a namespace of its own.
  struct row {
    pdf::profile::pdf_profile profile;
    std::string declarations;
    std::string props;  // after Dublin Core
  } rows[] = {
      {make(profile_kind::pdfa_1b), d_dc + d_aid, "<pdfaid:conformance>B</pdfaid:conformance><pdfaid:part>1</pdfaid:part>"},
      {make(profile_kind::pdfa_3a), d_dc + d_aid, "<pdfaid:conformance>A</pdfaid:conformance><pdfaid:part>3</pdfaid:part>"},
      {make(profile_kind::pdfua_1), d_dc + " xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"",
       "<pdfuaid:part>1</pdfuaid:part>"},
      {make(profile_kind::pdfx_1a_2001), d_dc + d_pdf + d_pdfx,
       trapped + "<pdfx:GTS_PDFXConformance>PDF/X-1a:2001</pdfx:GTS_PDFXConformance>"
                 "<pdfx:GTS_PDFXVersion>PDF/X-1:2001</pdfx:GTS_PDFXVersion>"},
      {make(profile_kind::pdfx_3_2002), d_dc + d_pdf + d_pdfx,
       trapped + "<pdfx:GTS_PDFXVersion>PDF/X-3:2002</pdfx:GTS_PDFXVersion>"},
      {make(profile_kind::pdfx_1a_2003), d_dc + d_pdf + d_pdfx,
       trapped + "<pdfx:GTS_PDFXVersion>PDF/X-1a:2003</pdfx:GTS_PDFXVersion>"},
      {make(profile_kind::pdfx_4), d_dc + d_pdf + " xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\"",
       trapped + "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::full, r.profile));
    auto o = metadata::default_pdf_options();
    o.pdf_profile = r.profile;
    // Without a producer the PDF/A rows have nothing from the pdf schema, so its declaration must
    // be missing as well.
    o.producer = metadata::pdf_producer_none{};
    EXPECT_EQ(f.body(o, m), "<rdf:Description rdf:about=\"\"" + r.declarations + ">" + dc + r.props + "</rdf:Description>");
    // When identification is not allowed, the Trapped entry goes together with the version
    // properties, and every row shrinks to the Dublin Core part.
    EXPECT_EQ(f.body(o, m, identify_pdf_profile::no_identify_pdf_profile),
              "<rdf:Description rdf:about=\"\"" + d_dc + ">" + dc + "</rdf:Description>");
  }
  // The default producer names the product in the pdf schema.
  auto o = with_profile(profile_kind::pdfa_1b);
  // The expected text comes from producer_text, so the check holds whatever the default producer
  // is called.
  EXPECT_NE(f.body(o, m).find("<pdf:Producer>" + *metadata::producer_text(o.producer) + "</pdf:Producer>"),
            std::string::npos);
}

// A user's file stands alone without a profile, and under one is merged:
// its Bags join the generated ones, its title gives way.
TEST(DocumentXmp, UserFile) {
  fixture f;
  const std::string user =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:my=\"http://my/\">"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">User</rdf:li></rdf:Alt></dc:title>"
      "<dc:subject><rdf:Bag><rdf:li>u</rdf:li></rdf:Bag></dc:subject><my:k>v</my:k>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  // The default options have no profile, so the first packet below is the user's properties alone:
  // neither the title "Doc" nor dc:format appears in it.
  auto o = metadata::default_pdf_options();
  o.pdf_xmp = metadata::pdf_xmp_url{resource::locator::parse_command_line(f.dir.write("user.xmp", user))};
  metadata::metadata m;
  m.title = "Doc";
  // dc:title is a name of its own, so it comes before other dc names.
  const std::string user_props =
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">User</rdf:li></rdf:Alt></dc:title>"
      "<dc:subject><rdf:Bag><rdf:li>u</rdf:li></rdf:Bag></dc:subject><my:k>v</my:k>";
  EXPECT_EQ(f.body(o, m), "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                          " xmlns:my=\"http://my/\">" + user_props + "</rdf:Description>");
  // The same file under a profile: "Doc" now replaces "User", the generated format and
  // identification are added, and my:k, which nothing generated knows, stays along with its
  // declaration.
  o.pdf_profile = make(profile_kind::pdfa_1b);
  o.producer = metadata::pdf_producer_none{};
  EXPECT_EQ(f.body(o, m),
            "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:my=\"http://my/\""
            " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><dc:format>application/pdf</dc:format>"
            "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Doc</rdf:li></rdf:Alt></dc:title>"
            "<dc:subject><rdf:Bag><rdf:li>u</rdf:li></rdf:Bag></dc:subject><my:k>v</my:k>"
            "<pdfaid:conformance>B</pdfaid:conformance><pdfaid:part>1</pdfaid:part></rdf:Description>");
  // A file that cannot be read leaves the generated packet alone.
  o.pdf_xmp = metadata::pdf_xmp_url{resource::locator::parse_command_line(f.dir.write("bad.xmp", "<x"))};
  EXPECT_EQ(f.body(o, m).find("my:k"), std::string::npos);
  // Without a profile nothing is generated, so an unreadable file leaves an empty description,
  // even though the metadata still has a title.
  o.pdf_profile.reset();
  EXPECT_EQ(f.body(o, m), "<rdf:Description rdf:about=\"\"/>");
}

TEST(MetadataStream, WrittenAsIs) {
  bulkio::buffer::bulkio_buffer out(nullptr, 64);
  auto w = pdf::begin_pdf(out, pdf::pdf_version::pdf_1_4, std::nullopt, "0123456789ABCDEF", std::nullopt, false,
                          nullptr)
               .value();
  // An empty packet will do, since the stream is compared with what xmp_packet gives for the same
  // value.
  const model::xmp x = model::empty_xmp();
  // This is the first reference taken from the writer, which is why the output is searched for
  // object number 1.
  const pdf::ref r = pdf::new_ref(*w);
  write_metadata_stream(*w, x, r);
  const std::string packet = model::xmp_packet(x);
  const std::string text(out.view());
  // Length counts the packet's bytes and leaves out the line break before endstream. The
  // dictionary has no Filter entry, so the packet must stand in the file as plain text.
  EXPECT_NE(text.find("1 0 obj\n<</Length " + std::to_string(packet.size()) +
                      "\n/Type /Metadata\n/Subtype /XML>>\nstream\n" + packet + "\nendstream"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace zelvar::writepdf::xmp
