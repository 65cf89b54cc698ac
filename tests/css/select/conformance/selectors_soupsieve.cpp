// Differential run against soupsieve (Debian's python3-soupsieve with bs4,
// html5lib and lxml): from a fixed seed, documents and selectors of the
// subset both engines share are generated, soupsieve selects on the trees
// that html5lib (HTML) and lxml (namespaced XML) build from the same markup,
// and the matched sets are compared with ours. Elements carry their number
// in data-n.
//
// Deliberate exclusions. Each applies only when the difference is exactly
// the one it names, checked by recomputing our answer with that one thing
// changed or by looking at the elements that differ:
// - :empty on an element holding only white-space text (and comments): such
//   text is content here, the other engine ignores it.
// - [a^=""], [a$=""] and [a*=""] never match here; the other engine treats
//   them as presence tests.
// - The s flag strips white space from attribute values here; the other
//   engine only compares case-sensitively.
// - The other engine lets the document itself stand as an element above the
//   root (so `* html` selects html): recomputed on the tree under a wrapper
//   element, :root read as the wrapper's child.
// An+B steps reach the other engine as the list of positions they select
// (at most 64 siblings), since soupsieve 2.3.2 miscounts some steps; A = 0
// goes as written. Namespaced attributes are not generated: the XML tree
// builder keeps them as prefixed names the other engine cannot address.
// Not generated, because the engines deliberately differ on them: :lang()
// (a plain prefix here), form states and :link (the other engine applies
// fieldset, optgroup, input-type and contenteditable rules, and :link on
// area and link), the states never matched here (:required, :optional,
// :indeterminate, :valid, :invalid), HTML attributes whose values HTML
// compares without case (type), and :scope inside :has(). An+B stays
// within +-1000, since the other engine loops over huge values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "css/select/match.h"
#include "css/select/parse_selector.h"
#include "tree.h"

namespace {

namespace z = zelvar;
namespace sel = zelvar::css::selector;

constexpr unsigned seed = 2222;
constexpr int documents = 60;
constexpr int selectors_per_document = 50;

// A selector as we read it and as it is sent to the other engine.
struct both {
  std::string ours, theirs;
  both& operator+=(const both& o) {
    ours += o.ours;
    theirs += o.theirs;
    return *this;
  }
  both& operator+=(const std::string& s) { return *this += both{s, s}; }
};
both operator+(both a, const both& b) { return a += b; }
both operator+(both a, const std::string& b) { return a += b; }
both operator+(const std::string& a, const both& b) { return both{a, a} + b; }

struct generator {
  std::mt19937 rng{seed};
  bool html = true;
  int next_n = 0;

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  template <std::size_t N>
  const char* one_of(const char* const (&list)[N]) {
    return list[pick(static_cast<int>(N))];
  }

  // ---- Documents ----

  std::string attributes() {
    static const char* const classes[] = {"c1", "c2 c1", "C1", "c3", " c2 ", "c1 c3"};
    static const char* const values[] = {"v", "V", "v w", "a-b", "a", "", " v "};
    static const char* const ids[] = {"i1", "i2", "I1"};
    std::string out = " data-n=\"" + std::to_string(next_n++) + "\"";
    if (pick(2)) out += std::string(" class=\"") + one_of(classes) + "\"";
    if (pick(5) == 0) out += std::string(" id=\"") + one_of(ids) + "\"";
    if (pick(3) == 0) out += std::string(" title=\"") + one_of(values) + "\"";
    if (pick(4) == 0) out += std::string(" data-x=\"") + one_of(values) + "\"";
    return out;
  }

  std::string text() {
    static const char* const texts[] = {"foo", " ", "bar baz", "\n", "Foo"};
    return one_of(texts);
  }

  void children(std::string& out, int depth, int& budget) {
    static const char* const html_boxes[] = {"div", "span", "section", "em", "b"};
    static const char* const html_leaves[] = {"input", "a", "button", "option"};
    static const char* const xml_names[] = {"x", "y", "z", "a:x", "b:y", "a:z", "X"};
    const int count = pick(4);
    for (int i = 0; i < count && budget > 0; ++i) {
      --budget;
      const int what = pick(10);
      if (what == 0) {
        out += text();
        continue;
      }
      if (what == 1) {
        out += "<!--c-->";
        continue;
      }
      if (html && what == 2) {
        // Empty leaves; input is void, so only it may close itself.
        const std::string leaf = one_of(html_leaves);
        out += "<" + leaf + attributes() + (leaf == "input" ? "/>" : "></" + leaf + ">");
        continue;
      }
      const std::string name = html ? one_of(html_boxes) : one_of(xml_names);
      out += "<" + name + attributes() + ">";
      if (depth < 6) children(out, depth + 1, budget);
      out += "</" + name + ">";
    }
  }

