// Runs the component-value-list cases of the public CSS parsing tests through
// the tokeniser. Our tokens are translated into the kinds those cases use
// (a number directly followed by an identifier is their dimension, operators
// are their delimiters, ...), and the nesting of blocks and functions that
// their expectation holds is rebuilt from our bracket tokens; both sides are
// then written in one canonical text and compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "css/syntax/css_lexer.h"
#include "base/json.h"
#include "support/testdata.h"
#include "base/utf8.h"

namespace {

namespace lx = zelvar::css_lexer;
namespace js = zelvar::json;

// ---- The canonical text ----

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", b);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string number_text(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

std::string list_text(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out + "]";
}

// ---- The expectation ----

std::string json_text(const js::json& j);

// Our tokens carry no mark for a string or URL cut off by the end of the
// input (it is simply a string or a URL), so those error markers are dropped.
bool is_eof_marker(const js::json& j) {
  const js::list* l = j.get_list();
  if (!l || l->size() != 2 || !(*l)[0].get_string() || !(*l)[1].get_string()) return false;
  const std::string first = js::unescape_string(*(*l)[0].get_string());
  const std::string second = js::unescape_string(*(*l)[1].get_string());
  return first == "error" && (second == "eof-in-string" || second == "eof-in-url");
}

std::string json_text(const js::json& j) {
  if (const auto* s = j.get_string()) return quote(js::unescape_string(*s));
  if (const auto* i = j.get_int()) return number_text(static_cast<double>(*i));
  if (const auto* f = j.get_float()) return number_text(*f);
  if (const auto* l = j.get_list()) {
    std::vector<std::string> items;
    for (const js::json& e : *l) {
      if (!is_eof_marker(e)) items.push_back(json_text(e));
    }
    return list_text(items);
  }
  return "?";
}

// ---- Our tokens, translated ----

struct located {
  lx::token tok;
  bool adjacent;            // nothing (a comment, a skipped U+FEFF) between it and the token before
  bool swallowed_space;     // a url( function token that took the whitespace behind it
};

std::vector<located> scan(std::string_view input) {
  std::vector<located> out;
  zelvar::stringbuf::stringbuf buf(8);
  lx::lex_offset offset = 0;
  lx::lex_line line = 1;
  for (;;) {
    const std::string_view rest = input.substr(static_cast<std::size_t>(offset));
    const bool adjacent = !(rest.starts_with("/*") || rest.starts_with("\xef\xbb\xbf"));
    auto r = lx::next_token(input, offset, line, buf);
    if (r.tok.kind == lx::kind::eof) return out;
    bool swallowed = false;
    if (r.tok.kind == lx::kind::function && r.tok.text == "url") {
      const auto before = static_cast<std::size_t>(r.offset) - 1;
      const char ch = input[before];
      swallowed = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
    }
    out.push_back({std::move(r.tok), adjacent, swallowed});
    offset = r.offset;
    line = r.line;
  }
}

// A flat item: a finished component value, an opening (with the head of its
// list) or a closing bracket.
struct item {
  enum class kind { value, open, close } k;
  std::string text;      // value: its canonical text; open: the head; close: the bracket
  std::string closer{};  // open: the bracket that closes it
};

std::string num_value(const lx::token& t) {
  if (const auto* i = std::get_if<std::int64_t>(&t.num)) return number_text(static_cast<double>(*i));
  return number_text(std::get<double>(t.num));
}
std::string num_type(const lx::token& t) {
  return std::holds_alternative<std::int64_t>(t.num) ? "\"integer\"" : "\"number\"";
}

std::vector<item> translate(const std::vector<located>& toks) {
  std::vector<item> out;
  const auto value = [&](std::string text) { out.push_back({item::kind::value, std::move(text)}); };
  const auto delim = [&](std::string_view ch) { value(quote(ch)); };
  const auto open = [&](std::string head, std::string closer) {
    out.push_back({item::kind::open, std::move(head), std::move(closer)});
  };
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const lx::token& t = toks[i].tok;
    const located* next = i + 1 < toks.size() && toks[i + 1].adjacent ? &toks[i + 1] : nullptr;
    switch (t.kind) {
      case lx::kind::number: {
        // The standard takes a following name or "%" into the number.
        const std::string base = quote(t.text) + ", " + num_value(t) + ", " + num_type(t);
        if (next && next->tok.kind == lx::kind::ident) {
          value("[\"dimension\", " + base + ", " + quote(next->tok.text) + "]");
          ++i;
        } else if (next && next->tok.kind == lx::kind::function) {
          value("[\"dimension\", " + base + ", " + quote(next->tok.text) + "]");
          open("\"()\"", ")");
          ++i;
        } else if (next && next->tok.kind == lx::kind::percent) {
          value("[\"percentage\", " + base + "]");
          ++i;
        } else {
          value("[\"number\", " + base + "]");
        }
        break;
      }
      case lx::kind::ident: value("[\"ident\", " + quote(t.text) + "]"); break;
      case lx::kind::function:
        open("\"function\", " + quote(t.text), ")");
        if (toks[i].swallowed_space) delim(" ");
        break;
      case lx::kind::open_paren: open("\"()\"", ")"); break;
      case lx::kind::open_square: open("\"[]\"", "]"); break;
      case lx::kind::open_brace: open("\"{}\"", "}"); break;
      case lx::kind::close_paren: out.push_back({item::kind::close, ")"}); break;
      case lx::kind::close_square: out.push_back({item::kind::close, "]"}); break;
      case lx::kind::close_brace: out.push_back({item::kind::close, "}"}); break;
      case lx::kind::string: value("[\"string\", " + quote(t.text) + "]"); break;
      case lx::kind::bad_string: value("[\"error\", \"bad-string\"]"); break;
      case lx::kind::url: value("[\"url\", " + quote(t.text) + "]"); break;
      case lx::kind::bad_url: value("[\"error\", \"bad-url\"]"); break;
      case lx::kind::hash: value("[\"hash\", " + quote(t.text) + ", \"unrestricted\"]"); break;
      case lx::kind::hash_id: value("[\"hash\", " + quote(t.text) + ", \"id\"]"); break;
      case lx::kind::at: value("[\"at-keyword\", " + quote(t.text) + "]"); break;
      case lx::kind::unicode_range:
        if (t.ranges.empty()) {
          value("[\"unicode-range\"]");
        } else {
          value("[\"unicode-range\", " + number_text(t.ranges[0].first) + ", " + number_text(t.ranges[0].second) +
                "]");
        }
        break;
      case lx::kind::space: delim(" "); break;
      case lx::kind::delim: delim(zelvar::utf8::char_or_replacement(t.ch)); break;
      case lx::kind::less_eq: delim("<"), delim("="); break;
      case lx::kind::greater_eq: delim(">"), delim("="); break;
      case lx::kind::greater2: delim(">"), delim(">"); break;
      case lx::kind::pipe:
        // Two adjacent bars are the standard's column token.
        if (next && next->tok.kind == lx::kind::pipe) {
          delim("||");
          ++i;
        } else {
          delim("|");
        }
        break;
      case lx::kind::eof: break;
      default: {
        // The operators, punctuation and markers: their message text
        // without its apostrophes is the standard's delimiter text.
        std::string text = lx::token_to_string(t);
        if (text.size() > 2 && text.front() == '\'') text = text.substr(1, text.size() - 2);
        delim(text);
        break;
      }
    }
  }
  return out;
}

