// HTTP loads against the loopback test server: the cache, redirects,
// authentication and where credentials may go, cookies, retries and
// time-outs.
#include <gtest/gtest.h>

#include <chrono>

#include "resource/loader.h"
#include "support.h"
#include "test_server.h"

namespace zelvar::resource::loader {
namespace {

namespace loc = zelvar::resource::locator;
using test::captured_log;
using test::http_reply;
using test::load_text;
using test::make_loader;
using test::options_with;
using test::test_server;

const char* const basic_user_secret = "Basic dXNlcjpzM2NyZXQ=";  // user:s3cret

http_reply site(const test::http_request& req) {
  if (req.path == "/a.css") return {200, {{"Content-Type", "text/css; charset=utf-8"}}, "p{color:red}"};
  if (req.path == "/moved") return {302, {{"Location", "/dir/final.css"}}, ""};
  if (req.path == "/dir/final.css") return {200, {{"Content-Type", "text/css"}}, "final"};
  if (req.path.rfind("/private", 0) == 0) {
    if (req.header("authorization") == basic_user_secret) return {200, {}, "welcome"};
    return {401, {{"WWW-Authenticate", "Basic realm=\"test\""}}, "no"};
  }
  if (req.path == "/set-cookie") return {200, {{"Set-Cookie", "session=abc; Path=/"}}, "set"};
  if (req.path.rfind("/echo-cookie", 0) == 0) return {200, {}, req.header("cookie")};
  if (req.path == "/slow") return {200, {}, "late", 3000};
  if (req.path == "/reset") return {200, {}, "", 0, true};
  return {404, {}, "missing"};
}

loader network_loader_with(const log::log& g, const http::http_options& http_options) {
  auto options = options_with(use_network::use_network, local_files::use_local_files{});
  options.http_options = http_options;
  return make_loader(g, options);
}

http::http_options plain_options() { return default_http_options("zelvar-test"); }

http::auth_pattern any_host_pattern() {
  return {http::match_any{}, http::match_any{}, http::match_any{}};
}

TEST(HttpLoad, OkResourceHasTypeAndFinalLocator) {
  test_server server(site);
  captured_log log;
  auto l = network_loader_with(log.g, plain_options());
  auto r = load(log.g, l, resource_description::stylesheet, loc::parse_command_line(server.url("/a.css")));
  ASSERT_TRUE(is_ok(r)) << std::get<load_error>(r).message;
  const auto& res = std::get<resource>(r);
  EXPECT_EQ(std::string(std::get<resource_bytes>(res.resource_data).data.view()), "p{color:red}");
  ASSERT_TRUE(res.resource_type.has_value());
  EXPECT_TRUE(std::holds_alternative<category::css>(res.resource_type->category));
  EXPECT_EQ(res.resource_type->resource_encoding, resource_encoding{encoding::utf8{}});
  EXPECT_EQ(server.received().at(0).header("user-agent"), "zelvar-test");

  // A redirect gives the final URL as the resource's locator, with document origin.
  auto moved = load(log.g, l, resource_description::stylesheet, loc::parse_command_line(server.url("/moved")));
  ASSERT_TRUE(is_ok(moved));
  const auto& final_loc = std::get<resource>(moved).resource_locator;
  EXPECT_EQ(loc::display_string(final_loc), server.url("/dir/final.css"));
  EXPECT_EQ(final_loc.locator_origin, loc::locator_origin::document_origin);
  EXPECT_EQ(loc::display_string(loc::resolve(final_loc, "x.png")), server.url("/dir/x.png"));
  free(l);
}

TEST(HttpLoad, EveryAnswerIsCachedFailuresToo) {
  test_server server(site);
  captured_log log;
  auto l = network_loader_with(log.g, plain_options());
  auto ok = loc::parse_command_line(server.url("/a.css"));
  auto missing = loc::parse_command_line(server.url("/missing.css"));
  EXPECT_EQ(load_text(log.g, l, ok), "p{color:red}");
  EXPECT_EQ(load_text(log.g, l, ok), "p{color:red}");
  std::string first = load_text(log.g, l, missing);
  EXPECT_EQ(first.rfind("error: ", 0), 0u);
  EXPECT_NE(first.find("404"), std::string::npos) << first;
  EXPECT_EQ(load_text(log.g, l, missing), first);
  EXPECT_EQ(server.count_for("/a.css"), 1);
  EXPECT_EQ(server.count_for("/missing.css"), 1);
  EXPECT_NE(log.text().find("resource from cache: " + server.url("/a.css")), std::string::npos);

  auto answer = fetch_http(log.g, std::get<yes_network>(l.loader_network).net, missing, server.url("/missing.css"),
                           std::nullopt);
  EXPECT_EQ(answer.status, 404);
  // Control mode empties the cache between jobs.
  reset_caches(l, clear_cached_resources::clear_cached_resources);
  load_text(log.g, l, missing);
  EXPECT_EQ(server.count_for("/missing.css"), 2);
  free(l);
}

TEST(HttpAuth, UrlCredentialsAreRememberedForTheHost) {
  test_server server(site);
  captured_log log;
  auto l = network_loader_with(log.g, plain_options());
  std::string with_password = "http://user:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/private";
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(with_password)), "welcome");
  // Credentials never travel in the request line.
  EXPECT_EQ(server.received().at(0).path, "/private");
  EXPECT_EQ(server.received().at(0).header("authorization"), basic_user_secret);
  // A later reference from a document to the same host sends them at once.
  auto from_doc = loc::resolve(loc::parse_command_line(server.url("/index.html")), "/private?again");
  EXPECT_EQ(load_text(log.g, l, from_doc), "welcome");
  EXPECT_EQ(server.count_for("/private?again"), 1);
  // A referring URL with a password is sent without its user information.
  auto doc_with_password = loc::parse_command_line("http://user:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/index.html#x");
  EXPECT_EQ(load_text(log.g, l, loc::resolve(doc_with_password, "/private?ref")), "welcome");
  EXPECT_EQ(server.received().back().header("referer"), server.url("/index.html"));
  // The password reaches no log line.
  EXPECT_EQ(log.text().find("s3cret"), std::string::npos) << log.text();
  free(l);
}

