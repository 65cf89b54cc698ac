/*
 * Compares the text that the command line program prints (help, usage hint, version and credits)
 * with expected layouts and contents, and checks the library version table behind those texts. The
 * text functions return plain strings, so the tests inspect these without starting a process.
 * Three helpers serve the tests: a shape match for values that change with the build, a check for
 * dotted numbers, and a splitter that turns a text into lines. The tests share no state and may
 * run in any order.
 */
#include <aom/aom_codec.h>
#include <avif/avif.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <pixman.h>
#include <tiffio.h>

#include <sstream>

#include "frame/constants.h"
#include "frame/zelvar_main.h"

namespace zelvar::zelvar_main {
namespace {

// The text matches the pattern, where '9' stands for any digit and 'h' for
// any lower-case hexadecimal digit.
bool matches(std::string_view text, std::string_view pattern) {
  // Equal lengths make this a match of the whole text and keep pattern[i] in range in the loop
  // below.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    // '9' and 'h' can't stand for themselves in a pattern. The fixed part of a pattern must avoid
    // both letters: "hash: " would demand hexadecimal digits in two places, and the text "hash: "
    // itself would fail.
    if (pattern[i] == '9' ? !digit
        : pattern[i] == 'h' ? !(digit || (c >= 'a' && c <= 'f'))
                            : c != pattern[i])
      return false;
  }
  return true;
}

// Dotted numbers such as "2.14" or "1.2.4".
bool is_dotted_version(std::string_view text, int parts) {
  // Counts the runs of digits. "1.2.4" moves i to 0, 2 and 4 and ends with seen == 3. An empty
  // text skips the loop and leaves 0, so it fails for the part counts used here.
  int seen = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // No digit at this place: a leading dot, two dots in a row as in "1..2", or some other
    // character.
    if (j == i) return false;
    ++seen;
    if (j == text.size()) break;
    if (text[j] != '.') return false;
    i = j + 1;
    // A dot must be followed by another number. Without this check "2." would leave the loop with
    // one part counted and pass as a version of one part.
    if (i == text.size()) return false;
  }
  return seen == parts;
}

// getline drops the newline and adds no empty line after a final one: "a\n\n" gives "a" and "".
// The line counts in the tests below rely on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HelpText, EntryLayout) {
  struct row {
    std::string_view column;
    std::vector<std::string_view> lines;
    std::string expected;
  };
  // Two blanks, then the column padded to 28 characters, put the help text at column 30: "--debug"
  // has 7 characters and gets 21 blanks. The 27-character row is the last length that still fits,
  // as 2 + 27 + 1 = 30. The 29-character row pushes its first help line to column 32, while its
  // second line returns to column 30.
  const std::vector<row> rows = {
      {"--debug", {"Log debug messages."}, "  --debug                     Log debug messages.\n"},
      // 28 characters or more: exactly one blank.
      {"--allow-copy-for-accessibility", {"Allow."}, "  --allow-copy-for-accessibility Allow.\n"},
      {"--pdf-event-script=EVENT:FILE", {"A", "B"},
       "  --pdf-event-script=EVENT:FILE A\n                              B\n"},
      {"123456789012345678901234567", {"x"}, "  123456789012345678901234567 x\n"},
      // The trailing blank of a column still leaves the help at column 30.
      {"--no-warn-css-unsupported ", {"Do not."}, "  --no-warn-css-unsupported   Do not.\n"},
  };
  for (const auto& r : rows) EXPECT_EQ(option_help_text(r.column, r.lines), r.expected) << r.column;
  EXPECT_EQ(help_line_text("x"), std::string(30, ' ') + "x\n");
}

TEST(HelpText, StartsWithUsageAndEndsWithTheAddress) {
  const std::string help = help_text();
  // rfind with position 0 can match nowhere but at the start, so this tests for a prefix.
  ASSERT_EQ(help.rfind(usage_text(), 0), 0u);
  const auto lines = lines_of(help);
  EXPECT_EQ(lines[0], "Usage:");
  EXPECT_EQ(lines[1], "  zelvar [OPTIONS] doc.html              Convert doc.html to doc.pdf");
  EXPECT_EQ(lines[2], "  zelvar [OPTIONS] doc.html -o out.pdf   Convert doc.html to out.pdf");
  EXPECT_EQ(lines[3], "  zelvar [OPTIONS] FILES... -o out.pdf   Combine multiple files to out.pdf");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "General Options:");
  EXPECT_EQ(lines[6], "  -h, --help                  Display usage and options.");
  const std::string tail = "\nFor more information, visit http://zelvar.org\n\n";
  // The sizes are unsigned. If the help were shorter than the tail, the subtraction below would
  // wrap around and substr would throw.
  ASSERT_GE(help.size(), tail.size());
  EXPECT_EQ(help.substr(help.size() - tail.size()), tail);
}

