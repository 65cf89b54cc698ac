/*
 * Checks URL parsing, serialisation and the helper functions against expected values. Most parser
 * tests are tables: run_table passes each row to outcome, which builds the base, parses the input
 * and turns either the URL or the error into one string to compare. Tests that look at single
 * fields or at ordering use parse_ok, which throws if the text does not parse. Nothing is shared
 * between tests, so rows and tests can be added or moved freely.
 */
#include "resource/urlspec.h"

#include <gtest/gtest.h>

#include <string>

namespace us = zelvar::urlspec;

namespace {

// "none" rejects a relative reference, while "relative" also has no base but accepts one and
// yields a URL with an empty scheme.
enum class base_kind { none, relative, given };

// The base text is parsed only for base_kind::given; in other rows it appears just in the failure
// message, so it is left empty.
struct parse_row {
  std::string input;
  base_kind kind;
  std::string base;      // for base_kind::given
  std::string expected;  // the serialisation, or "error: <message>"
};

std::string href(const us::url& u) { return us::serialise_url(us::serialise_url_option::include_fragment, u); }

// The base is parsed without a base of its own, so it must be an absolute URL. A bad one throws
// instead of turning into an outcome, which keeps a typing mistake in a row from passing as an
// expected parse error.
us::maybe_base_url make_base(const parse_row& r) {
  switch (r.kind) {
    case base_kind::none: return us::no_base{};
    case base_kind::relative: return us::no_base_parse_relative_url{};
    case base_kind::given: break;
  }
  auto b = us::parse_url(r.base, us::no_base{});
  if (!b) throw std::runtime_error("test base does not parse: " + r.base);
  return us::have_base{*b};
}

// Folding success and failure into one string lets a single table mix both. The fragment is
// included, so a lost or kept "#f" shows up in the comparison.
std::string outcome(const parse_row& r) {
  auto u = us::parse_url(r.input, make_base(r));
  return u ? href(*u) : "error: " + u.message();
}

// EXPECT_EQ does not stop the test, so the rows after a mismatch still run; the input and base are
// printed because a row has no name.
void run_table(const std::vector<parse_row>& rows) {
  for (const auto& r : rows) {
    EXPECT_EQ(outcome(r), r.expected) << "input \"" << r.input << "\" base \"" << r.base << "\"";
  }
}

// Throws rather than returning an empty result, so callers can use the URL directly; the exception
// fails the test and carries the parser's message.
us::url parse_ok(const std::string& text, const us::maybe_base_url& base = us::no_base{}) {
  auto u = us::parse_url(text, base);
  if (!u) throw std::runtime_error("does not parse: " + text + ": " + u.message());
  return *u;
}

}  // namespace

TEST(UrlRecord, SerialisationOfParsedUrls) {
  run_table({
      {"http://h", base_kind::none, "", "http://h/"},
      {"http://h:80/", base_kind::none, "", "http://h/"},
      {"http://h:8080/", base_kind::none, "", "http://h:8080/"},
      {"foo://h", base_kind::none, "", "foo://h"},
      {"file:///x", base_kind::none, "", "file:///x"},
      {"file:x", base_kind::none, "", "file:x"},
      {"data:text/plain,hi", base_kind::none, "", "data:text/plain,hi"},
      {"http://u@h/", base_kind::none, "", "http://u@h/"},
      {"http://:p@h/", base_kind::none, "", "http://:p@h/"},
      {"http://:@h/", base_kind::none, "", "http://h/"},
      {"http://h/p?q#f", base_kind::none, "", "http://h/p?q#f"},
  });
}

TEST(UrlRecord, Fields) {
  const us::url h = parse_ok("http://h");
  ASSERT_TRUE(std::holds_alternative<us::path>(h.path));
  EXPECT_EQ(std::get<us::path>(h.path).path_root, us::path_root::path_has_preceding_slash);
  // The root path is one empty segment after a slash, not an empty list; an empty list would
  // serialise to nothing.
  EXPECT_EQ(std::get<us::path>(h.path).path_segments, std::vector<std::string>{""});
  // No port is filled in for the scheme default; the field stays empty.
  EXPECT_FALSE(h.port.has_value());

  const us::url d = parse_ok("data:text/plain,hi");
  // A data: URL has no segments to resolve against, so everything after the colon is held as one
  // text.
  EXPECT_TRUE(d.cannot_be_a_base_url);
  ASSERT_TRUE(std::holds_alternative<us::data>(d.path));
  EXPECT_EQ(std::get<us::data>(d.path).text, "text/plain,hi");

  const us::url f = parse_ok("file:///x");
  EXPECT_EQ(f.host, std::optional<std::string>(""));

  const us::url x = parse_ok("file:x");
  EXPECT_EQ(std::get<us::path>(x.path).path_root, us::path_root::path_does_not_have_preceding_slash);
  EXPECT_FALSE(x.host.has_value());

  // A file URL without a host whose path has a preceding slash still gets "//".
  us::url no_host;
  no_host.scheme = "file";
  no_host.path = us::path{us::path_root::path_has_preceding_slash, {"x"}};
  EXPECT_EQ(href(no_host), "file:///x");
}