TEST(HttpAuth, AnyHostCredentialsOnlyAfter401AndOnlyForCommandLineHosts) {
  test_server server(site);
  captured_log log;
  auto options = plain_options();
  options.auth_patterns = {{any_host_pattern(), http::userpwd{"user", "s3cret"}}};
  auto l = network_loader_with(log.g, options);
  std::string port = std::to_string(server.port());

  // "localhost" is another host than the command-line document's
  // "127.0.0.1": a reference to it answered with 401 gets no credentials.
  auto doc = loc::parse_command_line("http://127.0.0.1:" + port + "/index.html");
  load_text(log.g, l, doc);
  auto elsewhere = loc::resolve(doc, "http://localhost:" + port + "/private");
  EXPECT_EQ(load_text(log.g, l, elsewhere).rfind("error: ", 0), 0u);
  for (const auto& r : server.received()) EXPECT_EQ(r.header("authorization"), "") << r.path;

  // The command-line host gets them, but only in answer to a 401.
  EXPECT_EQ(load_text(log.g, l, loc::resolve(doc, "/private")), "welcome");
  auto received = server.received();
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[received.size() - 2].header("authorization"), "");
  EXPECT_EQ(received.back().header("authorization"), basic_user_secret);
  EXPECT_EQ(log.text().find("s3cret"), std::string::npos);
  free(l);
}