// Rebuilds the nesting: a block or function runs to its own closing bracket
// or the end of the input; any other closing bracket is an error item.
std::vector<std::string> nest(const std::vector<item>& items, std::size_t& i, const std::string& closer) {
  std::vector<std::string> out;
  while (i < items.size()) {
    const item& it = items[i++];
    switch (it.k) {
      case item::kind::value: out.push_back(it.text); break;
      case item::kind::open: {
        std::vector<std::string> inner = nest(items, i, it.closer);
        inner.insert(inner.begin(), it.text);
        out.push_back(list_text(inner));
        break;
      }
      case item::kind::close:
        if (it.text == closer) return out;
        out.push_back("[\"error\", " + quote(it.text) + "]");
        break;
    }
  }
  return out;
}

std::string our_text(std::string_view input) {
  const std::vector<item> items = translate(scan(input));
  std::size_t i = 0;
  return list_text(nest(items, i, ""));
}

// ---- Deliberate differences ----

// Walks every list in the expectation.
bool any_list(const js::json& j, const std::function<bool(const js::list&)>& pred) {
  const js::list* l = j.get_list();
  if (!l) return false;
  if (pred(*l)) return true;
  for (const js::json& e : *l) {
    if (any_list(e, pred)) return true;
  }
  return false;
}

std::string head(const js::list& l) {
  return !l.empty() && l[0].get_string() ? js::unescape_string(*l[0].get_string()) : std::string();
}
std::string string_at(const js::list& l, std::size_t i) {
  return i < l.size() && l[i].get_string() ? js::unescape_string(*l[i].get_string()) : std::string();
}
double number_at(const js::list& l, std::size_t i) {
  if (i >= l.size()) return 0;
  if (const auto* n = l[i].get_int()) return static_cast<double>(*n);
  if (const auto* f = l[i].get_float()) return *f;
  return 0;
}

bool is_hex(char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; }

