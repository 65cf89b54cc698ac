#pragma once
// What the end-to-end tests ask of a written PDF, through the Debian PDF
// tools (qpdf and poppler's pdftotext and pdfinfo), and the small images
// their fixtures are made of.
#include <optional>
#include <string>
#include <vector>

namespace zelvar::test {

// The first of the tools that is not installed; nothing when all are.
std::optional<std::string> missing_pdf_tool();

// qpdf's report when the file is not clean; empty when it is.
std::string qpdf_problems(const std::string& pdf);
// The text of every page, in reading order (pages end with a form feed).
std::string pdf_text(const std::string& pdf);
// The lines of every page as laid out, each without the spaces around it,
// blank lines left out. Unlike pdf_text's, a word hyphenated at a line's
// end stays in its two pieces.
std::vector<std::string> pdf_lines(const std::string& pdf);
// Each word with its page (from 1) and its box, in points from the
// page's top left, as pdftotext places it.
struct word_box {
  int page = 0;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::string word;
};
std::vector<word_box> pdf_word_boxes(const std::string& pdf);
// A field of pdfinfo's report ("Pages", "Title", "Page size"); empty when absent.
std::string pdf_info(const std::string& pdf, const std::string& field);

// The targets of the link annotations, as pdfinfo lists them, in page order.
std::vector<std::string> pdf_links(const std::string& pdf);

// The images pdfimages lists, as "width x height" in page order.
std::vector<std::string> pdf_images(const std::string& pdf);

// A PNG of one colour.
std::string solid_png(int width, int height, unsigned char r, unsigned char g, unsigned char b);

// Whether the texts appear in this order in `text`.
bool in_order(const std::string& text, const std::initializer_list<std::string>& parts);

}  // namespace zelvar::test

// Skips the current test, saying why, when a PDF tool is missing.
#define ZELVAR_REQUIRE_PDF_TOOLS()                                       \
  if (auto missing = ::zelvar::test::missing_pdf_tool()) {              \
    GTEST_SKIP() << *missing << " is not installed";                     \
  }
