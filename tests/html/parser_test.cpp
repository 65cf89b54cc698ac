#include "html/parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include "html/tree.h"

namespace {

using namespace zelvar::html;

// <name>children</>, "text", <!--comment-->; attributes as name=value.
std::string show(const html_node* first) {
  std::string out;
  for (const html_node* n = first; n; n = n->next) {
    if (n->type == node_type::text_node) {
      out += "\"" + n->name + "\"";
    } else if (n->type == node_type::comment_node) {
      out += "<!--" + n->name + "-->";
    } else {
      out += "<" + std::string(n->ns == ns_svg ? "svg:" : n->ns == ns_mathml ? "math:" : "") + n->name;
      for (const auto& a : n->attributes) out += " " + a.name + "=" + a.value;
      out += ">" + show(n->first_child) + "</>";
    }
  }
  return out;
}

// The body's content, or the whole document when asked.
std::string body(const std::string& input, bool whole = false, bool scripting = false) {
  auto r = html_parse_memory(input.data(), input.size(), scripting);
  const html_node* html = r.document->first_child;
  while (html && html->name != "html") html = html->next;
  std::string out;
  if (whole) out = show(r.document->first_child);
  else if (html && html->last_child) out = show(html->last_child->first_child);
  free_node_tree(r.document);
  return out;
}

TEST(html_tokenizer, character_references) {
  struct {
    const char* input;
    const char* text;
  } cases[] = {
      {"&notit;", "\"\xC2\xACit;\""},
      {"x&amp", "\"x&\""},
      {"&#1;", "\"&#1;\""},
      {"&#129;", "\"&#129;\""},
      {"&#128;", "\"\xE2\x82\xAC\""},
      {"&#0;", "\"\xEF\xBF\xBD\""},
      {"&#xD800;", "\"\xEF\xBF\xBD\""},
      {"&#x110000;", "\"\xEF\xBF\xBD\""},
      {"&#x10000000000000000000;", "\"\xEF\xBF\xBD\""},
      {"&#;", "\"&#;\""},
      {"&", "\"&\""},
      {"&&lt", "\"&<\""},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.input), c.text) << c.input;
  EXPECT_EQ(body(std::string("a\0b", 3)), "\"ab\"");
}

// Text runs are searched a word at a time: whatever ends a run must be
// found at every offset from the run's start, past multi-byte characters.
TEST(html_tokenizer, text_run_ends) {
  const std::string text = "ab\xC3\xA9" "cdefghijklmnopqrst";  // an e-acute, then ASCII
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const std::string head = text.substr(0, at);
    const std::string shown = head.empty() ? "" : "\"" + head + "\"";
    EXPECT_EQ(body(head + "<b>x</b>"), shown + "<b>\"x\"</>") << at;
    EXPECT_EQ(body(head + "&amp;y"), "\"" + head + "&y\"") << at;
    EXPECT_EQ(body(head + std::string("\0", 1) + "y"), "\"" + head + "y\"") << at;
    EXPECT_EQ(body(head), shown) << at;
  }
}

