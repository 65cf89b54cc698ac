// Runs the web-platform-tests URL parsing cases through parse_url and compares
// the serialisation and every component, or the failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "resource/urlspec.h"
#include "support/testdata.h"

namespace {

namespace us = zelvar::urlspec;

// ---- A small JSON reader, enough for the test file ----

struct json;
using json_list = std::vector<json>;
using json_map = std::map<std::string, json>;
// Lists and maps sit behind shared pointers because json is still incomplete where the variant
// names them. Copying a json therefore shares its children instead of cloning them. A default-made
// value is null, the first alternative.
struct json {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<json_list>, std::shared_ptr<json_map>> v;
  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
  // Like list() and map(), this gives a null pointer for a value of another kind. The pointer
  // refers into this value and must not outlive it.
  const std::string* string() const { return std::get_if<std::string>(&v); }
  const json_list* list() const {
    const auto* p = std::get_if<std::shared_ptr<json_list>>(&v);
    return p ? p->get() : nullptr;
  }
  const json_map* map() const {
    const auto* p = std::get_if<std::shared_ptr<json_map>>(&v);
    return p ? p->get() : nullptr;
  }
  // Null means either that this value is no map or that the name is absent; a member holding JSON
  // null gives a non-null pointer.
  const json* member(const std::string& name) const {
    const auto* m = map();
    if (!m) return nullptr;
    auto it = m->find(name);
    return it == m->end() ? nullptr : &it->second;
  }
};

// A recursive descent reader over a view, so the text must outlive the reader. All methods share
// the cursor i_, which stands at the next unread character, and malformed input ends in
// std::runtime_error.
class json_reader {
 public:
  explicit json_reader(std::string_view text) : s_(text) {}

  json read_document() {
    json value = read_value();
    skip_space();
    // read_value stops right after the first value, so without this test "[] x" would pass as an
    // empty list.
    if (i_ != s_.size()) throw std::runtime_error("trailing text in JSON");
    return value;
  }

 private:
  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Skips white space but leaves the returned character unread; callers step over it with ++i_.
  // The end of the text throws, so callers need no bounds check of their own.
  char peek() {
    skip_space();
    if (i_ >= s_.size()) throw std::runtime_error("unexpected end of JSON");
    return s_[i_];
  }
  void expect(char ch) {
    if (peek() != ch) throw std::runtime_error(std::string("expected ") + ch + " in JSON");
    ++i_;
  }
  // Moves the cursor only on a match, which lets read_value try one word after another. It skips
  // no white space itself and relies on the peek() before it.
  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // The first character picks the kind of value. Members and elements come from calling this
  // method again, so nesting in the text becomes recursion depth here.
  json read_value() {
    const char ch = peek();
    if (ch == '{') {
      ++i_;
      auto m = std::make_shared<json_map>();
      // The empty object needs its own exit, since the loop below demands a member name first. For
      // the same reason a comma straight before "}" is refused.
      if (peek() == '}') {
        ++i_;
        return json{m};
      }
      while (true) {
        if (peek() != '"') throw std::runtime_error("expected member name in JSON");
        // The name has to be read before the value because both move the same cursor. If a name
        // occurs twice, the later value replaces the earlier one.
        std::string name = read_string();
        expect(':');
        (*m)[name] = read_value();
        if (peek() == ',') {
          ++i_;
          continue;
        }
        expect('}');
        return json{m};
      }
    }
    if (ch == '[') {
      ++i_;
      auto l = std::make_shared<json_list>();
      // Without this exit, "[]" would reach read_value with "]" and be refused as a bad value.
      if (peek() == ']') {
        ++i_;
        return json{l};
      }
      while (true) {
        l->push_back(read_value());
        if (peek() == ',') {
          ++i_;
          continue;
        }
        expect(']');
        return json{l};
      }
    }
    if (ch == '"') return json{read_string()};
    if (literal("null")) return json{nullptr};
    if (literal("true")) return json{true};
    if (literal("false")) return json{false};
    // What is left must be a number. Its run of characters is measured first, so that stod gets a
    // string of its own and the cursor can be set just past the run.
    std::size_t end = i_;
    while (end < s_.size() && std::string_view("+-.0123456789eE").find(s_[end]) != std::string_view::npos) ++end;
    // An empty run means the character starts no JSON value at all; throwing here also keeps an
    // empty string away from stod.
    if (end == i_) throw std::runtime_error("bad JSON value");
    const double d = std::stod(std::string(s_.substr(i_, end - i_)));
    i_ = end;
    return json{d};
  }