TEST(UrlRecord, FragmentCanBeLeftOff) {
  const us::url u = parse_ok("http://h/p?q#f");
  // Only the fragment goes; the query is still part of the result.
  EXPECT_EQ(us::serialise_url(us::serialise_url_option::exclude_fragment, u), "http://h/p?q");
}

TEST(UrlRecord, PathSerialisation) {
  const us::path drive{us::path_root::path_has_preceding_slash, {"C:", "dir", "f"}};
  EXPECT_EQ(us::serialise_path(us::serialise_path_option::include_slash_preceding_windows_drive_letter, drive),
            "/C:/dir/f");
  // The slash is dropped only in front of a drive letter written with a colon, giving "C:/dir/f"
  // from the same segments.
  EXPECT_EQ(us::serialise_path(us::serialise_path_option::exclude_slash_preceding_windows_drive_letter, drive),
            "C:/dir/f");
  // "C|" is not a normalized drive letter: its slash stays.
  const us::path pipe{us::path_root::path_has_preceding_slash, {"C|", "f"}};
  EXPECT_EQ(us::serialise_path(us::serialise_path_option::exclude_slash_preceding_windows_drive_letter, pipe),
            "/C|/f");
  const us::path empty{us::path_root::path_has_preceding_slash, {}};
  // The leading slash is written together with a segment, so a rooted path without segments gives
  // an empty string.
  EXPECT_EQ(us::serialise_path(us::serialise_path_option::include_slash_preceding_windows_drive_letter, empty), "");
  const us::path relative{us::path_root::path_does_not_have_preceding_slash, {"..", "x"}};
  EXPECT_EQ(us::serialise_path(us::serialise_path_option::include_slash_preceding_windows_drive_letter, relative),
            "../x");
  // The path is returned still percent-encoded and with the slash before the drive, so a caller
  // that needs a file name has more to do.
  EXPECT_EQ(us::url_path_string(parse_ok("file:///C:/a%20b")), "/C:/a%20b");
}

TEST(UrlRecord, SpecialSchemes) {
  EXPECT_TRUE(us::is_special_scheme("gopher"));
  EXPECT_TRUE(us::is_special_scheme("wss"));
  EXPECT_FALSE(us::is_special_scheme("data"));
  EXPECT_FALSE(us::is_special_scheme("HTTP"));
  EXPECT_FALSE(us::is_special_scheme(""));
  // There are two levels of absence. The outer result fails for a scheme that is not special, such
  // as mailto; the inner optional is empty for a special scheme without a default port, such as
  // file.
  EXPECT_EQ(*us::special_scheme_port("http"), std::optional<us::port>(80));
  EXPECT_EQ(*us::special_scheme_port("gopher"), std::optional<us::port>(70));
  EXPECT_EQ(*us::special_scheme_port("file"), std::nullopt);
  EXPECT_FALSE(us::special_scheme_port("mailto").ok());
  EXPECT_TRUE(us::is_special_url(parse_ok("ftp://h/")));
}

// A drive letter is exactly two characters, an ASCII letter and then ":" or "|". The normalized
// form allows only the colon, so "Z|" passes the first predicate and fails the second.
TEST(UrlRecord, DriveLetterPredicates) {
  EXPECT_TRUE(us::is_windows_drive_letter("c:"));
  EXPECT_TRUE(us::is_windows_drive_letter("C|"));
  EXPECT_FALSE(us::is_windows_drive_letter("1:"));
  EXPECT_FALSE(us::is_windows_drive_letter("c:/"));
  EXPECT_TRUE(us::is_normalized_windows_drive_letter("Z:"));
  EXPECT_FALSE(us::is_normalized_windows_drive_letter("Z|"));
}