TEST(HelpText, GroupsInOrderWithEveryEntryAligned) {
  const std::vector<std::string> headings = {
      "General Options:",     "Logging Options:",     "Input Options:",
      "Network Options:",     "JavaScript Options:",  "CSS Options:",
      "PDF Output Options:",  "PDF Metadata Options:", "PDF Encryption Options:",
      "Raster Output Options:", "Fail-Safe Options:", "Utility Options:"};
  std::vector<std::string> seen;
  int entries = 0;
  for (const auto& line : lines_of(help_text())) {
    if (line.ends_with("Options:")) seen.push_back(line);
    // Usage lines start with two blanks and a letter, continuation lines with 30 blanks, so
    // neither is counted as an entry.
    if (line.rfind("  -", 0) == 0) {
      ++entries;
      // The help text begins at column 30, or one blank after a long column.
      const auto gap = line.find_first_not_of(' ', line.find(' ', 2));
      // For "--debug" the first blank after the option is at 9 and the help starts at 30. For a
      // column that is too long, line[gap - 2] is the last character of the option, which shows
      // that a single blank separates the two.
      EXPECT_TRUE(gap == 30 || line[gap - 2] != ' ') << line;
    }
  }
  EXPECT_EQ(seen, headings);
  // Adding or removing an entry in the help means changing this number too.
  EXPECT_EQ(entries, 102);
  const std::string help = help_text();
  EXPECT_NE(help.find("  --structured-log=TYPE       Enable structured logging on stderr.\n" +
                      std::string(30, ' ') + "[normal|quiet|progress|buffered]\n"),
            std::string::npos);
  EXPECT_NE(help.find("  --scanfonts FILES...        Scan font files and create a CSS file.\n"
                      "  --control                   Communicate via the control interface.\n\n"),
            std::string::npos);
  // Options meant for developers stay out of the help.
  for (std::string_view hidden : {"--prefix", "--shell", "--capture", "--css-dpi", "--server"})
    EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;
}

TEST(UsageHint, UsageThenTheHint) {
  EXPECT_EQ(usage_hint_text(), usage_text() + "Try 'zelvar --help' for more information.\n\n");
}

TEST(VersionText, TwoLinesOrFiveWithDebug) {
  const auto plain = lines_of(version_text(false));
  // The size is asserted, not just expected, because the lines are indexed next.
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0], "Zelvar " + std::string(constants::version_number));
  const auto debug = lines_of(version_text(true));
  ASSERT_EQ(debug.size(), 5u);
  EXPECT_TRUE(matches(debug[2], "build-date: 9999-99-99")) << debug[2];
  EXPECT_TRUE(matches(debug[3], "build-commit: " + std::string(40, 'h'))) << debug[3];
  // The compiler's description differs between builds, so the label alone is compared.
  EXPECT_EQ(debug[4].rfind("build-compiler: ", 0), 0u);
}

TEST(Constants, LibraryVersionsInOrder) {
  const std::vector<std::string> names = {"libxml", "freetype", "fontconfig", "tifflib",
                                          "libpng", "libwebp",  "zlib",       "libgif",
                                          "libjpeg", "cairo",   "pixman",     "curl",
                                          "libthai", "datrie",  "lcms",       "mimalloc"};
  const auto& versions = constants::library_versions();
  // Stops the test before the loop could index past the end of a shorter table.
  ASSERT_EQ(versions.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(versions[i].first, names[i]);
    // These two keep their place in the table but carry an empty version; the other fourteen must
    // have one.
    const bool absent = names[i] == "fontconfig" || names[i] == "mimalloc";
    EXPECT_EQ(versions[i].second.empty(), absent) << names[i];
  }
  // These three values are pinned: a build with another release of the library needs them changed,
  // and the libthai, libdatrie and libjpeg headings in the credits test as well.
  EXPECT_EQ(constants::library_version("libthai"), "0.1.29");
  EXPECT_EQ(constants::library_version("datrie"), "0.2.13");
  EXPECT_EQ(constants::library_version("libjpeg"), "62");
  // The table holds the libraries' texts unprocessed, with a leading blank for libgif and several
  // lines for libpng. The credits test expects libpng's text cleaned up.
  EXPECT_EQ(constants::library_version("libgif").front(), ' ');
  EXPECT_NE(constants::library_version("libpng").find('\n'), std::string::npos);
  EXPECT_TRUE(is_dotted_version(constants::library_version("lcms"), 2));
  EXPECT_TRUE(is_dotted_version(constants::webp_version(), 3));
}

