// Documents with form controls and with tables in another writing mode,
// converted end to end: the job succeeds, the PDF passes qpdf's check and
// its text is where pdftotext finds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run.h"

namespace zelvar::test {
namespace {

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The exit status and standard output of a shell command.
std::pair<int, std::string> shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return {-1, out};
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return {::pclose(p), out};
}

struct converted {
  std::string dir = make_temp_dir();
  zelvar_run run;
  explicit converted(const std::string& html, std::vector<std::string> args = {}) {
    write_file(dir + "/in.html", html);
    args.insert(args.end(), {"in.html", "-o", "out.pdf"});
    run = run_zelvar(args, dir);
  }
  std::string pdf() const { return dir + "/out.pdf"; }
  ~converted() {
    ::unlink((dir + "/in.html").c_str());
    ::unlink(pdf().c_str());
    ::rmdir(dir.c_str());
  }
};

void expect_sound_pdf_with(const converted& c, const std::vector<std::string>& words) {
  ASSERT_EQ(c.run.exit_status, 0) << c.run.err;
  if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext not installed";
  const auto [check, report] = shell("qpdf --check '" + c.pdf() + "' 2>&1");
  EXPECT_EQ(check, 0) << report;
  const auto [status, text] = shell("pdftotext '" + c.pdf() + "' - 2>&1");
  EXPECT_EQ(status, 0) << text;
  for (const std::string& w : words) EXPECT_NE(text.find(w), std::string::npos) << w << " in:\n" << text;
}

// Controls become fields when asked for. They stand as blocks of their own
// here: controls inside a line are inline blocks, which line layout places.
TEST(Documents, FormControlsOfEveryKindLeaveTheirBoxesAndSayFieldsAreNotWritten) {
  const converted c(
      "<!DOCTYPE html><title>Form</title><style>input, select, textarea, button { display: block }</style>"
      "<form action='/send' method='post'>"
      "<p>Name</p><input name='n' value='Ada' size='10' lang='fr-CA'><input type='password' value='x'>"
      "<p>Agree</p><input type='checkbox' name='a' checked><input type='radio' name='r'>"
      "<textarea name='t' rows='3' cols='20'>Some longer text that wraps</textarea>"
      "<select name='s'><option>One<option selected>Two</select>"
      "<select name='m' multiple size='2'><option>A<option>B<option selected>C</select>"
      "<input list='l' name='d' value='x'><datalist id='l'><option value='x' label='Ex'></datalist>"
      "<button type='submit' formmethod='get'>Send</button><input type='reset'>"
      "<input type='hidden' name='h' value='1'><input type='image' alt='Go'>"
      "<p>After the form</p></form>",
      {"--pdf-forms"});
  expect_sound_pdf_with(c, {"Name", "Agree", "After the form"});
  std::size_t count = 0;
  for (std::size_t at = 0; (at = c.run.err.find("form fields are not built yet", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 1u) << c.run.err;
}

TEST(Documents, AVerticalTableOnAHorizontalPageConvertsWhole) {
  const converted c(
      "<!DOCTYPE html><title>Table</title><p>Before"
      "<table style='writing-mode: vertical-rl; border-spacing: 2pt'>"
      "<tr><td>North</td><td>South</td></tr><tr><td>East</td><td>West</td></tr></table>"
      "<p>After");
  expect_sound_pdf_with(c, {"Before", "After", "North", "West"});
  EXPECT_EQ(c.run.err.find("not built yet"), std::string::npos) << c.run.err;
}

}  // namespace
}  // namespace zelvar::test
