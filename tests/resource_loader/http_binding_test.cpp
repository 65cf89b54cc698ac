// The HTTP option values, credentials from URLs, and how the libcurl binding
// classifies answers.
#include <gtest/gtest.h>

#include "curl/binding.h"
#include "curl/http.h"
#include "support.h"
#include "test_server.h"

namespace zelvar::http {
namespace {

TEST(HttpOptions, OptionValues) {
  struct row {
    const char* text;
    std::optional<ssl_version> version;
  } versions[] = {{"default", ssl_version::default_}, {"tlsv1", ssl_version::tlsv1},
                  {"tlsv1.0", ssl_version::tlsv1_0},  {"tlsv1.3", ssl_version::tlsv1_3},
                  {"TLSv1.2", std::nullopt},          {"tls1.2", std::nullopt}};
  for (const auto& r : versions) {
    auto v = parse_ssl_version(r.text);
    EXPECT_EQ(v.ok() ? std::optional(*v) : std::nullopt, r.version) << r.text;
  }
  EXPECT_EQ(*parse_auth_method("digest"), http_auth_method::digest);
  EXPECT_FALSE(parse_auth_method("Digest").ok());
  EXPECT_TRUE(valid_ssl_cert_type("PEM"));
  EXPECT_FALSE(valid_ssl_key_type("pem"));
  EXPECT_EQ(static_cast<int>(curl::to_curl_sslversion(ssl_version::tlsv1)), 1);
  EXPECT_EQ(static_cast<int>(curl::to_curl_sslversion(ssl_version::tlsv1_0)), 4);
}

TEST(HttpOptions, CredentialsFromUrls) {
  EXPECT_EQ(make_userpwd("a%20b", "p%41ss"), (userpwd{"a b", "pAss"}));
  // An escape that is not UTF-8 keeps both parts as written.
  EXPECT_EQ(make_userpwd("a%20b", "p%FF"), (userpwd{"a%20b", "p%FF"}));
  EXPECT_EQ(make_userpwd("a%00", "p"), (userpwd{"a%00", "p"}));
  EXPECT_EQ(make_userpwd("50%", "x%2"), (userpwd{"50%", "x%2"}));
}

struct binding_fixture {
  test::captured_log log;
  curl::curl_share share = *curl::new_share();
  curl::curl handle = *curl::new_easy_handle(share);
  http_options options;
  ~binding_fixture() { curl::free_easy(handle); }
  http_response get(const std::string& url, bool bypass = false) {
    curl::request req;
    req.url = url;
    req.bypass_proxy = bypass;
    return curl::perform_request(log.g, handle, options, req);
  }
};

TEST(CurlBinding, ClassifiesAnswers) {
  test::test_server server([](const test::http_request& req) -> test::http_reply {
    if (req.path == "/401") return {401, {}, ""};
    if (req.path == "/reset") return {200, {}, "", 0, true};
    if (req.path == "/ok") return {200, {{"Content-Type", "text/html"}}, "<p>"};
    return {404, {}, ""};
  });
  binding_fixture f;
  auto ok = f.get(server.url("/ok"));
  ASSERT_TRUE(std::holds_alternative<http_ok_response>(ok));
  EXPECT_EQ(std::get<http_ok_response>(ok).httpo_mime_type, "text/html");
  EXPECT_EQ(std::get<http_ok_response>(ok).httpo_url, server.url("/ok"));
  auto missing = std::get<http_failure>(f.get(server.url("/404")));
  EXPECT_EQ(missing.httpf_status, 404);
  EXPECT_EQ(missing.httpf_network_retry, network_retry::dont_retry);
  EXPECT_TRUE(std::holds_alternative<http_unauthorized>(f.get(server.url("/401"))));
  auto reset = std::get<http_failure>(f.get(server.url("/reset")));
  EXPECT_EQ(reset.httpf_status, 0);
  EXPECT_EQ(reset.httpf_network_retry, network_retry::retry);
  // Only http and https: another scheme is refused by libcurl itself.
  EXPECT_TRUE(std::holds_alternative<http_failure>(f.get("file:///etc/hostname")));
}

TEST(CurlBinding, LoopbackBypassesTheProxy) {
  test::test_server server([](const test::http_request&) -> test::http_reply { return {200, {}, "direct"}; });
  binding_fixture f;
  f.options.http_proxy = "http://127.0.0.1:9";  // nothing listens there
  EXPECT_TRUE(std::holds_alternative<http_ok_response>(f.get(server.url("/"), true)));
  EXPECT_TRUE(std::holds_alternative<http_failure>(f.get(server.url("/"), false)));
  EXPECT_EQ(server.request_count(), 1);
}

// Handles are made by libcurl when first used: a handle that is released
// unused leaves nothing behind, a cookie handed over before any request is
// kept, and handles made one after the other all reach the one store.
TEST(CurlBinding, HandlesMadeOnFirstUseShareOneStore) {
  test::test_server server([](const test::http_request& req) -> test::http_reply {
    if (req.path == "/set") return {200, {{"Set-Cookie", "session=abc; Path=/"}}, "set"};
    return {200, {}, req.header("cookie")};
  });
  test::captured_log log;
  curl::curl_share share = *curl::new_share();
  curl::curl unused = *curl::new_easy_handle(share);
  curl::curl a = *curl::new_easy_handle(share);
  curl::curl b = *curl::new_easy_handle(share);
  curl::free_easy(unused);
  EXPECT_TRUE(curl::add_cookies(a, {"given=1; Domain=127.0.0.1"}).empty());
  const http_options options;
  auto get = [&](const curl::curl& h, const std::string& path) {
    curl::request req;
    req.url = server.url(path);
    req.bypass_proxy = true;
    return curl::perform_request(log.g, h, options, req);
  };
  ASSERT_TRUE(std::holds_alternative<http_ok_response>(get(b, "/set")));
  auto echoed = get(a, "/echo");
  ASSERT_TRUE(std::holds_alternative<http_ok_response>(echoed));
  const std::string cookies(std::get<http_ok_response>(echoed).httpo_data.view());
  EXPECT_NE(cookies.find("session=abc"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("given=1"), std::string::npos) << cookies;
  curl::free_easy(a);
  curl::free_easy(b);
}

TEST(CurlBinding, ReportsVersionData) {
  auto [protocols, features] = curl::version_protocols_and_features();
  EXPECT_NE(std::find(protocols.begin(), protocols.end(), "http"), protocols.end());
  EXPECT_TRUE(std::is_sorted(features.begin(), features.end()));
  EXPECT_NE(std::find(features.begin(), features.end(), "SSL"), features.end());
}

}  // namespace
}  // namespace zelvar::http