// "U+" or "u+" and a run of hexadecimal digits and "?" in which a digit, or
// "-" and a digit, follows a "?".
bool has_digit_after_wildcard(std::string_view input) {
  for (std::size_t i = 0; i + 1 < input.size(); ++i) {
    if ((input[i] != 'u' && input[i] != 'U') || input[i + 1] != '+') continue;
    bool wildcard = false;
    std::size_t j = i + 2;
    for (; j < input.size() && (is_hex(input[j]) || input[j] == '?'); ++j) {
      if (input[j] == '?') {
        wildcard = true;
      } else if (wildcard) {
        return true;
      }
    }
    if (wildcard && j + 1 < input.size() && input[j] == '-' && is_hex(input[j + 1])) return true;
  }
  return false;
}

struct exclusion {
  const char* reason;
  std::function<bool(const std::string& input, const js::json& expected)> applies;
};

const std::vector<exclusion>& exclusions() {
  static const std::vector<exclusion> rules = {
      {"the input ends at its first NUL byte here; the standard reads NUL as U+FFFD",
       [](const std::string& input, const js::json&) { return input.find('\0') != std::string::npos; }},
      {"U+FEFF is skipped where a token would start; the standard makes it a name character",
       [](const std::string& input, const js::json&) { return input.find("\xef\xbb\xbf") != std::string::npos; }},
      {"function and at-keyword names are lower-cased here",
       [](const std::string&, const js::json& expected) {
         return any_list(expected, [](const js::list& l) {
           const std::string h = head(l);
           if (h != "function" && h != "at-keyword") return false;
           const std::string name = string_at(l, 1);
           return std::any_of(name.begin(), name.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
         });
       }},
      {"a unicode range accepts digits after '?' here, and a wildcard range followed by '-' and a digit "
       "gives no range",
       [](const std::string& input, const js::json&) { return has_digit_after_wildcard(input); }},
      {"a unicode range whose end lies below its start gives no range here",
       [](const std::string&, const js::json& expected) {
         return any_list(expected, [](const js::list& l) {
           return head(l) == "unicode-range" && number_at(l, 2) < number_at(l, 1);
         });
       }},
      {"integers are clamped to 32 bits here",
       [](const std::string&, const js::json& expected) {
         return any_list(expected, [](const js::list& l) {
           const std::string h = head(l);
           return (h == "number" || h == "percentage" || h == "dimension") && string_at(l, 3) == "integer" &&
                  std::fabs(number_at(l, 2)) > 2147483647.0;
         });
       }},
  };
  return rules;
}

// The system's JSON reader refuses NUL characters, so the escape \u0000 is
// read as the noncharacter U+FFFF (absent from the data) and turned back into
// NUL in the input.
constexpr std::string_view nul_stand_in = "\xef\xbf\xbf";

std::string hide_nul_escapes(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size());
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    if (json_text[i] != '\\') {
      out += json_text[i];
    } else if (json_text.substr(i, 6) == "\\u0000") {
      out += "\\uFFFF";
      i += 5;
    } else {
      out += json_text.substr(i, 2);
      ++i;
    }
  }
  return out;
}

std::string restore_nul(std::string s) {
  for (std::size_t at = s.find(nul_stand_in); at != std::string::npos; at = s.find(nul_stand_in, at + 1)) {
    s.replace(at, nul_stand_in.size(), 1, '\0');
  }
  return s;
}

TEST(Conformance, CssTokens) {
  ZELVAR_REQUIRE_TESTDATA(dir, "css-parsing-tests");
  const std::string text = zelvar::test::read_file(dir + "/component_value_list.json");
  ASSERT_EQ(text.find(nul_stand_in), std::string::npos);
  const js::parse_result doc = js::parse_string(hide_nul_escapes(text));
  ASSERT_TRUE(doc.ok()) << "component_value_list.json does not parse: line " << doc.err().line << " column "
                        << doc.err().column << " " << doc.err().message.value_or("");
  const js::list* cases = doc->get_list();
  ASSERT_NE(cases, nullptr);
  ASSERT_EQ(cases->size() % 2, 0u);
  int passed = 0, failed = 0, skipped = 0;
  for (std::size_t k = 0; k + 1 < cases->size(); k += 2) {
    const js::esc_string* in = (*cases)[k].get_string();
    ASSERT_NE(in, nullptr);
    const std::string input = restore_nul(js::unescape_string(*in));
    const js::json& expected = (*cases)[k + 1];
    bool excluded = false;
    for (const exclusion& rule : exclusions()) {
      if (rule.applies(input, expected)) {
        excluded = true;
        break;
      }
    }
    if (excluded) {
      ++skipped;
      continue;
    }
    const std::string want = json_text(expected);
    const std::string got = our_text(input);
    if (got == want) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input " << quote(input) << "\n  got:  " << got << "\n  want: " << want;
    }
  }
  std::cout << "css_tokens: " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
            << std::endl;
}

}  // namespace