TEST(html_tokenizer, attributes_and_tags) {
  struct {
    const char* input;
    const char* tree;
  } cases[] = {
      {"<a title='&copy=x' alt='&copy;'>", "<a title=&copy=x alt=\xC2\xA9></>"},
      {"<p a=1 A=2 b>", "<p a=1 b=></>"},
      {"<p>x</p a=\">\">y", "<p>\"x\"</>\"\">y\""},
      {"x<?pi x?>", "\"x\"<!--?pi x?-->"},
      {"x<", "\"x<\""},
      {"</>x", "\"x\""},
      {"y<!>x", "\"y\"<!---->\"x\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(body(c.input), c.tree) << c.input;
  }
  std::string nul_value("<p a=\"x\0y\">", 12);
  EXPECT_EQ(body(nul_value), "<p a=x\xEF\xBF\xBDy></>");
  EXPECT_EQ(body("<!DOCTYPE", true), "<html><head></><body></></>");
}

// Tag and attribute names are lowered a run at a time: whatever ends the run
// (white space, "/", "=", ">", NUL, the end of the input) must end it at every
// length, and only A to Z change.
TEST(html_tokenizer, names_lowered_by_the_run) {
  struct {
    std::string input;
    const char* tree;
  } cases[] = {
      {"<DiV>x</dIv>", "<div>\"x\"</>"},
      {"<SPAN CLASS=K Data-X='Y'>x", "<span class=K data-x=Y>\"x\"</>"},
      {"<b/>x", "<b>\"x\"</>"},
      {"<p ID= 1 TiTlE>", "<p id=1 title=></>"},
      {"<p Q\xC3\x89=2>", "<p q\xC3\x89=2></>"},
      {"<X\xC3\x89Y>z", "<x\xC3\x89y>\"z\"</>"},
      {std::string("<aB\0Cd>z", 9), "<ab\xEF\xBF\xBD" "cd>\"z\"</>"},
      {std::string("<p aB\0Cd=1>", 12), "<p ab\xEF\xBF\xBD" "cd=1></>"},
      {"x<ABC", "\"x\""},
      {"<p ABC", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.input), c.tree) << c.input;
  // Every length of name, each ended by each of its enders.
  for (std::size_t n = 1; n <= 40; ++n) {
    std::string upper, lower;
    for (std::size_t k = 0; k < n; ++k) {
      upper += static_cast<char>('A' + k % 26);
      lower += static_cast<char>('a' + k % 26);
    }
    EXPECT_EQ(body("<" + upper + ">x"), "<" + lower + ">\"x\"</>") << n;
    EXPECT_EQ(body("<" + upper + " " + upper + "=v />"), "<" + lower + " " + lower + "=v></>") << n;
    EXPECT_EQ(body("<" + upper + "\t" + upper + ">"), "<" + lower + " " + lower + "=></>") << n;
  }
}

TEST(html_tokenizer, newlines_and_doctype) {
  std::string buffer = "a\r\nb\n\rc\rd";
  buffer.resize(normalize_newlines(buffer.data(), buffer.size()));
  EXPECT_EQ(buffer, "a\nb\n\nc\nd");
  auto r = html_parse_memory("<!DOCTYPE html PUBLIC \"p\" \"s\">", 31, false);
  ASSERT_TRUE(r.doctype);
  EXPECT_EQ(r.doctype->name, "html");
  EXPECT_EQ(r.doctype->public_id, "p");
  EXPECT_EQ(r.doctype->system_id, "s");
  free_node_tree(r.document);
  auto e = html_parse_memory("<!DOCTYPE", 9, false);
  ASSERT_TRUE(e.doctype);
  EXPECT_EQ(e.doctype->name, "");
  free_node_tree(e.document);
}

TEST(html_tree, settled_choices) {
  struct {
    const char* input;
    const char* tree;
  } cases[] = {
      // No whitespace text in head or between head and body.
      {"<html> <head> <title>t</title> </head> <body> x", "<html><head><title>\"t\"</></><body>\" x\"</></>"},
      {"<div/>x", "<html><head></><body><div></>\"x\"</></>"},
      {"<br/>x", "<html><head></><body><br></>\"x\"</></>"},
      {"<!DOCTYPE html><p><table>", "<html><head></><body><p></><table></></></>"},
      {"<p>x</p><frameset>", "<html><head></><body><p>\"x\"</></></>"},
      {"<isindex prompt=P name=n action=A class=c>",
       "<html><head></><body><form action=A><hr></><label>\"P\"</><input class=c name=isindex></><hr></></></></>"},
      {"<isindex>",
       "<html><head></><body><form><hr></><label>\"This is a searchable index. Enter search keywords:\"</>"
       "<input name=isindex></><hr></></></></>"},
      {"<template><td>x</td></template>", "<html><head><template><td>\"x\"</></></><body></></>"},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.input, true), c.tree) << c.input;
  EXPECT_EQ(body("<head><noscript><p>x</p></noscript>", true, true),
            "<html><head></><body><noscript>\"<p>x</p>\"</></></>");
}

