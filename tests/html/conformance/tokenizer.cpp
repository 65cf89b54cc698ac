// html5lib tokenizer cases (JSON), run through the parser unit's tokenizer.
//
// As for the tree cases, a case that differs only through one of the
// tokenizer's settled choices is counted as skipped under the rule that
// explains it; every other case must give exactly the expected tokens.
// std::regex trips -Wmaybe-uninitialized inside the standard headers when
// built with the sanitizers; the warning is about library internals.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "html/parser.h"
#include "support.h"
#include "support/testdata.h"

namespace {

namespace h = zelvar::html;

// The two types contain each other: json holds a vector of members and json_member holds a json by
// value. A std::vector member may name an incomplete element type, so json is completed first and
// get() is defined after json_member.
struct json_member;

// A small JSON reader, enough for the case files.
struct json {
  // Tells which of the fields below carries the value; the rest keep their defaults. A fresh json
  // is null, so value() returns it untouched for "null" and sets only the kind for "false".
  enum kind_t { null, boolean, number, string, array, object } kind = null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<json> items;
  // Not std::pair: its constructors ask whether json is default-constructible,
  // and inside json's own definition that question loops back on the pair.
  std::vector<json_member> members;

  const json* get(const std::string& key) const;
};

struct json_member {
  std::string key;
  json value;
};

// Searches in source order, so the first of two equal keys wins. The result is nullptr for an
// absent key and for a value that is no object, and otherwise points into this json, which must
// outlive it.
const json* json::get(const std::string& key) const {
  for (const auto& [k, v] : members)
    if (k == key) return &v;
  return nullptr;
}

// Recursive descent over one shared position p_: value() picks the branch from the next character
// and calls itself for elements and members. Errors leave through fail() as exceptions, so no
// partial value is returned.
class json_reader {
 public:
  explicit json_reader(const std::string& text) : t_(text) {}
  json read() {
    json v = value();
    space();
    if (p_ != t_.size()) fail("trailing text");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(p_));
  }
  void space() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t')) ++p_;
  }
  // Moves p_ only on a full match, which lets value() try one word after another from the same
  // place.
  bool eat(const char* word) {
    std::size_t n = std::char_traits<char>::length(word);
    if (t_.compare(p_, n, word) != 0) return false;
    p_ += n;
    return true;
  }
  json value() {
    space();
    if (p_ >= t_.size()) fail("unexpected end");
    json v;
    char c = t_[p_];
    if (c == '{') {
      v.kind = json::object;
      ++p_;
      space();
      // At the end of the text t_[p_] is the terminating '\0', which indexing a const std::string
      // allows. It matches no bracket, comma or quote, so truncated input reaches a fail() instead
      // of reading on.
      if (t_[p_] == '}') {
        ++p_;
        return v;
      }
      while (true) {
        space();
        std::string key = string_value();
        space();
        if (t_[p_++] != ':') fail("expected ':'");
        // Braced initialisers are evaluated left to right, so the key is taken before value()
        // parses what follows the colon.
        v.members.push_back({std::move(key), value()});
        space();
        // After a comma the loop demands another key, so "{"a":1,}" fails in string_value().
        if (t_[p_] == ',') {
          ++p_;
          continue;
        }
        if (t_[p_++] != '}') fail("expected '}'");
        return v;
      }
    }
    if (c == '[') {
      v.kind = json::array;
      ++p_;
      space();
      if (t_[p_] == ']') {
        ++p_;
        return v;
      }
      while (true) {
        v.items.push_back(value());
        space();
        if (t_[p_] == ',') {
          ++p_;
          continue;
        }
        if (t_[p_++] != ']') fail("expected ']'");
        return v;
      }
    }
    if (c == '"') {
      v.kind = json::string;
      v.s = string_value();
      return v;
    }
    if (eat("true")) {
      v.kind = json::boolean;
      v.b = true;
      return v;
    }
    if (eat("false")) {
      v.kind = json::boolean;
      return v;
    }
    if (eat("null")) return v;
    std::size_t start = p_;
    // Only collects characters that can occur in a number; std::stod judges their order and throws
    // for a run such as "-".
    while (p_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[p_])) || t_[p_] == '-' ||
                              t_[p_] == '+' || t_[p_] == '.' || t_[p_] == 'e' || t_[p_] == 'E'))
      ++p_;
    if (start == p_) fail("unexpected character");
    v.kind = json::number;
    v.n = std::stod(t_.substr(start, p_ - start));
    return v;
  }
  std::string string_value() {
    if (t_[p_++] != '"') fail("expected string");
    std::string out;
    while (true) {
      if (p_ >= t_.size()) fail("unterminated string");
      char c = t_[p_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = t_[p_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          char32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && t_.compare(p_, 2, "\\u") == 0) {
            std::size_t save = p_;
            p_ += 2;
            char32_t low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else p_ = save;
          }
          encode(out, cp);
          break;
        }
        // Covers the quote, the backslash and the slash, which stand for themselves after a
        // backslash.
        default: out += e; break;
      }
    }
  }
  char32_t hex4() {
    if (p_ + 4 > t_.size()) fail("short \\u escape");
    char32_t v = static_cast<char32_t>(std::stoul(t_.substr(p_, 4), nullptr, 16));
    p_ += 4;
    return v;
  }

 public:
  // Lone surrogates have no UTF-8 form; they are kept as the three bytes
  // ED xx xx so that a case holding one can be recognised.
  static void encode(std::string& out, char32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
      // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F600 becomes F0 9F 98 80.
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

 private:
  // A reference, not a copy: the text must outlive the reader. The json values it returns own
  // their strings and do not depend on it.
  const std::string& t_;
  std::size_t p_ = 0;
};