TEST(HttpAuth, PatternMatching) {
  captured_log log;
  auto options = plain_options();
  auto exact = [](std::string scheme, std::string host, std::optional<std::uint16_t> port) {
    http::auth_pattern p{http::match_any{}, http::match_exact<std::string>{std::move(host)}, http::match_any{}};
    if (!scheme.empty()) p.pat_scheme = http::match_exact<std::string>{std::move(scheme)};
    if (port) p.pat_port = http::match_exact<std::uint16_t>{*port};
    return p;
  };
  options.auth_patterns = {{exact("", "a.test", 443), {"p443", "x"}}, {exact("https", "b.test", std::nullopt), {"b", "x"}}};
  auto l = network_loader_with(log.g, options);
  const auto& net = std::get<yes_network>(l.loader_network).net;
  auto who = [&](bool after_401, std::string scheme, std::string host, std::optional<std::uint16_t> port) {
    auto c = find_credentials(after_401, net, {std::move(scheme), std::move(host), port});
    return c ? c->username : std::string("-");
  };
  EXPECT_EQ(who(false, "https", "a.test", std::nullopt), "p443");
  EXPECT_EQ(who(false, "http", "a.test", 443), "p443");
  EXPECT_EQ(who(false, "http", "a.test", std::nullopt), "-");
  EXPECT_EQ(who(true, "https", "b.test", 8443), "b");
  EXPECT_EQ(who(true, "http", "b.test", std::nullopt), "-");
  EXPECT_EQ(who(true, "https", "c.test", std::nullopt), "-");
  free(l);
}

TEST(HttpLoad, CookiesFromOptionsAndServerAreSentBack) {
  test_server server(site);
  captured_log log;
  auto options = plain_options();
  options.cookies = {"given=1"};
  auto l = network_loader_with(log.g, options);
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(server.url("/echo-cookie"))), "given=1");
  load_text(log.g, l, loc::parse_command_line(server.url("/set-cookie")));
  std::string cookies = load_text(log.g, l, loc::parse_command_line(server.url("/echo-cookie?2")));
  EXPECT_NE(cookies.find("session=abc"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("given=1"), std::string::npos) << cookies;
  free(l);
}

// A named cookie file is read for every request on a handle, and reusing the
// handle keeps it attached to the shared store: the file's cookie and the
// server's both go out on each later request.
TEST(HttpLoad, CookieFileAndServerCookiesLastAcrossRequests) {
  test_server server(site);
  captured_log log;
  test::scratch_dir dir;
  auto options = plain_options();
  options.cookie_file = dir.write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tfromfile\t1\n");
  auto l = network_loader_with(log.g, options);
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(server.url("/echo-cookie"))), "fromfile=1");
  load_text(log.g, l, loc::parse_command_line(server.url("/set-cookie")));
  for (const char* query : {"?2", "?3"}) {
    std::string cookies = load_text(log.g, l, loc::parse_command_line(server.url(std::string("/echo-cookie") + query)));
    EXPECT_NE(cookies.find("session=abc"), std::string::npos) << query << ": " << cookies;
    EXPECT_NE(cookies.find("fromfile=1"), std::string::npos) << query << ": " << cookies;
  }
  free(l);
}

// A cookie given without a domain goes only to the hosts of the documents
// named on the command line, like credentials given without a server; one
// with a domain goes where that domain matches. The loopback server answers
// under two host names.
TEST(HttpLoad, CookieWithoutDomainStaysWithTheDocumentHosts) {
  test_server server([](const test::http_request& req) -> http_reply { return {200, {}, req.header("cookie")}; });
  captured_log log;
  auto options = plain_options();
  options.cookies = {"given=1; Path=/echo-cookie", "scoped=2; Domain=127.0.0.1"};
  auto l = network_loader_with(log.g, options);
  const std::string port = std::to_string(server.port());
  const std::string named = "http://localhost:" + port, numeric = "http://127.0.0.1:" + port;
  auto document = loc::parse_command_line(named + "/echo-cookie?doc");
  auto from_document = [&](const std::string& url) { return load_text(log.g, l, loc::resolve(document, url)); };

  EXPECT_EQ(load_text(log.g, l, document), "given=1");
  EXPECT_EQ(from_document(named + "/echo-cookie?style"), "given=1");
  EXPECT_EQ(from_document(numeric + "/echo-cookie?image"), "scoped=2");
  // The cookie's own attributes still apply on a document host.
  EXPECT_EQ(from_document(named + "/elsewhere"), "");
  // Naming a document on the other host makes it one of the document hosts.
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(numeric + "/echo-cookie?doc")), "given=1; scoped=2");
  free(l);
}

