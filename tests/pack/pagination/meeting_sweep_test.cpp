// A differential sweep, run by hand: every NAME.html (a body) in the
// folder ZELVAR_MEETING_SWEEP (with NAME.css beside it, if any) laid out
// with total fit's walks meeting the walk before and with each walked to
// its end; one line per document says whether the page texts agree and
// how the walks met, and the first page and line where they part. Run as
// ZELVAR_MEETING_SWEEP=/some/folder zelvar_tests_pack_pagination
// --gtest_also_run_disabled_tests --gtest_filter='*MeetingSweep*'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/totalfit/total_fit.h"
#include "pack/wire/wire.h"
#include "paginate_fixture.h"
#include "support/testdata.h"

namespace zelvar::pack {
namespace {

namespace fs = std::filesystem;

using pages = std::vector<std::vector<std::string>>;

pages laid_out(const std::string& body, const std::string& css, bool meeting) {
  total_fit::set_meeting(meeting);
  const auto r = test::paginate({body}, css);
  total_fit::set_meeting(true);
  return test::page_texts(r.result);
}

// "page P line L" of the first line that differs, or "" where none does.
std::string first_parting(const pages& a, const pages& b) {
  for (std::size_t p = 0; p < std::max(a.size(), b.size()); ++p) {
    const std::vector<std::string> none;
    const auto& x = p < a.size() ? a[p] : none;
    const auto& y = p < b.size() ? b[p] : none;
    for (std::size_t l = 0; l < std::max(x.size(), y.size()); ++l)
      if (l >= x.size() || l >= y.size() || x[l] != y[l])
        return "page " + std::to_string(p + 1) + " line " + std::to_string(l + 1) + ": [" +
               (l < x.size() ? x[l] : "") + "] / [" + (l < y.size() ? y[l] : "") + "]";
  }
  return "";
}

TEST(MeetingSweep, DISABLED_PagesAlikeWithWalksMetOrWalkedOn) {
  wire::install_stages();
  const char* dir = std::getenv("ZELVAR_MEETING_SWEEP");
  ASSERT_TRUE(dir) << "ZELVAR_MEETING_SWEEP names no folder";
  std::vector<fs::path> docs;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".html") docs.push_back(e.path());
  std::sort(docs.begin(), docs.end());
  const std::string base =
      "head { display: none } html, body, div, p { display: block; margin: 0 } body { font-size: 10pt } ";
  int parted = 0;
  for (const fs::path& doc : docs) {
    fs::path css_file = doc;
    css_file.replace_extension(".css");
    const std::string css = base + (fs::exists(css_file) ? zelvar::test::read_file(css_file.string()) : "");
    const std::string body = zelvar::test::read_file(doc.string());
    const pages off = laid_out(body, css, false);
    const total_fit::walk_counts b = total_fit::walk_counts_now();
    const pages on = laid_out(body, css, true);
    const total_fit::walk_counts a = total_fit::walk_counts_now();
    const std::string where = first_parting(off, on);
    if (!where.empty()) ++parted;
    std::printf("%s %s pages %zu/%zu met %lld moved %lld by_lines %lld apart %lld covered %lld exact %lld older %lld%s%s\n",
                where.empty() ? "same" : "DIFF", doc.filename().c_str(), off.size(), on.size(),
                static_cast<long long>(a.met - b.met), static_cast<long long>(a.met_moved - b.met_moved),
                static_cast<long long>(a.met_by_lines - b.met_by_lines),
                static_cast<long long>(a.met_apart - b.met_apart),
                static_cast<long long>(a.met_covered - b.met_covered),
                static_cast<long long>(a.met_exact - b.met_exact), static_cast<long long>(a.met_older - b.met_older),
                where.empty() ? "" : " at ", where.c_str());
    std::fflush(stdout);
  }
  EXPECT_EQ(parted, 0);
}

}  // namespace
}  // namespace zelvar::pack
