#include "resource/mime.h"

#include <vector>

#include "base/keyword.h"

namespace zelvar::resource::mime {

namespace {

using namespace category;

struct category_row {
  std::string_view name;
  resource_category category;
};

const std::vector<category_row>& mime_table() {
  static const std::vector<category_row> rows{
      {"application/javascript", javascript{}},
      {"application/x-javascript", javascript{}},
      {"text/ecmascript", javascript{}},
      {"text/javascript", javascript{}},
      {"application/xhtml", xhtml{}},
      {"application/xhtml+xml", xhtml{}},
      {"application/xml", xml{}},
      {"text/html", html{}},
      {"text/css", css{}},
      {"image/svg+xml", svg{}},
      {"image/svg-xml", svg{}},
      {"image/avif", image{image_format::avif}},
      {"image/gif", image{image_format::gif}},
      {"image/jpeg", image{image_format::jpeg}},
      {"image/jpg", image{image_format::jpeg}},
      {"image/pjpeg", image{image_format::jpeg}},
      {"image/png", image{image_format::png}},
      {"image/x-png", image{image_format::png}},
      {"image/tiff", image{image_format::tiff}},
      {"image/webp", image{image_format::webp}},
  };
  return rows;
}

const std::vector<category_row>& extension_table() {
  static const std::vector<category_row> rows{
      {"css", css{}},
      {"htm", html{}},
      {"html", html{}},
      {"shtml", html{}},
      {"xht", xhtml{}},
      {"xhtml", xhtml{}},
      {"xml", xml{}},
      {"svg", svg{}},
      {"js", javascript{}},
      {"avif", image{image_format::avif}},
      {"gif", image{image_format::gif}},
      {"jpe", image{image_format::jpeg}},
      {"jpeg", image{image_format::jpeg}},
      {"jpg", image{image_format::jpeg}},
      {"png", image{image_format::png}},
      {"tif", image{image_format::tiff}},
      {"tiff", image{image_format::tiff}},
      {"webp", image{image_format::webp}},
  };
  return rows;
}

struct encoding_row {
  std::string_view name;
  resource_encoding encoding;
};

const std::vector<encoding_row>& charset_table() {
  using namespace encoding;
  static const std::vector<encoding_row> rows{
      {"utf-8", utf8{}},
      {"utf8", utf8{}},
      {"unicode-1-1-utf-8", utf8{}},
      {"utf-16", utf16{bytes::endianness::little_endian}},
      {"utf-16le", utf16{bytes::endianness::little_endian}},
      {"utf-16be", utf16{bytes::endianness::big_endian}},
      {"iso-8859-1", iso_8859_1{}},
      {"iso8859-1", iso_8859_1{}},
      {"iso88591", iso_8859_1{}},
      {"iso_8859-1", iso_8859_1{}},
      {"latin1", iso_8859_1{}},
      {"cp819", iso_8859_1{}},
      {"ascii", ascii{}},
      {"us-ascii", ascii{}},
      {"windows-1252", windows1252{}},
      {"cp1252", windows1252{}},
  };
  return rows;
}

bool is_mime_space(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string_view strip(std::string_view s) {
  while (!s.empty() && is_mime_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_mime_space(s.back())) s.remove_suffix(1);
  return s;
}

using keyword::ascii_lower;

}  // namespace

result<std::pair<std::string, std::string>> parse_param(std::string_view token) {
  size_t eq = token.find('=');
  if (eq == std::string_view::npos) return make_error("MIME parameter without '=': " + std::string(token));
  std::string_view name = strip(token.substr(0, eq));
  std::string_view value = token.substr(eq + 1);
  for (char quote : {'\'', '"'}) {
    if (value.size() >= 2 && value.front() == quote && value.back() == quote) {
      value = value.substr(1, value.size() - 2);
      break;
    }
  }
  return std::pair{std::string(name), std::string(strip(value))};
}

resource_type parse_mime_type(std::string_view text) {
  const std::string lowered = ascii_lower(text);
  std::string_view rest = lowered;
  auto is_separator = [](char c) { return c == ';' || is_mime_space(c); };

  resource_type type{{}, {}, unknown{}, std::nullopt};
  bool first = true;
  size_t pos = 0;
  while (true) {
    while (pos < rest.size() && is_separator(rest[pos])) ++pos;
    if (pos >= rest.size()) break;
    size_t start = pos;
    while (pos < rest.size() && !is_separator(rest[pos])) ++pos;
    std::string_view token = rest.substr(start, pos - start);
    if (first) {
      type.mimetype = std::string(token);
      first = false;
    } else if (auto param = parse_param(token)) {
      type.mimetype_params.push_back(std::move(*param));
    }
  }

  for (const auto& [name, value] : type.mimetype_params) {
    if (name == "charset") {
      type.resource_encoding = encoding_from_name(value);
      break;
    }
  }
  for (const auto& row : mime_table()) {
    if (row.name == type.mimetype) {
      type.category = row.category;
      break;
    }
  }
  return type;
}

result<resource_encoding> known_encoding(std::string_view name) {
  for (const auto& row : charset_table())
    if (row.name == name) return row.encoding;
  return make_error("unknown character encoding: " + std::string(name));
}

resource_encoding encoding_from_name(std::string_view name) {
  if (auto known = known_encoding(name)) return *known;
  return encoding::unknown{std::string(name)};
}

result<resource_category> format_from_extension(std::string_view extension) {
  for (const auto& row : extension_table())
    if (row.name == extension) return row.category;
  return make_error("unknown file extension: " + std::string(extension));
}

resource_category category_from_extension(std::string_view extension) {
  return format_from_extension(ascii_lower(extension)).value_or(resource_category{unknown{}});
}

}  // namespace zelvar::resource::mime
