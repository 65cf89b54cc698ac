#pragma once
// (Named binding.h: "curl/curl.h" is the library's own header.)
// The binding to libcurl: the shared handle and the easy handles the loader
// keeps, one request with every option set from the HTTP settings, the
// command-line cookies, and libcurl's version data.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curl/http.h"
#include "log/log.h"
#include "base/result.h"

namespace zelvar::curl {

// libcurl's TLS version constants.
enum class curl_sslversion {
  curl_sslversion_default = 0,
  curl_sslversion_tlsv1 = 1,
  curl_sslversion_sslv2 = 2,
  curl_sslversion_sslv3 = 3,
  curl_sslversion_tlsv1_0 = 4,
  curl_sslversion_tlsv1_1 = 5,
  curl_sslversion_tlsv1_2 = 6,
  curl_sslversion_tlsv1_3 = 7,
};
curl_sslversion to_curl_sslversion(http::ssl_version v);

// A share handle with the mutex its lock callbacks take. Released when the
// last handle that refers to it is gone, so a share never goes before the
// easy handles attached to it.
struct share_record;
using curl_share = std::shared_ptr<share_record>;

// An easy handle, attached to a share. free_easy releases it at once.
struct easy_record;
using curl = std::shared_ptr<easy_record>;

// libcurl's global initialisation with all features; later calls do nothing.
void global_init();

std::optional<curl_share> new_share();
std::optional<curl> new_easy_handle(const curl_share& share);
// n handles, or "error initialising curl easy handle" with none kept.
result<std::vector<curl>> new_easy_handles(const curl_share& share, int n);
// Drops this hold on the share.
void free_share(curl_share& share);
void free_easy(const curl& handle);

// A command-line cookie without a Domain attribute, read by libcurl's own
// parser (path, Secure, expiry, HttpOnly), whose host is still open: libcurl
// would send a cookie without a domain to any host, so it is stored for
// chosen hosts only.
struct host_cookie {
  std::string httponly_mark;  // "#HttpOnly_" or empty
  std::string fields;         // path, secure, expiry, name, value: tab-separated
};

// Hands each cookie that names a Domain, as "Set-Cookie: " + text, to the
// share's cookie store, where libcurl's domain matching applies, and returns
// the others, for add_host_cookies. A cookie libcurl refuses is dropped.
std::vector<host_cookie> add_cookies(const curl& handle, const std::vector<std::string>& cookies);
// Stores the cookies in the share's store for exactly this host, not for its
// subdomains.
void add_host_cookies(const curl& handle, const std::vector<host_cookie>& cookies, std::string_view host);

struct request {
  http::http_method method = http::http_method::http_get;
  http::http_headers headers;
  std::string url;  // without credentials
  std::optional<std::string> referrer;
  std::optional<http::userpwd> credentials;
  bool bypass_proxy = false;
  http::http_body body;
};

http::http_response perform_request(const log::log& g, const curl& handle, const http::http_options& options,
                                    const request& req);

// The protocol names libcurl reports, in its order, and the names of its
// feature bits that are set, sorted.
std::pair<std::vector<std::string>, std::vector<std::string>> version_protocols_and_features();

// The TLS back end libcurl was built with ("OpenSSL/3.0.11"), when it has one,
// and its version number.
std::optional<std::string> ssl_backend_text();
unsigned int version_number();

}  // namespace zelvar::curl