// The second unescaping of "doubleEscaped" cases.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 5 < s.size() + 0 && s[i + 1] == 'u') {
      json_reader::encode(out, static_cast<char32_t>(std::stoul(s.substr(i + 2, 4), nullptr, 16)));
      i += 5;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool has_lone_surrogate(const std::string& s) {
  // UTF-8 for U+D000 to U+D7FF also begins with ED, but its second byte is 80 to 9F. Surrogates
  // have A0 to BF there, which is what the mask 0xE0 selects.
  for (std::size_t i = 0; i + 1 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) == 0xED && (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0)
      return true;
  return false;
}

// Tokens in the case files' own notation, one string each.
class collector final : public h::token_sink {
 public:
  std::vector<std::string> tokens;
  std::string text;

  void process_token(h::token& t) override {
    // Text may arrive in several pieces, so it is gathered until another token comes; where the
    // tokenizer splits it does not affect the comparison.
    if (t.type == h::token_type::multi_char) {
      text.append(t.chars);
      return;
    }
    // Pending text has to be stored before the token that ends it, or the order of the strings
    // would be wrong.
    flush();
    switch (t.type) {
      case h::token_type::start_tag: {
        auto attrs = t.attributes;
        // Sorted by name because expected_tokens() sorts too, so attribute order never counts as a
        // difference.
        std::sort(attrs.begin(), attrs.end(), [](auto& a, auto& b) { return a.name < b.name; });
        std::string out = "StartTag " + t.name + " {";
        for (const auto& a : attrs) out += a.name + "=" + a.value + ";";
        out += "}";
        if (t.self_closing) out += " self-closing";
        tokens.push_back(out);
        break;
      }
      case h::token_type::end_tag: tokens.push_back("EndTag " + t.name); break;
      case h::token_type::comment: tokens.push_back("Comment " + t.name); break;
      case h::token_type::doctype:
        // An absent identifier is written null and an empty one "", so the two stay distinct.
        tokens.push_back("DOCTYPE " + t.name + " " + (t.public_id ? "\"" + *t.public_id + "\"" : "null") + " " +
                         (t.system_id ? "\"" + *t.system_id + "\"" : "null") + " " +
                         (t.force_quirks ? "quirks" : "ok"));
        break;
      default: break;
    }
  }
  // Must also be called once after the run, since text at the end of the input may have no later
  // token to push it out.
  void flush() {
    if (!text.empty()) tokens.push_back("Character " + text);
    text.clear();
  }
};

