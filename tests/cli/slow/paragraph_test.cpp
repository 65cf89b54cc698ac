// A paragraph of five megabytes: it converts or fails with a message, and
// does not outlive its time limit. Slow, so it carries the label "slow".
#include <gtest/gtest.h>

#include <string>

#include "support/pinned_fonts.h"
#include "survive.h"

namespace zelvar::test {
namespace {

TEST(Hostile, FiveMegabyteParagraph) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
  survive("<!DOCTYPE html><p>" + repeat(words, 5 * 1024 * 1024 / words.size()) + "</p>", 600);
}

// Each float left open holds the rest of the justified paragraph, so they
// nest twenty deep: packed again for every packing of the float around it,
// the work grew some two and a half times with each level.
TEST(Hostile, TwentyFloatsLeftOpenInAJustifiedParagraph) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += repeat("words of a paragraph set justified ", 4) + "<span style=\"float: left; width: 20pt; height: 15pt\">";
  survive("<!DOCTYPE html><style>@page { size: A6 } p { text-align: justify }</style><p>" + text +
              repeat("the rest of the paragraph ", 40) + "</p>",
          120);
}

// The same with the floats' words hyphenated: each float is measured where
// it is met again with the inputs of a packing of it made before.
TEST(Hostile, TwentyHyphenatingFloatsLeftOpenInAJustifiedParagraph) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += repeat("characteristically international responsibilities ", 4) +
            "<span style=\"float: left; width: 20pt; height: 15pt\">";
  survive("<!DOCTYPE html><html lang=\"en\"><style>@page { size: A6 } p { text-align: justify; hyphens: auto }"
          "</style><p>" + text + repeat("the rest of the paragraph ", 40) + "</p>",
          120);
}

// The same with an inline block of text in each float, and again with the
// page's number shown in each: each float is measured where the look-ahead
// meets it again, the second where it meets it on a page whose number it
// has packed before.
TEST(Hostile, TwentyFloatsHoldingInlineBlocksOrPageNumbersLeftOpenInAJustifiedParagraph) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  for (const char* inside : {"<span style=\"display: inline-block\">ab cd</span> ", "<span class=\"n\"></span> "}) {
    std::string text;
    for (int i = 0; i < 20; ++i)
      text += repeat("words of a paragraph set justified ", 4) +
              "<span style=\"float: left; width: 20pt; height: 15pt\">" + inside;
    survive("<!DOCTYPE html><style>@page { size: A6 } p { text-align: justify } .n::before { content: counter(page) }"
            "</style><p>" + text + repeat("the rest of the paragraph ", 40) + "</p>",
            120);
  }
}

// The same with a picture sized in percentages in each float, and again
// with an inline table: each float is measured where the look-ahead meets
// it again with the inputs of a packing of it made before. Twelve deep took
// some fifteen seconds before, each level some two and a half times the one
// below it.
TEST(Hostile, TwentyFloatsHoldingPercentPicturesOrInlineTablesLeftOpenInAJustifiedParagraph) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const char* png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  for (const std::string& inside :
       {"<img style=\"width: 50%\" src=\"" + std::string(png) + "\"> ",
        std::string("<span style=\"display: inline-table\"><span style=\"display: table-cell\">ab</span>"
                    "<span style=\"display: table-cell\">cd</span></span> ")}) {
    std::string text;
    for (int i = 0; i < 20; ++i)
      text += repeat("words of a paragraph set justified ", 4) +
              "<span style=\"float: left; width: 20pt; height: 15pt\">" + inside;
    survive("<!DOCTYPE html><style>@page { size: A6 } p { text-align: justify }</style><p>" + text +
                repeat("the rest of the paragraph ", 40) + "</p>",
            120);
  }
}

// Twenty floats of text left open after a footnote whose body holds a
// picture: such a footnote kept every float of the paragraph from being
// measured, so that fourteen deep took half a minute.
TEST(Hostile, TwentyFloatsLeftOpenAfterAFootnoteHoldingAPicture) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += repeat("words of a paragraph set justified ", 4) + "<span style=\"float: left; width: 20pt; height: 15pt\">";
  survive("<!DOCTYPE html><style>@page { size: A6 } p { text-align: justify } .n { float: footnote }</style>"
          "<p>A note<span class=\"n\">with a picture <img style=\"width: 20px\" src=\"data:image/png;base64,"
          "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==\"></span> " +
              text + repeat("the rest of the paragraph ", 40) + "</p>",
          120);
}

// Inline blocks nested twelve deep in a justified paragraph, each set in
// columns: each packing of a block took new column identities, so none was
// kept, and each block was packed twice over for every packing of the one
// around it; as wide as the page area allows, some three times over. A
// minute and a half; now about a second.
TEST(Hostile, TwelveNestedInlineBlocksInColumns) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  survive("<!DOCTYPE html><style>p { text-align: justify } * { column-width: 0px; width: 100000pt }</style><p>" +
              repeat("<span style=\"display: inline-block\">x ", 12) + "inner" + repeat("</span>", 12) + "</p>",
          30);
}

