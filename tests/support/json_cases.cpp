/*
 * Carries NULs past a JSON reader that refuses them: read_json_file rewrites each NUL escape to
 * the escape of U+FFFF before parsing, and json_string turns U+FFFF back into NUL after
 * unescaping. A string taken from the document by another route still holds U+FFFF.
 */
#include "support/json_cases.h"

#include <stdexcept>

#include "support/testdata.h"

namespace zelvar::test {

namespace {
constexpr std::string_view nul_stand_in = "\xef\xbf\xbf";
}

json::json read_json_file(const std::string& path) {
  const std::string text = read_file(path);
  if (text.find(nul_stand_in) != std::string::npos) throw std::runtime_error(path + " holds U+FFFF");
  std::string hidden;
  hidden.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      hidden += text[i];
    } else if (text.compare(i, 6, "\\u0000") == 0) {
      hidden += "\\uFFFF";
      i += 5;
    } else {
      hidden += text.substr(i, 2);
      ++i;
    }
  }
  const json::parse_result doc = json::parse_string(hidden);
  if (!doc.ok()) throw std::runtime_error(path + " does not parse");
  return *doc;
}

std::vector<std::pair<std::string, json::json>> read_json_cases(const std::string& path) {
  const json::json doc = read_json_file(path);
  const json::list* cases = doc.get_list();
  // An empty list passes and gives no cases.
  if (!cases || cases->size() % 2) throw std::runtime_error(path + " is not a list of pairs");
  std::vector<std::pair<std::string, json::json>> out;
  for (std::size_t k = 0; k + 1 < cases->size(); k += 2) {
    out.emplace_back(json_string((*cases)[k]), (*cases)[k + 1]);
  }
  return out;
}

std::string json_string(const json::json& j) {
  const json::esc_string* s = j.get_string();
  if (!s) return {};
  std::string text = json::unescape_string(*s);
  for (auto at = text.find(nul_stand_in); at != std::string::npos; at = text.find(nul_stand_in, at + 1))
    text.replace(at, nul_stand_in.size(), 1, '\0');
  return text;
}

}  // namespace zelvar::test
