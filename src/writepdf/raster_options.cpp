/*
 * Turns the option texts of raster output into typed values and expands the file-name template
 * into the name for one page. A destination text is parsed once into a list of literal characters
 * and page-number fields. page_file_name walks that list for a given page, and real_raster_format
 * expands it as well, to read the extension from the result. The parsers keep no state and log
 * nothing: a text they do not accept gives an empty result, except that parse_filename_spec takes
 * every text.
 */
#include "writepdf/raster_options.h"

#include <charconv>
#include <limits>

#include "base/utf8.h"
#include "base/keyword.h"

namespace zelvar::raster_options {

raster_options default_raster_options() { return {}; }

namespace {


bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The decimal value of a run of digits, nothing when it does not fit.
std::optional<std::int64_t> digits_value(std::u32string_view digits) {
  std::int64_t v = 0;
  for (char32_t c : digits) {
    const int d = static_cast<int>(c - U'0');
    // Tests before multiplying, since signed overflow is undefined. For the largest value, ending
    // in 807, a final 7 still passes, while a final 8 lowers the quotient by one and is refused.
    if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Bounds the padding a template can ask for: parse_raster_dest accepts "%064d" and refuses
// "%065d". parse_filename_spec itself does not apply the limit.
constexpr std::int64_t max_field_width = 64;

}  // namespace

// Never fails, because whatever is not a field is kept as text. "p%03d.png" gives the letter p, a
// field of width 3 padded with zeros, then the four characters of ".png".
filename_spec parse_filename_spec(std::u32string_view chars) {
  filename_spec spec;
  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (c != U'%') {
      spec.push_back(char_piece{c});
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < chars.size() && is_digit(chars[j])) ++j;
    if (j < chars.size() && chars[j] == U'd') {
      const std::u32string_view digits = chars.substr(i + 1, j - i - 1);
      if (digits.empty()) {
        spec.push_back(page_number{U' ', 0});
        i = j + 1;
        continue;
      }
      if (auto width = digits_value(digits)) {
        // A leading zero picks the pad character and is also read as part of the width: "%03d"
        // pads with zeros to 3, "%3d" with blanks to 3.
        spec.push_back(page_number{digits.front() == U'0' ? U'0' : U' ', *width});
        i = j + 1;
        continue;
      }
    }
    // A percent sign that starts no field stands for itself, and so does one whose width
    // overflows. A doubled sign is consumed as a pair and yields one, so "%%d" names a literal
    // "%d". Otherwise only the sign is consumed and the loop reads what follows as text: "%5x"
    // stays "%5x".
    spec.push_back(char_piece{U'%'});
    i += (i + 1 < chars.size() && chars[i + 1] == U'%') ? 2 : 1;
  }
  return spec;
}

std::optional<raster_dest> parse_raster_dest(std::string_view text) {
  if (text == "-") return stdout_dest{};
  const auto chars = utf8::string_to_list(text);
  filename_spec spec = parse_filename_spec(std::u32string_view(chars.data(), chars.size()));
  // Only an empty text gives an empty template, and that names no file.
  if (spec.empty()) return std::nullopt;
  for (const auto& piece : spec)
    if (const auto* p = std::get_if<page_number>(&piece); p && p->field_width > max_field_width)
      return std::nullopt;
  return file_dest{std::move(spec)};
}

std::optional<raster_format> parse_raster_format(std::string_view text) {
  const std::string s = keyword::ascii_lower(text);
  if (s == "auto") return raster_format::auto_;
  if (s == "jpeg" || s == "jpg") return raster_format::jpeg;
  if (s == "png") return raster_format::png;
  return std::nullopt;
}

std::optional<page_range> parse_raster_pages(std::string_view text) {
  if (text == "all") return range_all{};
  if (text == "first") return range_single{1};
  if (text.empty()) return std::nullopt;
  // Checked first because from_chars would accept a leading minus sign. What remains to refuse
  // afterwards is overflow and zero; "007" is page 7.
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (ec != std::errc() || ptr != text.data() + text.size() || v <= 0) return std::nullopt;
  return range_single{v};
}

std::optional<raster_background> parse_raster_background(std::string_view text) {
  const std::string s = keyword::ascii_lower(text);
  if (s == "white") return raster_background::background_white;
  if (s == "transparent") return raster_background::background_transparent;
  return std::nullopt;
}

std::string_view raster_background_name(raster_background b) {
  return b == raster_background::background_transparent ? "transparent" : "white";
}

bool page_selected(const page_range& range, std::int64_t page) {
  if (std::holds_alternative<range_all>(range)) return true;
  return std::get<range_single>(range).page == page;
}

bool has_page_number(const filename_spec& spec) {
  for (const auto& piece : spec)
    if (std::holds_alternative<page_number>(piece)) return true;
  return false;
}

std::string page_file_name(const filename_spec& spec, std::int64_t page) {
  const std::string digits = std::to_string(page);
  std::string out;
  for (const auto& piece : spec) {
    if (const auto* c = std::get_if<char_piece>(&piece)) {
      utf8::append_encoded(out, c->c);
      continue;
    }
    const auto& field = std::get<page_number>(piece);
    const auto len = static_cast<std::int64_t>(digits.size());
    // The width is a minimum and digits are never cut: with width 3 and zero padding, page 7 gives
    // "007" and page 1234 gives "1234".
    for (std::int64_t k = len; k < field.field_width; ++k) utf8::append_encoded(out, field.pad_char);
    out += digits;
  }
  return out;
}

std::optional<real_raster_format_value> real_raster_format(const raster_dest& dest,
                                                           raster_format format,
                                                           std::int64_t jpeg_quality) {
  // A format that was asked for explicitly wins, whatever the destination or its extension.
  if (format == raster_format::png) return real_png{};
  if (format == raster_format::jpeg) return real_jpeg{jpeg_quality};
  const auto* file = std::get_if<file_dest>(&dest);
  if (!file) return std::nullopt;
  // Page 0 is only a filler to make the template a complete name. A field after the last dot
  // becomes part of the extension, so "out.%d" yields "0" and stays undecided.
  const std::string name = page_file_name(file->spec, 0);
  const auto dot = name.rfind('.');
  const std::string ext =
      dot == std::string::npos ? "" : keyword::ascii_lower(std::string_view(name).substr(dot + 1));
  if (ext == "png") return real_png{};
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return real_jpeg{jpeg_quality};
  return std::nullopt;
}

}  // namespace zelvar::raster_options