TEST(html_tree, tables_and_formatting) {
  struct {
    const char* input;
    const char* tree;
  } cases[] = {
      {"<table>a<tr>b</table>", "\"ab\"<table><tbody><tr></></></>"},
      {"x<table>y</table>", "\"xy\"<table></>"},
      {"<p><b>x</p><table>z</table>", "<p><b>\"x\"</></>\"z\"<table></>"},
      {"<b>1<p>2</b>3</p>", "<b>\"1\"</><p><b>\"2\"</>\"3\"</>"},
      {"<b><b><b><b>x", "<b><b><b><b>\"x\"</></></></>"},
      // Only three identical entries stay in the list of formatting elements.
      {"<p><b><b><b><b></p>x", "<p><b><b><b><b></></></></></><b><b><b>\"x\"</></></>"},
      // A fifth drops one more: the count must not fall below what the list holds.
      {"<p><b><b><b><b><b></p>x", "<p><b><b><b><b><b></></></></></></><b><b><b>\"x\"</></></>"},
      {"<p><b><b><b><b c=1></p>x",
       "<p><b><b><b><b c=1></></></></></><b><b><b><b c=1>\"x\"</></></></>"},
      // The same three after entries of their kind were closed, and inside
      // a cell, whose marker makes a level of its own.
      {"<b>1</b><b>2</b><b>3</b><b>4</b><p><b><b><b><b></p>x",
       "<b>\"1\"</><b>\"2\"</><b>\"3\"</><b>\"4\"</><p><b><b><b><b></></></></></><b><b><b>\"x\"</></></>"},
      {"<b><i>1</i></b><p><i><i><i><i></p>x",
       "<b><i>\"1\"</></><p><i><i><i><i></></></></></><i><i><i>\"x\"</></></>"},
      {"<b>0</b><table><td><b>1</b><p><b><b><b><b></p>x</table>y",
       "<b>\"0\"</><table><tbody><tr><td><b>\"1\"</><p><b><b><b><b></></></></></><b><b><b>\"x\"</></></></></></></>"
       "\"y\""},
      {"<table><li><li></table>", "<li></><li></><table></>"},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.input), c.tree) << c.input;
}

// applet, marquee and object leave their marker in the list of formatting
// elements when a table's end tag pops them, so the formatting elements opened
// before stay open but are hidden from the adoption agency: a tag of their
// name then closes them as any other end tag would.
TEST(html_tree, markers_left_behind) {
  struct {
    const char* input;
    const char* tree;
  } cases[] = {
      {"<nobr><table><marquee></table><nobr>x", "<nobr><marquee></><table></></><nobr>\"x\"</>"},
      {"<nobr><table><applet></table><nobr>x", "<nobr><applet></><table></></><nobr>\"x\"</>"},
      {"<nobr><table><object></table><nobr>x", "<nobr><object></><table></></><nobr>\"x\"</>"},
      {"<nobr>1<table><marquee></table>2<nobr>3",
       "<nobr>\"1\"<marquee></><table></>\"2\"</><nobr>\"3\"</>"},
      // A special element above it keeps the hidden element open.
      {"<nobr><table><marquee></table><div><nobr>x",
       "<nobr><marquee></><table></><div><nobr>\"x\"</></></>"},
      {"<b><table><object></table>y</b>x", "<b><object></><table></>\"y\"</>\"x\""},
      {"<u><i><table><applet></table></u>x", "<u><i><applet></><table></></></>\"x\""},
      // No a follows the marker, so the new a goes inside the open one.
      {"<a><table><marquee></table><a>x", "<a><marquee></><table></><a>\"x\"</></>"},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.input), c.tree) << c.input;
}

TEST(html_tree, foreign_content) {
  struct {
    const char* input;
    const char* tree;
  } cases[] = {
      {"<svg><foreignObject><div>x", "<svg:svg><svg:foreignObject><div>\"x\"</></></>"},
      {"<math><mi><b>x", "<math:math><math:mi><b>\"x\"</></></>"},
      {"<svg><p>x", "<svg:svg></><p>\"x\"</>"},
      {"<math><annotation-xml><p>x", "<math:math><math:annotation-xml><p>\"x\"</></></>"},
      {"<div><svg><g></span>x", "<div><svg:svg><svg:g></></>\"x\"</>"},
      {"<svg viewbox=0><clippath/>", "<svg:svg viewBox=0><svg:clipPath></></>"},
      {"<math definitionurl=u>", "<math:math definitionURL=u></>"},
      {"<svg/>x", "<svg:svg></>\"x\""},
      {"<svg><font color=red>x", "<svg:svg></><font color=red>\"x\"</>"},
      {"<svg><font>x", "<svg:svg><svg:font>\"x\"</></>"},
      {"<svg><![CDATA[a<b]]>", "<svg:svg>\"a<b\"</>"},
      {"<svg><title><span></title>x", "<svg:svg><svg:title><span></></>\"x\"</>"},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.input), c.tree) << c.input;
  html_node* doc = html_parse_memory_fragment("<p>x", 4, false, "svg", ns_svg);
  EXPECT_EQ(show(doc->first_child->first_child), "<p>\"x\"</>");
  free_node_tree(doc);
}

