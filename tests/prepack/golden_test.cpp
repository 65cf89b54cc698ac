// Golden documents: every golden/NAME.html beside this file is styled,
// prepared by the driver and printed with its canvas style and page
// sections (see prepared_dump.h), and the print must equal golden/NAME.txt. Each document holds one group of rules, with a comment
// per case saying what the print shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "prepared_dump.h"

namespace zelvar::prepack {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Golden, Documents) {
  const char* src = std::getenv("ZELVAR_SOURCE_DIR");
  const fs::path dir = fs::path(src != nullptr ? src : ".") / "tests" / "prepack" / "golden";
  ASSERT_TRUE(fs::is_directory(dir)) << dir << " not found: set ZELVAR_SOURCE_DIR to the source tree";
  std::vector<fs::path> docs;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".html") docs.push_back(e.path());
  std::sort(docs.begin(), docs.end());
  ASSERT_FALSE(docs.empty());
  for (const auto& html : docs) {
    fs::path expected = html;
    expected.replace_extension(".txt");
    const std::string got = test_dump::dump_prepared(test_dump::styled(read_all(html)));
    if (!fs::exists(expected)) {
      ADD_FAILURE() << expected << " missing; the print is:\n" << got;
      continue;
    }
    EXPECT_EQ(got, read_all(expected)) << html.filename();
  }
}

}  // namespace
}  // namespace zelvar::prepack
