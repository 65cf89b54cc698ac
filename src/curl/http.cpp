/*
 * Turns option text, header names and credentials into the values the HTTP code works with, and
 * derives user-facing warnings from the finished settings. The functions share no state and can be
 * called in any order. The option parsers compare byte for byte, so "TLSv1.2" is unknown while
 * "tlsv1.2" is accepted, and they answer with an error value. Header names pass through one
 * lowering function, which gives the map its keys.
 */
#include "curl/http.h"

#include "base/utf8.h"

namespace zelvar::http {

std::string_view method_text(http_method m) {
  switch (m) {
    case http_method::http_head: return "HEAD";
    case http_method::http_get: return "GET";
    case http_method::http_post: return "POST";
    case http_method::http_put: return "PUT";
    case http_method::http_delete: return "DELETE";
  }
  // Reached only when `m` holds a value outside the enumeration, since each named method returns
  // above.
  return "GET";
}

http_header_name_lower header_name_lower(std::string_view name) {
  std::string out(name);
  // Done by hand so that no locale has a say: bytes from 0x80 up pass through unchanged.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A later header replaces an earlier one whose name differs only in case, spelling included:
// "Accept" then "ACCEPT" leaves one entry under "accept", named "ACCEPT".
void add_header(http_headers& headers, http_header header) {
  // Taken before the header is moved from.
  std::string key = header_name_lower(header.header_name);
  headers[key] = std::move(header);
}

result<ssl_version> parse_ssl_version(std::string_view text) {
  static const std::pair<std::string_view, ssl_version> names[] = {
      {"default", ssl_version::default_}, {"sslv2", ssl_version::sslv2},     {"sslv3", ssl_version::sslv3},
      {"tlsv1", ssl_version::tlsv1},      {"tlsv1.0", ssl_version::tlsv1_0}, {"tlsv1.1", ssl_version::tlsv1_1},
      {"tlsv1.2", ssl_version::tlsv1_2},  {"tlsv1.3", ssl_version::tlsv1_3}};
  for (const auto& [name, v] : names)
    if (name == text) return v;
  return make_error("unknown SSL version");
}

result<http_auth_method> parse_auth_method(std::string_view text) {
  if (text == "basic") return http_auth_method::basic;
  if (text == "digest") return http_auth_method::digest;
  if (text == "ntlm") return http_auth_method::ntlm;
  if (text == "negotiate") return http_auth_method::negotiate;
  return make_error("unknown authentication method");
}

bool valid_ssl_cert_type(std::string_view text) { return text == "DER" || text == "PEM"; }
bool valid_ssl_key_type(std::string_view text) { return text == "DER" || text == "PEM"; }

namespace {

// The digit's value, 0 to 15, or -1 so that the caller can reject the escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" escapes decoded (a "%" without two digits stays); the result must be
// well-formed UTF-8 without a zero byte, as for URL components.
std::optional<std::string> decode_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is copied as written. "%41" gives 4
    // * 16 + 1 = 65, an "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // With the loop's own step this passes the whole escape, so decoded output is not decoded
        // again: "%2541" becomes "%41".
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  // One bad escape, such as "%00" or a lone "%FF", fails the whole component.
  if (out.find('\0') != std::string::npos || !utf8::is_valid(out)) return std::nullopt;
  return out;
}

}  // namespace

userpwd make_userpwd(std::string_view user, std::string_view password) {
  auto u = decode_component(user);
  auto p = decode_component(password);
  // User "a%40b" with password "%FF" keeps "a%40b" as it stands, because the password does not
  // decode.
  if (u && p) return {*u, *p};
  return {std::string(user), std::string(password)};
}

std::vector<std::string> insecure_settings(const http_options& options) {
  std::vector<std::string> out;
  if (options.ssl_blindly_trust_server)
    out.push_back("server certificates are not verified (--insecure): connections can be intercepted");
  switch (options.ssl_version) {
    case ssl_version::sslv2:
    case ssl_version::sslv3:
    case ssl_version::tlsv1:
    case ssl_version::tlsv1_0:
    case ssl_version::tlsv1_1:
      out.push_back("an outdated TLS protocol version is allowed (--ssl-version): connections may be weak");
      break;
    default: break;
  }
  return out;
}

}  // namespace zelvar::http
