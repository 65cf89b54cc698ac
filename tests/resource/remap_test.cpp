/*
 * Checks the options that map web URLs onto local directories. Each option text is parsed into a
 * pattern of scheme, host, port, path segments and target directory, with problems reported
 * through a callback. A locator is then tried against the patterns in order: it comes back
 * unchanged, is rewritten to a file locator with its path beside it, or is refused because the
 * path leaves the directory.
 */
#include "resource/remap.h"

#include <gtest/gtest.h>

namespace remap = zelvar::remap;
namespace L = zelvar::resource::locator;

namespace {

struct parsed {
  remap::remap_patterns patterns;
  std::vector<std::string> warnings;
};

// Gathers the warnings in call order beside the patterns, so a test can check both what was kept
// and what was reported.
parsed parse(const std::vector<std::string>& options) {
  parsed out;
  out.patterns = remap::parse_remap_options([&](const std::string& w) { out.warnings.push_back(w); }, options);
  return out;
}

// The locator goes through the ordinary URL parser, so default ports and plain dot segments are
// already gone when a pattern sees it.
L::locator web(const char* text) {
  return L::parse_url_or_path(text, L::path_or_url::url_strict, std::nullopt, L::locator_origin::document_origin);
}

}  // namespace

TEST(Remap, ParsesOptions) {
  auto p = parse({"https://Example.com:443/static/a%20b=/srv/files", "http://h:8080=/d/"});
  EXPECT_TRUE(p.warnings.empty());
  ASSERT_EQ(p.patterns.size(), 2u);
  // Port 443 is the default for https and is stored as no port, which lets the pattern match URLs
  // written either way. Segments are stored decoded, and the directory gains a trailing slash so
  // that a remainder can be appended directly.
  EXPECT_EQ(p.patterns[0], (remap::remap_pattern{"https", "example.com", std::nullopt, {"static", "a b"}, "/srv/files/"}));
  EXPECT_EQ(p.patterns[1], (remap::remap_pattern{"http", "h", 8080, {}, "/d/"}));
}

TEST(Remap, WarnsAboutBadOptions) {
  struct row { const char* option; std::vector<std::string> warnings; size_t patterns; };
  // User info, a query or a fragment is reported and ignored, and the pattern is still made. The
  // other problems drop the whole option, so the pattern count tells the two apart.
  const row rows[] = {
      {"https://h/x", {"--remap option is missing equals sign"}, 0},
      {"https://h/x=", {"--remap option has empty path"}, 0},
      {"h/static=/d", {"--remap option has unsupported scheme"}, 0},
      {"ftp://h/=/d", {"--remap option has unsupported scheme"}, 0},
      {"http://[bad/=/d", {"--remap option ignored"}, 0},
      {"http://u:p@h/=/d", {"user info ignored in --remap option"}, 1},
      {"http://h/?q#f=/d", {"query ignored in --remap option", "fragment ignored in --remap option"}, 1},
      {"http://h/%FF=/d", {"--remap option ignored"}, 0},
  };
  for (const auto& r : rows) {
    auto p = parse({r.option});
    EXPECT_EQ(p.warnings, r.warnings) << r.option;
    EXPECT_EQ(p.patterns.size(), r.patterns) << r.option;
  }
  // Warnings come from the last option to the first.
  auto two = parse({"no-equals", "http://h/="});
  EXPECT_EQ(two.warnings,
            (std::vector<std::string>{"--remap option has empty path", "--remap option is missing equals sign"}));
}

