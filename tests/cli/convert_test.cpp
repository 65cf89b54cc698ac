// End-to-end runs of conversion jobs on the paths that already reach their
// end: inputs that cannot be loaded, and a job that stops where layout
// begins. In each, nothing is written and an earlier output file stays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run.h"

namespace zelvar::test {
namespace {

struct folder {
  std::string path = make_temp_dir();
  std::vector<std::string> files;
  std::string write(const std::string& name, const std::string& text) {
    write_file(path + "/" + name, text);
    files.push_back(path + "/" + name);
    return files.back();
  }
  bool exists(const std::string& name) const { return ::access((path + "/" + name).c_str(), F_OK) == 0; }
  ~folder() {
    for (const auto& f : files) ::unlink(f.c_str());
    ::rmdir(path.c_str());
  }
};

TEST(Convert, InputsThatCannotBeLoadedStopTheJobBeforeAnythingIsWritten) {
  struct missing_case {
    std::vector<std::string> args;
    std::string missing;
  };
  const std::vector<missing_case> cases = {
      {{"a.html", "missing.html", "-o", "x.pdf"}, "missing.html"},
      {{"missing.html", "a.html", "-o", "x.pdf"}, "missing.html"},
      {{"--verbose", "gone.xhtml", "-o", "x.pdf"}, "gone.xhtml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    folder dir;
    dir.write("a.html", "<!DOCTYPE html><title>A</title><p>A");
    const run_result r = run_zelvar(c.args, dir.path);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    const auto loading = r.err.find("zelvar: " + c.missing + ": error: could not load input file\n");
    const auto failed = r.err.find("zelvar: error: failed to load all input documents\n");
    EXPECT_NE(loading, std::string::npos) << r.err;
    EXPECT_NE(failed, std::string::npos) << r.err;
    EXPECT_LT(loading, failed);
    // The remaining inputs are not tried, and layout never starts.
    EXPECT_EQ(r.err.find("pagination"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("x.pdf"));
    if (c.args.front() == "--verbose") {
      EXPECT_NE(r.err.find("zelvar: Finished: failure\n"), std::string::npos);
    }
  }
}

TEST(Convert, TwoInputsConvertIntoOnePdfThatReplacesTheTarget) {
  folder dir;
  dir.write("a.html", "<!DOCTYPE html><title>A</title><p>Alpha");
  dir.write("b.xhtml",
            "<html xmlns='http://www.w3.org/1999/xhtml'><body><p style='break-before: page'>Beta</p></body></html>");
  dir.write("out.pdf", "earlier file");
  const run_result r = run_zelvar({"--verbose", "a.html", "b.xhtml", "-o", "out.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::size_t at = 0;
  for (const std::string line :
       {"zelvar: Loading document...\n", "zelvar: loading HTML5 input: a.html\n", "zelvar: Applying style sheets...\n",
        "zelvar: loading XML input: b.xhtml\n", "zelvar: Applying style sheets...\n",
        "zelvar: Preparing document...\n", "zelvar: Converting document...\n", "zelvar: Finished: success\n"}) {
    at = r.err.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << r.err;
  }
  const std::string pdf = read_file(dir.path + "/out.pdf");
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << pdf.substr(0, 40);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

TEST(Convert, AnIframesDocumentIsLoadedAndStyledWhilePreparing) {
  folder dir;
  dir.write("outer.html", "<!DOCTYPE html><p>outer<iframe src=inner.html></iframe>");
  dir.write("inner.html", "<p>inner");
  const run_result r = run_zelvar({"--verbose", "--iframes", "outer.html", "-o", "out.pdf"}, dir.path);
  const auto preparing = r.err.find("zelvar: Preparing document...\n");
  const auto inner = r.err.find("zelvar: loading HTML5 input: inner.html\n");
  ASSERT_NE(preparing, std::string::npos) << r.err;
  ASSERT_NE(inner, std::string::npos) << r.err;
  EXPECT_LT(preparing, inner);
  EXPECT_NE(r.err.find("zelvar: Applying style sheets...\n", inner), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("iframe not loaded"), std::string::npos) << r.err;
}

TEST(Convert, HyphenatedJustifiedTextConverts) {
  // Line breaking looks words up in the pass's dictionary store; a pass
  // whose store was of another type crashed at the first long word.
  folder dir;
  dir.write("h.html",
            "<!DOCTYPE html><html lang=en><p style='width: 6em; text-align: justify; hyphens: auto'>"
            "international characteristic environmental administration nevertheless</p>");
  const run_result r = run_zelvar({"h.html", "-o", "h.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path + "/h.pdf").rfind("%PDF-", 0), 0u);
}

TEST(Convert, TheSampleDocumentConverts) {
  // The README's first command converts this file.
  const char* source = std::getenv("ZELVAR_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ZELVAR_SOURCE_DIR is not set: the sample document cannot be found";
  folder dir;
  const run_result r =
      run_zelvar({"--verbose", std::string(source) + "/examples/hello.html", "-o", "hello.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("zelvar: Finished: success\n"), std::string::npos) << r.err;
  const std::string pdf = read_file(dir.path + "/hello.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos) << "the text's font is embedded";
}

}  // namespace
}  // namespace zelvar::test
