// Writes documents through the PDF writer over a table of option sets and
// asks the PDF readers Debian packages about each file: qpdf checks the
// structure and shows the objects, poppler and mupdf open it and extract the
// text, exiftool reads the metadata. A tool that is not installed skips its
// checks, named. The metadata packet is read back by pdfinfo, xmllint and
// our own reader. Prints "pdf_documents: N passed, M failed, K skipped".
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/json.h"
#include "doubles.h"
#include "support/kept_log.h"
#include "support/tools.h"
#include "writepdf/writepdf.h"
#include "xmp/xmp.h"

namespace {

// Link and tooltip identities for the documents these tests build.
zelvar::links::identities ids;

using namespace zelvar;
using namespace zelvar::test;
using pdf::profile::profile_kind;

// What a file says it conforms to, by where it says it. PDF/X-4 is expected both in Info and in
// XMP, the older PDF/X kinds in Info alone.
enum class claims : std::uint8_t { nothing, pdfa, pdfua, pdfa_pdfua, pdfx_info, pdfx_info_xmp };

// The defaults describe a plain document. encrypted, attachments, labels, outline, dests and
// open_action are compared in both directions, so a case that adds such a feature must set its
// flag, and a feature that turns up unasked fails. identified_pdfa, pdfa_af and pdfx only add
// checks when they are set.
struct expectations {
  claims identification = claims::nothing;
  bool identified_pdfa = false;  // AF and OutputIntents, no Encrypt or JavaScript
  bool pdfa_af = false;          // PDF/A-2 and -3
  bool pdfx = false;             // TrimBox, Trapped, OutputIntents
  bool encrypted = false;
  bool attachments = false;
  bool labels = false;
  bool outline = false;
  bool dests = false;
  bool open_action = false;
  // Being non-empty also makes the case depend on exiftool, which produces the user's file;
  // without the tool the whole case is skipped.
  std::string user_rights;  // the dc:rights a user XMP file brings
};

// set changes a fresh base document before it is written. The name becomes the file name of the
// PDF and of its scratch files, so it must be unique and fit for a path.
struct doc_case {
  std::string name;
  std::function<void(writepdf::pdf_document&, const resource::loader::loader&)> set;
  expectations expect;
};

// The checks in main and check_agreement repeat these values as literals: the title, author,
// subject and keywords, the page count of 3 and the page texts. A change here has to be made there
// as well.
writepdf::pdf_document base_document() {
  auto doc = simple_document(3);
  doc.metadata.title = "Conformance document";
  doc.metadata.author = "Zelvar tests";
  doc.metadata.subject = "PDF assembly";
  doc.metadata.keywords = {"pdf", "test"};
  doc.pdf_options.pdf_id = "00112233445566778899aabbccddeeff";
  doc.pdf_options.pdf_lang = language_tag::from_string("en-GB");
  return doc;
}

resource::locator::locator data_file(const resource::loader::loader& l, const char* name) {
  return resource::loader::prefix_locator(l, name);
}

// Only builds the table; the set functions run later from main. They capture file names and kinds
// by value, because the locals here are gone by then. dir has to be the folder where main puts
// attached.csv and user.xmp.
std::vector<doc_case> cases(const std::filesystem::path& dir) {
  std::vector<doc_case> out;
  out.push_back({"plain", [](auto&, auto&) {}, {}});
  out.push_back({"classic-xref", [](auto& d, auto&) { d.pdf_options.object_streams = false; }, {}});
  for (auto [kind, name] : {std::pair{profile_kind::pdfa_1a, "pdfa-1a"}, std::pair{profile_kind::pdfa_1b, "pdfa-1b"},
                            std::pair{profile_kind::pdfa_2a, "pdfa-2a"}, std::pair{profile_kind::pdfa_2b, "pdfa-2b"},
                            std::pair{profile_kind::pdfa_3a, "pdfa-3a"}, std::pair{profile_kind::pdfa_3b, "pdfa-3b"}}) {
    // False for the two PDF/A-1 kinds and true for the PDF/A-2 and -3 kinds, which are therefore
    // checked for an AF entry.
    const bool af = kind != profile_kind::pdfa_1a && kind != profile_kind::pdfa_1b;
    expectations e;
    e.identification = claims::pdfa;
    e.identified_pdfa = true;
    e.pdfa_af = af;
    out.push_back({name, [kind](auto& d, auto&) { d.pdf_options.pdf_profile = pdf::profile::make(kind); }, e});
  }
  {
    expectations e;
    e.identification = claims::pdfua;
    out.push_back({"pdfua-1",
                   [](auto& d, auto&) { d.pdf_options.pdf_profile = pdf::profile::make(profile_kind::pdfua_1); }, e});
  }
  {
    expectations e;
    e.identification = claims::pdfa_pdfua;
    e.identified_pdfa = e.pdfa_af = true;
    out.push_back({"pdfa-2a+pdfua-1",
                   [](auto& d, auto&) {
                     d.pdf_options.pdf_profile =
                         pdf::profile::make(profile_kind::pdfa_2a, pdf::profile::maybe_pdfua::yes_pdfua_1);
                   },
                   e});
  }
  // These cases also name a CMYK profile as output intent, found through the loader that main
  // passes in.
  for (auto [kind, name] : {std::pair{profile_kind::pdfx_1a_2001, "pdfx-1a-2001"},
                            std::pair{profile_kind::pdfx_1a_2003, "pdfx-1a-2003"},
                            std::pair{profile_kind::pdfx_3_2002, "pdfx-3-2002"},
                            std::pair{profile_kind::pdfx_3_2003, "pdfx-3-2003"}, std::pair{profile_kind::pdfx_4, "pdfx-4"}}) {
    expectations e;
    e.pdfx = true;
    // PDF/X-1a allows CMYK alone: it is claimed, like PDF/X-3, because the
    // output intent gives the converter the pages are converted with.
    e.identification = kind == profile_kind::pdfx_4 ? claims::pdfx_info_xmp : claims::pdfx_info;
    out.push_back({name,
                   [kind](auto& d, auto& l) {
                     d.pdf_options.pdf_profile = pdf::profile::make(kind);
                     d.pdf_options.pdf_output_intent = data_file(l, "icc/ISOcoated_v2_300_bas.icc");
                   },
                   e});
  }
  {
    expectations e;
    e.encrypted = true;
    out.push_back({"encrypted",
                   [](auto& d, auto&) {
                     d.pdf_options.encrypt = true;
                     // Only an owner password is set. main opens the file with the same literal
                     // \"owner\", so the two must agree.
                     d.pdf_options.encrypt_info.owner_password = "owner";
                   },
                   e});
  }
  {
    expectations e;
    e.attachments = true;
    const std::string file = (dir / "attached.csv").string();
    out.push_back({"attachments",
                   [file](auto& d, auto&) {
                     d.pdf_options.attach = {{resource::locator::parse_absolute("file://" + file), "table.csv", "a table"}};
                     d.pdf_options.pdf_page_mode = metadata::pdf_page_mode::show_attachments;
                   },
                   e});
  }
  {
    expectations e;
    e.labels = true;
    out.push_back({"labels",
                   [](auto& d, auto&) {
                     // Changes the labels of the first two pages and leaves the third as it was,
                     // so the base document must keep at least two pages.
                     d.page_labels[0].second = pack::page_label{std::nullopt, pack::page_label_numbering{
                                                                                 pack::page_label_counter_style::lower_roman, 0}};
                     d.page_labels[1].second = pack::page_label{"A-", std::nullopt};
                   },
                   e});
  }
  {
    expectations e;
    e.outline = true;
    out.push_back({"outline",
                   [](auto& d, auto&) {
                     d.bookmarks = {{"First", links::pdf_bookmark_state::open, links::internal{1, 800}, {},
                                     {{"Inner", links::pdf_bookmark_state::closed, links::internal{2, 400}, {}, {}}}},
                                    {"Web", links::pdf_bookmark_state::open,
                                     links::external{resource::locator::parse_absolute("https://example.com/")}, {}, {}}};
                   },
                   e});
  }
  {
    expectations e;
    e.dests = true;
    out.push_back({"destinations",
                   [](auto& d, auto&) {
                     // The two names are not in alphabetical order, so the case does not depend on
                     // sorted input. The link added below goes to a position directly and not
                     // through either name.
                     d.destinations = {{"second", {2, 500}}, {"first", {1, 700.5}}};
                     links::link l;
                     l.id = ids.new_link_id();
                     l.target = links::internal{3, 100};
                     l.link_pos = {72, 700};
                     l.link_size = {100, 14};
                     d.pages_with_annots[0].second.page_links = {l};
                   },
                   e});
  }
  {
    expectations e;
    e.open_action = true;
    out.push_back({"open-actions",
                   [](auto& d, auto&) {
                     d.pdf_options.pdf_open_action = {metadata::zoom{metadata::zoom_percent{150}}};
                     d.pdf_options.pdf_display_doc_title = true;
                     // A script is acceptable here because the case claims no PDF/A; under PDF/A
                     // the qpdf check rejects a JavaScript entry.
                     d.pdf_options.pdf_event_scripts = {{metadata::pdf_event::will_print, metadata::script_string{"1;"}}};
                   },
                   e});
  }
  {
    // The user's file brings only a rights statement, yet the result must still identify itself as
    // PDF/A. The case thus shows that the user's metadata and the writer's own are merged and
    // neither replaces the other.
    expectations e;
    e.identification = claims::pdfa;
    e.identified_pdfa = e.pdfa_af = true;
    e.user_rights = "Rights from a user file";
    const std::string file = (dir / "user.xmp").string();
    out.push_back({"user-xmp",
                   [file](auto& d, auto&) {
                     d.pdf_options.pdf_profile = pdf::profile::make(profile_kind::pdfa_2b);
                     d.pdf_options.pdf_xmp = metadata::pdf_xmp_url{resource::locator::parse_absolute("file://" + file)};
                   },
                   e});
  }
  return out;
}

// Gives the empty string when the record is no object or lacks the key, which callers take to mean
// that the tag is absent. Strings come back unescaped; other values come back as JSON text, so a
// list of keywords reads [\"pdf\",\"test\"].
std::string exif_tag(const json::json& record, const std::string& key) {
  const auto* m = record.get_map();
  if (!m) return {};
  auto it = m->find(key);
  if (it == m->end()) return {};
  if (const auto* s = it->second.get_string()) return json::unescape_string(*s);
  return json::to_string(it->second);
}

// Info and XMP say the same, and the file claims what it should.
void check_agreement(tally& t, const doc_case& c, const json::json& record) {
  // Collects each disagreement and makes one check at the end, so a failing case reports all of
  // them together.
  std::string why;
  auto tag = [&](const char* key) { return exif_tag(record, key); };
  // Without a profile a file may have no packet. The comparison with Info is made only if a
  // producer or title shows that there is one; the identification checks below run either way.
  const bool has_xmp = !tag("XMP-pdf:Producer").empty() || !tag("XMP-dc:Title").empty();
  if (has_xmp) {
    for (auto [info, xmp] : {std::pair{"PDF:Title", "XMP-dc:Title"}, std::pair{"PDF:Author", "XMP-dc:Creator"},
                             std::pair{"PDF:Subject", "XMP-dc:Description"}, std::pair{"PDF:Producer", "XMP-pdf:Producer"},
                             std::pair{"PDF:CreateDate", "XMP-xmp:CreateDate"}, std::pair{"PDF:ModifyDate", "XMP-xmp:ModifyDate"}})
      if (tag(info) != tag(xmp)) why += std::string(" ") + info + " \"" + tag(info) + "\" but " + xmp + " \"" + tag(xmp) + "\";";
    // XMP holds the keywords as one string joined with a comma and a space, unlike the list that
    // exiftool makes of the Info entry.
    if (tag("XMP-pdf:Keywords") != "pdf, test") why += " XMP keywords \"" + tag("XMP-pdf:Keywords") + "\";";
  }
  const claims e = c.expect.identification;
  const bool pdfa = !tag("XMP-pdfaid:Part").empty(), pdfua = !tag("XMP-pdfuaid:Part").empty(),
             info_x = !tag("PDF:GTS_PDFXVersion").empty(), xmp_x = !tag("XMP-pdfxid:GTS_PDFXVersion").empty();
  // Comparing for inequality catches both a missing claim and one the document should not make.
  // The three checks after it work alike.
  if (pdfa != (e == claims::pdfa || e == claims::pdfa_pdfua)) why += " PDF/A identification;";
  if (pdfua != (e == claims::pdfua || e == claims::pdfa_pdfua)) why += " PDF/UA identification;";
  if (info_x != (e == claims::pdfx_info || e == claims::pdfx_info_xmp)) why += " PDF/X identification in Info;";
  if (xmp_x != (e == claims::pdfx_info_xmp)) why += " PDF/X identification in XMP;";
  if (!c.expect.user_rights.empty() && tag("XMP-dc:Rights") != c.expect.user_rights)
    why += " rights from the user file \"" + tag("XMP-dc:Rights") + "\";";
  if (c.expect.pdfx && tag("PDF:Trapped") != "false") why += " Trapped \"" + tag("PDF:Trapped") + "\";";
  t.check(why.empty(), c.name + " Info and XMP", why);
}

// The packet as the file holds it: an uncompressed stream from its
// processing instruction to the closing one.
std::optional<std::string> packet_in(const std::string& pdf) {
  // The end is searched for from the beginning found, so an earlier closing instruction is not
  // taken. Either part missing means no packet. The length includes the closing instruction: from
  // 100 to 400 with its 19 characters, 319 bytes are returned.
  const auto begin = pdf.find("<?xpacket begin=");
  const std::string end_pi = "<?xpacket end=\"r\"?>";
  const auto end = pdf.find(end_pi, begin == std::string::npos ? 0 : begin);
  if (begin == std::string::npos || end == std::string::npos) return std::nullopt;
  return pdf.substr(begin, end + end_pi.size() - begin);
}

}  // namespace

