// The bytes of a PDF depend on the document and the options, never on the
// run: not on the time, not on how many threads raster or download, and not
// on the order in which parallel downloads come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf_tools.h"
#include "run.h"
#include "support/pinned_fonts.h"
#include "test_server.h"

namespace zelvar::test {
namespace {

constexpr int image_count = 6;

std::string image_name(int i) { return "i" + std::to_string(i) + ".png"; }

std::string image_png(int i) {
  return solid_png(4 + 3 * i, 5 + 2 * i, static_cast<unsigned char>(40 * i), 90, static_cast<unsigned char>(200 - 30 * i));
}

// Text in several faces, images, a table, links and headings (bookmarks),
// over two pages.
std::string document() {
  std::string html =
      "<!DOCTYPE html><html lang=en><head><title>Same bytes</title><style>"
      "@page { size: A5; margin: 15mm } h1 { font-family: sans-serif } code { font-family: monospace }"
      "td { border: 1px solid #444; padding: 2pt } img { display: block; margin: 2pt }</style></head><body>"
      "<h1 id=top>Same bytes every run</h1><p>Plain, <b>bold</b>, <i>italic</i> and <code>mono</code> text "
      "with a <a href='#end'>link to the end</a>.</p><p>";
  for (int i = 0; i < image_count; ++i) html += "<img src='" + image_name(i) + "' alt='image " + std::to_string(i) + "'>";
  html += "</p><table><tr><th>Key<th>Value";
  for (int r = 0; r < 8; ++r) html += "<tr><td>row " + std::to_string(r) + "<td>" + std::to_string(r * r);
  html += "</table><h1 id=end style='break-before: page'>The end</h1><p>Back to <a href='#top'>the top</a>.</p>";
  for (int i = image_count - 1; i >= 0; --i) html += "<img src='" + image_name(i) + "'>";
  return html + "</body></html>";
}

// The PDF a run writes, or a description of why there is none.
std::string convert(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> all = {"--pdf-id=00112233445566778899aabbccddeeff", "-o", "-"};
  all.insert(all.end(), args.begin(), args.end());
  const zelvar_run r = run_zelvar(all, dir);
  if (r.exit_status != 0 || r.out.rfind("%PDF-", 0) != 0)
    return "no PDF: status " + std::to_string(r.exit_status) + "\n" + r.err;
  return r.out;
}

TEST(Determinism, ARepeatedRunAndAnyRasterThreadCountGiveTheSameBytes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  folder dir;
  write_file(dir.at("d.html"), document());
  for (int i = 0; i < image_count; ++i) write_file(dir.at(image_name(i)), image_png(i));
  const std::string first = convert({"d.html"}, dir.path);
  ASSERT_EQ(first.rfind("%PDF-", 0), 0u) << first;
  if (!missing_pdf_tool()) {
    // Every image is drawn twice, in two orders, so their numbering shows.
    write_file(dir.at("first.pdf"), first);
    EXPECT_EQ(pdf_images(dir.at("first.pdf")).size(), 2u * image_count);
  }
  // The same job again, and with one and with eight raster threads.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--raster-threads=1"}, {"--raster-threads=8"}}) {
    SCOPED_TRACE(options.empty() ? "again" : options.front());
    std::vector<std::string> args = options;
    args.push_back("d.html");
    EXPECT_TRUE(convert(args, dir.path) == first) << "the bytes differ";
  }
}

// The XMP DocumentID of a profile that carries one.
std::string document_id(const std::string& pdf) {
  const std::string open = "<xmpMM:DocumentID>";
  const auto at = pdf.find(open);
  if (at == std::string::npos) return "";
  return pdf.substr(at + open.size(), pdf.find('<', at + open.size()) - at - open.size());
}

// A fixed identifier fixes everything a profile adds: PDF/A files come out
// the same, and PDF/X-4's DocumentID is derived from the identifier (its
// dates are the conversion time, which the profile asks for).
TEST(Determinism, AFixedIdentifierFixesWhatTheProfilesAdd) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  folder dir;
  write_file(dir.at("d.html"), "<!DOCTYPE html><title>Profiles</title><p>Same identity every run.");
  for (const char* profile : {"--pdf-profile=PDF/A-1b", "--pdf-profile=PDF/A-2b"}) {
    SCOPED_TRACE(profile);
    const std::string first = convert({profile, "d.html"}, dir.path);
    ASSERT_EQ(first.rfind("%PDF-", 0), 0u) << first;
    EXPECT_TRUE(convert({profile, "d.html"}, dir.path) == first) << "the bytes differ";
  }
  const std::string x4 = convert({"--pdf-profile=PDF/X-4", "d.html"}, dir.path);
  const std::string id = document_id(x4);
  EXPECT_EQ(id.rfind("uuid:", 0), 0u) << x4.substr(0, 400);
  EXPECT_EQ(document_id(convert({"--pdf-profile=PDF/X-4", "d.html"}, dir.path)), id);
  // Another identifier, another DocumentID.
  const std::string other = convert({"--pdf-id=ffeeddccbbaa99887766554433221100", "--pdf-profile=PDF/X-4", "d.html"},
                                    dir.path);
  EXPECT_NE(document_id(other), id);
}

TEST(Determinism, ParallelDownloadsArrivingInAnyOrderGiveTheSameBytes) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::string html = document();
  // Images later in the document answer sooner, so parallel downloads
  // finish in the reverse of document order.
  test_server server([&html](const http_request& req) {
    http_reply reply;
    if (req.path == "/d.html") {
      reply.headers = {{"Content-Type", "text/html"}};
      reply.body = html;
      return reply;
    }
    for (int i = 0; i < image_count; ++i)
      if (req.path == "/" + image_name(i)) {
        reply.headers = {{"Content-Type", "image/png"}};
        reply.body = image_png(i);
        reply.delay_ms = 40 * (image_count - i);
        return reply;
      }
    reply.status = 404;
    return reply;
  });
  folder dir;
  const std::string url = server.url("/d.html");
  const std::string serial = convert({"--no-parallel-downloads", url}, dir.path);
  ASSERT_EQ(serial.rfind("%PDF-", 0), 0u) << serial;
  const std::string parallel = convert({"--parallel-downloads", url}, dir.path);
  EXPECT_TRUE(parallel == serial) << "the bytes differ";
  EXPECT_GE(server.count_for("/" + image_name(0)), 1);
}

}  // namespace
}  // namespace zelvar::test
