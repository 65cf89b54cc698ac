/*
 * Feeds small XMP texts to the reader and compares two things with what is expected: the packet,
 * written back as markup, and the list of problems, in order. One table of rows drives two tests:
 * the first checks body and problems, the second writes the packet out, reads it again and expects
 * an equal model with nothing left to report. The other tests cover the choice of prefixes, limits
 * on nesting, and reading a file through a loader with its problems sent to a log. Helper
 * functions build the markup around each input, so that a row shows little beyond what it is
 * about.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/scratch.h"
#include "resource/loader.h"
#include "xmp/xmp.h"

namespace zelvar::xmp {
namespace {

using test::packet_body;
using test::read_text;

const std::string rdf_ns = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// In problem messages a name from this namespace appears as the namespace and the local name run
// together, so the expected texts below join ex_ns to a bare name. Names from RDF keep their rdf:
// prefix there.
const std::string ex_ns = "http://ex.org/ns/";

// A packet around the given rdf:RDF content, with rdf and ex declared.
std::string wrapped(const std::string& content) {
  // The content is spliced in as it stands, so callers pass markup that is already escaped. The
  // xml prefix used for xml:lang is predefined in XML and needs no declaration here.
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + rdf_ns + "\" xmlns:ex=\"" + ex_ns + "\">" +
         content + "</rdf:RDF></x:xmpmeta>";
}

// One rdf:Description holding the given properties.
std::string described(const std::string& props) { return wrapped("<rdf:Description>" + props + "</rdf:Description>"); }

// The written form of a packet whose only namespace is ex.
std::string ex_body(const std::string& props, const std::string& about = "") {
  // Bodies are compared as exact strings, so attribute order and spacing here must match the
  // writer's. rdf:about is written even when it is empty.
  return "<rdf:Description rdf:about=\"" + about + "\" xmlns:ex=\"" + ex_ns + "\">" + props + "</rdf:Description>";
}

// Without properties no namespace is declared and the element closes itself, so ex_body("") would
// not match this form.
const std::string empty_body = "<rdf:Description rdf:about=\"\"/>";

// Flattens each problem to a severity letter and its message, so that one vector comparison checks
// severity, wording and order together. An error with the message "unexpected text content"
// becomes "E:unexpected text content".
std::vector<std::string> problem_texts(const errs& problems) {
  std::vector<std::string> out;
  for (const auto& p : problems) {
    if (const auto* e = std::get_if<error>(&p)) out.push_back("E:" + e->message);
    else out.push_back("W:" + std::get<warning>(p).message);
  }
  return out;
}

struct reader_case {
  const char* name;
  // A whole document, not just properties, since some rows need a root or a wrapper of their own.
  std::string input;
  std::string body;  // the packet the model writes as, between the rdf:RDF tags
  // Must match in full and in the order reported; an empty list means the input has to be read
  // without any problem.
  std::vector<std::string> problems;
};

std::vector<reader_case> reader_cases() {
  // Ends the messages for faults that cost a whole property. It names ex:p, so a row that uses it
  // has to put its fault somewhere under ex:p. A fault deeper down still drops the outer property:
  // with two ex:a fields inside ex:p, the message names a first and then p as dropped.
  const std::string dropped = ", dropped property " + ex_ns + "p";
  // Properties are expected in name order, not input order: u, p, v are written as p, u, v. A
  // repeated property at the top keeps its first value, and attributes are read before child
  // elements, so ex:a="1" wins over a later ex:a element holding 2. A repeated field inside a
  // structure drops the property around it instead. When descriptions name different resources,
  // the properties of both stay but rdf:about is written empty.
  return {
      {"bare rdf:RDF root",
       "<rdf:RDF xmlns:rdf=\"" + rdf_ns + "\" xmlns:ex=\"" + ex_ns + "\"><rdf:Description ex:a=\"1\"/></rdf:RDF>",
       ex_body("<ex:a>1</ex:a>"), {}},
      {"comment beside rdf:RDF",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><!-- c --> <rdf:RDF xmlns:rdf=\"" + rdf_ns + "\"/></x:xmpmeta>",
       empty_body, {}},
      {"two rdf:RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + rdf_ns + "\"/><rdf:RDF xmlns:rdf=\"" +
                          rdf_ns + "\"/></x:xmpmeta>",
       empty_body, {"E:expected rdf:RDF element"}},
      {"text beside rdf:RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">t<rdf:RDF xmlns:rdf=\"" + rdf_ns + "\"/></x:xmpmeta>",
       empty_body, {"E:expected rdf:RDF element"}},
      {"no rdf:RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"> </x:xmpmeta>", empty_body, {"E:missing rdf:RDF element"}},
      {"other child", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:Description xmlns:rdf=\"" + rdf_ns + "\"/></x:xmpmeta>",
       empty_body, {"E:unknown element rdf:Description, expected rdf:RDF"}},
      {"other root", "<ex:a xmlns:ex=\"" + ex_ns + "\"/>", empty_body, {"E:unknown root element " + ex_ns + "a"}},
      {"descriptions of one resource join",
       wrapped("<rdf:Description rdf:about=\"u\" ex:a=\"1\"/><rdf:Description rdf:about=\"u\"><ex:b>2</ex:b>"
               "</rdf:Description><rdf:Description rdf:about=\"\" ex:c=\"3\"/>"),
       ex_body("<ex:a>1</ex:a><ex:b>2</ex:b><ex:c>3</ex:c>", "u"), {}},
      {"descriptions of two resources",
       wrapped("<rdf:Description rdf:about=\"u\" ex:a=\"1\"/><rdf:Description rdf:about=\"v\" ex:b=\"2\"/>"),
       ex_body("<ex:a>1</ex:a><ex:b>2</ex:b>"), {"E:XMP contains mismatched rdf:about attributes"}},
      {"parseType Literal", described("<ex:p rdf:parseType=\"Literal\">x</ex:p>"), empty_body,
       {"E:invalid value for rdf:parseType attribute" + dropped}},
      {"datatype", described("<ex:p rdf:datatype=\"int\">1</ex:p>"), empty_body,
       {"E:rdf:datatype attribute not allowed" + dropped}},
      {"language and text", described("<ex:p xml:lang=\"de\" rdf:ID=\"i\">Hallo</ex:p>"),
       ex_body("<ex:p xml:lang=\"de\">Hallo</ex:p>"), {}},
      {"language alone", described("<ex:p xml:lang=\"de\"/>"), ex_body("<ex:p xml:lang=\"de\"></ex:p>"), {}},
      {"empty and white-space strings", described("<ex:e/><ex:p><!-- c --></ex:p><ex:w> </ex:w>"),
       ex_body("<ex:e></ex:e><ex:p></ex:p><ex:w> </ex:w>"), {}},
      {"bag with a stray element", described("<ex:p><rdf:Bag><rdf:li>1</rdf:li><ex:x/></rdf:Bag></ex:p><ex:q>k</ex:q>"),
       ex_body("<ex:q>k</ex:q>"), {"E:unknown element " + ex_ns + "x, expected rdf:li" + dropped}},
      {"text inside an array is reported, the array kept",
       described("<ex:p><rdf:Seq>t<rdf:li>1</rdf:li><rdf:li xml:lang=\"en\">2</rdf:li></rdf:Seq></ex:p>"),
       ex_body("<ex:p><rdf:Seq><rdf:li>1</rdf:li><rdf:li xml:lang=\"en\">2</rdf:li></rdf:Seq></ex:p>"),
       {"E:unexpected text content"}},
      {"rdf:value and a sibling make a qualified value",
       described("<ex:p rdf:parseType=\"Resource\"><rdf:value>v</rdf:value><ex:q>1</ex:q></ex:p>"),
       ex_body("<ex:p><rdf:Description><rdf:value>v</rdf:value><ex:q>1</ex:q></rdf:Description></ex:p>"), {}},
      {"the same inside rdf:value",
       described("<ex:p rdf:parseType=\"Resource\"><rdf:value rdf:parseType=\"Resource\"><rdf:value>v</rdf:value>"
                 "<ex:q>1</ex:q></rdf:value></ex:p>"),
       empty_body, {"E:rdf:value cannot contain nested qualifiers" + dropped}},
      {"typed node", described("<ex:p><ex:Foo ex:a=\"1\"><ex:b>2</ex:b></ex:Foo></ex:p>"),
       ex_body("<ex:p><rdf:Description><rdf:value><rdf:Description><ex:a>1</ex:a><ex:b>2</ex:b></rdf:Description>"
               "</rdf:value><rdf:type rdf:resource=\"" + ex_ns + "Foo\"/></rdf:Description></ex:p>"),
       {}},
      // Written under rdf:value, a language inside would not read back.
      {"typed node holding a language", described("<ex:p><ex:Foo><ex:b xml:lang=\"en\">2</ex:b></ex:Foo></ex:p>"),
       empty_body, {"E:rdf:value cannot contain nested qualifiers" + dropped}},
      {"typed node already typed",
       described("<ex:p><ex:Foo><rdf:value>v</rdf:value><rdf:type rdf:resource=\"t\"/></ex:Foo></ex:p>"), empty_body,
       {"E:duplicate qualifier rdf:type" + dropped}},
      {"urls and attribute structures",
       described("<ex:u rdf:resource=\"http://a/?x&amp;y\" xml:lang=\"en\"/><ex:p ex:a=\"1\" ex:b=\"2\"/>"
                 "<ex:v rdf:value=\"v\" ex:q=\"1\"/>"),
       ex_body("<ex:p><rdf:Description><ex:a>1</ex:a><ex:b>2</ex:b></rdf:Description></ex:p>"
               "<ex:u rdf:resource=\"http://a/?x&amp;y\" xml:lang=\"en\"/>"
               "<ex:v><rdf:Description><rdf:value>v</rdf:value><ex:q>1</ex:q></rdf:Description></ex:v>"),
       {}},
      {"four attributes make an empty element, text ignored",
       described("<ex:p rdf:ID=\"i\" rdf:nodeID=\"n\" rdf:about=\"a\" ex:a=\"1\">text</ex:p>"),
       ex_body("<ex:p><rdf:Description><ex:a>1</ex:a></rdf:Description></ex:p>"), {}},
      {"nested content under attributes", described("<ex:p ex:a=\"1\"><ex:b/></ex:p>"), empty_body,
       {"E:nested content not allowed on element " + ex_ns + "p" + dropped}},
      {"two nodes in a resource property",
       described("<ex:p><rdf:Description/><rdf:Description/></ex:p>"), empty_body,
       {"E:malformed resource property element" + dropped}},
      {"duplicate field", described("<ex:p rdf:parseType=\"Resource\" ex:x=\"0\"><ex:a>1</ex:a><ex:a>2</ex:a></ex:p>"),
       empty_body, {"W:ignored attribute on rdf:parseType=\"Resource\" property element",
                     "E:duplicate field/qualifier " + ex_ns + "a" + dropped}},
      {"field without namespace", described("<ex:p rdf:parseType=\"Resource\"><a>1</a></ex:p>"), empty_body,
       {"E:missing namespace for element a" + dropped}},
      {"attribute field without namespace",
       described("<ex:p><rdf:Description a=\"1\"/></ex:p>"), empty_body,
       {"E:missing namespace for attribute a" + dropped}},
      {"problems at the top, in document order",
       "<rdf:RDF xmlns:rdf=\"" + rdf_ns + "\" xmlns:ex=\"" + ex_ns +
           "\" ex:z=\"1\"><ex:x/>t<rdf:Description b=\"2\" xml:lang=\"en\" ex:a=\"1\">u<c/><ex:a>2</ex:a>"
           "</rdf:Description></rdf:RDF>",
       ex_body("<ex:a>1</ex:a>"),
       {"W:ignored attributes on rdf:RDF element", "E:unknown element " + ex_ns + "x, expected rdf:Description",
        "E:unexpected text content", "E:missing namespace for property b",
        "W:ignored xml:lang attribute on rdf:Description", "E:unexpected text content",
        "E:missing namespace for property c", "E:duplicate property " + ex_ns + "a"}},
  };
}

TEST(XmpReader, Cases) {
  for (const auto& c : reader_cases()) {
    SCOPED_TRACE(c.name);
    auto got = read_text(c.input);
    // Rows with errors must still give a packet, as problems alone do not make a read fail. ASSERT
    // leaves the whole test, later rows included, while the EXPECTs below let the loop go on.
    ASSERT_TRUE(got);
    EXPECT_EQ(packet_body(got->packet), c.body);
    EXPECT_EQ(problem_texts(got->problems), c.problems);
  }
}

// The written packet reads back as the very model it was written from.
TEST(XmpReader, WrittenPacketsReadBackUnchanged) {
  for (const auto& c : reader_cases()) {
    SCOPED_TRACE(c.name);
    auto first = read_text(c.input);
    ASSERT_TRUE(first);
    auto again = read_text(xmp_packet(first->packet));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->packet, first->packet);
    // Holds for rows with problems too: whatever was at fault was left out by the first read, so
    // the written text has nothing more to report.
    EXPECT_TRUE(again->problems.empty());
  }
}

// Each used namespace gets the prefix the file bound it to, also inside
// structures; a prefix the packet cannot use is renumbered, and a namespace
// bound only as the default one gets a prefix of its own.
TEST(XmpReader, PrefixesOfUsedNamespaces) {
  // The element q binds rdf to another namespace on itself, so it is an ordinary property despite
  // its prefix.
  auto got = read_text(described(
      "<ex:s><rdf:Description><in:f xmlns:in=\"http://in.org/\">1</in:f></rdf:Description></ex:s>"
      "<p xmlns=\"http://def.org/\">2</p><rdf:q xmlns:rdf=\"http://other.org/\">3</rdf:q>"
      "<ns:r xmlns:ns=\"http://z.org/\">4</ns:r>"));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->problems.empty());
  // The list runs in namespace order. The default namespace has no prefix to offer and takes ns,
  // so the one the file bound to ns ends up as ns0. The prefix rdf is needed for the packet's own
  // markup, which turns the other rdf into rdf0.
  EXPECT_EQ(test::prefixes(got->packet), (std::vector<std::string>{"ns=http://def.org/", "ex=" + ex_ns,
                                                                 "in=http://in.org/", "rdf0=http://other.org/",
                                                                 "ns0=http://z.org/"}));
  // Unused declarations stay out.
  auto unused = read_text(
      "<rdf:RDF xmlns:rdf=\"" + rdf_ns + "\" xmlns:ex=\"" + ex_ns + "\" xmlns:un=\"http://un/\">"
      "<rdf:Description ex:a=\"1\"/></rdf:RDF>");
  ASSERT_TRUE(unused);
  EXPECT_EQ(test::prefixes(unused->packet), std::vector<std::string>{"ex=" + ex_ns});
  auto again = read_text(xmp_packet(got->packet));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->packet, got->packet);
}

// Nesting far beyond any real packet is refused by the parser, not walked.
TEST(XmpReader, DeepNestingIsRefused) {
  std::string deep;
  // Opening and closing tags balance, so the refusal comes from the depth and not from malformed
  // markup.
  for (int i = 0; i < 10000; ++i) deep += "<ex:p rdf:parseType=\"Resource\">";
  for (int i = 0; i < 10000; ++i) deep += "</ex:p>";
  EXPECT_FALSE(read_text(described(deep)));
  test::kept_log log;
  // The same text must be refused when it comes in as bytes.
  EXPECT_FALSE(read_xmp_bytes(log.g, resource::locator::parse_command_line("/t/deep.xmp"),
                              bytes::from_string(described(deep))));
  // Within the parser's limit, values nested deeper than their written
  // form could carry are dropped; a hundred levels read and write back.
  auto nested = [](int levels) {
    // Wraps one text value in the given number of structures. The property q stands outside the
    // nest, so it shows whether a drop takes more than p with it.
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<ex:p rdf:parseType=\"Resource\">";
    text += "<ex:p>x</ex:p>";
    for (int i = 0; i < levels; ++i) text += "</ex:p>";
    return described(text + "<ex:q>k</ex:q>");
  };
  auto too_deep = read_text(nested(200));
  ASSERT_TRUE(too_deep);
  EXPECT_EQ(packet_body(too_deep->packet), ex_body("<ex:q>k</ex:q>"));
  // One problem for the whole property, not one for each level.
  EXPECT_EQ(problem_texts(too_deep->problems),
            std::vector<std::string>{"E:XMP values nested too deeply, dropped property " + ex_ns + "p"});
  // 99 structures and the text property inside them make the hundred levels. Written out, a
  // structure takes two elements, the property and an rdf:Description, so these 99 become 198
  // around the innermost one.
  auto deepest = read_text(nested(99));
  ASSERT_TRUE(deepest);
  EXPECT_TRUE(deepest->problems.empty());
  EXPECT_EQ(deepest->packet.props.size(), 2u);
  auto again = read_text(xmp_packet(deepest->packet));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->packet, deepest->packet);
}

// A user's file is read through the loader with nothing fetched beside it,
// and its problems are logged against it.
TEST(XmpReader, FileReadsNothingElse) {
  test::scratch_dir dir;
  const std::string secret = dir.write("secret.txt", "SECRET");
  // The entity s points at the secret file and ex:a refers to it, so fetching it would bring the
  // text into the value. The bad parseType on ex:b provides a known problem to look for in the
  // log.
  const std::string file = dir.write(
      "user.xmp", "<!DOCTYPE x:xmpmeta [<!ENTITY s SYSTEM \"file://" + secret + "\">]>" +
                      described("<ex:a>&s;</ex:a><ex:b xml:lang=\"en\" rdf:parseType=\"Literal\">x</ex:b>"));
  test::kept_log log;
  auto options = resource::loader::default_loader_options("t", resource::loader::use_network::dont_use_network,
                                                          resource::loader::local_files::use_local_files{});
  auto ld = resource::loader::new_loader(log.g, options, {dir.path.string()}, {dir.path.string()}, {});
  ASSERT_TRUE(ld);
  auto loc = resource::locator::parse_command_line(file);
  auto got = read_xmp_file(log.g, *ld, loc);
  // Taken before the broken file is read, so the checks below see only what the first read logged.
  const auto lines = log.lines();
  // Either outcome is accepted here; what counts is that a packet, if there is one, does not carry
  // the secret.
  if (got) {
    EXPECT_EQ(xmp_packet(*got).find("SECRET"), std::string::npos);
  }
  const std::string expected = "msg|err|" + resource::locator::display_string(loc) +
                               "|invalid value for rdf:parseType attribute, dropped property " + ex_ns + "b";
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << testing::PrintToString(lines);
  // A message could quote file content, so the log is searched as well as the packet.
  for (const auto& l : lines) EXPECT_EQ(l.find("SECRET"), std::string::npos) << l;
  // A file that does not parse gives nothing.
  const std::string broken = dir.write("broken.xmp", "<x:xmpmeta");
  // The text stops inside its start tag, so it is not well-formed XML and no packet comes back,
  // unlike input that merely has problems.
  EXPECT_FALSE(read_xmp_file(log.g, *ld, resource::locator::parse_command_line(broken)));
}

}  // namespace
}  // namespace zelvar::xmp
