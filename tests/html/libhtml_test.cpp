#include "html/libhtml.h"
#include "html/parser.h"
#include "html/tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace zelvar;

// Compact serialisation of converted nodes: <name attr=value>children</>,
// "text" and <!--comment-->.
std::string show(const std::vector<xml::xml>& nodes) {
  std::string out;
  for (const auto& n : nodes) {
    if (const auto* e = n.as_element()) {
      out += "<" + xmlname::qualified_name(e->element_name);
      for (const auto& [name, value] : e->element_attrs) out += " " + xmlname::qualified_name(name) + "=" + value;
      out += ">" + show(e->element_children) + "</>";
    } else if (const auto* t = n.as_text()) {
      out += "\"" + t->value + "\"";
    } else {
      out += "<!--" + n.as_comment()->value + "-->";
    }
  }
  return out;
}

std::string parse(std::string_view bytes, bool scripting = false) {
  auto r = libhtml::parse_html5(bytes, scripting);
  EXPECT_TRUE(r.ok());
  return r.ok() ? show(*r) : r.message();
}

TEST(libhtml, documents) {
  struct {
    std::string input;
    std::string tree;
  } cases[] = {
      {"", "<html:html><html:head></><html:body></></>"},
      {"\xEF\xBB\xBF", "<html:html><html:head></><html:body></></>"},
      {"<!--a--><!DOCTYPE html><p>x</p></body></html><!--b-->",
       "<!--a--><html:html><html:head></><html:body><html:p>\"x\"</></></><!--b-->"},
      {"a\r\nb\rc\n\rd", "<html:html><html:head></><html:body>\"a\nb\nc\n\nd\"</></>"},
      {"<svg viewbox=1 xlink:href=u><clippath/></svg>",
       "<html:html><html:head></><html:body><svg:svg viewBox=1 xlink:href=u><svg:clipPath></></></></>"},
      {"<math definitionurl=x><mi>y</mi></math>",
       "<html:html><html:head></><html:body><math:math definitionURL=x><math:mi>\"y\"</></></></>"},
      {"<div data-x=1 id=a>t</div>", "<html:html><html:head></><html:body><html:div data-x=1 id=a>\"t\"</></></>"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.input), c.tree) << c.input;
}

// Converting without consuming copies every string: the parsed tree stays
// whole, and converting it again gives the same nodes, as a parse does.
TEST(libhtml, converting_nodes_leaves_the_tree_whole) {
  const std::string input = "<!--note--><p class=k title='" + std::string(40, 't') + "'>" + std::string(40, 'x') +
                            "<b>y</b></p>";
  html::parse_result parsed = html::html_parse_memory(input.data(), input.size(), false);
  const html::html_node* top = parsed.document->first_child;
  const std::string first = show(libhtml::convert_nodes(top));
  EXPECT_EQ(show(libhtml::convert_nodes(top)), first);
  EXPECT_EQ(first, parse(input));
  html::free_node_tree(parsed.document);
}

TEST(libhtml, keeps_the_callers_bytes) {
  std::string bytes = "a\r\nb";
  parse(bytes);
  EXPECT_EQ(bytes, "a\r\nb");
}

TEST(libhtml, noscript_follows_the_scripting_flag) {
  EXPECT_EQ(parse("<head><noscript><p>x</p></noscript>", false),
            "<html:html><html:head><html:noscript></></><html:body><html:p>\"x\"</></></>");
  EXPECT_EQ(parse("<head><noscript><p>x</p></noscript>", true),
            "<html:html><html:head></><html:body><html:noscript>\"<p>x</p>\"</></></>");
}

TEST(libhtml, fragments) {
  EXPECT_TRUE(libhtml::parse_html5_fragment(xmlname::xmlname_html_div, "", false).empty());
  EXPECT_EQ(show(libhtml::parse_html5_fragment(xmlname::xmlname_html_div, "a<b>c", false)), "\"a\"<html:b>\"c\"</>");
  EXPECT_EQ(show(libhtml::parse_html5_fragment(xmlname::xmlname_html_title, "<b>x</b>", false)), "\"<b>x</b>\"");
  auto svg = xmlname::make_ns_name(xmlname::xmlns_svg, "svg");
  EXPECT_EQ(show(libhtml::parse_html5_fragment(svg, "<p>x", false)), "<html:p>\"x\"</>");
  EXPECT_EQ(show(libhtml::parse_html5_fragment(svg, "<g/>", false)), "<svg:g></>");
  // Neither an end tag html nor a comment after a frameset leaves the result.
  EXPECT_EQ(show(libhtml::parse_html5_fragment(svg, "x</html><meta><p>", false)), "\"x\"<html:meta></><html:p></>");
  auto frameset = xmlname::make_ns_name(xmlname::xmlns_xhtml, "frameset");
  EXPECT_EQ(show(libhtml::parse_html5_fragment(frameset, "<frameset></frameset></html><!--c-->", false)),
            "<html:frameset></>");
}

TEST(libhtml, stream) {
  std::istringstream in("<p>x");
  auto r = libhtml::parse_html5_stream(in, false);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(show(*r), "<html:html><html:head></><html:body><html:p>\"x\"</></></>");
}

TEST(libhtml, stream_longer_than_a_read) {
  // The text runs over several reads of the stream, with a two-byte
  // character on the boundary of the first 64 KiB; none of it may be lost,
  // and reaching the end must not leave the stream failed for the caller.
  std::string text(65535, 'a');
  text += "\xc3\xa9";
  text += std::string(200000, 'b');
  std::istringstream in("<p>" + text);
  auto r = libhtml::parse_html5_stream(in, false);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(show(*r), "<html:html><html:head></><html:body><html:p>\"" + text + "\"</></></>");
}

}  // namespace

namespace {

// What is read is the rest of the file from where the stream stands, over
// several reads: after a seek the stream tells the whole rest ahead of the
// read; after a read only what its buffer holds, and the text grows as read.
TEST(libhtml, stream_of_a_file_read_from_its_position) {
  const std::string text = std::string(70000, 'a') + "\xc3\xa9" + std::string(70000, 'b');
  const std::string path = ::testing::TempDir() + "libhtml_stream_test." + std::to_string(getpid()) + ".html";
  {
    std::ofstream out(path, std::ios::binary);
    out << "skip<p>" << text;
  }
  for (const bool seek : {true, false}) {
    std::ifstream in(path, std::ios::binary);
    if (seek) {
      ASSERT_TRUE(in.seekg(4));
    } else {
      char skipped[4];
      ASSERT_TRUE(in.read(skipped, 4));
    }
    auto r = libhtml::parse_html5_stream(in, false);
    ASSERT_TRUE(r.ok()) << seek;
    EXPECT_FALSE(in.fail()) << seek;
    EXPECT_EQ(show(*r), "<html:html><html:head></><html:body><html:p>\"" + text + "\"</></></>") << seek;
  }
  std::remove(path.c_str());
}

TEST(libhtml, deep_nesting_needs_no_deep_stack) {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += "<div>";
  auto r = zelvar::libhtml::parse_html5(input + "x", false);
  ASSERT_TRUE(r.ok());
  // html > body > 100,000 divs > text: 100,002 steps down, without recursion.
  const zelvar::xml::element* e = r->front().as_element();
  int depth = 0;
  while (e && !e->element_children.empty()) {
    e = e->element_children.back().as_element();
    ++depth;
  }
  EXPECT_EQ(depth, 100002);
}

}  // namespace
