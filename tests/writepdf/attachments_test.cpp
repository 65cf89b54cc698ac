/*
 * Writes attachments into an in-memory PDF and loads document scripts, comparing the objects' text
 * and the logged warnings. Both tests read their files from a scratch directory through a loader
 * that shares the test's log.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/scratch.h"
#include "writepdf/attachments.h"
#include "writepdf/pdf_scripts.h"

namespace zelvar::test {
namespace {

namespace at = writepdf::attachments;
using pdf::profile::make;
using pdf::profile::profile_kind;

TEST(Attachments, NamesTypesAndProfileEntries) {
  kept_log log;
  auto loader = make_loader(log.handle);
  scratch_dir dir;
  const auto file = resource::locator::parse_absolute("file://" + dir.write("data/report.csv", "x"));
  const auto url = resource::locator::parse_absolute("data:text/plain,hello");
  {
    memory_pdf m;
    // The first attachment has no name, so the display form of its URL is used; the second has one
    // that wins over report.csv.
    auto written = at::write_attachments(log.handle, loader, fixed_time(), {{url, std::nullopt, "d"}, {file, "given.csv", ""}},
                                         m.w());
    ASSERT_EQ(written.filespecs.size(), 2u);
    const std::string display = resource::locator::url_display_string(url.locator_url);
    EXPECT_NE(m.object(1).find("/F (" + display + ")"), std::string::npos) << m.object(1);
    // The slash of the media type is written #2F, as a bare slash would start a new PDF name.
    // "hello" gives the size 5.
    EXPECT_NE(m.object(2).find("/Subtype /text#2Fplain\n/Params <</Size 5>>"), std::string::npos) << m.object(2);
    EXPECT_NE(m.object(4).find("/F (given.csv)"), std::string::npos);
    EXPECT_EQ(m.object(1).find("AFRelationship"), std::string::npos);
  }
  {  // PDF/A-3: dates on embedded files and the relationship of each.
    // A new document restarts the object numbers, so object 1 is again the first file
    // specification.
    memory_pdf m(make(profile_kind::pdfa_3b));
    at::write_attachments(log.handle, loader, fixed_time(), {{url, std::nullopt, "d"}}, m.w());
    EXPECT_TRUE(m.object(1).ends_with("/AFRelationship /Unspecified>>")) << m.object(1);
    EXPECT_NE(m.object(2).find("/Params <</Size 5\n/ModDate (D:20261217080000Z)>>"), std::string::npos) << m.object(2);
  }
}

TEST(Scripts, SourcesAndTheirFailures) {
  kept_log log;
  auto loader = make_loader(log.handle);
  scratch_dir dir;
  const auto good = resource::locator::parse_absolute("file://" + dir.write("s.js", "go();"));
  // The byte E9 opens a three-byte UTF-8 sequence that never follows.
  const auto latin1 = resource::locator::parse_absolute("file://" + dir.write("l.js", "caf\xe9"));
  namespace ps = writepdf::pdf_scripts;
  EXPECT_EQ(ps::load_pdf_script(log.handle, loader, metadata::script_url{good}), "go();");
  EXPECT_FALSE(ps::load_pdf_script(log.handle, loader, metadata::script_url{latin1}));
  EXPECT_EQ(log.count("script is not UTF-8"), 1);
  // The same readable file is refused here, so the kind of source alone decides.
  EXPECT_FALSE(ps::load_pdf_script(log.handle, loader, metadata::script_url_from_css_unsupported{good}));
  EXPECT_EQ(log.count("loading external PDF scripts from CSS is no longer supported"), 1);
}

}  // namespace
}  // namespace zelvar::test
