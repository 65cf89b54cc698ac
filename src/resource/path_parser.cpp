/*
 * Turns path text into a prefix plus a list of components, and joins, normalises and prints that
 * form. parse_path picks the Unix or Windows rules once; after that the prefix variant carries
 * what the later steps need. Parsing keeps empty, "." and ".." components, and append_path simply
 * concatenates, so normalise has to run before two paths are compared as names of one file.
 * path_to_string relies on the convention that prefixes other than none and drive-relative supply
 * their own closing separator.
 */
#include "resource/path_parser.h"

#include <utility>

#include "unicode/codepoint.h"

namespace zelvar::path_parser {

namespace {

bool is_ascii_letter(char c) { return codepoint::is_ascii_letter(static_cast<unsigned char>(c)); }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_windows_sep(char c) { return c == '/' || c == '\\'; }

// Splits the rest of a path after its prefix; empty components are kept
// (they mark doubled and trailing separators) but an empty rest has none.
template <class IsSep>
std::vector<std::string> split(std::string_view rest, IsSep is_sep) {
  // "a//b/" gives "a", "", "b", "". The loop runs one step past the last character so that the end
  // of the text closes the final component like a separator.
  std::vector<std::string> out;
  if (rest.empty()) return out;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || is_sep(rest[i])) {
      out.emplace_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Reads the segment at `pos` up to the next separator or the end.
std::string_view segment_at(std::string_view text, size_t& pos) {
  size_t start = pos;
  while (pos < text.size() && !is_windows_sep(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

void skip_separators(std::string_view text, size_t& pos) {
  while (pos < text.size() && is_windows_sep(text[pos])) ++pos;
}

result<parsed_path> parse_windows(std::string_view text) {
  auto fail = [&] { return make_error("malformed Windows path: " + std::string(text)); };
  auto is_sep = [](char c) { return is_windows_sep(c); };

  // Must come before the general double-separator case, which would also accept this text. Here
  // "/" is an ordinary character: \\?\C:\a/b has the name "C:" and the single component "a/b".
  if (text.substr(0, 4) == "\\\\?\\") {
    size_t pos = 4;
    if (pos < text.size() && text[pos] == '\\') ++pos;
    size_t end = text.find('\\', pos);
    // The name must be non-empty and closed by a backslash, so \\?\C: alone fails.
    if (end == std::string_view::npos || end == pos) return fail();
    std::string name(text.substr(pos, end - pos));
    return parsed_path{device_path{device_path_type::verbatim, std::move(name)},
                       split(text.substr(end + 1), [](char c) { return c == '\\'; })};
  }

  if (text.size() >= 2 && is_windows_sep(text[0]) && is_windows_sep(text[1])) {
    size_t pos = 2;
    std::string_view first = segment_at(text, pos);
    // A third separator right after the first two leaves the first segment empty, which is
    // malformed.
    if (first.empty()) return fail();
    if (pos >= text.size()) return fail();  // no separator after the first segment
    skip_separators(text, pos);
    std::string_view second = segment_at(text, pos);
    if (second.empty()) return fail();
    path_prefix prefix;
    // A "?" reaches this point when the prefix was spelt with a forward slash, as in //?/name. It
    // becomes not_verbatim, so it prints with "." and its components are normalised.
    if (first == "." || first == "?")
      prefix = device_path{device_path_type::not_verbatim, std::string(second)};
    else
      prefix = unc{std::string(first), std::string(second)};
    // Doubled separators after the share are swallowed here, so they leave no empty component, and
    // \\s\h\a and \\s\h\\a parse alike.
    skip_separators(text, pos);
    return parsed_path{std::move(prefix), split(text.substr(pos), is_sep)};
  }

  // "C:\a" is absolute, while "C:a" is relative to the current directory of that drive. The letter
  // keeps its case until normalise.
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    if (text.size() >= 3 && is_windows_sep(text[2]))
      return parsed_path{drive_letter_abs{text[0]}, split(text.substr(3), is_sep)};
    return parsed_path{drive_letter_rel{text[0]}, split(text.substr(2), is_sep)};
  }

  if (!text.empty() && is_windows_sep(text[0]))
    return parsed_path{initial_dir_sep{}, split(text.substr(1), is_sep)};
  return parsed_path{no_path_prefix{}, split(text, is_sep)};
}

// Tells normalise whether ".." at the start has a root to stop at. "C:" without a separator has
// none.
bool is_rooted(const path_prefix& prefix) {
  return !std::holds_alternative<no_path_prefix>(prefix) &&
         !std::holds_alternative<drive_letter_rel>(prefix);
}

}  // namespace

result<parsed_path> parse_path(path_format format, std::string_view text) {
  if (format == path_format::windows_path_format) return parse_windows(text);
  auto is_sep = [](char c) { return c == '/'; };
  if (!text.empty() && text[0] == '/') return parsed_path{initial_dir_sep{}, split(text.substr(1), is_sep)};
  return parsed_path{no_path_prefix{}, split(text, is_sep)};
}

// Separators are written between components only, so a trailing separator survives as an empty
// last component: "a", "" prints as "a/". A path with no prefix and no components prints as ".".
std::string path_to_string(use_dir_sep separator, const parsed_path& path) {
  const std::string s = separator == use_dir_sep::use_backslash_dir_sep ? "\\" : "/";
  std::string out = std::visit(
      [&](const auto& p) -> std::string {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, no_path_prefix>) return "";
        else if constexpr (std::is_same_v<T, initial_dir_sep>) return s;
        else if constexpr (std::is_same_v<T, drive_letter_abs>) return std::string(1, p.letter) + ":" + s;
        else if constexpr (std::is_same_v<T, drive_letter_rel>) return std::string(1, p.letter) + ":";
        else if constexpr (std::is_same_v<T, unc>) return s + s + p.server + s + p.share + s;
        else {
          const char* mark = p.type == device_path_type::verbatim ? "?" : ".";
          return s + s + mark + s + p.name + s;
        }
      },
      path.prefix);
  for (size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) out += s;
    out += path.components[i];
  }
  if (out.empty()) out = ".";
  return out;
}

bool is_absolute(path_format format, const parsed_path& path) {
  const auto& p = path.prefix;
  if (std::holds_alternative<drive_letter_abs>(p) || std::holds_alternative<unc>(p) ||
      std::holds_alternative<device_path>(p))
    return true;
  // On Windows a leading separator alone still depends on the current drive, so it counts as
  // absolute for Unix only.
  if (std::holds_alternative<initial_dir_sep>(p)) return format == path_format::unix_path_format;
  return false;
}

bool is_drive_relative(const parsed_path& path) {
  return std::holds_alternative<drive_letter_rel>(path.prefix);
}

parsed_path append_path(path_format format, const parsed_path& base, const parsed_path& relative) {
  if (std::holds_alternative<no_path_prefix>(relative.prefix)) {
    // Nothing is folded here: "a/" joined with "b" holds "a", "", "b" and prints as "a//b" until
    // it is normalised.
    parsed_path out = base;
    out.components.insert(out.components.end(), relative.components.begin(), relative.components.end());
    return out;
  }
  if (format == path_format::windows_path_format && std::holds_alternative<initial_dir_sep>(relative.prefix)) {
    // A rooted path takes the base's drive, share or device. A drive-relative
    // base names a drive, whose root is meant here; a base without drive, share
    // or device has nothing to give, and dropping the root would turn "\x"
    // into a relative "x".
    if (const auto* d = std::get_if<drive_letter_rel>(&base.prefix))
      return parsed_path{drive_letter_abs{d->letter}, relative.components};
    if (std::holds_alternative<drive_letter_abs>(base.prefix) || std::holds_alternative<unc>(base.prefix) ||
        std::holds_alternative<device_path>(base.prefix))
      return parsed_path{base.prefix, relative.components};
  }
  // Any other prefix replaces the base entirely, including a drive-relative one: "C:x" stays "C:x"
  // even when the base is on drive C.
  return relative;
}

parsed_path normalise(trailing_dir_sep trailing, const parsed_path& path) {
  // Windows does not interpret "." or ".." after a verbatim prefix, so folding them could name a
  // different file.
  if (const auto* d = std::get_if<device_path>(&path.prefix); d && d->type == device_path_type::verbatim)
    return path;

  path_prefix prefix = path.prefix;
  if (auto* a = std::get_if<drive_letter_abs>(&prefix)) a->letter = to_upper(a->letter);
  if (auto* r = std::get_if<drive_letter_rel>(&prefix)) r->letter = to_upper(r->letter);
  if (auto* d = std::get_if<device_path>(&prefix)) {
    std::string upper;
    for (char c : d->name) upper += to_upper(c);
    // Only "UNC" and drive names such as "c:" get one canonical case; other device names stay as
    // written.
    if (upper == "UNC") d->name = "UNC";
    else if (d->name.size() == 2 && is_ascii_letter(d->name[0]) && d->name[1] == ':') d->name[0] = to_upper(d->name[0]);
  }

  const bool rooted = is_rooted(prefix);
  std::vector<std::string> kept;
  for (const auto& c : path.components) {
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      // With a root, ".." at the top is dropped, so "/../b" becomes "/b". Without one it must be
      // kept: "a/../../b" becomes "../b". The test for a preceding ".." stops "../.." from
      // cancelling itself out.
      if (rooted) {
        if (!kept.empty()) kept.pop_back();
      } else if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else {
        kept.push_back(c);
      }
      continue;
    }
    kept.push_back(c);
  }
  // The loop above dropped the mark of a trailing separator, so it is put back as an empty
  // component: "a/b/" and "a/b/." both end up as "a/b/". Nothing is added when no component is
  // left.
  if (trailing == trailing_dir_sep::keep_trailing_dir_sep && !path.components.empty() && !kept.empty() &&
      (path.components.back().empty() || path.components.back() == "."))
    kept.emplace_back();
  return parsed_path{std::move(prefix), std::move(kept)};
}

}  // namespace zelvar::path_parser
