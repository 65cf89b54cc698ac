#pragma once
// Light text operations on "/"-separated paths, as locators and the loader use
// them. They never touch the file system, except absolute_path, which reads
// the current directory.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zelvar::path {

// `path` unchanged when it is absolute or has a drive letter; otherwise the
// two joined with one "/" and normalised.
std::string join(std::string_view directory, std::string_view path);

// The path itself when it ends with "/"; otherwise everything before the last
// "/" ("/" for a name under the root, "." for a name without "/").
std::string directory_of(std::string_view path);

// Drops "." and empty components and folds "name/.." in a relative path;
// absolute and drive-lettered paths come back unchanged.
std::string normalise_relative(std::string_view path);

// Against the process's current directory; fails when it cannot be read.
result<std::string> absolute_path(std::string_view path);

// The text after the last "." (the scan does not stop at "/").
std::string extension(std::string_view path);

// Every "/"-separated component percent-encoded, for file URLs.
std::string url_path(std::string_view path);

bool has_drive_letter(std::string_view path);
bool ends_with_separator(std::string_view path);

// The directory of the program's own file, with its trailing "/", from the
// name the program was started with ("foo" stands in when that is unknown).
std::string program_directory(std::optional<std::string_view> program_name);

}  // namespace zelvar::path