  unsigned read_hex4() {
    if (i_ + 4 > s_.size()) throw std::runtime_error("short \\u escape in JSON");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      v *= 16;
      if (h >= '0' && h <= '9') v += static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') v += static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v += static_cast<unsigned>(h - 'A' + 10);
      else throw std::runtime_error("bad \\u escape in JSON");
    }
    return v;
  }

  // The ranges choose one to four bytes: U+20AC falls in the third and becomes E2 82 AC.
  // Surrogates are not filtered here; read_string has replaced them before the call.
  static void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  // Text is UTF-8, which cannot hold a lone surrogate: like any conversion of
  // such a string to UTF-8, it becomes U+FFFD.
  std::string read_string() {
    // expect() may skip white space before the opening quote. From here on characters are taken
    // straight from s_, because peek() would swallow spaces that belong to the string.
    expect('"');
    std::string out;
    while (true) {
      if (i_ >= s_.size()) throw std::runtime_error("unterminated JSON string");
      const char ch = s_[i_++];
      if (ch == '"') return out;
      if (ch != '\\') {
        out.push_back(ch);
        continue;
      }
      if (i_ >= s_.size()) throw std::runtime_error("unterminated JSON escape");
      const char e = s_[i_++];
      switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          char32_t c = read_hex4();
          if (c >= 0xD800 && c <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            const std::size_t save = i_;
            i_ += 2;
            const unsigned low = read_hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            } else {
              i_ = save;
            }
          }
          // Any surrogate still here had no partner, be it a high one or a low one.
          if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
          put_utf8(out, c);
          break;
        }
        // Covers the quote, the backslash and the slash, which stand for themselves. Other unknown
        // escapes are accepted the same way, without the backslash.
        default: out.push_back(e); break;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// ---- The URL API's view of a record ----

struct components {
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
};

// Builds the strings that the test data lists for a parsed URL, in the form the URL API shows
// them: the protocol with its colon, the query with "?" and the fragment with "#".
components components_of(const us::url& u) {
  components c;
  c.href = us::serialise_url(us::serialise_url_option::include_fragment, u);
  c.protocol = u.scheme + ":";
  c.username = u.username;
  c.password = u.password;
  c.hostname = u.host.value_or("");
  c.port = u.port ? std::to_string(*u.port) : "";
  // Needs hostname and port to be filled in already. With host "h" and port 81 this is "h:81";
  // without a port it equals hostname.
  c.host = u.port ? c.hostname + ":" + c.port : c.hostname;
  c.pathname = us::url_path_string(u);
  // An empty query and an absent one both give "", and so it is with the fragment below; these two
  // fields cannot tell the cases apart.
  c.search = (u.query && !u.query->empty()) ? "?" + *u.query : "";
  c.hash = (u.fragment && !u.fragment->empty()) ? "#" + *u.fragment : "";
  return c;
}

struct test_case {
  std::string input;
  std::optional<std::string> base;
  // Not owned: points at the entry inside the parsed document, which must stay alive and unchanged
  // while the case is used.
  const json* expected;
};

// An absent member and one that is not a string both read as "". A component the test data leaves
// out is thus compared with the empty string.
std::string field(const json& j, const char* name) {
  const json* m = j.member(name);
  return (m && m->string()) ? *m->string() : std::string();
}

// ---- What this parser deliberately does not hold ----

struct exclusion {
  const char* reason;
  // Decides from the input, the base and the expected record, before the case is run; true leaves
  // the case out.
  std::function<bool(const test_case&)> applies;
};

// Leading and trailing controls and spaces dropped, tabs and newlines removed.
std::string prepared(std::string_view text) {
  // The comparisons cast to unsigned char because a plain char may be signed, and UTF-8 bytes from
  // 0x80 up would then count as controls. Spaces inside the text stay: " a\tb c " becomes "ab c".
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
  std::string out;
  for (char ch : text.substr(first, last - first)) {
    if (ch != '\t' && ch != '\n' && ch != '\r') out.push_back(ch);
  }
  return out;
}

std::string lower(std::string s) {
  for (char& ch : s) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return s;
}

bool is_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// The lower-cased scheme the text starts with, or nothing.
std::string scheme_of(const std::string& text) {
  if (text.empty() || !is_letter(text[0])) return "";
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == ':') return lower(text.substr(0, i));
    if (!(is_letter(ch) || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.')) return "";
  }
  return "";
}

// The scheme the case's URL ends up with: its own, else the base's.
std::string effective_scheme(const test_case& t) {
  const std::string own = scheme_of(prepared(t.input));
  // A one-letter scheme counts as a drive letter here, so such an input takes the scheme of its
  // base.
  if (own.size() > 1) return own;
  return t.base ? scheme_of(prepared(*t.base)) : "";
}

// The host as written in the text's authority (after the last "@"), or nothing.
std::optional<std::string> written_host(const std::string& text) {
  // A rough reading of the authority, done apart from parse_url so that the rules can judge a case
  // without the parser under test. It expects text that went through prepared().
  const std::string scheme = scheme_of(text);
  const bool special = us::is_special_scheme(scheme);
  // Starts behind the colon. Without a scheme, or with a one-letter one, the text is read from its
  // beginning.
  std::size_t i = scheme.size() > 1 ? scheme.size() + 1 : 0;
  const auto is_slash = [&](char ch) { return ch == '/' || (special && ch == '\\'); };
  std::size_t slashes = 0;
  while (i < text.size() && is_slash(text[i])) {
    ++i;
    ++slashes;
  }
  // An authority normally needs two slashes. Special schemes other than "file" do without when the
  // text names them itself: "http:x" has the host "x", but "file:/x" and "/x" have none.
  if (slashes < 2 && !(special && scheme != "file" && slashes < 2 && scheme.size() > 1)) return std::nullopt;
  std::size_t end = i;
  while (end < text.size() && !is_slash(text[end]) && text[end] != '?' && text[end] != '#') ++end;
  std::string authority = text.substr(i, end - i);
  // The last "@" counts because earlier ones belong to the user information: "u@v@h" leaves "h".
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  const std::size_t colon = authority.rfind(':');
  // Cuts off the port, "h:80" to "h". With a bracket present nothing is cut, since the last colon
  // may lie inside an IPv6 address such as "[::1]".
  if (colon != std::string::npos && authority.find(']') == std::string::npos) authority.resize(colon);
  return authority;
}

std::string percent_decoded(const std::string& text) {
  std::string out;
  const auto hex = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds test comes first so that both digits exist before they are read. A "%" without
    // two hex digits stays as it is: "%41%4" becomes "A%4".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool any_of_chars(const std::string& text, bool (*pred)(unsigned char)) {
  for (char ch : text) {
    if (pred(static_cast<unsigned char>(ch))) return true;
  }
  return false;
}

// Looks at two characters only, so "c:foo" counts as well as "C|/x"; callers needing more must
// test it themselves.
bool is_windows_drive_start(const std::string& text) {
  return text.size() >= 2 && is_letter(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool expects_failure(const test_case& t) { return t.expected->member("failure") != nullptr; }

// The list is built on the first call and reused for every case. A rule that matches more than its
// reason covers quietly takes cases out of the test, so each condition should stay as narrow as
// its reason.
const std::vector<exclusion>& exclusions() {
  static const std::vector<exclusion> rules = {
      {"a one-letter scheme is read as a Windows drive letter, so \"c:\" never starts an absolute URL",
       [](const test_case& t) {
         // Both texts are examined, since a base with a one-letter scheme is affected in the same
         // way.
         const auto one_letter = [](const std::string& text) { return scheme_of(prepared(text)).size() == 1; };
         return one_letter(t.input) || (t.base && one_letter(*t.base));
       }},
      {"gopher is a special scheme with the default port 70",
       [](const test_case& t) { return effective_scheme(t) == "gopher"; }},
      {"domains are ASCII only, also when percent-encoded: no internationalised domain names",
       [](const test_case& t) {
         // Cases that expect a failure stay in the run: refusing such a host is then the wanted
         // outcome.
         if (expects_failure(t) || !us::is_special_scheme(effective_scheme(t))) return false;
         const auto host = written_host(prepared(t.input));
         return host && any_of_chars(percent_decoded(*host), [](unsigned char b) { return b >= 0x80; });
       }},
      {"\"file:\" without a slash after it and without a file base, and a drive letter given against a file "
       "base, keep a path without a preceding slash",
       [](const test_case& t) {
         const std::string in = prepared(t.input);
         const bool file_base = t.base && scheme_of(prepared(*t.base)) == "file";
         if (scheme_of(in) == "file") {
           // Five is the length of "file:", which scheme_of has just found at the start, so the
           // offset is within the text even when nothing follows.
           const std::string rest = in.substr(5);
           const bool slash = !rest.empty() && (rest[0] == '/' || rest[0] == '\\');
           // With no file base, "file:a" matches and "file:/a" does not. With a file base, only a
           // drive letter such as in "file:c:/x" matches.
           return !slash && (!file_base || is_windows_drive_start(rest));
         }
         return scheme_of(in).size() <= 1 && file_base && is_windows_drive_start(in);
       }},
      {"later editions forbid more host code points (C0 controls, DEL, \"<\", \">\", \"^\", \"|\")",
       [](const test_case& t) {
         if (!expects_failure(t)) return false;
         const auto written = written_host(prepared(t.input));
         if (!written) return false;
         const bool special = us::is_special_scheme(effective_scheme(t));
         // The host of a special URL is checked in its decoded form, so "%3C" counts as "<"; other
         // hosts are checked as written.
         const std::string host = special ? percent_decoded(*written) : *written;
         bool later_forbidden = false;
         // The whole host must be read before answering, because one character this edition
         // refuses outweighs any later addition and keeps the case in the run.
         for (char ch : host) {
           const auto b = static_cast<unsigned char>(ch);
           if (special ? us::is_forbidden_host_code_point(b) : us::is_forbidden_host_code_point_excluding_percent(b)) {
             return false;  // refused by this edition as well
           }
           later_forbidden |= b < 0x20 || b == 0x7F || b == '<' || b == '>' || b == '^' || b == '|';
         }
         return later_forbidden;
       }},
      {"later editions refuse a special host whose last label is a number but no IPv4 address",
       [](const test_case& t) {
         if (!expects_failure(t) || !us::is_special_scheme(effective_scheme(t))) return false;
         auto host = written_host(prepared(t.input));
         if (!host) return false;
         std::string h = lower(*host);
         // One closing dot does not start a new label: "foo.09." is judged by "09".
         if (!h.empty() && h.back() == '.') h.pop_back();
         const std::string label = h.substr(h.rfind('.') == std::string::npos ? 0 : h.rfind('.') + 1);
         // Any other result of ipv4_parser, be it an address or a failure, means the host was
         // treated as IPv4, and the case stays in.
         if (label.empty() || !std::holds_alternative<us::not_ipv4_address>(us::ipv4_parser(h))) return false;
         if (label.rfind("0x", 0) == 0) {
           // The host was lower-cased above, so "0X" and capital digits are covered. A bare "0x"
           // has no character past index 2 and matches too.
           return label.find_first_not_of("0123456789abcdef", 2) == std::string::npos;
         }
         return label.find_first_not_of("0123456789") == std::string::npos;
       }},
      {"later editions also escape space, '\"', \"<\", \">\" and \"`\" in fragments",
       [](const test_case& t) {
         const std::string in = prepared(t.input);
         // The first "#" opens the fragment, and searching from there ignores the same characters
         // in the path or query.
         const std::size_t hash = in.find('#');
         return hash != std::string::npos &&
                in.find_first_of(" \"<>`", hash) != std::string::npos;
       }},
      {"later editions escape the trailing spaces of an opaque path",
       [](const test_case& t) {
         const std::string in = prepared(t.input);
         const std::string scheme = scheme_of(in);
         // An opaque path belongs to a non-special scheme with no slash after the colon. The
         // offset is at most the text's length, because scheme_of found that colon, so compare
         // does not throw.
         if (scheme.size() < 2 || us::is_special_scheme(scheme) || in.compare(scheme.size() + 1, 1, "/") == 0) {
           return false;
         }
         const std::size_t end = in.find_first_of("?#");
         // The spaces in question stand before "?" or "#", as in "a1:b #c". Those at the very end
         // of the input were already removed by prepared().
         return end != std::string::npos && end > 0 && in[end - 1] == ' ';
       }},
      {"later editions escape \"^\" in paths and \"'\" in queries of special URLs",
       [](const test_case& t) {
         // Judges by the expected result, not the input, so a case that has "%5E" written in its
         // path from the start is left out too.
         return field(*t.expected, "pathname").find("%5E") != std::string::npos ||
                field(*t.expected, "search").find("%27") != std::string::npos;
       }},
      {"later editions keep a file URL's host beside a Windows drive letter, and give a reference with one "
       "leading slash the file base's host",
       [](const test_case& t) {
         if (effective_scheme(t) != "file" || field(*t.expected, "hostname").empty()) return false;
         std::string in = prepared(t.input);
         if (scheme_of(in) == "file") in = in.substr(5);
         const auto slash = [&](std::size_t i) { return i < in.size() && (in[i] == '/' || in[i] == '\\'); };
         const std::string pathname = field(*t.expected, "pathname");
         // Matches exactly one leading slash, or an expected path such as "/C:/x", where substr(1)
         // drops the slash before the drive letter.
         return (slash(0) && !slash(1)) || (pathname.size() >= 3 && is_windows_drive_start(pathname.substr(1)));
       }},
      {"later editions write a path of a URL without host that starts with an empty segment after \"/.\"",
       [](const test_case& t) { return field(*t.expected, "href").find(":/.//") != std::string::npos; }},
  };
  return rules;
}

// The outcome of one case: empty when it holds, else a description.
std::string run_case(const test_case& t) {
  const bool expect_failure = t.expected->member("failure") != nullptr;
  us::maybe_base_url base = us::no_base{};
  if (t.base) {
    auto b = us::parse_url(*t.base, us::no_base{});
    // When a failure is expected, a base that does not parse already meets the expectation;
    // otherwise it is reported as the problem.
    if (!b) return expect_failure ? std::string() : "base does not parse: " + b.message();
    base = us::have_base{*b};
  }
  auto got = us::parse_url(t.input, base);
  if (expect_failure) return got ? "expected failure, got " + components_of(*got).href : std::string();
  if (!got) return "failed with \"" + got.message() + "\", expected " + field(*t.expected, "href");
  const components c = components_of(*got);
  // Differences are gathered instead of returning at the first, so one report shows all components
  // that are off.
  std::string diff;
  const auto check = [&](const char* name, const std::string& value) {
    const std::string want = field(*t.expected, name);
    if (value != want) diff += std::string(" ") + name + ": got \"" + value + "\" want \"" + want + "\";";
  };
  check("href", c.href);
  check("protocol", c.protocol);
  check("username", c.username);
  check("password", c.password);
  check("host", c.host);
  check("hostname", c.hostname);
  check("port", c.port);
  check("pathname", c.pathname);
  check("search", c.search);
  check("hash", c.hash);
  return diff;
}

TEST(Conformance, Urltestdata) {
  ZELVAR_REQUIRE_TESTDATA(dir, "wpt-url");
  const std::string text = zelvar::test::read_file(dir + "/urltestdata.json");
  // The reader copies strings into the values, so doc does not depend on the reader, which is gone
  // after this statement. It must outlive the loop, as the cases point into it.
  const json doc = json_reader(text).read_document();
  ASSERT_NE(doc.list(), nullptr);
  int passed = 0, failed = 0, skipped = 0;
  for (const json& entry : *doc.list()) {
    if (!entry.map()) continue;  // comments between the cases
    test_case t;
    t.input = field(entry, "input");
    const json* b = entry.member("base");
    // A null or missing base leaves the optional empty, and run_case then parses with no_base.
    if (b && b->string()) t.base = *b->string();
    t.expected = &entry;
    const exclusion* excluded = nullptr;
    for (const auto& rule : exclusions()) {
      if (rule.applies(t)) {
        excluded = &rule;
        // One matching rule is enough, and stopping here counts the case as skipped once even if
        // several rules fit.
        break;
      }
    }
    if (excluded) {
      ++skipped;
      continue;
    }
    const std::string problem = run_case(t);
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      // ADD_FAILURE does not end the test, so the remaining cases still run and the totals below
      // are complete.
      ADD_FAILURE() << "input \"" << t.input << "\" base \"" << t.base.value_or("(none)") << "\":" << problem;
    }
  }
  std::cout << "urltestdata: " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
            << std::endl;
}

}  // namespace
