/*
 * Checks how a content type header or a file extension is turned into a resource category and a
 * text encoding. Header text is split into a type and parameters, the category follows from the
 * type, and the encoding from the first charset parameter. The lookup tables are tested on their
 * own as well, since they fail on a miss where the functions built on them return an unknown
 * value. The last test shows when a caller's fallback encoding is used.
 */
#include "resource/mime.h"

#include <gtest/gtest.h>

namespace res = zelvar::resource;
namespace mime = zelvar::resource::mime;
namespace cat = zelvar::resource::category;
namespace enc = zelvar::resource::encoding;
using params = std::vector<std::pair<std::string, std::string>>;

TEST(Mime, ParsesTypeParametersCategoryAndCharset) {
  struct row {
    const char* text;
    const char* type;
    params ps;
    res::resource_category category;
    std::optional<res::resource_encoding> encoding;
  };
  // Type and parameters are lower-cased before lookup, and a parameter without an equals sign is
  // dropped, as the bare "charset" shows. The type text is kept as sent even when it is an alias:
  // "image/jpg" isn't rewritten to "image/jpeg", though both map to the jpeg format. An unlisted
  // charset is kept by name as unknown, which differs from no charset at all, where the encoding
  // is empty.
  const row rows[] = {
      {"Text/HTML; Charset=UTF-8", "text/html", {{"charset", "utf-8"}}, cat::html{}, enc::utf8{}},
      {"text/css; charset=\"latin1\"", "text/css", {{"charset", "latin1"}}, cat::css{}, enc::iso_8859_1{}},
      {"text/css;charset='cp1252'", "text/css", {{"charset", "cp1252"}}, cat::css{}, enc::windows1252{}},
      {"text/html; charset=koi8-r", "text/html", {{"charset", "koi8-r"}}, cat::html{}, enc::unknown{"koi8-r"}},
      {"text/plain; format=flowed; charset", "text/plain", {{"format", "flowed"}}, cat::unknown{}, std::nullopt},
      {"", "", {}, cat::unknown{}, std::nullopt},
      {" ;; \t", "", {}, cat::unknown{}, std::nullopt},
      {"image/jpg", "image/jpg", {}, cat::image{res::image_format::jpeg}, std::nullopt},
      {"image/pjpeg", "image/pjpeg", {}, cat::image{res::image_format::jpeg}, std::nullopt},
      {"image/svg+xml", "image/svg+xml", {}, cat::svg{}, std::nullopt},
      {"text/xml", "text/xml", {}, cat::unknown{}, std::nullopt},
      {"application/xhtml+xml", "application/xhtml+xml", {}, cat::xhtml{}, std::nullopt},
      {"TEXT/JavaScript", "text/javascript", {}, cat::javascript{}, std::nullopt},
      {"image/x-png", "image/x-png", {}, cat::image{res::image_format::png}, std::nullopt},
      // The first charset wins; a quoted value with a space is cut in two.
      {"text/css; charset=utf-16be; charset=ascii", "text/css", {{"charset", "utf-16be"}, {"charset", "ascii"}},
       cat::css{}, enc::utf16{std::endian::big}},
      {"text/css; x=\"a b\"", "text/css", {{"x", "\"a"}}, cat::css{}, std::nullopt},
  };
  for (const auto& r : rows) {
    auto t = mime::parse_mime_type(r.text);
    EXPECT_EQ(t.mimetype, r.type) << r.text;
    // Duplicate names stay in the list in the order sent, so the parameters can't be treated as a
    // map.
    EXPECT_EQ(t.mimetype_params, r.ps) << r.text;
    EXPECT_TRUE(t.category == r.category) << r.text;
    EXPECT_TRUE(t.resource_encoding == r.encoding) << r.text;
  }
}

TEST(Mime, ParseParam) {
  // Quotes are looked for before the value is trimmed. Here the value begins with a space, not a
  // quote, so the quotes stay; in the next case they enclose the spaces, so both go.
  EXPECT_EQ(*mime::parse_param(" a = 'x' "), (std::pair<std::string, std::string>{"a", "'x'"}));
  EXPECT_EQ(*mime::parse_param("a=' x '"), (std::pair<std::string, std::string>{"a", "x"}));
  EXPECT_EQ(*mime::parse_param("a=\"x\""), (std::pair<std::string, std::string>{"a", "x"}));
  // Quotes are removed just as a matching pair.
  EXPECT_EQ(*mime::parse_param("a=\"x'"), (std::pair<std::string, std::string>{"a", "\"x'"}));
  // A lone quote is both first and last character; without a length check it would be taken for a
  // pair.
  EXPECT_EQ(*mime::parse_param("a='"), (std::pair<std::string, std::string>{"a", "'"}));
  // The split is at the first equals sign, so a value may contain more of them.
  EXPECT_EQ(*mime::parse_param("a=b=c"), (std::pair<std::string, std::string>{"a", "b=c"}));
  EXPECT_FALSE(mime::parse_param("abc").ok());
}