TEST(UrlRecord, OrderFollowsTheFields) {
  const us::url a = parse_ok("http://a/");
  const us::url b = parse_ok("http://b/");
  EXPECT_LT(a, b);
  // Equality compares parsed fields, not source text: scheme and host are lower-cased and port 80
  // is dropped before the comparison.
  EXPECT_EQ(a, parse_ok("HTTP://A:80/"));
  // Fields compare in declaration order: the scheme decides before the host.
  EXPECT_LT(parse_ok("ftp://z/"), parse_ok("http://a/"));
  // An absent query orders before a present one, and the path alternative before data.
  EXPECT_LT(parse_ok("http://a/"), parse_ok("http://a/?"));
  // Copying the URL and replacing only the path leaves the other fields equal, so the kind of path
  // alone must decide the order.
  us::url opaque = a;
  opaque.path = us::data{""};
  EXPECT_LT(a, opaque);
}

TEST(UrlParser, ResolvingAgainstABase) {
  run_table({
      {"http:h", base_kind::none, "", "http://h/"},
      {"http:/h", base_kind::none, "", "http://h/"},
      {"http:\\\\h", base_kind::none, "", "http://h/"},
      {"http:h", base_kind::given, "foo://b/x", "http://h/"},
      {"http:z", base_kind::given, "http://b/x/y", "http://b/x/z"},
      {"/../a", base_kind::given, "http://h/p/q", "http://h/a"},
      {"../../../x", base_kind::given, "http://h/a/b/c", "http://h/x"},
      {"?q", base_kind::given, "http://h/p?old#f", "http://h/p?q"},
      {"#g", base_kind::given, "http://h/p?q#f", "http://h/p?q#g"},
      {"", base_kind::given, "http://h/p?q#f", "http://h/p?q"},
      {"//other/x", base_kind::given, "http://h/p", "http://other/x"},
      {"\\x", base_kind::given, "http://h/p/q", "http://h/x"},
      {"a/./b/../c", base_kind::given, "http://h/p/q", "http://h/p/a/c"},
      {"x/..", base_kind::given, "http://h/p/q", "http://h/p/"},
      {"%2e%2E/x", base_kind::given, "http://h/p/q", "http://h/x"},
      {"sub", base_kind::given, "foo://h/dir/file", "foo://h/dir/sub"},
  });
}

TEST(UrlParser, PreparationDropsControls) {
  // Tabs and line breaks are removed wherever they occur, even inside the scheme, whereas spaces
  // are only trimmed at the ends. This must happen before scheme detection, or "ht\ttp" would not
  // be recognised.
  run_table({
      {" \t http://h/a \n", base_kind::none, "", "http://h/a"},
      {"http://h/a\nb", base_kind::none, "", "http://h/ab"},
      {"ht\ttp://h\r/a", base_kind::none, "", "http://h/a"},
  });
}

TEST(UrlParser, RelativeMode) {
  // Without a base, a leading ".." has nothing to remove and must be kept for later resolution. In
  // "a/../../b" the first ".." removes a, the second stays, and the result is "../b". A rooted
  // path drops the surplus instead, so "/a/../../b" gives "/b". "c:" is not taken as a scheme, so
  // the Windows path stays a relative one.
  run_table({
      {"a/b?x#y", base_kind::relative, "", "a/b?x#y"},
      {"../c", base_kind::relative, "", "../c"},
      {"../../c", base_kind::relative, "", "../../c"},
      {"//h/p", base_kind::relative, "", "//h/p"},
      {"/p", base_kind::relative, "", "/p"},
      {"?q", base_kind::relative, "", "?q"},
      {"#f", base_kind::relative, "", "#f"},
      {"", base_kind::relative, "", ""},
      {"a/../../b", base_kind::relative, "", "../b"},
      {"x/./y/../z", base_kind::relative, "", "x/z"},
      {"/a/../../b", base_kind::relative, "", "/b"},
      {"a b", base_kind::relative, "", "a%20b"},
      {"c:/dir/a.html", base_kind::relative, "", "c:/dir/a.html"},
      // Absolute URLs parse as usual.
      {"HTTP://H/x/../y", base_kind::relative, "", "http://h/y"},
      {"mailto:x", base_kind::relative, "", "mailto:x"},
  });
  const us::url rel = parse_ok("a/b", us::no_base_parse_relative_url{});
  // The empty scheme is what tells a relative URL from an absolute one.
  EXPECT_EQ(rel.scheme, "");
  EXPECT_EQ(std::get<us::path>(rel.path).path_root, us::path_root::path_does_not_have_preceding_slash);
  const us::url net = parse_ok("//h:81/p", us::no_base_parse_relative_url{});
  // A reference that starts with "//" still has its authority split into host and port, although
  // no scheme is known.
  EXPECT_EQ(net.host, std::optional<std::string>("h"));
  EXPECT_EQ(net.port, std::optional<us::port>(81));
}