int main(int argc, char** argv) {
  // The attachment and the user XMP file are named by file:// URLs built
  // from this folder, which must therefore be absolute: a relative default
  // would read as a host name.
  const std::filesystem::path dir = std::filesystem::absolute(argc > 1 ? argv[1] : "pdf_documents_out");
  std::filesystem::create_directories(dir);
  {
    // The attachment has to exist before the cases run, since the document names it only by URL.
    std::FILE* f = std::fopen((dir / "attached.csv").c_str(), "w");
    std::fputs("a,b\n1,2\n", f);
    std::fclose(f);
  }
  // Each group of checks is run or skipped as a whole, so poppler counts as present only when both
  // its tools are.
  const bool qpdf = have("qpdf"), poppler = have("pdftotext") && have("pdfinfo"), mupdf = have("mutool"),
             exiftool = have("exiftool");
  tally t;
  // The user's XMP file is made by exiftool, an implementation of its own.
  if (exiftool) {
    // exiftool does not overwrite an existing file given with -o, so the one from an earlier run
    // has to go first.
    std::filesystem::remove(dir / "user.xmp");
    run({"exiftool", "-q", "-o", (dir / "user.xmp").string(), "-XMP-dc:Rights=Rights from a user file"},
        (dir / "user-xmp-made").string());
  }
  for (const doc_case& c : cases(dir)) {
    if (!c.expect.user_rights.empty() && !exiftool) {
      t.skip(c.name, "exiftool is not installed to make the user XMP file");
      continue;
    }
    // Made anew for each case, so that the log lines shown for a failed write belong to that case.
    kept_log log;
    auto loader = make_loader(log.handle);
    text_painter painter;
    writepdf::unbuilt_page_rasteriser rasteriser;
    const auto ctx = test_context(log.handle, loader, painter, rasteriser);
    auto doc = base_document();
    c.set(doc, loader);
    const std::string file = (dir / (c.name + ".pdf")).string();
    const std::string scratch = (dir / c.name).string();
    // Removes the result of an earlier run; otherwise a write that leaves no file could be
    // followed by checks of the old one.
    std::filesystem::remove(file);
    bool written = false;
    // An exception is recorded as a failed check and the loop goes on with the next case. A plain
    // false takes the branch below, which reports the log lines in place of the exception's text.
    try {
      written = writepdf::write_pdf_file(ctx, file, doc, metadata::identify_pdf_profile::may_identify_pdf_profile);
    } catch (const std::exception& e) {
      t.check(false, c.name + " write", e.what());
      continue;
    }
    if (!written) {
      std::string lines;
      for (const auto& l : log.lines) lines += l + "\n";
      t.check(false, c.name + " write", lines);
      continue;
    }
    // An empty password doubles as the sign of an unencrypted file in the rest of the loop.
    const std::string pw = c.expect.encrypted ? "owner" : "";

    if (!qpdf) {
      t.skip(c.name + " qpdf", "qpdf is not installed");
    } else {
      std::vector<std::string> check{"qpdf"};
      if (!pw.empty()) check.push_back("--password=" + pw);
      check.insert(check.end(), {"--check", file});
      tool_run r = run(check, scratch);
      // A warning counts as a failure too, so both output streams are searched besides the status.
      t.check(r.status == 0 && r.out.find("WARNING") == std::string::npos && r.err.find("WARNING") == std::string::npos,
              c.name + " qpdf --check", r.out + r.err);
      std::vector<std::string> json_args{"qpdf"};
      if (!pw.empty()) json_args.push_back("--password=" + pw);
      json_args.insert(json_args.end(), {"--json", file});
      tool_run j = run(json_args, scratch);
      // Looks for the quoted key anywhere in the JSON text, so it tells that an entry exists but
      // not in which object. The closing quote keeps \"/Dests\" from matching a longer key.
      auto has = [&](const std::string& key) { return j.out.find("\"" + key + "\"") != std::string::npos; };
      const auto& e = c.expect;
      std::string why;
      if (j.status != 0) why += " qpdf --json failed;";
      if (e.identified_pdfa && (has("/Encrypt") || has("/JavaScript"))) why += " Encrypt or JavaScript under PDF/A;";
      if (e.identified_pdfa && !has("/OutputIntents")) why += " no OutputIntents;";
      if (e.pdfa_af && !has("/AF")) why += " no AF;";
      if (e.pdfx && !(has("/TrimBox") && has("/Trapped") && has("/OutputIntents"))) why += " PDF/X entries missing;";
      // The base document has no annotations, and for PDF/X none may come in by way of the writer
      // either.
      if (e.pdfx && has("/Annots")) why += " annotations under PDF/X;";
      if (e.encrypted != (j.out.find("\"encrypted\": true") != std::string::npos)) why += " encryption;";
      if (e.attachments != has("/EmbeddedFiles")) why += " EmbeddedFiles;";
      if (e.labels != has("/PageLabels")) why += " PageLabels;";
      if (e.outline != has("/Outlines")) why += " Outlines;";
      if (e.dests != has("/Dests")) why += " Dests;";
      if (e.open_action != has("/OpenAction")) why += " OpenAction;";
      t.check(why.empty(), c.name + " qpdf --json", why);
    }

    if (!poppler) {
      t.skip(c.name + " poppler", "pdfinfo or pdftotext is not installed");
    } else {
      std::vector<std::string> pwargs;
      if (!pw.empty()) pwargs = {"-opw", pw};
      std::vector<std::string> info{"pdfinfo"};
      info.insert(info.end(), pwargs.begin(), pwargs.end());
      info.push_back(file);
      tool_run i = run(info, scratch);
      // The expected text includes pdfinfo's column spacing and the line end, so a count of 30
      // pages would not pass for 3. Anything on the error stream fails the check.
      t.check(i.status == 0 && i.err.empty() && i.out.find("Pages:           3\n") != std::string::npos &&
                  i.out.find("Title:           Conformance document\n") != std::string::npos,
              c.name + " pdfinfo", i.out + i.err);
      std::vector<std::string> text{"pdftotext"};
      text.insert(text.end(), pwargs.begin(), pwargs.end());
      text.insert(text.end(), {file, "-"});
      tool_run x = run(text, scratch);
      // Finding the text of the third page shows that the last page can be read, too.
      t.check(x.status == 0 && x.err.empty() && x.out.find("Page 3 of the test document") != std::string::npos,
              c.name + " pdftotext", x.out + x.err);
    }

    if (!mupdf) {
      t.skip(c.name + " mupdf", "mutool is not installed");
    } else {
      std::vector<std::string> pwargs;
      if (!pw.empty()) pwargs = {"-p", pw};
      std::vector<std::string> draw{"mutool", "draw", "-q", "-F", "txt", "-o", "-"};
      draw.insert(draw.end(), pwargs.begin(), pwargs.end());
      draw.push_back(file);
      tool_run x = run(draw, scratch);
      // A notice that mupdf prints is filtered out first; whatever remains on the error stream is
      // a failure.
      t.check(x.status == 0 && without_mupdf_notice(x.err).empty() &&
                  x.out.find("Page 2 of the test document") != std::string::npos,
              c.name + " mutool draw", x.out + x.err);
    }

    if (!exiftool) {
      t.skip(c.name + " exiftool", "exiftool is not installed");
    } else if (!pw.empty()) {
      // exiftool reads no encrypted Info without the user password, and these
      // files have none to give: its check is the unencrypted cases'.
    } else {
      // -j gives a list with one record for the file, -a keeps duplicate tags, and -G1 puts the
      // group in the key, which is why the keys read PDF:Title and XMP-dc:Title.
      tool_run x = run({"exiftool", "-j", "-a", "-G1", file}, scratch);
      auto parsed = json::parse_string(x.out);
      const json::json* record = nullptr;
      if (parsed && parsed->get_list() && !parsed->get_list()->empty()) record = &parsed->get_list()->front();
      std::string why;
      if (!record) why = "no JSON from exiftool: " + x.out + x.err;
      else {
        // exiftool splits the keywords at their commas.
        for (auto [key, value] : {std::pair{"PDF:Title", "Conformance document"}, std::pair{"PDF:Author", "Zelvar tests"},
                                  std::pair{"PDF:Subject", "PDF assembly"}, std::pair{"PDF:Keywords", "[\"pdf\",\"test\"]"}})
          if (exif_tag(*record, key) != value) why += std::string(" ") + key + " is \"" + exif_tag(*record, key) + "\";";
        // The producer is searched for the name and not compared in full, so it may carry more
        // text.
        if (exif_tag(*record, "PDF:Producer").find("Zelvar") == std::string::npos) why += " no producer;";
      }
      t.check(why.empty(), c.name + " exiftool", why);
      // Without a record the check above has already failed, and there is nothing to compare.
      if (record) check_agreement(t, c, *record);
    }

    // The metadata packet, when the file has one and it can be read as it is.
    const auto packet = pw.empty() ? packet_in(slurp(file)) : std::nullopt;
    // A document with any profile must have a packet. For one without a profile a missing packet
    // is no error, and the checks below are passed over.
    if (doc.pdf_options.pdf_profile && pw.empty()) t.check(packet.has_value(), c.name + " packet", "no XMP packet");
    if (packet) {
      if (!poppler) {
        t.skip(c.name + " pdfinfo -meta", "pdfinfo is not installed");
      } else {
        tool_run m = run({"pdfinfo", "-meta", file}, scratch);
        // pdfinfo ends what it prints with a line feed of its own.
        std::string shown = m.out;
        // packet_in ends at the closing instruction, so the packet itself has no final line feed
        // and exactly one is taken off. The comparison is then byte for byte.
        if (shown.ends_with("\n") && !packet->ends_with("\n")) shown.pop_back();
        t.check(m.status == 0 && shown == *packet, c.name + " pdfinfo -meta", "printed:\n" + m.out);
      }
      const std::string packet_file = scratch + ".xmp";
      {
        std::ofstream f(packet_file, std::ios::binary);
        f << *packet;
      }
      if (!have("xmllint")) {
        t.skip(c.name + " xmllint", "xmllint is not installed");
      } else {
        // With --noout xmllint prints nothing for well-formed input, so the error stream must be
        // empty. The inner block above has closed the file by now, and its bytes are on disk.
        tool_run x = run({"xmllint", "--noout", "--nonet", packet_file}, scratch);
        t.check(x.status == 0 && x.err.empty(), c.name + " xmllint", x.err);
      }
      auto model = xmp::read_xmp_bytes(log.handle, resource::locator::parse_absolute("file://" + packet_file),
                                       bytes::from_string(*packet));
      // Reading the packet and writing it again must give the same bytes, so anything the reader
      // drops or the writer orders differently shows up. The model is tested first because it is
      // empty when the packet cannot be read.
      t.check(model && xmp::xmp_packet(*model) == *packet, c.name + " packet read back",
              model ? xmp::xmp_packet(*model) : std::string("unreadable"));
    }
  }
  // The tally's result becomes the exit status of the program.
  return t.finish("pdf_documents");
}