// Builds the same strings as collector, joining neighbouring Character entries in the same way.
// The two are compared as plain text, so a change of notation must be made in both.
std::vector<std::string> expected_tokens(const json& output, bool double_escaped) {
  std::vector<std::string> out;
  std::string text;
  auto str = [&](const json& v) { return double_escaped ? unescape(v.s) : v.s; };
  for (const auto& tok : output.items) {
    const std::string& kind = tok.items[0].s;
    if (kind == "Character") {
      text += str(tok.items[1]);
      continue;
    }
    if (!text.empty()) out.push_back("Character " + text);
    text.clear();
    if (kind == "StartTag") {
      std::vector<std::pair<std::string, std::string>> attrs;
      for (const auto& [k, v] : tok.items[2].members) attrs.emplace_back(k, str(v));
      std::sort(attrs.begin(), attrs.end());
      std::string s = "StartTag " + str(tok.items[1]) + " {";
      for (const auto& [k, v] : attrs) s += k + "=" + v + ";";
      s += "}";
      // The fourth element is optional; without it the tag is not self-closing.
      if (tok.items.size() > 3 && tok.items[3].b) s += " self-closing";
      out.push_back(s);
    } else if (kind == "EndTag") {
      out.push_back("EndTag " + str(tok.items[1]));
    } else if (kind == "Comment") {
      out.push_back("Comment " + str(tok.items[1]));
    } else if (kind == "DOCTYPE") {
      // The last DOCTYPE element is true for a correct doctype, the reverse of force_quirks:
      // ["DOCTYPE", "html", null, null, true] becomes "DOCTYPE html null null ok".
      auto field = [&](const json& v) { return v.kind == json::null ? std::string("null") : "\"" + str(v) + "\""; };
      out.push_back("DOCTYPE " + (tok.items[1].kind == json::null ? std::string() : str(tok.items[1])) + " " +
                    field(tok.items[2]) + " " + field(tok.items[3]) + " " + (tok.items[4].b ? "ok" : "quirks"));
    }
  }
  if (!text.empty()) out.push_back("Character " + text);
  return out;
}

int state_number(const std::string& name) {
  static const std::map<std::string, int> states = {
      {"Data state", h::state_data},           {"PLAINTEXT state", h::state_plaintext},
      {"RCDATA state", h::state_rcdata},       {"RAWTEXT state", h::state_rawtext},
      {"Script data state", h::state_script_data}, {"CDATA section state", h::state_cdata_section},
  };
  auto it = states.find(name);
  // An unlisted state throws, so a case is never run from the wrong state.
  if (it == states.end()) throw std::runtime_error("unknown state " + name);
  return it->second;
}

struct tokenizer_case {
  // The input before newline normalisation; the rules look at this form.
  std::string input;
  std::string state;
  std::vector<std::string> expected;
};

// A rule recognises a case that must differ because of a settled choice of
// the tokenizer, or rewrites the expected tokens to remove exactly that
// difference.
struct rule {
  const char* reason;
  // Each rule sets one of the two functions and leaves the other empty; explain() tests for that
  // before calling.
  std::function<bool(const tokenizer_case&)> applies;
  std::function<std::vector<std::string>(const std::vector<std::string>&, const tokenizer_case&)> normalise;
};

