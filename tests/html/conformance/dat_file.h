#pragma once
// Reader of the html5lib ".dat" case files: each case is a series of
// "#section" lines, each followed by its text.
#include <map>
#include <string>
#include <vector>

namespace zelvar::test {

struct dat_case {
  std::map<std::string, std::string> sections;  // "data" -> text, "document" -> text, ...
  int line = 0;                                 // where the case starts, for messages
  bool has(const std::string& name) const { return sections.count(name) > 0; }
};

// Splits a file into cases; a case begins at a line "#data" that starts the
// file or follows an empty line. Section texts lose their last newline.
inline std::vector<dat_case> read_dat(const std::string& text) {
  std::vector<dat_case> cases;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string current;
  std::vector<std::string> body;
  auto close_section = [&](dat_case& c) {
    if (current.empty()) return;
    // A case ends with one empty line before the next "#data".
    std::string joined;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (i) joined += '\n';
      joined += body[i];
    }
    c.sections[current] = joined;
    body.clear();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    bool new_case = line == "#data" && (i == 0 || lines[i - 1].empty());
    if (new_case) {
      if (!cases.empty()) {
        if (!body.empty() && body.back().empty()) body.pop_back();
        close_section(cases.back());
      }
      cases.emplace_back();
      cases.back().line = static_cast<int>(i + 1);
      current = "data";
      continue;
    }
    if (cases.empty()) continue;
    bool known = line == "#errors" || line == "#new-errors" || line == "#document-fragment" ||
                 line == "#script-off" || line == "#script-on" || line == "#document" ||
                 line == "#encoding";
    if (known && current != "document") {
      close_section(cases.back());
      current = line.substr(1);
      continue;
    }
    body.push_back(line);
  }
  if (!cases.empty()) {
    while (!body.empty() && body.back().empty()) body.pop_back();
    close_section(cases.back());
  }
  return cases;
}

}  // namespace zelvar::test
