// Page floats that wait: each is tried again at every float met and every
// page start. A try that can only fail as before must not pack the float's
// block again, and no float may be lost or moved by that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/furniture/page_floats.h"
#include "pack/wire/wire.h"
#include "paginate_fixture.h"

namespace zelvar::pack {
namespace {

const std::string base_css =
    "head { display: none } html, body, div, p { display: block; margin: 0 }"
    " body { font-size: 10pt; line-height: 20pt }";

using test::words_of;

std::vector<std::string> numbered(const std::string& stem, int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

class WaitingFloats : public ::testing::Test {
 protected:
  void SetUp() override { wire::install_stages(); }
};

// Hundreds of top floats in a row, with no flow between them: all are met on
// the first page and wait, a page's worth placed at each page start. Each
// waiting float is packed about once per page; trying all of them again at
// every float met made it some ten times that.
TEST_F(WaitingFloats, AreNotPackedAgainForEveryFloatMet) {
  const int n = 300;
  std::string body;
  for (int i = 1; i <= n; ++i) body += "<div class=f>f" + std::to_string(i) + "</div>";
  for (const char* fill : {"prefer-fill", "prefer-balance"}) {
    SCOPED_TRACE(fill);
    const std::string css = base_css + " @page { zelvar-page-fill: " + fill + " } .f { float: top; height: 30px }";
    const std::int64_t before = page_floats::float_packings();
    const auto p = test::paginate({body}, css);
    const std::int64_t packings = page_floats::float_packings() - before;
    ASSERT_EQ(words_of(p.result, "f"), numbered("f", n));
    const auto pages = static_cast<std::int64_t>(p.result.pages.size());
    EXPECT_GE(pages, 10);
    EXPECT_LE(packings, 4 * n * pages) << pages << " pages";
  }
}

// Tries that must not be answered from an earlier one: the room left by
// the flow changes between them, floats taller than the rest of a page
// wait among paragraphs, bottom floats wait beside top ones.
// Every float and paragraph lands once, in order, a float never before
// its paragraph's page.
TEST_F(WaitingFloats, LandOnceAndInOrder) {
  struct doc_case {
    const char* what;
    const char* css;
    const char* cls;
  };
  const doc_case cases[] = {
      {"tall top floats", ".f { float: top; height: 500px }", "f"},
      {"top and bottom", ".f { float: top; height: 300px } .b { float: bottom; height: 300px }", "b"},
      {"clear end", ".f { float: top; height: 200px; clear: end }", "f"},
  };
  const int n = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    for (int i = 1; i <= n; ++i) {
      const std::string k = std::to_string(i);
      const std::string cls = i % 2 ? "f" : c.cls;
      body += "<p>p" + k + " words words words words words words words words</p><div class=" + cls + ">f" + k + "</div>";
    }
    const auto p = test::paginate({body}, base_css + " " + c.css);
    ASSERT_EQ(words_of(p.result, "p"), numbered("p", n));
    std::vector<std::string> floats = words_of(p.result, "f");
    std::vector<std::size_t> float_page(n + 1, 0), para_page(n + 1, 0);
    for (std::size_t k = 0; k < p.result.pages.size(); ++k) {
      pack_docs_result one;
      one.pages.push_back(p.result.pages[k]);
      for (const auto& w : words_of(one, "f")) float_page[std::stoul(w.substr(1))] = k;
      for (const auto& w : words_of(one, "p")) para_page[std::stoul(w.substr(1))] = k;
    }
    std::sort(floats.begin(), floats.end(), [](const std::string& a, const std::string& b) {
      return std::stoi(a.substr(1)) < std::stoi(b.substr(1));
    });
    ASSERT_EQ(floats, numbered("f", n));
    for (int i = 1; i <= n; ++i) EXPECT_GE(float_page[i], para_page[i]) << "float " << i;
  }
}

}  // namespace
}  // namespace zelvar::pack