// The same twenty deep with columns as narrow as they go: each packing of
// a block in columns puts the blocks inside in columns of a new identity,
// and a packing kept was found again only in the very same columns, so the
// work still doubled with each level (sixteen levels: five seconds; twenty
// ran out of 3 GB after some twenty seconds). Now a fraction of a second.
TEST(Hostile, TwentyNestedInlineBlocksInNarrowestColumns) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const zelvar_run r = survive("<!DOCTYPE html><style>p { text-align: justify } * { column-width: 0px }</style><p>" +
                               repeat("<span style=\"display: inline-block\">x ", 20) + "inner" +
                               repeat("</span>", 20) + "</p>",
                               30);
  EXPECT_EQ(r.exit_status, 0) << r.err.substr(0, 4000);
}

// A justified paragraph of 128,000 words with a note call every three
// words, notes numbered per page, and a side float every 200 words, on A7
// pages: set line by line for its floats, it was packed anew at every page
// and each packing and each look-ahead walk read the whole rest of the
// paragraph, some two minutes in all; now a few seconds.
TEST(Hostile, LongParagraphWithNoteCallsAndSideFloats) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                      "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore"};
  std::string text;
  for (int i = 0; i < 128000; ++i) {
    text += words[(i * 7 + i / 14) % 14];
    text += ' ';
    if (i % 3 == 2) text += "<span class=fn>note</span> ";
    if (i % 200 == 10) text += "<span class=sf>F</span> ";
  }
  survive("<!DOCTYPE html><style>@page { size: A7; margin: 8mm; counter-reset: footnote }"
          " .fn { float: footnote } .sf { float: left; width: 20pt; height: 14pt } p { text-align: justify }"
          "</style><p>" + text + "</p>",
          60);
}

// Side floats nested `levels` deep in a paragraph, with a few words at
// every level, on small pages.
std::string nested_floats(int levels, const std::string& words = "holds five words", const std::string& css = "") {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<span class=f style=\"float: left\">level " + std::to_string(i) + " " + words + " ";
    close += "</span>";
  }
  return "<!DOCTYPE html><style>@page { size: 300pt 300pt; margin: 20pt } body { font-size: 10pt; "
         "line-height: 12pt } " + css + "</style><p>" + open + close + " tail</p>";
}

// 44 deep, running over a dozen pages: every paragraph that goes on past its
// page packed what it leaves once more to count the lines it would start
// with there, the nested floats' rests in front, and so did each of theirs
// inside. The packings grew as a power of the depth: 49 s for 40 levels,
// more than two minutes for 44. Now the repeats of a float's packing from
// the same inputs are kept.
TEST(Hostile, FortyFourNestedFloatsWithTextAtEveryLevel) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  EXPECT_EQ(survive(nested_floats(44), 30).exit_status, 0);
}

// The same 200 deep, running over a hundred pages. Each float's packing
// measured its block for its width, and so every float nested in it, on
// every packing and every trial around: 15 s for 100 levels, more than two
// minutes for 200. Now the measures made again inside the outermost
// float's packing are kept: about 4 s.
TEST(Hostile, TwoHundredNestedFloatsWithTextAtEveryLevel) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  EXPECT_EQ(survive(nested_floats(200), 30).exit_status, 0);
}

// Twenty levels of forty words each, every float with a bold first letter:
// a float whose text held a first letter styled apart made packings
// unrepeatable, so no packing or measure was taken again, and the time grew
// about twice with each level (15 levels: 1.9 s, 20 levels: 33 s).
// A letter styled only in its glyphs now keeps them repeatable: 0.1 s.
TEST(Hostile, TwentyNestedFloatsWithFirstLettersAndFortyWordsAtEveryLevel) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  std::string words = "holds";
  for (int i = 0; i < 6; ++i) words += " many more words of filler text here";
  // 8 s: far above the 0.1 s it takes now, far below the old code's 33 s.
  EXPECT_EQ(survive(nested_floats(20, words, ".f::first-letter { font-weight: bold }"), 8).exit_status, 0);
}

// The same nesting with a footnote call at every third level and a
// first-line style on each float: a packing that gave a call's element its
// number, or met a float with a first-line style, was never taken from the
// memo, and the time grew about 1.7 times with each level (32 levels: 6 s,
// 36 levels: 55 s, 38 levels: more than three minutes). A repeat now
// gives the calls' elements their numbers again.
TEST(Hostile, NestedFloatsWithFootnoteCallsAndFirstLines) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  std::string open, close;
  for (int i = 0; i < 38; ++i) {
    open += "<span class=f style=\"float: left\">level " + std::to_string(i) + " holds five words ";
    if (i % 3 == 0) open += "<span class=n>note " + std::to_string(i) + "</span> ";
    close += "</span>";
  }
  const zelvar_run r = survive(
      "<!DOCTYPE html><style>@page { size: 300pt 300pt; margin: 20pt } body { font-size: 10pt; line-height: 12pt } "
      ".n { float: footnote } .f::first-line { font-weight: bold }</style><p>" +
          open + close + " tail</p>",
      30);
  EXPECT_EQ(r.exit_status, 0);
}

}  // namespace
}  // namespace zelvar::test
