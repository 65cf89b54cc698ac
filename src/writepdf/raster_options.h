#pragma once
// Settings of raster output (PNG or JPEG page images), the parsers of their
// option texts, and the file-name template with its page-number fields.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelvar::raster_options {

enum class raster_format : std::uint8_t { auto_, png, jpeg };
enum class raster_background : std::uint8_t { background_white, background_transparent };

struct range_all {
  auto operator<=>(const range_all&) const = default;
};
struct range_single {
  std::int64_t page = 1;  // counted from 1
  auto operator<=>(const range_single&) const = default;
};
using page_range = std::variant<range_all, range_single>;

// One literal character (a code point), or the page number padded on the
// left with pad_char to at least field_width characters.
struct char_piece {
  char32_t c = 0;
  auto operator<=>(const char_piece&) const = default;
};
struct page_number {
  char32_t pad_char = U' ';
  std::int64_t field_width = 0;
  auto operator<=>(const page_number&) const = default;
};
using filename_spec_piece = std::variant<char_piece, page_number>;
using filename_spec = std::vector<filename_spec_piece>;

struct stdout_dest {
  auto operator<=>(const stdout_dest&) const = default;
};
struct file_dest {
  filename_spec spec;
  auto operator<=>(const file_dest&) const = default;
};
using raster_dest = std::variant<stdout_dest, file_dest>;

struct raster_options {
  std::optional<raster_dest> raster_output;
  zelvar::raster_options::raster_format raster_format =
      zelvar::raster_options::raster_format::auto_;
  std::int64_t raster_jpeg_quality = 92;
  page_range raster_pages = range_all{};
  double raster_output_dpi = 96.0;
  zelvar::raster_options::raster_background raster_background =
      zelvar::raster_options::raster_background::background_white;
  std::optional<std::int64_t> max_raster_threads;
  friend bool operator==(const raster_options&, const raster_options&) = default;
  friend auto operator<=>(const raster_options&, const raster_options&) = default;
};

raster_options default_raster_options();

// The format actually written.
struct real_png {
  auto operator<=>(const real_png&) const = default;
};
struct real_jpeg {
  std::int64_t quality = 92;
  auto operator<=>(const real_jpeg&) const = default;
};
using real_raster_format_value = std::variant<real_png, real_jpeg>;

std::optional<raster_dest> parse_raster_dest(std::string_view text);
filename_spec parse_filename_spec(std::u32string_view chars);
std::optional<raster_format> parse_raster_format(std::string_view text);
std::optional<page_range> parse_raster_pages(std::string_view text);
std::optional<raster_background> parse_raster_background(std::string_view text);
std::string_view raster_background_name(raster_background b);

bool page_selected(const page_range& range, std::int64_t page);
bool has_page_number(const filename_spec& spec);
std::string page_file_name(const filename_spec& spec, std::int64_t page);

// Decides "auto" from the extension of the file name the template gives;
// nothing when it cannot be decided (standard output, unknown extension).
std::optional<real_raster_format_value> real_raster_format(const raster_dest& dest,
                                                           raster_format format,
                                                           std::int64_t jpeg_quality);

}  // namespace zelvar::raster_options