TEST(UrlParser, WindowsDriveLetters) {
  // "c:/dir/a.html" replaces a file base completely, but against http it is an ordinary path, and
  // "c:" without a slash is just a file name. "|" after the letter is normalized to ":", and a
  // drive in the host position moves into the path. ".." never removes the drive: "/C:/a/../.."
  // first loses a, then stays at "/C:/". The host "localhost" is emptied for file URLs.
  run_table({
      {"c:/dir/a.html", base_kind::given, "file:///base/x", "file:c:/dir/a.html"},
      {"file:c:/x", base_kind::none, "", "file:c:/x"},
      {"file:///C|/x", base_kind::none, "", "file:///C:/x"},
      {"file://localhost/x", base_kind::none, "", "file:///x"},
      {"file://C|/x", base_kind::none, "", "file:///C:/x"},
      {"file:///C:/a/../..", base_kind::none, "", "file:///C:/"},
      // A rooted reference stays on the base's drive unless it names its own.
      {"/x", base_kind::given, "file:///D:/dir/f", "file:///D:/x"},
      {"/c:/foo/bar", base_kind::given, "file:///c:/baz/qux", "file:///c:/foo/bar"},
      {"\\c:\\foo", base_kind::given, "file:///d:/baz", "file:///c:/foo"},
      {"x", base_kind::given, "file:///D:/dir/f", "file:///D:/dir/x"},
      {"", base_kind::given, "file:///D:/dir/f?q", "file:///D:/dir/f?q"},
      {"c:", base_kind::given, "file:///D:/dir/f", "file:///D:/dir/c:"},
      {"c:/x", base_kind::given, "http://h/p", "http://h/c:/x"},
      {"file:x/y", base_kind::given, "file:///D:/dir/f", "file:///D:/dir/x/y"},
  });
  const us::url drive = parse_ok("file:///C|/x");
  EXPECT_FALSE(drive.host.has_value());
}

TEST(UrlParser, Authority) {
  // The last "@" ends the user information, so an earlier one becomes %40. The first ":" splits
  // name from password, so a later one becomes %3A. Ports are compared as numbers: 0080 equals 80
  // and is dropped for http, while 80 stays for https. A colon without digits counts as no port,
  // and port 0 is kept where it is not a default.
  run_table({
      {"http://u:p:q@h/", base_kind::none, "", "http://u:p%3Aq@h/"},
      {"http://a@b@h/", base_kind::none, "", "http://a%40b@h/"},
      {"http://a b:c;d@h/", base_kind::none, "", "http://a%20b:c%3Bd@h/"},
      {"http://h:0080/", base_kind::none, "", "http://h/"},
      {"http://h:/", base_kind::none, "", "http://h/"},
      {"https://h:80/", base_kind::none, "", "https://h:80/"},
      {"http://h:65535/", base_kind::none, "", "http://h:65535/"},
      {"http://[::1]:8/", base_kind::none, "", "http://[::1]:8/"},
      {"foo://h:0/", base_kind::none, "", "foo://h:0/"},
      {"foo:///p", base_kind::none, "", "foo:///p"},
  });
  const us::url u = parse_ok("http://u:p:q@h/");
  // The fields hold the encoded text. The serialiser therefore must not encode them again, or %3A
  // would turn into %253A.
  EXPECT_EQ(u.username, "u");
  EXPECT_EQ(u.password, "p%3Aq");
}

