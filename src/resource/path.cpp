#include "resource/path.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "resource/percent_encoding.h"
#include "unicode/codepoint.h"

namespace zelvar::path {

namespace {

bool is_ascii_letter(char c) { return codepoint::is_ascii_letter(static_cast<unsigned char>(c)); }

bool is_absolute_or_drive(std::string_view p) {
  return (!p.empty() && p.front() == '/') || has_drive_letter(p);
}

}  // namespace

bool has_drive_letter(std::string_view p) {
  return p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':';
}

bool ends_with_separator(std::string_view p) { return !p.empty() && p.back() == '/'; }

std::string normalise_relative(std::string_view p) {
  if (is_absolute_or_drive(p)) return std::string(p);
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    std::string_view part = p.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (out.empty()) out = ".";
  if (ends_with_separator(p)) out += '/';
  return out;
}

std::string join(std::string_view directory, std::string_view p) {
  if (is_absolute_or_drive(p)) return std::string(p);
  // An empty directory (a program started by a bare name) means "here"; a
  // separator in front would turn the path into one under the root.
  if (directory.empty()) return normalise_relative(p);
  std::string joined(directory);
  if (!ends_with_separator(directory)) joined += '/';
  joined += p;
  return normalise_relative(joined);
}

std::string directory_of(std::string_view p) {
  if (ends_with_separator(p)) return std::string(p);
  size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  size_t end = slash;
  while (end > 0 && p[end - 1] == '/') --end;
  if (end == 0) return "/";
  return std::string(p.substr(0, end));
}

result<std::string> absolute_path(std::string_view p) {
  if (is_absolute_or_drive(p)) return std::string(p);
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    int e = errno;
    if (e != ERANGE || buffer.size() >= (1u << 20))
      return make_error("dir.current_directory failed: " + std::generic_category().message(e));
    buffer.resize(buffer.size() * 2);
  }
  std::string out(buffer.data());
  if (!ends_with_separator(out)) out += '/';
  out += p;
  return out;
}

std::string extension(std::string_view p) {
  size_t dot = p.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(p.substr(dot + 1));
}

std::string url_path(std::string_view p) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t end = p.find('/', start);
    out += percent_encoding::percent_encode(p.substr(start, end == std::string_view::npos ? p.npos : end - start));
    if (end == std::string_view::npos) break;
    out += '/';
    start = end + 1;
  }
  return out;
}

std::string program_directory(std::optional<std::string_view> program_name) {
  std::string_view name = program_name.value_or("foo");
  if (name.empty()) return ".";
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(name.substr(0, slash + 1));
}

}  // namespace zelvar::path
