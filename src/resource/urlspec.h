#pragma once
// The parsed-URL value of the system: the record, its serialiser, the parser
// that builds it (with a base, without one, or keeping references relative),
// and the host parser behind it.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "unicode/codepoint.h"

namespace zelvar::urlspec {

using scheme = std::string;
using username = std::string;
using password = std::string;
using host = std::string;
using port = std::uint16_t;
using path_segment = std::string;
using query = std::string;
using fragment = std::string;

enum class path_root : std::uint8_t {
  path_has_preceding_slash = 0,
  // Relative paths of relative URLs (a/b, ../x), and "file:x" without a file base.
  path_does_not_have_preceding_slash = 1,
};

struct path {
  urlspec::path_root path_root = urlspec::path_root::path_has_preceding_slash;
  std::vector<path_segment> path_segments;
  friend bool operator==(const path&, const path&) = default;
  friend auto operator<=>(const path&, const path&) = default;
};

// The whole opaque path of a cannot-be-a-base URL.
struct data {
  path_segment text;
  friend bool operator==(const data&, const data&) = default;
  friend auto operator<=>(const data&, const data&) = default;
};

using path_or_data = std::variant<path, data>;

struct url {
  urlspec::scheme scheme;  // empty only for a relative URL
  urlspec::username username;
  urlspec::password password;
  std::optional<urlspec::host> host;  // already serialised
  std::optional<urlspec::port> port;  // absent when equal to the scheme's default
  path_or_data path;
  std::optional<urlspec::query> query;
  std::optional<urlspec::fragment> fragment;
  bool cannot_be_a_base_url = false;
  friend bool operator==(const url&, const url&) = default;
  friend auto operator<=>(const url&, const url&) = default;
};

enum class serialise_url_option : std::uint8_t { include_fragment = 0, exclude_fragment = 1 };
enum class serialise_path_option : std::uint8_t {
  include_slash_preceding_windows_drive_letter = 0,
  exclude_slash_preceding_windows_drive_letter = 1,
};

std::string serialise_url(serialise_url_option option, const url& u);
std::string serialise_path(serialise_path_option option, const path_or_data& p);
// The serialised path with the slash before a drive letter kept.
std::string url_path_string(const url& u);

bool is_special_scheme(std::string_view scheme);
bool is_special_url(const url& u);
// The default port of a special scheme (none for "file"); fails for any other scheme.
result<std::optional<port>> special_scheme_port(std::string_view scheme);

// An ASCII letter followed by ":".
bool is_normalized_windows_drive_letter(std::string_view text);
// An ASCII letter followed by ":" or "|".
bool is_windows_drive_letter(std::string_view text);

// ---- Parser ----

struct have_base {
  url base;
};
// Only absolute URLs parse.
struct no_base {};
// Absolute URLs parse as usual; a text without a scheme gives a relative URL
// (empty scheme) that keeps its leading ".." segments.
struct no_base_parse_relative_url {};
using maybe_base_url = std::variant<have_base, no_base, no_base_parse_relative_url>;

// Never throws for any text; the error is one of "relative URL without base",
// "relative URL with invalid base", "empty host", "invalid host", "invalid port".
result<url> parse_url(std::string_view text, const maybe_base_url& base);

// The length of the scheme less one when the trimmed text starts with a scheme
// of at least three characters followed by ":".
std::optional<std::size_t> has_url_scheme(std::string_view text);

// A decimal port without sign, at most 65535.
std::optional<port> parse_port(std::string_view text);

enum class encode_set : std::uint8_t {
  simple_encode_set,
  default_encode_set,
  userinfo_encode_set,
  query_string_encode_set,
};

bool in_encode_set(encode_set set, codepoint::unicode c);
// Appends c to out, as "%XX" escapes of its UTF-8 bytes when it is in the set.
void utf8_percent_encode_char(encode_set set, codepoint::unicode c, std::string& out);
// "%" and two upper-case hexadecimal digits.
void percent_encode_byte(std::uint8_t b, std::string& out);
// Every code point of a UTF-8 text through utf8_percent_encode_char.
std::string percent_encode_string(encode_set set, std::string_view text);

bool is_single_dot_segment(std::string_view segment);
bool is_double_dot_segment(std::string_view segment);

// ---- Hosts ----

using ipv6_address = std::array<std::uint16_t, 8>;

struct ipv4_address {
  std::string text;  // dotted decimal
  friend bool operator==(const ipv4_address&, const ipv4_address&) = default;
};
// Looks like an IPv4 address but is out of range: the host fails.
struct bad_ipv4_address {
  friend bool operator==(const bad_ipv4_address&, const bad_ipv4_address&) = default;
};
// An ordinary domain.
struct not_ipv4_address {
  friend bool operator==(const not_ipv4_address&, const not_ipv4_address&) = default;
};
using ipv4_parser_result = std::variant<ipv4_address, bad_ipv4_address, not_ipv4_address>;

// The serialised host of a URL's authority; fails with "invalid host".
result<std::string> host_parser(bool is_special, std::string_view text);
std::optional<ipv6_address> ipv6_parser(std::string_view text);
std::string serialise_ipv6(const ipv6_address& address);
ipv4_parser_result ipv4_parser(std::string_view domain);
// One dot-separated part. Numbers beyond 2^32 only ever compare as too large,
// so the value saturates just above that instead of growing without bound.
std::optional<std::uint64_t> ipv4_number_parser(std::string_view part);
std::optional<std::string> opaque_host_parser(std::string_view text);
// Fails on any code point above U+007F; lower-cases ASCII letters.
std::optional<std::string> domain_to_ascii(std::string_view text);
bool is_forbidden_host_code_point(codepoint::unicode c);
bool is_forbidden_host_code_point_excluding_percent(codepoint::unicode c);

// ---- Percent-decoding of URL components ----

// Decodes "%XX" escapes (a "%" without two hexadecimal digits stays); fails
// when the bytes are not well-formed UTF-8 or hold a zero byte.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace zelvar::urlspec