TEST(UrlParser, FailureMessages) {
  // "c:/x" fails as a relative URL because one letter before the colon is read as a drive, not a
  // scheme. Percent escapes in an http host are decoded before the check, so "a%20b" fails just
  // like "a b". Ports stop at 65535, and a number with twenty digits must be refused rather than
  // wrap into range.
  run_table({
      {"x", base_kind::none, "", "error: relative URL without base"},
      {"", base_kind::none, "", "error: relative URL without base"},
      {"c:/x", base_kind::none, "", "error: relative URL without base"},
      {"y", base_kind::given, "mailto:x", "error: relative URL with invalid base"},
      {"/y", base_kind::given, "mailto:x", "error: relative URL with invalid base"},
      {"http://@/", base_kind::none, "", "error: empty host"},
      {"http:///", base_kind::none, "", "error: empty host"},
      {"http://u@", base_kind::none, "", "error: empty host"},
      {"http://:80/", base_kind::none, "", "error: empty host"},
      {"http://a b/", base_kind::none, "", "error: invalid host"},
      {"http://a%20b/", base_kind::none, "", "error: invalid host"},
      {"file://a b/", base_kind::none, "", "error: invalid host"},
      {"http://h:65536/", base_kind::none, "", "error: invalid port"},
      {"http://h:8a/", base_kind::none, "", "error: invalid port"},
      {"http://h:99999999999999999999/", base_kind::none, "", "error: invalid port"},
  });
  // With an http base the empty authority is taken relative to it.
  EXPECT_EQ(outcome({"http:///x", base_kind::given, "http://b/p", ""}), "http://x/");
}

TEST(UrlParser, CannotBeABaseUrls) {
  // A fragment is the only reference accepted against such a base; it replaces the old fragment
  // and keeps path and query. In the opaque path a space stays but a control byte is encoded. The
  // literal is split after \x01 because a hex escape would otherwise swallow the following c.
  run_table({
      {"mailto:x", base_kind::given, "http://h/", "mailto:x"},
      {"#f", base_kind::given, "mailto:x", "mailto:x#f"},
      {"#f", base_kind::given, "mailto:x?q#old", "mailto:x?q#f"},
      {"y", base_kind::none, "", "error: relative URL without base"},
      {"javascript:a b\x01" "c", base_kind::none, "", "javascript:a b%01c"},
      {"sc:x?q r#f g", base_kind::none, "", "sc:x?q%20r#f g"},
  });
}

TEST(UrlParser, PercentEncodingOfComponents) {
  // The component decides what is escaped: a space is encoded in path and query but not in the
  // fragment, and braces only in the path. Malformed UTF-8 becomes U+FFFD, written %EF%BF%BD; the
  // cut-off pair E2 82 yields two of them. The row with NUL bytes passes the length 16, since a
  // plain literal would end at the first NUL.
  run_table({
      {"http://h/a b?c d#e f", base_kind::none, "", "http://h/a%20b?c%20d#e f"},
      {"http://h/it's?it's#it's", base_kind::none, "", "http://h/it's?it's#it's"},
      {"http://h/\xC3\xA9?\xC3\xA9#\xC3\xA9", base_kind::none, "", "http://h/%C3%A9?%C3%A9#%C3%A9"},
      {"http://h/\xFF", base_kind::none, "", "http://h/%EF%BF%BD"},
      {"http://h/\xE2\x82", base_kind::none, "", "http://h/%EF%BF%BD%EF%BF%BD"},
      {"http://h/{}`<>\"", base_kind::none, "", "http://h/%7B%7D%60%3C%3E%22"},
      {"http://h/?{}`'", base_kind::none, "", "http://h/?{}`'"},
      {std::string("http://h/a\0b#c\0d", 16), base_kind::none, "", "http://h/a%00b#c%00d"},
  });
}

