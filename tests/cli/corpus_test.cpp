// Small realistic documents of the kinds people print (tests/cli/corpus/),
// converted by the built program. Those marked as converting must give a
// clean PDF with their text; the others must stop with a message naming
// what is not built yet, never crash, and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf_tools.h"
#include "run.h"
#include "support/pinned_fonts.h"

namespace zelvar::test {
namespace {

namespace fs = std::filesystem;

struct corpus_case {
  std::string file;
  std::string text;  // a phrase the PDF's text holds
  bool converts;     // false: may still stop on a stage not built yet
};

TEST(Corpus, EveryDocumentConvertsOrNamesWhatIsNotBuiltYet) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  ZELVAR_REQUIRE_PDF_TOOLS();
  const char* source = std::getenv("ZELVAR_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ZELVAR_SOURCE_DIR is not set: the corpus cannot be found";
  const fs::path corpus = fs::path(source) / "tests/cli/corpus";
  const std::vector<corpus_case> cases = {
      {"article.html", "Keeping of Bees", true},
      {"letter.html", "Dear Mr. Brown", true},
      {"invoice.html", "127.00", true},
      {"report-toc.html", "Annual Report", true},
      {"floats.html", "clears both floats", true},
      {"inline-blocks.html", "second card", true},
      {"flex.html", "Dashboard", true},
      {"footnotes.html", "second map survives", true},
      {"columns.html", "Village Gazette", true},
      {"images.html", "red rectangle", true},
      {"lists.html", "Preheat the oven", true},
      {"page-breaks.html", "Wide page", true},
      {"rtl.html", "English", true},
      {"cjk.html", "\u6625", true},
      {"forms.html", "Application", true},
  };
  // Every document in the folder is in the table.
  std::size_t documents = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) documents += entry.path().extension() == ".html";
  EXPECT_EQ(documents, cases.size());

  const folder dir;
  dir.write("red.png", solid_png(60, 30, 220, 30, 30));
  dir.write("green.png", solid_png(16, 16, 30, 180, 60));
  dir.write("blue.png", solid_png(24, 12, 40, 60, 210));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::copy_file(corpus / c.file, dir.at(c.file), fs::copy_options::overwrite_existing);
    fs::remove(dir.at("x.pdf"));
    run_setup setup;
    setup.directory = dir.path;
    setup.timeout_seconds = 120;
    const zelvar_run r = run_zelvar_with({c.file, "-o", "x.pdf"}, setup);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0) << r.err;
    if (r.exit_status == 0) {
      EXPECT_EQ(qpdf_problems(dir.at("x.pdf")), "");
      EXPECT_NE(pdf_text(dir.at("x.pdf")).find(c.text), std::string::npos);
    } else {
      EXPECT_FALSE(c.converts) << r.err;
      EXPECT_EQ(r.exit_status, 1) << r.err;
      EXPECT_NE(r.err.find("is not built yet"), std::string::npos) << r.err;
      EXPECT_FALSE(dir.exists("x.pdf"));
    }
  }
}

}  // namespace
}  // namespace zelvar::test