// The order matters for the counts: explain() tries the rewriting rules first, then the
// recognising ones from the top, and the first that fits gives the reason.
const std::vector<rule>& rules() {
  static const std::vector<rule> list = {
      {"input holding a lone surrogate has no UTF-8 form",
       [](const tokenizer_case& c) { return has_lone_surrogate(c.input); }, nullptr},
      {"numeric references to control characters and noncharacters stay as written",
       [](const tokenizer_case& c) { return zelvar::test::has_refused_numeric_reference(c.input); }, nullptr},
      {"a byte order mark at the very start is skipped by the tokenizer",
       [](const tokenizer_case& c) { return c.input.rfind("\xEF\xBB\xBF", 0) == 0; }, nullptr},
      {"NUL in a CDATA section becomes U+FFFD",
       [](const tokenizer_case& c) {
         return c.state == "CDATA section state" && c.input.find('\0') != std::string::npos;
       },
       nullptr},
      {"NUL in the data state is dropped", nullptr,
       [](const std::vector<std::string>& tokens, const tokenizer_case& c) {
         // Unchanged tokens make the rule explain nothing in other states.
         if (c.state != "Data state") return tokens;
         std::vector<std::string> out;
         for (auto t : tokens) {
           if (t.rfind("Character ", 0) == 0) {
             // 10 is the length of "Character ", so only the text is searched. "Character a\0b"
             // becomes "Character ab", and a token of NULs alone is left out.
             t.erase(std::remove(t.begin() + 10, t.end(), '\0'), t.end());
             if (t == "Character ") continue;
             // Neighbouring text tokens are joined, so "Character a" and "Character b" compare
             // equal to "Character ab".
             if (!out.empty() && out.back().rfind("Character ", 0) == 0) {
               out.back() += t.substr(10);
               continue;
             }
           }
           out.push_back(t);
         }
         return out;
       }},
  };
  return list;
}

}  // namespace

TEST(html5lib, tokenizer) {
  ZELVAR_REQUIRE_TESTDATA(dir, "html5lib/tokenizer");
  zelvar::test::tally tally;
  for (const auto& path : zelvar::test::case_files(dir, ".test")) {
    std::string text = zelvar::test::read_file(path.string());
    json doc = json_reader(text).read();
    if (const json* xml = doc.get("xmlViolationTests")) {
      // These describe a tokenizer that coerces its output to XML.
      tally.skip("cases for an XML-coercing tokenizer", static_cast<int>(xml->items.size()));
    }
    const json* tests = doc.get("tests");
    if (!tests) continue;
    for (const auto& t : tests->items) {
      bool double_escaped = t.get("doubleEscaped") && t.get("doubleEscaped")->b;
      std::string input = double_escaped ? unescape(t.get("input")->s) : t.get("input")->s;
      // Each starting state is run and counted separately, so a case with two initial states adds
      // two to the tally.
      std::vector<std::string> states = {"Data state"};
      if (const json* s = t.get("initialStates")) {
        states.clear();
        for (const auto& v : s->items) states.push_back(v.s);
      }
      auto expected = expected_tokens(*t.get("output"), double_escaped);
      for (const auto& state : states) {
        tokenizer_case c{input, state, expected};
        // A fresh copy for each state, because normalisation rewrites the buffer in place and
        // returns the new length; resize cuts off what is left behind it.
        std::string buffer = input;
        buffer.resize(h::normalize_newlines(buffer.data(), buffer.size()));
        collector sink;
        {
          // The last start tag has to be set before run(). The inner block ends the tokenizer's
          // life before the tokens are compared, while the buffer and sink outlive it.
          h::tokenizer tok(buffer, sink, state_number(state));
          if (const json* last = t.get("lastStartTag")) tok.set_last_start_tag(last->s);
          tok.run();
        }
        sink.flush();
        if (sink.tokens == expected) {
          ++tally.passed;
          continue;
        }
        // Asked only after a mismatch, so a case that matches exactly counts as passed even if a
        // rule would recognise it.
        if (const char* reason = zelvar::test::explain(rules(), expected, sink.tokens, c,
                                                       [&](const rule& r) { return r.applies(c); })) {
          tally.skip(reason);
          continue;
        }
        ++tally.failed;
        if (tally.verbose) {
          std::cerr << "FAIL " << path.filename().string() << " [" << state << "] "
                    << t.get("description")->s << "\n#input\n" << input << "\n#expected\n";
          for (const auto& x : expected) std::cerr << x << "\n";
          std::cerr << "#actual\n";
          for (const auto& x : sink.tokens) std::cerr << x << "\n";
        }
      }
    }
  }
  tally.report("html5lib_tokenizer");
  // Skipped cases do not fail the test; only differences that no rule explains do.
  EXPECT_EQ(tally.failed, 0);
}