TEST(Hosts, ParsedHosts) {
  run_table({
      {"http://Ab.C/", base_kind::none, "", "http://ab.c/"},
      {"foo://Ab.C/", base_kind::none, "", "foo://Ab.C/"},
      {"http://0x7f.1/", base_kind::none, "", "http://127.0.0.1/"},
      {"http://4294967295/", base_kind::none, "", "http://255.255.255.255/"},
      {"http://4294967296/", base_kind::none, "", "error: invalid host"},
      {"http://256.1.1.1/", base_kind::none, "", "error: invalid host"},
      {"http://1.256.1.1/", base_kind::none, "", "error: invalid host"},
      {"http://1.2.65536/", base_kind::none, "", "error: invalid host"},
      {"http://1.2.65535/", base_kind::none, "", "http://1.2.255.255/"},
      {"http://1.2.3.4./", base_kind::none, "", "http://1.2.3.4/"},
      {"http://1./", base_kind::none, "", "http://0.0.0.1/"},
      {"http://1.2.3.4.5/", base_kind::none, "", "http://1.2.3.4.5/"},
      {"http://09/", base_kind::none, "", "http://09/"},
      {"http://-1/", base_kind::none, "", "http://-1/"},
      {"http://0x/", base_kind::none, "", "http://0.0.0.0/"},
      {"http://017.0/", base_kind::none, "", "http://15.0.0.0/"},
      {"http://0x100000000000000000000/", base_kind::none, "", "error: invalid host"},
      {"http://%41.com/", base_kind::none, "", "http://a.com/"},
      {"http://h%C3%A9/", base_kind::none, "", "error: invalid host"},
      {"http://h\xC3\xA9/", base_kind::none, "", "error: invalid host"},
      {"http://h%FF/", base_kind::none, "", "error: invalid host"},
      {"foo://%zz/", base_kind::none, "", "foo://%zz/"},
      {"foo://a b/", base_kind::none, "", "error: invalid host"},
      {"foo://h\xC3\xA9/", base_kind::none, "", "foo://h%C3%A9/"},
      {"http://[::1]/", base_kind::none, "", "http://[::1]/"},
      {"http://[1:0:0:0:0:0:0:0]/", base_kind::none, "", "http://[1::]/"},
      {"http://[0:0:1:0:0:0:1:0]/", base_kind::none, "", "http://[0:0:1::1:0]/"},
      {"http://[1:0:1:0:1:0:1:0]/", base_kind::none, "", "http://[1:0:1:0:1:0:1:0]/"},
      {"http://[::ffff:1.2.3.4]/", base_kind::none, "", "http://[::ffff:102:304]/"},
      {"http://[0:0:0:0:0:0:0:0]/", base_kind::none, "", "http://[::]/"},
      {"http://[ABCD:0::]/", base_kind::none, "", "http://[abcd::]/"},
      {"http://[1::2::3]/", base_kind::none, "", "error: invalid host"},
      {"http://[1:2:3:4:5:6:7]/", base_kind::none, "", "error: invalid host"},
      {"http://[::01.2.3.4]/", base_kind::none, "", "error: invalid host"},
      {"http://[1:2:3:4:5:6:7:1.2.3.4]/", base_kind::none, "", "error: invalid host"},
      {"http://[1:2:3:4:5:6:7:8:9]/", base_kind::none, "", "error: invalid host"},
      {"http://[12345::]/", base_kind::none, "", "error: invalid host"},
      {"http://[::1.2.3]/", base_kind::none, "", "error: invalid host"},
      {"http://[:1]/", base_kind::none, "", "error: invalid host"},
      {"http://[1:]/", base_kind::none, "", "error: invalid host"},
      {"http://[1/", base_kind::none, "", "error: invalid host"},
  });
}

TEST(Hosts, Pieces) {
  EXPECT_EQ(us::ipv4_parser("1.2.3.4"), us::ipv4_parser_result(us::ipv4_address{"1.2.3.4"}));
  // "Not an address" and "bad address" must stay apart: the first lets the host be treated as a
  // domain, the second makes the URL fail.
  EXPECT_EQ(us::ipv4_parser("1..2"), us::ipv4_parser_result(us::not_ipv4_address{}));
  EXPECT_EQ(us::ipv4_parser("0x1g"), us::ipv4_parser_result(us::not_ipv4_address{}));
  EXPECT_EQ(us::ipv4_parser("1.2.3.256"), us::ipv4_parser_result(us::bad_ipv4_address{}));
  EXPECT_EQ(us::ipv4_number_parser("0"), 0u);
  EXPECT_EQ(us::ipv4_number_parser("0X1F"), 31u);
  EXPECT_EQ(us::ipv4_number_parser("010"), 8u);
  // 8 is no octal digit, so the text is not a number at all, instead of falling back to decimal.
  EXPECT_EQ(us::ipv4_number_parser("08"), std::nullopt);
  EXPECT_EQ(us::ipv4_number_parser("+1"), std::nullopt);
  EXPECT_EQ(us::ipv4_number_parser("0x-1"), std::nullopt);
  // A value too big for the result must stay above the 32-bit range. If it wrapped, an oversized
  // host could look like a valid address.
  EXPECT_GT(*us::ipv4_number_parser("99999999999999999999999999"), 0xFFFFFFFFu);
  EXPECT_EQ(us::serialise_ipv6({1, 0, 0, 1, 0, 0, 0, 1}), "1:0:0:1::1");
  // Two runs of equal length: the first one is shortened.
  EXPECT_EQ(us::serialise_ipv6({1, 0, 0, 1, 0, 0, 1, 1}), "1::1:0:0:1:1");
  EXPECT_EQ(us::serialise_ipv6({1, 0, 2, 0, 0, 3, 0, 4}), "1:0:2::3:0:4");
  EXPECT_EQ(us::domain_to_ascii("AbC"), std::optional<std::string>("abc"));
  EXPECT_EQ(us::domain_to_ascii("\xC3\xA9"), std::nullopt);
  // The broken escape %zz is left alone while the DEL byte is encoded; an opaque host is never
  // decoded.
  EXPECT_EQ(us::opaque_host_parser("a%zz\x7F"), std::optional<std::string>("a%zz%7F"));
  EXPECT_EQ(us::opaque_host_parser("a:b"), std::nullopt);
}

