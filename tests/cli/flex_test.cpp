// Flex containers of every model through the whole program: wrapping rows
// of cards across pages, a column with a fixed height whose items grow,
// and a wrapping column. The PDF must be sound and every card's text must
// come back once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "run.h"

namespace zelvar::test {
namespace {

// One page with four flex containers is converted in a temporary directory, and the PDF is then
// judged from outside by command-line tools. Those tools are optional: have() asks the shell for
// each, and where one is absent its checks are skipped, leaving the exit status and the PDF header
// as the proof. When pdftotext is present, count() turns its output into a tally per label.
bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// The search resumes after the whole match, so matches never overlap: "aa" in "aaaa" gives 2. The
// word must not be empty, since the position would then never advance.
std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

TEST(Flex, WrappingCardsConvert) {
  const std::string dir = make_temp_dir();
  std::string cards;
  // The closing x keeps labels distinct: a search for "Card1" would also hit Card10 to Card19, 11
  // in all, while "Card1x" matches one card.
  for (int k = 1; k <= 40; ++k)
    cards += "<div class=card><h3>Card" + std::to_string(k) + "x</h3><p>Some words to fill the card.</p></div>";
  write_file(dir + "/cards.html",
             "<!DOCTYPE html><html lang=en><style>"
             ".cards { display: flex; flex-wrap: wrap; justify-content: space-between; align-content: flex-start }"
             ".card { width: 30%; border: 1pt solid black; padding: 6pt; margin-bottom: 8pt; flex-grow: 1 }"
             ".rev { display: flex; flex-wrap: wrap-reverse; width: 200pt }"
             ".rev div { width: 90pt; height: 20pt; border: 1pt solid }"
             ".col { display: flex; flex-direction: column; height: 200pt; border: 1pt solid }"
             ".col div { flex-grow: 1; border: 1pt solid }"
             ".wcol { display: flex; flex-direction: column; flex-wrap: wrap; height: 100pt; width: 300pt }"
             ".wcol div { height: 40pt; width: 80pt; border: 1pt solid }"
             "</style><body>"
             "<div class=cards>" + cards + "</div>"
             "<div class=rev><div>R1x</div><div>R2x</div><div>R3x</div></div>"
             "<div class=col><div>C1x</div><div>C2x</div></div>"
             "<div class=wcol><div>W1x</div><div>W2x</div><div>W3x</div></div>"
             "</body></html>");
  const zelvar_run r = run_zelvar({"cards.html", "-o", "cards.pdf"}, dir);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string pdf = dir + "/cards.pdf";
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  ASSERT_EQ(read_file(pdf).rfind("%PDF-", 0), 0u);
  if (have("qpdf")) {
    EXPECT_EQ(std::system(("qpdf --check " + pdf + " > /dev/null").c_str()), 0) << "qpdf --check failed";
  }
  if (have("pdftotext")) {
    ASSERT_EQ(std::system(("pdftotext " + pdf + " " + dir + "/cards.txt").c_str()), 0);
    const std::string text = read_file(dir + "/cards.txt");
    for (int k = 1; k <= 40; ++k) EXPECT_EQ(count(text, "Card" + std::to_string(k) + "x"), 1u) << k;
    // Exactly one fails both for an item that was lost and for one drawn twice.
    for (const char* w : {"R1x", "R2x", "R3x", "C1x", "C2x", "W1x", "W2x", "W3x"}) EXPECT_EQ(count(text, w), 1u) << w;
    ::unlink((dir + "/cards.txt").c_str());
  }
  ::unlink(pdf.c_str());
  ::unlink((dir + "/cards.html").c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace zelvar::test