  // The markup both engines read; ours is the same without the doctype.
  std::string document(bool as_html) {
    html = as_html;
    next_n = 0;
    int budget = 40;
    if (html) {
      std::string out = "<html data-n=\"0\"><head data-n=\"1\"></head><body";
      next_n = 2;
      out += attributes() + ">";
      children(out, 0, budget);
      return out + "</body></html>";
    }
    std::string out = "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"" + attributes() + ">";
    children(out, 0, budget);
    return out + "</r>";
  }

  // ---- Selectors ----

  // An+B as written, with the positions it selects among at most 64
  // siblings.
  std::string nth_text(std::int64_t a, std::int64_t b) {
    if (a == 2 && b == 1 && pick(2)) return "odd";
    if (a == 2 && b == 0 && pick(2)) return "even";
    if (a == 0) return std::to_string(b);
    std::string out = a == 1 ? "n" : a == -1 ? "-n" : std::to_string(a) + "n";
    if (b > 0) out += "+" + std::to_string(b);
    if (b < 0) out += std::to_string(b);
    return out;
  }

  // soupsieve 2.3.2 miscounts some steps (x:nth-child(2n+1) misses an only
  // child, :nth-child(n-1) selects nothing), so a step is sent to it as
  // the list of positions it selects, which it counts right.
  both nth(const char* name, const both& of) {
    static const std::int64_t steps[] = {0, 0, 1, 2, 3, -1, -2};
    const std::int64_t a = pick(5) ? steps[pick(7)] : pick(2001) - 1000;
    const std::int64_t b = pick(5) ? pick(9) - 3 : pick(2001) - 1000;
    both out{std::string(":") + name + "(" + nth_text(a, b) + of.ours + ")", ""};
    if (a == 0) {
      out.theirs = std::string(":") + name + "(" + std::to_string(b) + of.theirs + ")";
      return out;
    }
    std::string positions;
    for (std::int64_t p = 1; p <= 64; ++p)
      if ((p - b) % a == 0 && (p - b) / a >= 0)
        positions += (positions.empty() ? "" : ", ") + std::string(":") + name + "(" + std::to_string(p) + of.theirs + ")";
    out.theirs = positions.empty() ? std::string(":") + name + "(0" + of.theirs + ")" : ":matches(" + positions + ")";
    return out;
  }

  both compound(int depth, bool in_has) {
    static const char* const html_types[] = {"div", "span", "section", "em", "b", "input", "a", "DIV", "*"};
    static const char* const xml_types[] = {"x", "y", "z", "a|x", "b|y", "*|x", "|x", "a|*", "*", "X"};
    static const char* const attrs_html[] = {"title", "data-x", "class", "id", "TITLE"};
    static const char* const attrs_xml[] = {"title", "data-x", "class", "id"};
    static const char* const values[] = {"v", "V", "a", "a-b", "w", "\"v w\"", "\"\""};
    static const char* const ops[] = {"=", "~=", "|=", "^=", "$=", "*="};
    static const char* const plain[] = {":first-child", ":last-child", ":only-child", ":first-of-type",
                                        ":last-of-type", ":only-of-type", ":root", ":empty"};
    static const char* const nth_names[] = {"nth-child", "nth-last-child", "nth-of-type", "nth-last-of-type"};
    both out;
    if (pick(3)) out += std::string(html ? one_of(html_types) : one_of(xml_types));
    const int simples = out.ours.empty() ? 1 + pick(2) : pick(3);
    for (int i = 0; i < simples; ++i) {
      const int what = pick(depth < 2 ? 12 : 8);
      if (what < 2) {
        static const char* const classes[] = {".c1", ".c2", ".c3", ".C1"};
        out += std::string(one_of(classes));
      } else if (what == 2) {
        static const char* const ids[] = {"#i1", "#i2", "#I1"};
        out += std::string(one_of(ids));
      } else if (what == 3) {
        std::string a = std::string("[") + (html ? one_of(attrs_html) : one_of(attrs_xml));
        if (pick(3)) {
          a += std::string(one_of(ops)) + one_of(values);
          if (pick(4) == 0) a += pick(2) ? " i" : " s";
        }
        out += a + "]";
      } else if (what == 4) {
        out += std::string(one_of(plain));
      } else if (what == 5) {
        const int k = pick(4);
        both of;
        if (k < 2 && depth < 2 && pick(3) == 0) of = " of " + list(depth + 1, in_has);
        out += nth(nth_names[k], of);
      } else if (what == 6) {
        static const char* const words[] = {"foo", "ba", "Foo", "o b"};
        const std::string w = one_of(words);
        out += both{":contains(\"" + w + "\")", ":-soup-contains(\"" + w + "\")"};
      } else if (what == 7 || what == 8) {
        out += ":not(" + list(depth + 1, in_has) + ")";
      } else if (what == 9) {
        out += ":matches(" + list(depth + 1, in_has) + ")";
      } else if (!in_has) {
        static const char* const lead[] = {"", "> ", "+ ", "~ "};
        out += std::string(":has(") + one_of(lead) + complex(depth + 1, true) + ")";
      } else {
        out += std::string(":root");
      }
    }
    if (out.ours.empty()) out += std::string("*");
    return out;
  }

