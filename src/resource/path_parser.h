#pragma once
// A full parser for Unix and Windows path syntax (drive letters, UNC names,
// device paths), with joining, normalisation and printing, for the places
// that need one canonical name per file.
#include <compare>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace zelvar::path_parser {

enum class path_format { unix_path_format = 0, windows_path_format = 1 };
enum class use_dir_sep { use_unix_dir_sep = 0, use_backslash_dir_sep = 1 };
enum class trailing_dir_sep { keep_trailing_dir_sep = 0, ignore_trailing_dir_sep = 1 };
enum class handle_dotdot { drop_leading_dotdot = 0, keep_leading_dotdot = 1 };
enum class device_path_type { verbatim = 0, not_verbatim = 1 };

struct no_path_prefix {
  friend auto operator<=>(const no_path_prefix&, const no_path_prefix&) = default;
};
struct initial_dir_sep {
  friend auto operator<=>(const initial_dir_sep&, const initial_dir_sep&) = default;
};
// C:\...
struct drive_letter_abs {
  char letter;
  friend auto operator<=>(const drive_letter_abs&, const drive_letter_abs&) = default;
};
// C:... without a separator after the colon
struct drive_letter_rel {
  char letter;
  friend auto operator<=>(const drive_letter_rel&, const drive_letter_rel&) = default;
};
// \\server\share\...
struct unc {
  std::string server;
  std::string share;
  friend auto operator<=>(const unc&, const unc&) = default;
};
// \\?\name\... (verbatim) or \\.\name\...
struct device_path {
  device_path_type type;
  std::string name;
  friend auto operator<=>(const device_path&, const device_path&) = default;
};

using path_prefix =
    std::variant<no_path_prefix, initial_dir_sep, drive_letter_abs, drive_letter_rel, unc, device_path>;

struct parsed_path {
  path_prefix prefix;
  std::vector<std::string> components;
  friend bool operator==(const parsed_path&, const parsed_path&) = default;
  friend auto operator<=>(const parsed_path&, const parsed_path&) = default;
};

// Fails only for a malformed Windows prefix ("\\", "\\server" without share...).
result<parsed_path> parse_path(path_format format, std::string_view text);
std::string path_to_string(use_dir_sep separator, const parsed_path& path);
parsed_path append_path(path_format format, const parsed_path& base, const parsed_path& relative);
bool is_absolute(path_format format, const parsed_path& path);
bool is_drive_relative(const parsed_path& path);
parsed_path normalise(trailing_dir_sep trailing, const parsed_path& path);

}  // namespace zelvar::path_parser