TEST(HttpLoad, ResetIsRetriedOnceWithAWarning) {
  int calls = 0;
  test_server server([&](const test::http_request& req) -> http_reply {
    if (req.path == "/flaky") return ++calls == 1 ? http_reply{200, {}, "", 0, true} : http_reply{200, {}, "steady"};
    return site(req);
  });
  captured_log log;
  auto l = network_loader_with(log.g, plain_options());
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(server.url("/flaky"))), "steady");
  EXPECT_EQ(server.count_for("/flaky"), 2);
  EXPECT_NE(log.text().find("warning: retrying " + server.url("/flaky") + ": "), std::string::npos) << log.text();

  // A request that keeps failing is tried twice in a load, three times in a
  // download task, and answers status 0.
  auto target = loc::parse_command_line(server.url("/reset"));
  const auto& net = std::get<yes_network>(l.loader_network).net;
  auto answer = http_request(log.g, net, net.netloader_curl, target, http::http_method::http_get, {},
                             server.url("/reset"), std::nullopt, std::nullopt, is_prefetch{2});
  ASSERT_TRUE(std::holds_alternative<maybe_resource_error>(answer));
  EXPECT_EQ(std::get<maybe_resource_error>(answer).status, 0);
  EXPECT_EQ(server.count_for("/reset"), 3);
  free(l);
}

TEST(HttpLoad, TimeOutEndsTheRequest) {
  test_server server(site);
  captured_log log;
  auto options = plain_options();
  options.http_timeout = 1;
  auto l = network_loader_with(log.g, options);
  auto start = std::chrono::steady_clock::now();
  std::string got = load_text(log.g, l, loc::parse_command_line(server.url("/slow")));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
  EXPECT_LT(elapsed, std::chrono::milliseconds(2800));
  free(l);
  server.stop();
}

TEST(HttpLoad, AjaxRequestsSendMethodHeadersAndBody) {
  test_server server([](const test::http_request& req) -> http_reply {
    return {200, {{"Content-Type", "text/plain"}}, req.method + " " + req.header("x-test") + " " + req.body};
  });
  captured_log log;
  auto l = network_loader_with(log.g, plain_options());
  http::http_headers headers;
  http::add_header(headers, {"X-Test", "yes"});
  auto target = loc::parse_command_line(server.url("/api"));
  auto r = load_ajax(log.g, l, resource_description::ajax_request, http::http_method::http_put, headers, target,
                     bytes::from_string("data"));
  ASSERT_TRUE(is_ok(r.result));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(std::get<resource_bytes>(std::get<resource>(r.result).resource_data).data.view(), "PUT yes data");
  auto empty = load_ajax(log.g, l, resource_description::ajax_request, http::http_method::http_post, {}, target,
                         std::nullopt);
  EXPECT_EQ(std::get<resource_bytes>(std::get<resource>(empty.result).resource_data).data.view(), "POST  ");
  auto not_http = load_ajax(log.g, l, resource_description::ajax_request, http::http_method::http_get, {},
                            loc::parse_command_line("data:,x"), std::nullopt);
  EXPECT_EQ(std::get<load_error>(not_http.result).message, "not an HTTP resource");
  EXPECT_EQ(not_http.status, -1);
  free(l);
}

TEST(HttpLoad, VerboseTraceHidesCredentials) {
  test_server server(site);
  captured_log log;
  auto options = plain_options();
  options.curl_verbose = true;
  auto l = network_loader_with(log.g, options);
  std::string url = "http://user:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/private";
  EXPECT_EQ(load_text(log.g, l, loc::parse_command_line(url)), "welcome");
  std::string text = log.text();
  EXPECT_NE(text.find("Authorization: (hidden)"), std::string::npos) << text;
  EXPECT_EQ(text.find("dXNlcjpzM2NyZXQ"), std::string::npos);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  free(l);
}

}  // namespace
}  // namespace zelvar::resource::loader