  both complex(int depth, bool in_has) {
    static const char* const combs[] = {" ", " > ", " + ", " ~ "};
    both out = compound(depth, in_has);
    const int more = pick(depth ? 2 : 4);
    for (int i = 0; i < more; ++i) out += std::string(one_of(combs)) + compound(depth, in_has);
    return out;
  }

  both list(int depth, bool in_has) {
    both out = complex(depth, in_has);
    if (pick(4) == 0) out += ", " + complex(depth, in_has);
    return out;
  }
};

// ---- Our side ----

struct our_document {
  z::dom::document_ref doc;
  std::vector<z::dom::element_ref> elements;
};

std::optional<sel::selectors> parse(const std::string& text) {
  auto in = z::css::parser::make_info(z::css::origin::author, z::resource::locator::parse_absolute("http://x.org/"),
                                       z::log::filename{"t.css"}, text);
  in.namespaces.ns_prefix_map["a"] = sel::ns::xmlns{z::xmlname::uri_to_xmlns("urn:a")};
  in.namespaces.ns_prefix_map["b"] = sel::ns::xmlns{z::xmlname::uri_to_xmlns("urn:b")};
  auto pos = z::css::parser::start_position(1, z::css::parser::string_buffer_hint);
  auto r = z::css::parser::parse_selector_list(in, z::css::parser::stop_at_eof{},
                                               z::css::parser::next_nonspace_token(in, pos), pos);
  if (!z::css::parser::no_warning(r.warning) || r.next.kind != z::css_lexer::kind::eof || r.list.empty())
    return std::nullopt;
  return std::move(r.list);
}

std::string number_of(const z::dom::element_ref& e) {
  const std::string* n = z::dom::find_attribute_value(e, z::xmlname::make_name("data-n"));
  return n ? *n : "?";
}

std::vector<z::dom::element_ref> select(const our_document& d, const sel::selectors& list) {
  std::vector<z::dom::element_ref> out;
  for (const auto& e : d.elements)
    for (const auto& s : list)
      if (z::styledom::match::matches(s, e)) {
        out.push_back(e);
        break;
      }
  return out;
}

std::string numbers(const std::vector<z::dom::element_ref>& list) {
  std::string out;
  for (const auto& e : list) out += (out.empty() ? "" : " ") + number_of(e);
  return out;
}

// ---- The exclusion rules ----

std::string ours_with(const our_document& d, const std::string& text) {
  auto list = parse(text);
  return list ? numbers(select(d, *list)) : "refused";
}

const char* explained(const our_document& d, const our_document& wrapped, const our_document& stripped,
                      const std::string& text, const std::string& theirs) {
  // The document itself standing as an element above the root: the same
  // selector on the tree under a wrapper element, where the old root is
  // the child of the root.
  {
    auto list = parse(std::regex_replace(text, std::regex(":root"), ":matches(:root > *)"));
    if (list) {
      auto found = select(wrapped, *list);
      std::erase_if(found, [&](const auto& e) { return number_of(e) == "?"; });
      if (numbers(found) == theirs) return "the document as the root's parent";
    }
  }
  // The empty substring tests as presence tests.
  if (std::regex_search(text, std::regex("[\\^$*]=\"\""))) {
    const std::string as_presence = std::regex_replace(text, std::regex("[\\^$*]=\"\"( [is])?\\]"), "]");
    if (ours_with(d, as_presence) == theirs) return "empty-value substring tests";
  }
  if (text.find(" s]") != std::string::npos && ours_with(d, std::regex_replace(text, std::regex(" s\\]"), "]")) == theirs)
    return "s flag strips white space";
  // :empty with white-space text as no content: the same selector on the
  // tree without its white-space-only text.
  if (text.find(":empty") != std::string::npos && ours_with(stripped, text) == theirs)
    return ":empty and white-space text";
  return nullptr;
}

bool oracle_available() {
  return std::system("/usr/bin/python3 -c 'import soupsieve, bs4, html5lib, lxml' >/dev/null 2>&1") == 0;
}

TEST(Conformance, SelectorsSoupsieve) {
  if (!oracle_available())
    GTEST_SKIP() << "soupsieve oracle not available: /usr/bin/python3 with python3-soupsieve, python3-bs4, "
                    "python3-html5lib and python3-lxml (scripts/install-deps.sh)";
  generator g;
  struct case_t {
    std::string markup;
    bool html;
    std::vector<both> selectors;
  };
  std::vector<case_t> cases;
  for (int i = 0; i < documents; ++i) {
    case_t c;
    c.html = i % 2 == 0;
    c.markup = g.document(c.html);
    for (int k = 0; k < selectors_per_document; ++k) c.selectors.push_back(g.list(0, false));
    cases.push_back(std::move(c));
  }
  const auto dir = std::filesystem::temp_directory_path() / ("zelvar_soupsieve_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "in.jsonl");
    auto quote = [](const std::string& s) {
      std::string q = "\"";
      for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        if (c == '\n') {
          q += "\\n";
          continue;
        }
        q += c;
      }
      return q + "\"";
    };
    for (const auto& c : cases) {
      out << "{\"kind\": \"" << (c.html ? "html" : "xml") << "\", \"markup\": "
          << quote(c.html ? "<!DOCTYPE html>" + c.markup : c.markup) << ", \"selectors\": [";
      for (std::size_t k = 0; k < c.selectors.size(); ++k)
        out << (k ? ", " : "") << quote(c.selectors[k].theirs);
      out << "]}\n";
    }
  }
  const std::string command = "/usr/bin/python3 " ZELVAR_SOUPSIEVE_ORACLE " " + (dir / "in.jsonl").string() + " " +
                              (dir / "out.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream answers(dir / "out.txt");
  int passed = 0, failed = 0, skipped = 0;
  for (const auto& c : cases) {
    our_document d{z::test::make_tree(c.markup, c.html), {}};
    d.elements = z::test::all_elements(d.doc);
    our_document wrapped{z::test::make_tree("<w-doc>" + c.markup + "</w-doc>", c.html), {}};
    wrapped.elements = z::test::all_elements(wrapped.doc);
    our_document stripped{
        z::test::make_tree(std::regex_replace(c.markup, std::regex(">[ \t\n\r\f]+<"), "><"), c.html), {}};
    stripped.elements = z::test::all_elements(stripped.doc);
    for (const auto& generated : c.selectors) {
      const std::string& text = generated.ours;
      std::string theirs;
      std::getline(answers, theirs);
      const std::string ours = ours_with(d, text);
      if (ours == theirs) {
        ++passed;
      } else if (explained(d, wrapped, stripped, text, theirs)) {
        ++skipped;
      } else {
        ++failed;
        ADD_FAILURE() << "seed " << seed << "\n  document: " << c.markup << "\n  selector: " << text
                      << "\n  ours:   " << ours << "\n  theirs: " << theirs;
      }
    }
  }
  std::filesystem::remove_all(dir);
  std::cout << "selectors_soupsieve: " << passed << " passed, " << failed << " failed, " << skipped << " skipped\n";
}

}  // namespace
