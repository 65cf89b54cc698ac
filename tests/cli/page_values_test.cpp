// Text that only the page knows, end to end: page numbers and the page
// total in margin boxes, a running header from a named string, a table of
// contents of target page numbers and numbered footnotes. pdftotext reads
// each page back.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run.h"

extern char** environ;

namespace zelvar::test {
namespace {

// The text of every page of a PDF file, split at pdftotext's form feeds;
// empty when pdftotext is missing or fails.
std::vector<std::string> pages_of(const std::string& pdf, const std::string& dir) {
  const std::string txt = dir + "/out.txt";
  std::vector<std::string> args{"pdftotext", "-enc", "UTF-8", pdf, txt};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const std::string text = read_file(txt);
  ::unlink(txt.c_str());
  std::vector<std::string> pages;
  std::size_t from = 0;
  for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', from)) {
    pages.push_back(text.substr(from, ff - from));
    from = ff + 1;
  }
  return pages;
}

bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

TEST(PageValues, PageNumbersNamedStringsTargetPagesAndFootnotesConvert) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/book.html", R"(<!DOCTYPE html>
<html lang=en><head><style>
@page { size: 300pt 400pt; margin: 60pt 40pt;
  @top-center { content: "Page " counter(page) " of " counter(pages) }
  @top-left { content: string(chapter) }
  @bottom-center { content: element(runner) } }
h1 { string-set: chapter content(); break-before: page; font-size: 14pt }
nav a { display: block }
nav a::after { content: " on page " target-counter(attr(href), page) }
.runner { position: running(runner) }
.runner span::before { content: "now in " string(chapter) }
.note { float: footnote }
</style></head><body>
<div class=runner><span></span></div>
<nav><a href="#one">Alpha</a><a href="#two">Beta</a></nav>
<h1 id=one>Alpha</h1>
<p>First text<span class=note>Note about alpha</span> here.</p>
<h1 id=two>Beta</h1>
<p>Second text<span class=note>Note about beta</span> and a third<span class=note>Note again</span>.</p>
</body></html>
)");
  const zelvar_run r = run_zelvar({"book.html", "-o", "book.pdf"}, dir);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::vector<std::string> pages = pages_of(dir + "/book.pdf", dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed or cannot read the file";
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1) + ":\n" + pages[i]);
    EXPECT_TRUE(has(pages[i], "Page " + std::to_string(i + 1) + " of 3"));
  }
  // The table of contents names the pages the chapters landed on.
  EXPECT_TRUE(has(pages[0], "Alpha on page 2")) << pages[0];
  EXPECT_TRUE(has(pages[0], "Beta on page 3")) << pages[0];
  // Headers from the named string, directly and inside a running element.
  EXPECT_TRUE(has(pages[1], "now in Alpha")) << pages[1];
  EXPECT_TRUE(has(pages[2], "now in Beta")) << pages[2];
  // Footnotes are numbered on through the document, call and marker alike,
  // and sit on their call's page.
  EXPECT_TRUE(has(pages[1], "First text1 here")) << pages[1];
  EXPECT_TRUE(has(pages[1], "1. Note about alpha")) << pages[1];
  EXPECT_TRUE(has(pages[2], "Second text2 and a third3")) << pages[2];
  EXPECT_TRUE(has(pages[2], "2. Note about beta")) << pages[2];
  EXPECT_TRUE(has(pages[2], "3. Note again")) << pages[2];
  EXPECT_FALSE(has(pages[1], "Note about beta")) << pages[1];
  for (const std::string f : {"book.html", "book.pdf"}) ::unlink((dir + "/" + f).c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace zelvar::test
