#pragma once
// Whole documents through the pagination driver: small HTML documents styled
// (without the default style sheet), prepared and paginated by pack_docs
// with the job's installed fonts, and a print of what each page holds: the
// text of its lines in tree order with their baselines, and its margin
// boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/pagination/pack_docs.h"
#include "styled_docs.h"

namespace zelvar::pack::test {

// The job's fonts as a conversion sets them up: the installed fonts under
// the default font sheet of the data folder, which stands for the
// installation prefix.
const fonts::fonts& layout_fonts();
// Another context made the same way, for documents that load and use its
// faces first, as a conversion's do. It logs at the default verbosity, as a
// conversion does unless asked for more: at the debug level the fonts also
// log each request as they first resolve it.
fonts::fonts fresh_layout_fonts();

struct packed_docs {
  std::vector<styledom::styled_doc> styled;
  prepack::prepared prepared;
  pack_docs_result result;
};

// Each body in a document of its own under `css`; `totals` are the page
// totals of an earlier pass.
packed_docs paginate(const std::vector<std::string>& bodies, const std::string& css,
                     const std::vector<std::int64_t>& totals = {1});
// The same with the given fonts.
packed_docs paginate_with(const fonts::fonts& f, const std::vector<std::string>& bodies, const std::string& css,
                          const std::vector<std::int64_t>& totals = {1});

// `n` numbered paragraphs of a few lines each on a narrow page.
std::string paragraphs(int n);

// One line of a page: its text and where its baseline starts.
struct line_print {
  std::string text;
  double x = 0, base = 0;
};

// The lines of a page's body (flow, floats, footnotes, positioned boxes;
// an inline block's lines are read into its line's text) in tree order.
std::vector<line_print> page_lines(const packed_page& p);
// The texts alone, page by page.
std::vector<std::vector<std::string>> page_texts(const pack_docs_result& r);
// Every word that starts with `stem` and a digit ("n12" for "n"), page by
// page in tree order.
std::vector<std::string> words_of(const pack_docs_result& r, const std::string& stem);

// A margin box with content: its region's name ("top-center"), its text,
// its border box and where its first line's baseline starts.
struct margin_print {
  std::string region;
  std::string text;
  double x = 0, y = 0, w = 0, h = 0;
  double line_x = 0, line_base = 0;
};
std::vector<margin_print> margin_prints(const packed_page& p);

}  // namespace zelvar::pack::test