TEST(UrlParser, HelpersForLocatorsAndOptions) {
  // The result counts the scheme characters after the first letter, three for "http", and skips
  // leading spaces. At least three characters are needed, so a drive letter is never taken for a
  // scheme. This is stricter than parse_url, which accepts "sc:x".
  EXPECT_EQ(us::has_url_scheme("http://h/"), std::optional<std::size_t>(3));
  EXPECT_EQ(us::has_url_scheme("  ftp:x"), std::optional<std::size_t>(2));
  EXPECT_EQ(us::has_url_scheme("a+b.c-d:x"), std::optional<std::size_t>(6));
  EXPECT_EQ(us::has_url_scheme("c:/dir"), std::nullopt);
  EXPECT_EQ(us::has_url_scheme("ab:x"), std::nullopt);
  EXPECT_EQ(us::has_url_scheme("1ab:x"), std::nullopt);
  EXPECT_EQ(us::has_url_scheme("dir/file"), std::nullopt);
  EXPECT_EQ(us::has_url_scheme("a_b:x"), std::nullopt);

  EXPECT_EQ(us::parse_port("8080"), std::optional<us::port>(8080));
  EXPECT_EQ(us::parse_port("0"), std::optional<us::port>(0));
  EXPECT_EQ(us::parse_port("65535"), std::optional<us::port>(65535));
  EXPECT_EQ(us::parse_port("65536"), std::nullopt);
  EXPECT_EQ(us::parse_port("+80"), std::nullopt);
  EXPECT_EQ(us::parse_port("-1"), std::nullopt);
  EXPECT_EQ(us::parse_port(""), std::nullopt);
  EXPECT_EQ(us::parse_port("8 0"), std::nullopt);
  EXPECT_EQ(us::parse_port("99999999999999999999"), std::nullopt);
}

TEST(UrlParser, DotSegmentsAndEncodeSets) {
  // Each dot can be written as ".", "%2e" or "%2E", which makes nine spellings.
  for (const char* s : {"..", ".%2e", ".%2E", "%2e.", "%2E.", "%2e%2e", "%2e%2E", "%2E%2e", "%2E%2E"}) {
    EXPECT_TRUE(us::is_double_dot_segment(s)) << s;
  }
  // Near misses: one dot, three dots, cut-off escapes and extra characters.
  for (const char* s : {".", "...", "%2e", "%2", ".%2", "%2e%2", "x.."}) EXPECT_FALSE(us::is_double_dot_segment(s)) << s;
  EXPECT_TRUE(us::is_single_dot_segment("%2E"));
  EXPECT_FALSE(us::is_single_dot_segment(".."));

  // The euro sign is escaped byte by byte, giving three escapes.
  EXPECT_EQ(us::percent_encode_string(us::encode_set::userinfo_encode_set, "a:b@c|\xE2\x82\xAC"),
            "a%3Ab%40c%7C%E2%82%AC");
  EXPECT_EQ(us::percent_encode_string(us::encode_set::query_string_encode_set, "a b?'{"), "a%20b?'{");
  // Unlike the query set, this one escapes "?", which would otherwise start a query when the text
  // is parsed again.
  EXPECT_EQ(us::percent_encode_string(us::encode_set::default_encode_set, "a b?'{"), "a%20b%3F'%7B");
  EXPECT_EQ(us::percent_encode_string(us::encode_set::simple_encode_set, "a b\x7F"), "a b%7F");
}