// The program opens these libraries by the names the build found them under
// rather than linking them; the test links them, and their own version
// functions must agree.
TEST(Constants, OpenedLibrariesReportTheLinkedOnesVersions) {
  EXPECT_EQ(constants::library_version("cairo"), cairo_version_string());
  EXPECT_EQ(constants::library_version("pixman"), pixman_version_string());
  EXPECT_EQ(constants::library_version("tifflib"), TIFFGetVersion());
  EXPECT_EQ(constants::avif_version(), avifVersion());
  EXPECT_EQ(constants::aom_version(), aom_codec_version_str());
}

TEST(Constants, UserAgentAndVersionText) {
  EXPECT_EQ(constants::version_text(), "Zelvar " + std::string(constants::version_number));
  EXPECT_EQ(constants::user_agent(),
            "Zelvar/" + std::string(constants::version_number) + " (http://zelvar.org)");
}

TEST(CreditsText, LibrariesInOrder) {
  const std::string credits = credits_text();
  ASSERT_EQ(credits.rfind("Zelvar uses the following open source libraries:\n\n", 0), 0u);
  // The leading newline ties each heading to the start of a line, so a library's name inside
  // another entry's text doesn't count.
  const std::vector<std::string> headings = {
      "\naom ", "\ncairo ", "\nlibcurl ", "\nProtocols: ", "\nFeatures: ", "\nFontconfig ",
      "\nFreeType ", "\nGIFLIB ", "\nLittle CMS ", "\nlibavif ", "\nlibdatrie 0.2.13\n",
      "\nhunspell\n", "\nlibjpeg / libjpeg-turbo 62\n", "\nlibpng version ", "\nlibthai 0.1.29\n",
      "\nLIBTIFF", "\nlibwebp ", "\nlibxml ", "\npixman ", "\nzlib "};
  std::size_t at = 0;
  for (const auto& h : headings) {
    const auto found = credits.find(h, at);
    ASSERT_NE(found, std::string::npos) << h;
    // Continuing after the match enforces the order. The step is one character, not the heading's
    // length, because some headings end in the newline that the next one may begin with.
    at = found + 1;
  }
  // The table names mimalloc without a version and the credits leave it out. Fontconfig has no
  // version in the table either, yet has its heading.
  EXPECT_EQ(credits.find("mimalloc"), std::string::npos);
  EXPECT_NE(credits.find("\nlibcurl " + constants::curl_version() + "\n"), std::string::npos);
  // libcurl names its protocols and features; both lists reach the credits.
  const auto protocols = credits.find("\nProtocols: ");
  ASSERT_NE(protocols, std::string::npos);
  // The position found is that of the newline before the line, so the search for the line's end
  // starts one further on. The blank before "https" makes the match begin at a name.
  EXPECT_NE(credits.substr(protocols, credits.find('\n', protocols + 1) - protocols).find(" https"),
            std::string::npos);
  EXPECT_FALSE(constants::curl_features().empty());
  // libpng's own text arrives stripped, without empty lines.
  const auto png = credits.find("\nlibpng version ");
  // The block runs to the first empty line. Starting at png + 1 skips the newline matched by the
  // heading, which would otherwise come out as an empty first line.
  const auto png_end = credits.find("\n\n", png + 1);
  for (const auto& line : lines_of(credits.substr(png + 1, png_end - png - 1))) {
    EXPECT_FALSE(line.empty());
    EXPECT_NE(line.front(), ' ');
    EXPECT_NE(line.back(), ' ');
  }
}

}  // namespace
}  // namespace zelvar::zelvar_main
