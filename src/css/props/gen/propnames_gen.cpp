// Writes the lookup of property spellings as a character trie in C++ code:
// reads the property name list (propnames.def) and writes one function that
// branches on the characters of a name one position at a time and, once a
// single spelling is left, compares the rest of the name in one go.
//
// Usage: propnames_gen propnames.def out.cpp
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct spelling {
  std::string text;
  int ordinal;
};

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string char_literal(char c) {
  if (c == '\'' || c == '\\') return std::string("'\\") + c + "'";
  return std::string("'") + c + "'";
}

// Code for the spellings in [first, last), which share their first `depth`
// characters; the name is known to be at least `depth` long.
void emit_node(std::ostream& out, const std::vector<spelling>& s, std::size_t first, std::size_t last,
               std::size_t depth, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (last - first == 1) {
    const std::string rest = s[first].text.substr(depth);
    if (rest.empty()) {
      out << pad << "return n.size() == " << depth << " ? " << s[first].ordinal << " : -1;\n";
    } else {
      out << pad << "return n.substr(" << depth << ") == " << quoted(rest) << " ? " << s[first].ordinal << " : -1;\n";
    }
    return;
  }
  // Characters that every spelling of the group shares are compared at once.
  std::size_t common = 0;
  while (true) {
    const std::size_t at = depth + common;
    bool same = s[first].text.size() > at;
    for (std::size_t i = first + 1; same && i < last; ++i)
      same = s[i].text.size() > at && s[i].text[at] == s[first].text[at];
    if (!same) break;
    ++common;
  }
  if (common > 0) {
    out << pad << "if (n.compare(" << depth << ", " << common << ", " << quoted(s[first].text.substr(depth, common))
        << ") != 0) return -1;\n";
    emit_node(out, s, first, last, depth + common, indent);
    return;
  }
  // Sorted input: a spelling that ends here comes first in its group.
  if (s[first].text.size() == depth) {
    out << pad << "if (n.size() == " << depth << ") return " << s[first].ordinal << ";\n";
    ++first;
  } else {
    out << pad << "if (n.size() == " << depth << ") return -1;\n";
  }
  out << pad << "switch (n[" << depth << "]) {\n";
  std::size_t i = first;
  while (i < last) {
    const char c = s[i].text[depth];
    std::size_t j = i;
    while (j < last && s[j].text[depth] == c) ++j;
    out << pad << "  case " << char_literal(c) << ": {\n";
    emit_node(out, s, i, j, depth + 1, indent + 4);
    out << pad << "  }\n";
    i = j;
  }
  out << pad << "  default:\n" << pad << "    return -1;\n" << pad << "}\n";
}

int fail(const std::string& message) {
  std::cerr << "propnames_gen: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: propnames_gen propnames.def out.cpp");
  std::ifstream in(argv[1]);
  if (!in) return fail(std::string("cannot read ") + argv[1]);

  const std::regex prop_line(
      R"re(^ZELVAR_PROP\((\w+), "([a-z-]+)", (shorthand|longhand|descriptor), (plain|prefixed|unprefixed)\)$)re");
  const std::regex alias_line(R"re(^ZELVAR_PROP_ALIAS\("([a-z-]+)", (\w+)\)$)re");
  std::map<std::string, int> ordinal_of_id;
  std::map<std::string, int> spellings;
  auto add = [&](const std::string& text, int ordinal) {
    if (text.empty() || text.rfind("--", 0) == 0) return false;  // custom property names are not spellings
    return spellings.emplace(text, ordinal).second;
  };
  std::string line;
  int ordinal = 0, line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    std::smatch m;
    if (std::regex_match(line, m, prop_line)) {
      const std::string text = m[2], kind = m[4];
      ordinal_of_id[m[1]] = ordinal;
      bool ok = add(text, ordinal);
      if (kind != "plain") {
        if (text.rfind("zelvar-", 0) != 0) return fail("line " + std::to_string(line_no) + ": no zelvar- prefix");
        ok = ok && add("-" + text, ordinal);
        if (kind == "unprefixed") ok = ok && add(text.substr(7), ordinal);
      }
      if (!ok) return fail("line " + std::to_string(line_no) + ": spelling given twice");
      ++ordinal;
    } else if (std::regex_match(line, m, alias_line)) {
      auto it = ordinal_of_id.find(m[2]);
      if (it == ordinal_of_id.end()) return fail("line " + std::to_string(line_no) + ": alias of an unknown name");
      if (!add(m[1], it->second)) return fail("line " + std::to_string(line_no) + ": spelling given twice");
    } else if (line.rfind("ZELVAR", 0) == 0) {
      return fail("line " + std::to_string(line_no) + ": not understood: " + line);
    }
  }

  std::vector<spelling> sorted;
  for (const auto& [text, ord] : spellings) sorted.push_back({text, ord});

  std::ostringstream out;
  out << "// Generated by propnames_gen from propnames.def when the program is built; do not edit.\n"
         "#include <string_view>\n\n"
         "namespace zelvar::css::propnames::generated {\n\n"
         "// The number of accepted spellings.\n"
         "extern const int spelling_count = "
      << sorted.size()
      << ";\n\n"
         "// The ordinal of the property spelt exactly `n`, or -1.\n"
         "int spelling_ordinal(std::string_view n) noexcept {\n";
  emit_node(out, sorted, 0, sorted.size(), 0, 2);
  out << "}\n\n}  // namespace zelvar::css::propnames::generated\n";

  // Only replace the output when it changes, so nothing rebuilds needlessly.
  std::ifstream old(argv[2]);
  std::stringstream previous;
  previous << old.rdbuf();
  if (old && previous.str() == out.str()) return 0;
  std::ofstream file(argv[2]);
  file << out.str();
  if (!file) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