// The mode after a select, a template or a cell closes is read off the
// stack: the nearest element that decides it, and for a select the nearer
// of a table and a template below it. Select soup resets the mode at every
// select over a stack of open options that only grows: 150,000 of them
// parse in a tenth of a second, and took 11 s when each reset walked the stack.
TEST(html_tree, insertion_mode_reset) {
  struct {
    const char* input;
    const char* tree;
  } cases[] = {
      // A select with a table below: a cell's tag closes the select.
      {"<table><tr><td><select><template></template><td>x", "<table><tbody><tr><td><select><template></></></><td>\"x\"</></></></>"},
      // A template nearer than the table: the tag is dropped in the select.
      {"<table><tr><td><template><select><template></template><td>x", "<table><tbody><tr><td><template><select><template></>\"x\"</></></></></></>"},
      // Closing a select over open options and optgroups: the cell decides.
      {"<table><tr><td><option><optgroup><select><option>a<select>b", "<table><tbody><tr><td><option></><optgroup><select><option>\"a\"</></>\"b\"</></></></></>"},
      {"<option><optgroup><select><option>a<select>b", "<option></><optgroup><select><option>\"a\"</></>\"b\"</>"},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.input), c.tree) << c.input;

  std::string soup = "<select>";
  for (int i = 0; i < 150000; ++i) soup += "<option>o<optgroup><option>p<select>";
  const auto start = std::chrono::steady_clock::now();
  auto r = html_parse_memory(soup.data(), soup.size(), false);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  free_node_tree(r.document);
  EXPECT_LT(seconds, 2.0);
}

TEST(html_tree, attribute_lists) {
  attribute_list a, b;
  append_attribute("x", "1", ns_default, a);
  append_attribute("y", "2", ns_default, a);
  append_attribute("y", "2", ns_default, b);
  append_attribute("x", "1", ns_default, b);
  EXPECT_TRUE(same_attributes(a, b));
  EXPECT_EQ(get_attribute_value("y", a), "2");
  remove_attribute("y", a);
  EXPECT_FALSE(attribute_name_in_list("y", a));
  EXPECT_FALSE(same_attributes(a, b));
}

}  // namespace

namespace {

TEST(html_tree, tag_ids) {
  // Every listed name finds its own id, and names one edit away find only
  // what the list says of them.
  std::map<std::string, tag> listed;
#define ZELVAR_HTML_TAG_LISTED(id, text) listed.emplace(text, tag::id);
  ZELVAR_HTML_TAGS(ZELVAR_HTML_TAG_LISTED)
#undef ZELVAR_HTML_TAG_LISTED
  const auto expected = [&listed](const std::string& name) {
    const auto it = listed.find(name);
    return it == listed.end() ? tag::other : it->second;
  };
  for (const auto& [name, id] : listed) {
    EXPECT_EQ(tag_of(name), id) << name;
    std::string upper = name;
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    for (const std::string& near : {name + "x", name.substr(1), name.substr(0, name.size() - 1), upper})
      EXPECT_EQ(tag_of(near), expected(near)) << near;
  }
  for (const char* name : {"", "foreignobject", "annotation-xml2", "custom-element", "abcdefghijklmnopqrstuvwxyz"})
    EXPECT_EQ(tag_of(name), tag::other) << name;
}

TEST(html_parser, parse_file) {
  parse_result r;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(html_parse_file("/nonexistent/zelvar-html-test.html", false, r));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not open file.");
  std::string path = testing::TempDir() + "zelvar-html-parse-file." + std::to_string(getpid()) + ".html";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("<p>x", f);
  std::fclose(f);
  ASSERT_TRUE(html_parse_file(path.c_str(), false, r));
  EXPECT_EQ(show(r.document->first_child), "<html><head></><body><p>\"x\"</></></>");
  free_node_tree(r.document);
  std::remove(path.c_str());
}

}  // namespace