TEST(Remap, MapsUrlsUnderAPrefix) {
  auto p = parse({"https://h/static=/srv/files", "https://h/=/other", "http://h:8080/a=/eight"});
  struct row { const char* url; std::optional<std::string> path; std::optional<std::string> query; };
  // Prefixes match by whole segments: "staticx" isn't under "static" and falls to the second
  // option. The remainder is decoded and folded, so "a/..%2Fb" becomes a, "..", b and ends as "b",
  // still inside the directory. A remainder such as %FF, which isn't valid UTF-8, is left
  // unmapped.
  const row rows[] = {
      {"https://h/static/css/a.css?v=2", "/srv/files/css/a.css", "v=2"},
      {"https://h:443/static/css/a.css", "/srv/files/css/a.css", std::nullopt},
      {"https://h/staticx/a.css", "/other/staticx/a.css", std::nullopt},
      {"https://h/static", "/srv/files/", std::nullopt},
      {"https://h/static//a%20b/./c", "/srv/files/a b/c", std::nullopt},
      {"https://h/static/a/..%2Fb", "/srv/files/b", std::nullopt},
      {"http://h/static/a.css", std::nullopt, std::nullopt},
      {"https://g/static/a.css", std::nullopt, std::nullopt},
      {"http://h:8080/a/x", "/eight/x", std::nullopt},
      {"http://h/a/x", std::nullopt, std::nullopt},
      {"https://h/static/%FF", std::nullopt, std::nullopt},
  };
  for (const auto& r : rows) {
    // The fragment and an unusual referrer are set so that the checks below can tell that they
    // were carried over and not rebuilt.
    auto l = L::make(web(r.url).locator_url, std::string("frag"), L::locator_url{L::standard_input{}},
                     L::locator_origin::document_origin);
    auto got = remap::apply_remap(p.patterns, l);
    ASSERT_TRUE(got.ok()) << r.url << ": " << got.message();
    if (!r.path) {
      // No match is a success with an empty path, not an error.
      EXPECT_EQ(got->second, std::nullopt) << r.url;
      EXPECT_EQ(got->first, l) << r.url;
      continue;
    }
    ASSERT_TRUE(got->second.has_value()) << r.url;
    EXPECT_EQ(got->second->text, *r.path) << r.url;
    EXPECT_TRUE(got->first.locator_url == (L::locator_url{L::file{{*r.path}, r.query}})) << r.url;
    EXPECT_EQ(got->first.locator_fragment, "frag");
    EXPECT_TRUE(got->first.locator_referer == (L::locator_url{L::standard_input{}}));
    EXPECT_EQ(got->first.locator_origin, L::locator_origin::document_origin);
  }
}

// Order decides, not the length of the prefix. "/a" matches first and leaves "b/c", although
// "/a/b" is the closer match.
TEST(Remap, EarlierOptionWins) {
  auto p = parse({"http://h/a=/first", "http://h/a/b=/second"});
  auto got = remap::apply_remap(p.patterns, web("http://h/a/b/c"));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->second->text, "/first/b/c");
}

TEST(Remap, LeavesOtherKindsAlone) {
  auto p = parse({"http://h/=/d"});
  for (const char* text : {"data:,x", "file:///etc/x", "about:blank"}) {
    auto got = remap::apply_remap(p.patterns, web(text));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->second, std::nullopt) << text;
  }
}

TEST(Remap, RefusesPathsThatClimbOutOfTheDirectory) {
  // The second pattern would accept these URLs too, so the test also shows that a refusal ends the
  // search instead of passing to the next option.
  auto p = parse({"http://h/a=/d", "http://h/=/root"});
  // Encoded separators, %5C among them, are one segment to the URL parser and split after
  // decoding. For "b/..%2F..%2F.." the depth goes 1, 0, -1, and falling below zero is what is
  // refused.
  const char* escapes[] = {
      "http://h/a/..%2F..%2Fx",     "http://h/a/%2e%2e%2Fx",     "http://h/a/%2E%2E%2fx",
      "http://h/a/..%5Cx",          "http://h/a/b/..%2F..%2F..%2Fetc%2Fpasswd",
      "http://h/a/.%2e%2F.%2E/x",   "http://h/..%2Fetc",         "http://user:secret@h/a/..%2Fx",
  };
  for (const char* url : escapes) {
    auto got = remap::apply_remap(p.patterns, web(url));
    ASSERT_FALSE(got.ok()) << url;
    EXPECT_NE(got.message().find("climbs above the mapped directory"), std::string::npos) << got.message();
    // The message describes the URL, so the password in the last row must be left out of it.
    EXPECT_EQ(got.message().find("secret"), std::string::npos) << got.message();
  }
  // Plain and encoded dot segments the URL parser folds never reach a pattern
  // they climbed out of.
  auto folded = remap::apply_remap(p.patterns, web("http://h/a/../%2e%2e/x"));
  ASSERT_TRUE(folded.ok());
  EXPECT_EQ(folded->second->text, "/root/x");
}
