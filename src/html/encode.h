#pragma once
// Turning the bytes of a whole HTML document into UTF-8: a byte order mark or
// a meta charset found by a prescan picks the charset, else a quick test
// chooses between UTF-8 and windows-1252. Legacy charsets go through iconv.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvar::html {

struct utf8_buffer {
  bool ok = false;
  // The converted text; when `same` is set the input was valid UTF-8 and is
  // used as it stands (text stays empty).
  std::string text;
  bool same = false;
};

utf8_buffer memory_to_utf8(std::string_view input);

std::optional<std::string> sniff_charset(std::string_view input);

struct prescan_attribute {
  std::string name;
  std::string value;
};
// Reads one attribute at pos and moves pos past it; nothing at the end of a tag.
std::optional<prescan_attribute> prescan_get_attribute(std::string_view input, std::size_t& pos);

std::optional<std::string> get_charset_from_content(std::string_view attr_value);

bool looks_like_utf8(std::string_view input);

// Converts from the charset label; false when the converter cannot be opened.
bool convert_to_utf8(std::string_view input, const std::string& label, std::string& out);

// Replaces ill-formed UTF-8 sequences with U+FFFD; returns false when the
// input was already well formed (out is then untouched).
bool sanitize_utf8(std::string_view input, std::string& out);

}  // namespace zelvar::html
