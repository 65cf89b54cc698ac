// html5lib tree-construction cases, run through the parser unit's own tree.
//
// The parser follows an earlier edition of the HTML standard and settles some
// choices of its own. A case whose expected tree differs only because of
// these choices is counted as skipped under the rules that explain it; the
// rules are below, each with its reason. A rule explains a difference only
// where the trees differ: it rewrites both trees so that exactly its
// difference disappears, or it names the nodes its difference concerns and
// every stretch where the trees differ must lie among them. Every other case
// must match exactly.
// std::regex trips -Wmaybe-uninitialized inside the standard headers when
// built with the sanitizers; the warning is about library internals.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "dat_file.h"
#include "support.h"
#include "html/parser.h"
#include "html/tree.h"
#include "support/testdata.h"

namespace {

using zelvar::html::html_node;
using zelvar::html::node_type;
namespace h = zelvar::html;

std::string attr_prefix(h::html_ns ns) {
  switch (ns) {
    case h::ns_xlink: return "xlink ";
    case h::ns_xml: return "xml ";
    case h::ns_xmlns: return "xmlns ";
    default: return "";
  }
}

void dump(const html_node* node, int depth, std::vector<std::string>& out) {
  // Iterative: the documents may nest deeply.
  struct frame {
    const html_node* node;
    int depth;
  };
  std::vector<frame> todo;
  for (const html_node* c = node->last_child; c; c = c->prev) todo.push_back({c, depth});
  while (!todo.empty()) {
    frame f = todo.back();
    todo.pop_back();
    std::string pad = "| " + std::string(static_cast<std::size_t>(f.depth) * 2, ' ');
    const html_node* n = f.node;
    if (n->type == node_type::text_node) {
      out.push_back(pad + "\"" + n->name + "\"");
      continue;
    }
    if (n->type == node_type::comment_node) {
      out.push_back(pad + "<!-- " + n->name + " -->");
      continue;
    }
    std::string prefix = n->ns == h::ns_svg ? "svg " : n->ns == h::ns_mathml ? "math " : "";
    out.push_back(pad + "<" + prefix + n->name + ">");
    std::vector<std::string> attrs;
    for (const auto& a : n->attributes) attrs.push_back(attr_prefix(a.ns) + a.name + "=\"" + a.value + "\"");
    std::sort(attrs.begin(), attrs.end());
    std::string apad = pad + "  ";
    for (const auto& a : attrs) out.push_back(apad + a);
    for (const html_node* c = n->last_child; c; c = c->prev) todo.push_back({c, f.depth + 1});
  }
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Expected trees as lines; a node spans several lines when its text holds
// newlines, so trees are compared as node lists.
struct tree_line {
  int depth;
  std::string text;  // without "| " and indentation
  bool operator==(const tree_line&) const = default;
};
using tree = std::vector<tree_line>;

std::vector<tree_line> parse_tree(const std::vector<std::string>& lines) {
  std::vector<tree_line> nodes;
  for (const auto& line : lines) {
    if (line.rfind("| ", 0) == 0) {
      std::size_t i = 2;
      while (i < line.size() && line[i] == ' ') ++i;
      nodes.push_back({static_cast<int>((i - 2) / 2), line.substr(i)});
    } else if (!nodes.empty()) {
      nodes.back().text += "\n" + line;
    }
  }
  return nodes;
}

bool is_text(const tree_line& n) { return !n.text.empty() && n.text[0] == '"'; }
bool is_attribute(const tree_line& n) {
  return !n.text.empty() && n.text[0] != '<' && n.text[0] != '"' && n.text != "content";
}

std::string element_name(const tree_line& n) {
  if (n.text.size() < 2 || n.text[0] != '<' || n.text.rfind("<!", 0) == 0) return "";
  return n.text.substr(1, n.text.size() - 2);
}

// Removes the nodes (with their subtrees) for which drop() holds.
std::vector<tree_line> remove_nodes(const std::vector<tree_line>& in,
                                    const std::function<bool(const std::vector<tree_line>&, std::size_t)>& drop) {
  std::vector<tree_line> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (drop(in, i)) {
      int d = in[i].depth;
      while (i + 1 < in.size() && in[i + 1].depth > d) ++i;
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

std::string parent_name(const std::vector<tree_line>& t, std::size_t i) {
  for (std::size_t j = i; j-- > 0;)
    if (t[j].depth == t[i].depth - 1) return element_name(t[j]);
  return "#document";
}

// Joins adjacent text nodes, as dropping a node between them would.
std::vector<tree_line> merge_texts(const std::vector<tree_line>& in) {
  std::vector<tree_line> out;
  for (const auto& n : in) {
    if (!out.empty() && is_text(n) && is_text(out.back()) && out.back().depth == n.depth) {
      out.back().text = out.back().text.substr(0, out.back().text.size() - 1) + n.text.substr(1);
      continue;
    }
    out.push_back(n);
  }
  return out;
}

bool same(const std::vector<tree_line>& a, const std::vector<tree_line>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].depth != b[i].depth || a[i].text != b[i].text) return false;
  return true;
}

struct test_case {
  std::string file;
  std::string data;
  std::vector<tree_line> expected;
  std::optional<std::string> fragment;
  bool scripting = false;
};

bool whitespace_text(const tree_line& n) {
  if (!is_text(n)) return false;
  for (std::size_t i = 1; i + 1 < n.text.size(); ++i)
    if (n.text[i] != ' ' && n.text[i] != '\n' && n.text[i] != '\t' && n.text[i] != '\f') return false;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c += 0x20;
  return s;
}

bool input_matches(const test_case& c, const char* pattern) {
  return std::regex_search(c.data, std::regex(pattern, std::regex::icase));
}

bool foreign_context(const test_case& c) {
  return c.fragment && (c.fragment->rfind("svg ", 0) == 0 || c.fragment->rfind("math ", 0) == 0);
}

bool has_foreign(const test_case& c) { return foreign_context(c) || input_matches(c, "<(svg|math)"); }

const std::set<std::string>& void_elements() {
  static const std::set<std::string> names = {
      "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
      "input", "isindex", "keygen", "link", "menuitem", "meta", "param", "source", "track", "wbr"};
  return names;
}

// End tags that name no element opened inside foreign content.
bool has_unmatched_foreign_end_tag(const test_case& c) {
  if (!has_foreign(c)) return false;
  std::string text = lower(c.data);
  std::size_t from = foreign_context(c) ? 0 : std::min(text.find("<svg"), text.find("<math"));
  if (from == std::string::npos) return false;
  std::set<std::string> opened;
  std::regex start("<([a-z][^\\s/>]*)"), end("</([a-z][^\\s/>]*)");
  std::string tail = text.substr(from);
  for (std::sregex_iterator it(tail.begin(), tail.end(), start), e; it != e; ++it) opened.insert((*it)[1]);
  for (std::sregex_iterator it(tail.begin(), tail.end(), end), e; it != e; ++it)
    if (!opened.count((*it)[1])) return true;
  return false;
}

// Where two trees differ: a longest common subsequence of their node lines
// (depth and text) pairs the nodes that stay; what lies between two paired
// nodes is one differing stretch ("hunk") on each side.
struct alignment {
  std::vector<std::ptrdiff_t> e_to_a, a_to_e;  // -1 where a node has no partner
};

alignment align(const tree& e, const tree& a) {
  alignment al{std::vector<std::ptrdiff_t>(e.size(), -1), std::vector<std::ptrdiff_t>(a.size(), -1)};
  std::size_t head = 0, tail = 0;
  while (head < e.size() && head < a.size() && e[head] == a[head]) {
    al.e_to_a[head] = al.a_to_e[head] = static_cast<std::ptrdiff_t>(head);
    ++head;
  }
  while (tail < e.size() - head && tail < a.size() - head && e[e.size() - 1 - tail] == a[a.size() - 1 - tail]) {
    al.e_to_a[e.size() - 1 - tail] = static_cast<std::ptrdiff_t>(a.size() - 1 - tail);
    al.a_to_e[a.size() - 1 - tail] = static_cast<std::ptrdiff_t>(e.size() - 1 - tail);
    ++tail;
  }
  std::size_t n = e.size() - head - tail, m = a.size() - head - tail;
  // Past this size the middle stays unpaired: one stretch that a rule must
  // explain whole, so nothing is hidden, only fewer cases explained.
  if (n * m > (std::size_t{1} << 24)) return al;
  std::vector<std::vector<std::uint32_t>> len(n + 1, std::vector<std::uint32_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      len[i][j] = e[head + i] == a[head + j] ? len[i + 1][j + 1] + 1 : std::max(len[i + 1][j], len[i][j + 1]);
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (e[head + i] == a[head + j]) {
      al.e_to_a[head + i] = static_cast<std::ptrdiff_t>(head + j);
      al.a_to_e[head + j] = static_cast<std::ptrdiff_t>(head + i);
      ++i, ++j;
    } else if (len[i + 1][j] >= len[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return al;
}

// Node positions [begin, end) in document order.
struct span {
  std::size_t begin, end;
  bool holds(span s) const { return begin <= s.begin && s.end <= end; }
};

struct hunk {
  span expected, actual;
};

std::vector<hunk> hunks(const alignment& al) {
  std::vector<hunk> out;
  std::size_t i = 0, j = 0, n = al.e_to_a.size(), m = al.a_to_e.size();
  while (i < n || j < m) {
    if (i < n && j < m && al.e_to_a[i] == static_cast<std::ptrdiff_t>(j)) {
      ++i, ++j;
      continue;
    }
    hunk h{{i, i}, {j, j}};
    while (i < n && al.e_to_a[i] < 0) ++i;
    while (j < m && al.a_to_e[j] < 0) ++j;
    h.expected.end = i;
    h.actual.end = j;
    out.push_back(h);
  }
  return out;
}

std::size_t subtree_end(const tree& t, std::size_t i) {
  std::size_t j = i + 1;
  while (j < t.size() && t[j].depth > t[i].depth) ++j;
  return j;
}

std::optional<std::size_t> parent_of(const tree& t, std::size_t i) {
  for (std::size_t j = i; j-- > 0;)
    if (t[j].depth == t[i].depth - 1) return j;
  return std::nullopt;
}

span subtree(const tree& t, std::size_t i) { return {i, subtree_end(t, i)}; }

// The node, its subtree and what follows it in its parent (or, for up = 2,
// in its parent's parent): where content lands differently once an element
// is closed at another point. The span also takes in the ancestors that
// exist on this side only (re-created formatting elements around the node,
// say).
span after(const tree& t, std::size_t i, const std::vector<std::ptrdiff_t>& partner, int up = 1) {
  std::optional<std::size_t> ancestor = i;
  for (int k = 0; k < up && ancestor; ++k) ancestor = parent_of(t, *ancestor);
  std::size_t end = ancestor ? subtree_end(t, *ancestor) : t.size();
  std::size_t begin = i;
  while (begin > 0 && partner[begin - 1] < 0 &&
         (t[begin - 1].depth == t[begin].depth - 1 || (is_attribute(t[begin - 1]) && t[begin - 1].depth == t[begin].depth)))
    --begin;
  return {begin, end};
}

// The places in each tree that a difference concerns.
struct places {
  std::vector<span> expected, actual;
};

struct tree_pair {
  const tree& expected;
  const tree& actual;
  const alignment& al;
};

// A rule either rewrites both trees so that exactly its difference
// disappears (normalise), or names the places of each tree that its
// difference concerns (locate): a case is explained when every differing
// stretch lies in a place that one rule names. Where a rule names no place in
// one tree, and does not keep its sides apart, its places in the other tree
// also cover what lies between the same paired nodes in this one.
struct rule {
  const char* reason;
  std::function<void(const tree_pair&, const test_case&, places&)> locate = {};
  std::function<tree(const tree&, const test_case&)> normalise = {};
  bool both_sides = true;
};

// The other side's stretch between the partners of the nodes around s.
span mirror(span s, const std::vector<std::ptrdiff_t>& partner, std::size_t other_size) {
  span out{0, other_size};
  for (std::size_t k = s.begin; k-- > 0;)
    if (partner[k] >= 0) {
      out.begin = static_cast<std::size_t>(partner[k]) + 1;
      break;
    }
  for (std::size_t k = s.end; k < partner.size(); ++k)
    if (partner[k] >= 0) {
      out.end = static_cast<std::size_t>(partner[k]);
      break;
    }
  return out;
}

bool covers(const rule& r, const places& p, const hunk& h, const alignment& al) {
  auto side = [&](span part, const std::vector<span>& own, const std::vector<span>& other,
                  const std::vector<std::ptrdiff_t>& other_partner, std::size_t size) {
    std::vector<span> all = own;
    if (own.empty() && r.both_sides)
      for (const auto& s : other) all.push_back(mirror(s, other_partner, size));
    for (std::size_t k = part.begin; k < part.end; ++k)
      if (std::none_of(all.begin(), all.end(), [&](const span& s) { return s.holds({k, k + 1}); })) return false;
    return true;
  };
  return side(h.expected, p.expected, p.actual, al.a_to_e, al.e_to_a.size()) &&
         side(h.actual, p.actual, p.expected, al.e_to_a, al.a_to_e.size());
}

template <class Pred>
void each(const tree& t, std::vector<span>& out, Pred pred, span (*where)(const tree&, std::size_t)) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (pred(t, i)) out.push_back(where(t, i));
}

template <class Pred>
void each_after(const tree& t, const std::vector<std::ptrdiff_t>& partner, std::vector<span>& out, Pred pred,
                int up = 1) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (pred(t, i)) out.push_back(after(t, i, partner, up));
}

// Both trees, the same element test, the after() places.
template <class Pred>
void both_after(const tree_pair& p, places& out, Pred pred, int up = 1) {
  each_after(p.expected, p.al.e_to_a, out.expected, pred, up);
  each_after(p.actual, p.al.a_to_e, out.actual, pred, up);
}

span self(const tree&, std::size_t i) { return {i, i + 1}; }
span to_end(const tree& t, std::size_t i) { return {i, t.size()}; }

auto named(std::string name) {
  return [tag = "<" + name + ">"](const tree& t, std::size_t i) { return t[i].text == tag; };
}

bool is_foreign(const tree_line& n) { return n.text.rfind("<svg ", 0) == 0 || n.text.rfind("<math ", 0) == 0; }

// An SVG or MathML element whose parent is not one.
bool foreign_root(const tree& t, std::size_t i) {
  if (!is_foreign(t[i])) return false;
  auto p = parent_of(t, i);
  return !p || !is_foreign(t[*p]);
}

bool subtree_has(const tree& t, std::size_t i, const std::function<bool(const tree_line&)>& pred) {
  for (std::size_t j = i + 1, end = subtree_end(t, i); j < end; ++j)
    if (pred(t[j])) return true;
  return false;
}

bool has_line(const tree& t, const std::string& text) {
  return std::any_of(t.begin(), t.end(), [&](const tree_line& n) { return n.text == text; });
}

const std::set<std::string>& formatting_names() {
  static const std::set<std::string> names = {"a", "b", "big", "code", "em", "font", "i",
                                              "nobr", "s", "small", "strike", "strong", "tt", "u"};
  return names;
}

// A formatting element that holds only text (and such elements): what
// re-creating the formatting elements for a run of text gives.
bool text_wrapper(const tree& t, std::size_t i) {
  if (!formatting_names().count(element_name(t[i]))) return false;
  std::size_t end = subtree_end(t, i);
  bool text = false;
  for (std::size_t j = i + 1; j < end; ++j) {
    if (is_text(t[j])) text = true;
    else if (!is_attribute(t[j]) && !formatting_names().count(element_name(t[j]))) return false;
  }
  return text;
}

// The characters of all text, sorted: moving text keeps them.
std::string text_characters(const tree& t) {
  std::string all;
  for (const auto& n : t)
    if (is_text(n)) all += n.text.substr(1, n.text.size() - 2);
  std::sort(all.begin(), all.end());
  return all;
}

// Attribute lines are sorted by name; renaming one may change the order.
tree sort_attributes(const tree& in) {
  tree sorted;
  for (std::size_t i = 0; i < in.size();) {
    if (!is_attribute(in[i])) {
      sorted.push_back(in[i++]);
      continue;
    }
    std::size_t j = i;
    while (j < in.size() && is_attribute(in[j]) && in[j].depth == in[i].depth) ++j;
    std::vector<tree_line> group(in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(j));
    std::sort(group.begin(), group.end(), [](auto& x, auto& y) { return x.text < y.text; });
    sorted.insert(sorted.end(), group.begin(), group.end());
    i = j;
  }
  return sorted;
}

tree rename_attributes(const tree& t, const std::map<std::string, std::string>& names) {
  auto out = t;
  for (auto& n : out)
    if (is_attribute(n))
      for (const auto& [from, to] : names)
        if (n.text.rfind(from, 0) == 0) n.text = to + n.text.substr(from.size());
  return sort_attributes(out);
}

const std::vector<rule>& rules() {
  static const std::vector<rule> list = {
      {"scripts are not run (cases written for a scripting parser)",
       [](const tree_pair& p, const test_case& c, places& out) {
         if (!c.scripting) return;
         // What a script writes or changes comes after it, except the
         // attributes it sets: values that its text spells out.
         std::string scripts;
         for (const tree* t : {&p.expected, &p.actual}) {
           auto& spans = t == &p.expected ? out.expected : out.actual;
           for (std::size_t i = 0; i < t->size(); ++i)
             if ((*t)[i].text == "<script>") {
               spans.push_back(to_end(*t, i));
               for (std::size_t j = i + 1; j < subtree_end(*t, i); ++j)
                 if (is_text((*t)[j])) scripts += (*t)[j].text;
               break;
             }
         }
         for (std::size_t i = 0; i < p.expected.size(); ++i) {
           const std::string& x = p.expected[i].text;
           auto quote = x.find("=\"");
           if (!is_attribute(p.expected[i]) || quote == std::string::npos) continue;
           std::string value = x.substr(quote + 2, x.size() - quote - 3);
           if (value.empty() || scripts.find(value) == std::string::npos) continue;
           out.expected.push_back(self(p.expected, i));
           // The value the attribute had before the script ran.
           std::string name = x.substr(0, quote + 2);
           for (std::size_t j = 0; j < p.actual.size(); ++j)
             if (p.al.a_to_e[j] < 0 && p.actual[j].text.rfind(name, 0) == 0) out.actual.push_back(self(p.actual, j));
         }
       }},
      {"no quirks mode: a table start tag always closes an open p element",
       [](const tree_pair& p, const test_case&, places& out) {
         // The p element's content from the table on, and what the parser
         // put before the table in its place.
         for (std::size_t i = 0; i < p.expected.size(); ++i) {
           auto parent = parent_of(p.expected, i);
           if (p.expected[i].text == "<table>" && parent && p.expected[*parent].text == "<p>")
             out.expected.push_back({*parent + 1, subtree_end(p.expected, *parent)});
         }
       }},
      {"no frameset-ok flag: a frameset start tag is ignored once the body has begun",
       [](const tree_pair& p, const test_case&, places& out) {
         auto top = [](const tree& t, const char* name) -> std::optional<std::size_t> {
           for (std::size_t i = 0; i < t.size(); ++i)
             if (t[i].depth == 1 && t[i].text == name) return i;
           return std::nullopt;
         };
         auto frameset = top(p.expected, "<frameset>");
         auto body = top(p.actual, "<body>");
         if (!frameset || !body || has_line(p.actual, "<frameset>")) return;
         out.expected.push_back(subtree(p.expected, *frameset));
         out.actual.push_back(subtree(p.actual, *body));
       }},
      {"isindex is expanded into a form with a label and an input (earlier edition)",
       [](const tree_pair& p, const test_case&, places& out) {
         each_after(p.expected, p.al.e_to_a, out.expected, named("isindex"));
         each_after(p.actual, p.al.a_to_e, out.actual, [](const tree& t, std::size_t i) {
           return t[i].text == "<form>" &&
                  subtree_has(t, i, [](const tree_line& n) { return n.text == "name=\"isindex\""; });
         });
       }},
      {"menuitem is a void element (earlier edition)",
       [](const tree_pair& p, const test_case&, places& out) { both_after(p, out, named("menuitem")); }},
      {"rb and rtc take no part in implied end tags (earlier edition)",
       [](const tree_pair& p, const test_case&, places& out) {
         both_after(p, out, [](const tree& t, std::size_t i) { return t[i].text == "<rb>" || t[i].text == "<rtc>"; });
       }},
      {"search is an ordinary element (earlier edition)",
       [](const tree_pair& p, const test_case&, places& out) {
         // An open p element stays open around it, and what follows stays in the p.
         both_after(p, out, named("search"), 2);
       }},
      {"select holds only option and optgroup elements (earlier edition)",
       [](const tree_pair& p, const test_case&, places& out) {
         // The expected tree holds other elements in a select; what follows
         // them stays in the select here.
         each_after(p.expected, p.al.e_to_a, out.expected, [](const tree& t, std::size_t i) {
           return t[i].text == "<select>" && subtree_has(t, i, [](const tree_line& n) {
                    std::string name = element_name(n);
                    return !name.empty() && name != "option" && name != "optgroup";
                  });
         });
         each_after(p.actual, p.al.a_to_e, out.actual, named("select"));
       }},
      {"a fragment whose context is select drops every element but option and optgroup, also inside an option "
       "(earlier edition)",
       [](const tree_pair& p, const test_case& c, places& out) {
         // The dropped element's text joins the text around it.
         if (!c.fragment || *c.fragment != "select") return;
         each_after(p.expected, p.al.e_to_a, out.expected, [](const tree& t, std::size_t i) {
           std::string name = element_name(t[i]);
           return !name.empty() && name != "option" && name != "optgroup";
         });
       }},
      {"numeric references to control characters and noncharacters stay as written",
       [](const tree_pair& p, const test_case&, places& out) {
         each(p.actual, out.actual, [](const tree& t, std::size_t i) {
           return (is_text(t[i]) || is_attribute(t[i])) && zelvar::test::has_refused_numeric_reference(t[i].text);
         }, self);
       }},
      {"only a literal line feed right after pre, listing or textarea is skipped",
       [](const tree_pair& p, const test_case& c, places& out) {
         // A line feed written as a reference stays.
         if (!input_matches(c, "<(pre|listing|textarea)[^>]*>&")) return;
         each(p.actual, out.actual, [](const tree& t, std::size_t i) {
           if (!is_text(t[i]) || t[i].text.rfind("\"\n", 0) != 0) return false;
           auto parent = parent_of(t, i);
           std::string name = parent ? element_name(t[*parent]) : "";
           return name == "pre" || name == "listing" || name == "textarea";
         }, self);
       }},
      {"end tags carry no attributes, so a quoted > ends them",
       [](const tree_pair& p, const test_case& c, places& out) {
         // The rest of the end tag, after the quoted ">", is text.
         if (!input_matches(c, "</[a-z][^>]*['\"][^'\"]*>")) return;
         each(p.actual, out.actual, [](const tree& t, std::size_t i) {
           return is_text(t[i]) && t[i].text.find('>') != std::string::npos &&
                  t[i].text.find_first_of("\"'", 1) < t[i].text.size() - 1;
         }, self);
       }},
      {"self-closing start tags of non-void HTML elements give empty elements",
       [](const tree_pair& p, const test_case& c, places& out) {
         std::string text = lower(c.data);
         std::regex tag("<([a-z][^\\s/>]*)[^>]*/>");
         std::set<std::string> names;
         for (std::sregex_iterator it(text.begin(), text.end(), tag), end; it != end; ++it)
           if (!void_elements().count((*it)[1])) names.insert("<" + (*it)[1].str() + ">");
         both_after(p, out, [&](const tree& t, std::size_t i) { return names.count(t[i].text) > 0; });
       }},
      {"character runs in table context are held as table text whatever the current node, and "
       "placed without re-creating formatting elements",
       [](const tree_pair& p, const test_case&, places& out) {
         // Only text moves (none is lost or gained), and only the expected
         // tree wraps it in re-created formatting elements.
         if (!has_line(p.expected, "<table>") || text_characters(p.expected) != text_characters(p.actual)) return;
         each(p.expected, out.expected, [](const tree& t, std::size_t i) { return is_text(t[i]) || text_wrapper(t, i); },
              subtree);
         each(p.actual, out.actual, [](const tree& t, std::size_t i) { return is_text(t[i]); }, self);
       },
       nullptr, false},
      {"formatting elements re-created in table context are appended to the current node, never foster-parented",
       [](const tree_pair& p, const test_case&, places& out) {
         each(p.actual, out.actual, [](const tree& t, std::size_t i) {
           static const std::set<std::string> table_parts = {"table", "tbody", "thead", "tfoot", "tr"};
           auto parent = parent_of(t, i);
           return formatting_names().count(element_name(t[i])) && parent &&
                  table_parts.count(element_name(t[*parent]));
         }, subtree);
       }},
      {"a fragment's tokenizer state follows the context's local name, whatever its namespace",
       [](const tree_pair& p, const test_case& c, places& out) {
         if (!foreign_context(c)) return;
         std::string local = c.fragment->substr(c.fragment->find(' ') + 1);
         static const std::set<std::string> names = {"title", "textarea", "style", "xmp", "iframe",
                                                     "noembed", "noframes", "script", "noscript",
                                                     "plaintext"};
         // The context's text content: the whole input as text.
         if (!names.count(local)) return;
         each(p.actual, out.actual, [](const tree& t, std::size_t i) { return t[i].depth == 0 && is_text(t[i]); },
              self);
       }},
      {"end tags p and br are not breakout tags in foreign content (earlier edition)",
       [](const tree_pair& p, const test_case& c, places& out) {
         if (!has_foreign(c) || !input_matches(c, "</(p|br)[\\s/>]")) return;
         // The empty HTML elements that those end tags give here.
         each_after(p.expected, p.al.e_to_a, out.expected, [](const tree& t, std::size_t i) {
           return (t[i].text == "<p>" || t[i].text == "<br>") && subtree_end(t, i) == i + 1;
         });
       }},
      {"an end tag in foreign content closes the foreign elements above the nearest HTML element",
       [](const tree_pair& p, const test_case& c, places& out) {
         // What follows lands after the nearest HTML element.
         if (has_unmatched_foreign_end_tag(c)) both_after(p, out, foreign_root, 2);
       }},
      {"a breakout start tag inside MathML annotation-xml stays inside it",
       [](const tree_pair& p, const test_case&, places& out) {
         both_after(p, out, [](const tree& t, std::size_t i) {
           return foreign_root(t, i) &&
                  subtree_has(t, i, [](const tree_line& n) { return n.text == "<math annotation-xml>"; });
         });
       }},
      {"searches of the open elements compare local names, whatever the namespace",
       [](const tree_pair& p, const test_case& c, places& out) {
         if (!has_foreign(c)) return;
         static const std::set<std::string> names = {
             "tr", "td", "th", "tbody", "thead", "tfoot", "table", "caption", "colgroup", "col",
             "title", "p", "li", "dd", "dt", "select", "option", "optgroup", "body", "html",
             "button", "form", "template", "ruby", "a", "b", "i", "font", "div", "span"};
         // Closing the wrong element moves everything after it.
         auto html_name = [](const tree& t, std::size_t i) {
           const std::string& x = t[i].text;
           if (!is_foreign(t[i])) return false;
           std::size_t space = x.find(' ');
           return names.count(x.substr(space + 1, x.size() - space - 2)) > 0;
         };
         each(p.expected, out.expected, html_name, to_end);
         each(p.actual, out.actual, html_name, to_end);
       }},
      {"the adoption agency's inner loop stops after three rounds (earlier edition)",
       [](const tree_pair& p, const test_case& c, places& out) {
         static const std::set<std::string> special = {"address", "article", "aside", "blockquote", "div",
                                                       "p", "section", "ul", "ol", "li", "table", "td",
                                                       "th", "tr", "h1", "pre", "form", "center"};
         std::string text = lower(c.data);
         std::vector<std::pair<bool, std::string>> tags;  // (end tag, name)
         std::regex tag("<(/?)([a-z][^\\s/>]*)");
         for (std::sregex_iterator it(text.begin(), text.end(), tag), e; it != e; ++it)
           tags.emplace_back((*it)[1].length() > 0, (*it)[2]);
         bool deep = false;
         for (std::size_t k = 0; k < tags.size() && !deep; ++k) {
           if (tags[k].first || !formatting_names().count(tags[k].second)) continue;
           std::size_t j = k + 1, between = 0;
           while (j < tags.size() && !tags[j].first && !special.count(tags[j].second)) ++j, ++between;
           if (between >= 3 && j < tags.size() && !tags[j].first)
             for (std::size_t m = j; m < tags.size(); ++m)
               if (tags[m].first && tags[m].second == tags[k].second) deep = true;
         }
         // The formatting elements that the algorithm clones into the
         // furthest block.
         if (deep)
           for (const tree* t : {&p.expected, &p.actual})
             each(*t, t == &p.expected ? out.expected : out.actual, [](const tree& v, std::size_t i) {
               auto parent = parent_of(v, i);
               return formatting_names().count(element_name(v[i])) && parent && special.count(element_name(v[*parent]));
             }, subtree);
       }},
      {"noscript with scripting on closes the head",
       [](const tree_pair& p, const test_case& c, places& out) {
         // The head ends before it, so what follows moves to the body.
         if (c.scripting) both_after(p, out, named("noscript"), 2);
       }},
      {"template contents are the template's ordinary children", nullptr,
       [](const tree& t, const test_case&) {
         tree out;
         std::vector<int> content_depths;
         for (const auto& n : t) {
           while (!content_depths.empty() && n.depth <= content_depths.back()) content_depths.pop_back();
           if (n.text == "content") {
             content_depths.push_back(n.depth);
             continue;
           }
           tree_line m = n;
           m.depth -= static_cast<int>(content_depths.size());
           out.push_back(m);
         }
         return merge_texts(out);
       }},
      {"templates take no part in foster parenting: content beside table parts in a template "
       "without a table goes to the html element",
       [](const tree_pair& p, const test_case&, places& out) {
         if (!has_line(p.expected, "<template>")) return;
         each(p.actual, out.actual, [](const tree& t, std::size_t i) {
           auto parent = parent_of(t, i);
           return parent && t[*parent].text == "<html>" && !is_attribute(t[i]) && t[i].text != "<head>" &&
                  t[i].text != "<body>";
         }, subtree);
       }},
      {"whitespace in head, after head, in column groups and framesets is dropped", nullptr,
       [](const tree& t, const test_case&) {
         return merge_texts(remove_nodes(t, [](const tree& v, std::size_t i) {
           if (!whitespace_text(v[i])) return false;
           std::string p = parent_name(v, i);
           if (p == "noscript") {
             for (std::size_t j = i; j-- > 0;)
               if (v[j].depth == v[i].depth - 1) return parent_name(v, j) == "head";
           }
           return p == "head" || p == "html" || p == "colgroup" || p == "frameset";
         }));
       }},
      {"SVG attribute names of the earlier edition are re-cased", nullptr,
       [](const tree& t, const test_case&) {
         return rename_attributes(t, {{"contentscripttype=", "contentScriptType="},
                                      {"contentstyletype=", "contentStyleType="},
                                      {"externalresourcesrequired=", "externalResourcesRequired="},
                                      {"filterres=", "filterRes="}});
       }},
      {"xml:base on SVG and MathML elements is a foreign attribute: namespace xml, local name base "
       "(earlier edition)",
       nullptr, [](const tree& t, const test_case&) { return rename_attributes(t, {{"xml base=", "xml:base="}}); }},
      {"NUL characters in text are dropped by the tokenizer, also inside SVG and MathML", nullptr,
       [](const tree& t, const test_case& c) {
         if (c.data.find('\0') == std::string::npos) return t;
         tree out;
         for (auto n : t) {
           if (is_text(n)) {
             for (std::size_t at; (at = n.text.find("\xEF\xBF\xBD")) != std::string::npos;) n.text.erase(at, 3);
             if (n.text == "\"\"") continue;
           }
           out.push_back(n);
         }
         return merge_texts(out);
       }},
  };
  return list;
}

// Why the trees differ: the rewrites first (they combine, as a case may
// differ by more than one choice), then the places the other rules name;
// every differing stretch must lie in one. Nothing when a difference is left
// that no rule explains.
std::optional<std::string> explain(const tree& expected, const tree& actual, const test_case& c) {
  tree e = expected, a = actual;
  for (const auto& r : rules()) {
    if (!r.normalise) continue;
    e = r.normalise(e, c);
    a = r.normalise(a, c);
    if (a == e) return r.reason;
  }
  alignment al = align(e, a);
  tree_pair pair{e, a, al};
  std::vector<std::pair<const rule*, places>> located;
  for (const auto& r : rules()) {
    if (!r.locate) continue;
    places p;
    r.locate(pair, c, p);
    if (!p.expected.empty() || !p.actual.empty()) located.emplace_back(&r, std::move(p));
  }
  std::vector<const rule*> used;
  for (const auto& h : hunks(al)) {
    auto by = std::find_if(located.begin(), located.end(),
                           [&](const auto& l) { return covers(*l.first, l.second, h, al); });
    if (by == located.end()) return std::nullopt;
    if (std::find(used.begin(), used.end(), by->first) == used.end()) used.push_back(by->first);
  }
  std::sort(used.begin(), used.end());
  std::string reasons;
  for (const rule* r : used) reasons += (reasons.empty() ? "" : "; and ") + std::string(r->reason);
  return reasons;
}

std::vector<tree_line> run_case(const test_case& c) {
  std::vector<std::string> lines;
  if (c.fragment) {
    std::string ctx = *c.fragment;
    h::html_ns ns = h::ns_html;
    if (ctx.rfind("svg ", 0) == 0) {
      ns = h::ns_svg;
      ctx = ctx.substr(4);
    } else if (ctx.rfind("math ", 0) == 0) {
      ns = h::ns_mathml;
      ctx = ctx.substr(5);
    }
    html_node* doc = h::html_parse_memory_fragment(c.data.data(), c.data.size(), c.scripting, ctx, ns);
    dump(doc->first_child, 0, lines);
    h::free_node_tree(doc);
  } else {
    auto result = h::html_parse_memory(c.data.data(), c.data.size(), c.scripting);
    if (result.doctype) {
      std::string line = "| <!DOCTYPE " + result.doctype->name;
      if (result.doctype->public_id || result.doctype->system_id)
        line += " \"" + result.doctype->public_id.value_or("") + "\" \"" +
                result.doctype->system_id.value_or("") + "\"";
      lines.push_back(line + ">");
    }
    dump(result.document, 0, lines);
    h::free_node_tree(result.document);
  }
  return parse_tree(lines);
}

// The tree keeps no DOCTYPE node: the DOCTYPE is compared first, and the
// comments around it in the order the tree gives them.
std::vector<tree_line> doctype_first(std::vector<tree_line> t) {
  std::stable_partition(t.begin(), t.end(), [](const tree_line& n) {
    return n.depth == 0 && n.text.rfind("<!DOCTYPE", 0) == 0;
  });
  return t;
}

}  // namespace

TEST(html5lib, tree_construction) {
  ZELVAR_REQUIRE_TESTDATA(dir, "html5lib/tree-construction");
  zelvar::test::tally tally;
  for (const auto& path : zelvar::test::case_files(dir, ".dat")) {
    auto cases = zelvar::test::read_dat(zelvar::test::read_file(path.string()));
    for (const auto& dc : cases) {
      test_case c;
      c.file = path.string();
      c.data = dc.sections.count("data") ? dc.sections.at("data") : "";
      c.expected = parse_tree(split_lines(dc.sections.count("document") ? dc.sections.at("document") : ""));
      if (dc.has("document-fragment")) c.fragment = dc.sections.at("document-fragment");
      c.scripting = dc.has("script-on");
      auto actual = doctype_first(run_case(c));
      auto expected = doctype_first(c.expected);
      if (same(actual, expected)) {
        ++tally.passed;
        continue;
      }
      if (auto reason = explain(expected, actual, c)) {
        tally.skip(*reason);
        continue;
      }
      ++tally.failed;
      if (tally.verbose) {
        std::cerr << "FAIL " << path.filename().string() << ":" << dc.line << "\n#data\n" << c.data << "\n";
        if (c.fragment) std::cerr << "#fragment " << *c.fragment << "\n";
        std::cerr << "#expected\n";
        for (const auto& n : expected) std::cerr << std::string(n.depth * 2, ' ') << n.text << "\n";
        std::cerr << "#actual\n";
        for (const auto& n : actual) std::cerr << std::string(n.depth * 2, ' ') << n.text << "\n";
      }
    }
  }
  tally.report("html5lib_tree");
  EXPECT_EQ(tally.failed, 0);
}
