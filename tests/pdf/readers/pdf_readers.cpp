// Writes PDF files through the model in every variant the writer offers and
// asks the PDF readers Debian packages whether they open them cleanly: qpdf
// checks the structure, poppler and mupdf extract the text. A reader that is
// not installed skips its checks, named. Prints
// "pdf_readers: N passed, M failed, K skipped".
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "pdf/file.h"
#include "pdf/security.h"
#include "sample.h"
#include "support/tools.h"

namespace {

using namespace zelvar;
using namespace zelvar::test;
using pdf::pdf_version;

// One file to write, together with what the readers must report about it. The passwords repeat
// those inside options.encryption, as main puts them on the readers' command lines; the two copies
// must agree or the readers cannot open the file. The revision is stated by hand, so it checks the
// writer's choice of cipher and does not follow from it.
struct variant {
  std::string name;
  pdf::test::sample_options options;
  std::string user, owner;  // passwords; empty: none
  int revision = 0;         // expected R, 0 when not encrypted
};

variant make(std::string name, pdf_version version, bool objstm, bool compress, std::optional<pdf::encrypt> e,
             std::string user, std::string owner, int revision) {
  variant v;
  v.name = std::move(name);
  v.options.version = version;
  v.options.object_streams = objstm;
  v.options.compress = compress;
  v.options.encryption = std::move(e);
  v.user = std::move(user);
  v.owner = std::move(owner);
  v.revision = revision;
  return v;
}

// Fifteen variants: four unencrypted, six with RC4, four with AES and object streams, and one with
// AES and a classic cross-reference table. The name becomes both the file name and the label of
// the checks, so it must be unique; a duplicate would overwrite the earlier file.
std::vector<variant> variants() {
  std::vector<variant> v;
  for (bool compress : {true, false}) {
    std::string c = compress ? "-flate" : "-plain";
    v.push_back(make("1.4-classic" + c, pdf_version::pdf_1_4, false, compress, std::nullopt, "", "", 0));
    v.push_back(make("1.5-objstm" + c, pdf_version::pdf_1_5, true, compress, std::nullopt, "", "", 0));
  }
  // An empty password stays unset in the options and is not passed as an empty string. Printing is
  // forbidden in each encrypted variant, and the permission values checked in main depend on that.
  auto enc = [](pdf::key_bits bits, const char* user, const char* owner) {
    pdf::encrypt e;
    e.key_bits = bits;
    if (*user) e.user_password = user;
    if (*owner) e.owner_password = owner;
    e.permissions.can_print = pdf::permit::disallowed;
    return e;
  };
  using kb = pdf::key_bits;
  for (pdf_version ver : {pdf_version::pdf_1_4, pdf_version::pdf_1_5}) {
    bool objstm = ver == pdf_version::pdf_1_5;
    std::string base = objstm ? "1.5-objstm" : "1.4-classic";
    // The user password holds a character outside ASCII, written as two UTF-8 bytes, so the
    // conversion of passwords is exercised as well.
    v.push_back(make(base + "-rc4-40", ver, objstm, true, enc(kb::key_bits_40, "u\xC3\xA9", "owner"), "u\xC3\xA9",
                     "owner", 2));
    v.push_back(make(base + "-rc4-128", ver, objstm, true, enc(kb::key_bits_128, "user", "owner"), "user", "owner", 3));
    // Encrypted without any password: the readers must open it with no password argument.
    v.push_back(make(base + "-rc4-128-nopw", ver, objstm, false, enc(kb::key_bits_128, "", ""), "", "", 3));
  }
  for (pdf_version ver : {pdf_version::pdf_1_6, pdf_version::pdf_1_7}) {
    std::string base = ver == pdf_version::pdf_1_6 ? "1.6-objstm" : "1.7-objstm";
    v.push_back(make(base + "-aes", ver, true, true, enc(kb::key_bits_128, "user", "owner"), "user", "owner", 4));
    // Asks for 40 bits but expects revision 4, since from PDF 1.6 on the writer encrypts with
    // 128-bit AES whatever key size is requested. With only an owner password set, the readers are
    // given that one.
    v.push_back(make(base + "-aes-from40", ver, true, false, enc(kb::key_bits_40, "", "own\xE2\x82\xAC"), "",
                     "own\xE2\x82\xAC", 4));
  }
  v.push_back(make("1.6-classic-aes", pdf_version::pdf_1_6, false, true, enc(kb::key_bits_128, "user", ""), "user", "",
                   4));
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = argc > 1 ? argv[1] : "pdf_readers_out";
  std::filesystem::create_directories(dir);
  // pdfinfo and pdftotext are checked as a pair; if either is missing, both poppler checks are
  // skipped.
  const bool qpdf = have("qpdf"), poppler = have("pdftotext") && have("pdfinfo"), mupdf = have("mutool");
  tally t;
  for (const variant& v : variants()) {
    std::string file = (dir / (v.name + ".pdf")).string();
    std::string scratch = (dir / v.name).string();
    try {
      // The order matters: write through the buffer, close it, then commit the file. The readers
      // run on it only after the commit has succeeded.
      auto out = bulkio::file::output_file::open(file);
      if (!out) throw std::runtime_error(out.message());
      bulkio::buffer::bulkio_buffer b(&(*out)->out(), 65536);
      pdf::test::write_sample(b, v.options);
      b.close();
      auto done = (*out)->commit();
      if (!done) throw std::runtime_error(done.message());
    } catch (const std::exception& e) {
      // A failed write counts as one failed check and drops the reader checks of this variant; the
      // loop goes on with the next.
      t.check(false, v.name + " write", e.what());
      continue;
    }
    // A stream's dictionary stays readable even when its data is compressed or encrypted, so a
    // search of the raw bytes finds the key.
    if (v.options.object_streams)
      t.check(slurp(file).find("/Extends ") != std::string::npos, v.name + " chained object streams",
              "no object stream extends another");
    // Readers that need a password get the user one, or the owner one when
    // there is no user password.
    std::string pw = v.user.empty() ? v.owner : v.user;

    if (!qpdf) {
      t.skip(v.name + " qpdf", "qpdf is not installed");
    } else {
      std::vector<std::string> args{"qpdf"};
      if (!pw.empty()) args.push_back("--password=" + pw);
      args.push_back("--check");
      args.push_back(file);
      tool_run r = run(args, scratch);
      // The exit status alone is not enough: the output must also hold no warning and must contain
      // qpdf's own success line.
      t.check(r.status == 0 && r.out.find("WARNING") == std::string::npos &&
                  r.err.find("WARNING") == std::string::npos && r.out.find("No syntax or stream encoding errors") != std::string::npos,
              v.name + " qpdf --check", "status " + std::to_string(r.status) + "\n" + r.out + r.err);
      // For revision 2 the print bit, worth 4, is cleared from -4, which gives -8. Later revisions
      // have a second bit for high-resolution printing, worth 2048, which is cleared too: -8 -
      // 2048 = -2056. The newline in the pattern keeps a longer number from matching.
      if (v.revision) {
        std::vector<std::string> a2{"qpdf"};
        if (!pw.empty()) a2.push_back("--password=" + pw);
        a2.push_back("--show-encryption");
        a2.push_back(file);
        tool_run e = run(a2, scratch);
        t.check(e.status == 0 && e.out.find("R = " + std::to_string(v.revision)) != std::string::npos &&
                    e.out.find(v.revision == 2 ? "P = -8\n" : "P = -2056\n") != std::string::npos && e.out.find("print low resolution: not allowed") != std::string::npos,
                v.name + " qpdf --show-encryption", e.out + e.err);
      }
    }

    if (!poppler) {
      t.skip(v.name + " poppler", "pdfinfo or pdftotext is not installed");
    } else {
      // poppler passes the argument's bytes on unchanged, so it gets the
      // password's PDFDocEncoding bytes.
      auto doc_bytes = [](const std::string& p) { return pdf::security::password_bytes(p).value(); };
      std::vector<std::string> pwargs;
      // poppler has separate options for the two kinds of password. With neither set, the list
      // stays empty and no option is passed.
      if (!v.user.empty()) pwargs = {"-upw", doc_bytes(v.user)};
      else if (!v.owner.empty()) pwargs = {"-opw", doc_bytes(v.owner)};
      std::vector<std::string> info{"pdfinfo"};
      info.insert(info.end(), pwargs.begin(), pwargs.end());
      info.push_back(file);
      tool_run i = run(info, scratch);
      // Anything on stderr fails the check, even when the exit status is 0.
      t.check(i.status == 0 && i.err.empty() && i.out.find("Pages:           1\n") != std::string::npos,
              v.name + " pdfinfo", i.out + i.err);
      std::vector<std::string> text{"pdftotext"};
      text.insert(text.end(), pwargs.begin(), pwargs.end());
      text.push_back(file);
      // The dash sends the text to stdout, where the check looks for it.
      text.push_back("-");
      tool_run x = run(text, scratch);
      t.check(x.status == 0 && x.err.empty() && x.out.find(pdf::test::sample_text) != std::string::npos,
              v.name + " pdftotext", x.out + x.err);
    }

    if (!mupdf) {
      t.skip(v.name + " mupdf", "mutool is not installed");
    } else {
      std::vector<std::string> pwargs;
      // mutool gets the password as the UTF-8 text of the variant, unlike poppler above.
      if (!pw.empty()) pwargs = {"-p", pw};
      std::vector<std::string> info{"mutool", "info"};
      info.insert(info.end(), pwargs.begin(), pwargs.end());
      info.push_back(file);
      tool_run i = run(info, scratch);
      // What is left of stderr once without_mupdf_notice has filtered it must be empty.
      t.check(i.status == 0 && without_mupdf_notice(i.err).empty(), v.name + " mutool info", i.out + i.err);
      std::vector<std::string> draw{"mutool", "draw", "-q", "-F", "txt", "-o", "-"};
      draw.insert(draw.end(), pwargs.begin(), pwargs.end());
      draw.push_back(file);
      tool_run x = run(draw, scratch);
      t.check(x.status == 0 && without_mupdf_notice(x.err).empty() && x.out.find(pdf::test::sample_text) != std::string::npos,
              v.name + " mutool draw", x.out + x.err);
    }
  }
  return t.finish("pdf_readers");
}
