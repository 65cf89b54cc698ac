#pragma once
// The vocabulary of HTTP fetching: the settings record the loader carries,
// request methods, headers and bodies, the answers of the libcurl binding,
// and the credential patterns the loader authenticates with.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

namespace zelvar::http {

struct ssl_cert_options {
  std::string ssl_cert;
  std::optional<std::string> ssl_cert_type;
  std::optional<std::string> ssl_key;
  std::optional<std::string> ssl_key_type;
  std::optional<std::string> ssl_key_password;  // never logged or captured
  friend bool operator==(const ssl_cert_options&, const ssl_cert_options&) = default;
};

// `default_` stands for the library's own choice (the word itself is taken).
enum class ssl_version { default_ = 0, sslv2, sslv3, tlsv1, tlsv1_0, tlsv1_1, tlsv1_2, tlsv1_3 };

enum class http_auth_method { basic = 0, digest = 1, ntlm = 2, negotiate = 3 };

struct force_disabled {
  friend bool operator==(const force_disabled&, const force_disabled&) = default;
};
struct parallel_download_threads {
  int threads = 0;
  friend bool operator==(const parallel_download_threads&, const parallel_download_threads&) = default;
};
using parallel_downloads_option = std::variant<force_disabled, parallel_download_threads>;

template <class T>
struct match_exact {
  T value;
  friend bool operator==(const match_exact&, const match_exact&) = default;
};
struct match_any {
  friend bool operator==(const match_any&, const match_any&) = default;
};
template <class T>
using match = std::variant<match_exact<T>, match_any>;

struct auth_pattern {
  match<std::string> pat_scheme;
  match<std::string> pat_host;
  match<std::uint16_t> pat_port;
  friend bool operator==(const auth_pattern&, const auth_pattern&) = default;
};

struct userpwd {
  std::string username;
  std::string password;  // never logged or captured
  friend bool operator==(const userpwd&, const userpwd&) = default;
};

using auth_patterns = std::vector<std::pair<auth_pattern, userpwd>>;

// The key under which the loader remembers authentication outcomes.
struct scheme_host_port {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  friend auto operator<=>(const scheme_host_port&, const scheme_host_port&) = default;
};

struct http_options {
  bool curl_verbose = false;
  std::set<http_auth_method> http_auth_methods;
  bool http_auth_preemptive = false;
  http::auth_patterns auth_patterns;
  std::optional<std::string> http_proxy;
  std::optional<int> http_timeout;  // seconds, only when greater than 0
  std::vector<std::string> cookies;  // Set-Cookie header values
  std::optional<std::string> cookie_file;
  std::string ssl_cacert;
  std::optional<std::string> ssl_capath;
  std::optional<http::ssl_cert_options> ssl_cert_options;
  http::ssl_version ssl_version = http::ssl_version::default_;
  bool ssl_blindly_trust_server = false;
  bool ssl_no_revoke = false;
  bool ssl_revoke_best_effort = false;
  bool follow_redirects = true;
  std::string user_agent;
  parallel_downloads_option parallel_downloads = parallel_download_threads{0};
  friend bool operator==(const http_options&, const http_options&) = default;
};

enum class http_method { http_head = 0, http_get = 1, http_post = 2, http_put = 3, http_delete = 4 };
// "HEAD", "GET", "POST", "PUT", "DELETE".
std::string_view method_text(http_method m);

struct http_header {
  std::string header_name;
  std::string header_value;
  friend bool operator==(const http_header&, const http_header&) = default;
};
using http_header_name_lower = std::string;
// ASCII capitals lowered, the rest unchanged.
http_header_name_lower header_name_lower(std::string_view name);
// One header per name, whatever its case.
using http_headers = std::map<http_header_name_lower, http_header>;
void add_header(http_headers& headers, http_header header);

// A request body; absent stands for a null body, sent as an empty one.
using http_body = std::optional<bytes::bytes>;

enum class network_retry { retry = 0, dont_retry = 1 };

struct http_ok_response {
  std::string httpo_url;  // after redirects
  int httpo_status = 0;
  std::optional<std::string> httpo_mime_type;
  bytes::bytes httpo_data;
};
struct http_unauthorized {
  std::string httpu_message;
};
struct http_failure {
  int httpf_status = 0;
  std::string httpf_message;
  network_retry httpf_network_retry = network_retry::dont_retry;
};
using http_response = std::variant<http_ok_response, http_unauthorized, http_failure>;

// ---- Option values ----

// "default", "sslv2", "sslv3", "tlsv1", "tlsv1.0" ... "tlsv1.3".
result<ssl_version> parse_ssl_version(std::string_view text);
// A trimmed, lower-case item: "basic", "digest", "ntlm" or "negotiate".
result<http_auth_method> parse_auth_method(std::string_view text);
bool valid_ssl_cert_type(std::string_view text);
bool valid_ssl_key_type(std::string_view text);

// Both parts percent-decoded, or both as written when either fails to decode.
userpwd make_userpwd(std::string_view user, std::string_view password);

// The warnings that settings weakening TLS deserve: trusting any server, and
// protocol versions older than TLS 1.2.
std::vector<std::string> insecure_settings(const http_options& options);

}  // namespace zelvar::http