TEST(Mime, CharsetTable) {
  struct row { const char* name; res::resource_encoding encoding; const char* decoder; };
  // Aliases share one encoding value, so the decoder name comes from the encoding and not from the
  // alias that was looked up. Plain "utf-16" is taken as little-endian.
  const row rows[] = {
      {"utf-8", enc::utf8{}, "UTF-8"},
      {"utf8", enc::utf8{}, "UTF-8"},
      {"unicode-1-1-utf-8", enc::utf8{}, "UTF-8"},
      {"utf-16", enc::utf16{std::endian::little}, "UTF-16"},
      {"utf-16le", enc::utf16{std::endian::little}, "UTF-16"},
      {"utf-16be", enc::utf16{std::endian::big}, "UTF-16BE"},
      {"iso-8859-1", enc::iso_8859_1{}, "ISO-8859-1"},
      {"iso8859-1", enc::iso_8859_1{}, "ISO-8859-1"},
      {"iso88591", enc::iso_8859_1{}, "ISO-8859-1"},
      {"iso_8859-1", enc::iso_8859_1{}, "ISO-8859-1"},
      {"latin1", enc::iso_8859_1{}, "ISO-8859-1"},
      {"cp819", enc::iso_8859_1{}, "ISO-8859-1"},
      {"ascii", enc::ascii{}, "ASCII"},
      {"us-ascii", enc::ascii{}, "ASCII"},
      {"windows-1252", enc::windows1252{}, "WINDOWS-1252"},
      {"cp1252", enc::windows1252{}, "WINDOWS-1252"},
  };
  for (const auto& r : rows) {
    auto known = mime::known_encoding(r.name);
    ASSERT_TRUE(known.ok()) << r.name;
    EXPECT_TRUE(*known == r.encoding) << r.name;
    EXPECT_EQ(res::encoding_name(*known), r.decoder) << r.name;
  }
  // The lookup is exact: callers lower-case first.
  EXPECT_FALSE(mime::known_encoding("UTF-8").ok());
  EXPECT_FALSE(mime::known_encoding("koi8-r").ok());
  // The failed lookup becomes an unknown encoding that carries the name, so the name can still be
  // reported or handed on, as the last check shows.
  auto koi = mime::encoding_from_name("koi8-r");
  EXPECT_TRUE(koi == res::resource_encoding{enc::unknown{"koi8-r"}});
  EXPECT_EQ(res::encoding_name(koi), "koi8-r");
}

TEST(Mime, ExtensionTable) {
  using res::image_format;
  struct row { const char* ext; res::resource_category category; };
  // The "xml" extension has a category of its own, while the type "text/xml" is unknown in the
  // header table, so the two routes don't agree on all formats.
  const row rows[] = {
      {"css", cat::css{}},        {"htm", cat::html{}},         {"html", cat::html{}},
      {"shtml", cat::html{}},     {"xht", cat::xhtml{}},        {"xhtml", cat::xhtml{}},
      {"xml", cat::xml{}},        {"svg", cat::svg{}},          {"js", cat::javascript{}},
      {"avif", cat::image{image_format::avif}}, {"gif", cat::image{image_format::gif}},
      {"jpe", cat::image{image_format::jpeg}},  {"jpeg", cat::image{image_format::jpeg}},
      {"jpg", cat::image{image_format::jpeg}},  {"png", cat::image{image_format::png}},
      {"tif", cat::image{image_format::tiff}},  {"tiff", cat::image{image_format::tiff}},
      {"webp", cat::image{image_format::webp}},
  };
  for (const auto& r : rows) {
    auto got = mime::format_from_extension(r.ext);
    ASSERT_TRUE(got.ok()) << r.ext;
    EXPECT_TRUE(*got == r.category) << r.ext;
  }
  // This lookup is exact as well, and an extension that isn't listed is a failure.
  EXPECT_FALSE(mime::format_from_extension("JPG").ok());
  EXPECT_FALSE(mime::format_from_extension("txt").ok());
  EXPECT_FALSE(mime::format_from_extension("").ok());
  // This variant folds case and turns a miss into the unknown category, so it suits extensions
  // taken straight from file names.
  EXPECT_TRUE(mime::category_from_extension("JPG") == res::resource_category{cat::image{image_format::jpeg}});
  EXPECT_TRUE(mime::category_from_extension("txt") == res::resource_category{cat::unknown{}});
}

TEST(Mime, TypeEncodingFallsBack) {
  res::resource_encoding fallback = enc::windows1252{};
  // The fallback applies both when there is no type and when the type names no charset; a charset
  // that is present wins over it.
  EXPECT_TRUE(res::type_encoding(std::nullopt, fallback) == fallback);
  EXPECT_TRUE(res::type_encoding(mime::parse_mime_type("text/css"), fallback) == fallback);
  EXPECT_TRUE(res::type_encoding(mime::parse_mime_type("text/css;charset=utf-8"), fallback) ==
              res::resource_encoding{enc::utf8{}});
}
