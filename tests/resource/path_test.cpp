/*
 * Covers three levels of path handling. The string functions join and fold paths as text, the
 * parser splits Unix and Windows paths into a prefix and components that can be appended,
 * normalised and printed, and realpath asks the file system. The first two mostly work on text
 * alone, so their tests are tables; absolute_path reads the current directory, and the realpath
 * test creates real files.
 */
#include "resource/path.h"
#include "resource/path_parser.h"
#include "resource/realpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace path = zelvar::path;
namespace pp = zelvar::path_parser;

TEST(Path, Join) {
  struct row { const char* dir; const char* path; const char* want; };
  // The joined result is folded if it is relative and left alone if it is absolute, which is why
  // ".." vanishes in the first row and stays in the second. A path that is absolute or has a drive
  // letter replaces the directory. An empty path yields the directory with a trailing separator.
  const row rows[] = {
      {"docs", "../img/a.png", "img/a.png"},
      {"/docs", "../img/a.png", "/docs/../img/a.png"},
      {"x", "/abs", "/abs"},
      {"x", "C:\\y", "C:\\y"},
      {"a/", "b", "a/b"},
      {".", "../x", "../x"},
      {"a", "", "a/"},
      // A program started by a bare name has the empty directory: its data
      // files must stay relative, not move under the root.
      {"", "style/x.css", "style/x.css"},
  };
  for (const auto& r : rows) EXPECT_EQ(path::join(r.dir, r.path), r.want) << r.dir << " + " << r.path;
}

TEST(Path, NormaliseRelative) {
  struct row { const char* in; const char* want; };
  // In "a/./b/../../.." the first two ".." cancel b and a, and the third has nothing left to
  // cancel, so the result is "..". A trailing separator is kept and an empty result is written as
  // ".". Absolute paths and paths with a drive letter come back unchanged.
  const row rows[] = {
      {"a/./b/../../..", ".."}, {"a/b/", "a/b/"}, {"./", "./"},   {"", "."},
      {"a//b", "a/b"},          {"../../a", "../../a"}, {"a/..", "."}, {"/a/../b", "/a/../b"},
      {"c:x/../y", "c:x/../y"},
  };
  for (const auto& r : rows) EXPECT_EQ(path::normalise_relative(r.in), r.want) << r.in;
}

TEST(Path, DirectoryOfAndExtension) {
  // A path that ends in a separator already names a directory and is returned whole.
  EXPECT_EQ(path::directory_of("a/b/"), "a/b/");
  EXPECT_EQ(path::directory_of("a.html"), ".");
  EXPECT_EQ(path::directory_of("/a.html"), "/");
  // Repeated separators before the name are dropped, but the root must keep one, or the result
  // would be an empty, relative path.
  EXPECT_EQ(path::directory_of("//a.html"), "/");
  EXPECT_EQ(path::directory_of("a//b"), "a");
  EXPECT_EQ(path::directory_of("/x/y/z.css"), "/x/y");

  EXPECT_EQ(path::extension("archive.tar.gz"), "gz");
  EXPECT_EQ(path::extension("README"), "");
  // A final dot gives the same empty result as no dot, so callers can't tell the two apart.
  EXPECT_EQ(path::extension("name."), "");
  EXPECT_EQ(path::extension("dir.d/file"), "d/file");
}

TEST(Path, DriveLetterAndSeparator) {
  EXPECT_TRUE(path::has_drive_letter("C:"));
  EXPECT_TRUE(path::has_drive_letter("z:\\x"));
  EXPECT_FALSE(path::has_drive_letter("1:"));
  EXPECT_FALSE(path::has_drive_letter("C"));
  EXPECT_TRUE(path::ends_with_separator("a/"));
  EXPECT_FALSE(path::ends_with_separator(""));
}

TEST(Path, AbsolutePathUsesCurrentDirectory) {
  EXPECT_EQ(*path::absolute_path("/x"), "/x");
  // A drive letter is enough to leave the path alone, even with no separator after it.
  EXPECT_EQ(*path::absolute_path("D:y"), "D:y");
  auto cwd = std::filesystem::current_path().string();
  // The current directory is put in front and nothing is folded, so ".." is left for the file
  // system to interpret.
  EXPECT_EQ(*path::absolute_path("a/../b"), cwd + "/a/../b");
}

TEST(Path, ProgramDirectory) {
  EXPECT_EQ(path::program_directory("/opt/z/bin/z"), "/opt/z/bin/");
  // A bare name gives the empty string, not ".", and a missing name does the same. An empty but
  // present name gives ".".
  EXPECT_EQ(path::program_directory("z"), "");
  EXPECT_EQ(path::program_directory(std::nullopt), "");
  EXPECT_EQ(path::program_directory(""), ".");
}

namespace {

// Reports a parse failure and returns an empty path so that the calling test goes on. ASSERT_TRUE
// can't be used here, because it returns without a value and so needs a void function.
pp::parsed_path windows(const char* text) {
  auto r = pp::parse_path(pp::path_format::windows_path_format, text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.message());
  return r.ok() ? *r : pp::parsed_path{};
}

// The result is dereferenced without a check, so the text passed in must be one that parses.
pp::parsed_path unix_path(const char* text) { return *pp::parse_path(pp::path_format::unix_path_format, text); }

using comps = std::vector<std::string>;

}  // namespace

TEST(PathParser, Unix) {
  // Empty components are kept, and a last empty one records the trailing separator. Parsing
  // therefore loses nothing, and folding is left to normalise.
  EXPECT_EQ(unix_path("a//b/"), (pp::parsed_path{pp::no_path_prefix{}, comps{"a", "", "b", ""}}));
  EXPECT_EQ(unix_path("/"), (pp::parsed_path{pp::initial_dir_sep{}, comps{}}));
  EXPECT_EQ(unix_path(""), (pp::parsed_path{pp::no_path_prefix{}, comps{}}));
  // A backslash is an ordinary character in Unix paths.
  EXPECT_EQ(unix_path("C:\\a"), (pp::parsed_path{pp::no_path_prefix{}, comps{"C:\\a"}}));
}

TEST(PathParser, Windows) {
  using pp::device_path_type;
  struct row { const char* text; pp::parsed_path want; };
  // "C:\a" and "C:a" get different prefixes, since the second depends on the current directory of
  // drive C. After the verbatim prefix a slash is an ordinary character, so "x/y" is one
  // component. That prefix must be written with backslashes: "//?/" gives a device path that isn't
  // verbatim. Doubled separators are skipped around the server and share but kept as empty
  // components in the rest.
  const row rows[] = {
      {"C:\\a\\b", {pp::drive_letter_abs{'C'}, comps{"a", "b"}}},
      {"C:a", {pp::drive_letter_rel{'C'}, comps{"a"}}},
      {"\\\\srv\\share\\x", {pp::unc{"srv", "share"}, comps{"x"}}},
      {"//srv/share", {pp::unc{"srv", "share"}, comps{}}},
      {"\\\\srv\\\\share\\\\x", {pp::unc{"srv", "share"}, comps{"x"}}},
      {"\\\\?\\C:\\x/y", {pp::device_path{device_path_type::verbatim, "C:"}, comps{"x/y"}}},
      {"\\\\?\\\\C:\\x", {pp::device_path{device_path_type::verbatim, "C:"}, comps{"x"}}},
      {"\\\\.\\pipe\\p", {pp::device_path{device_path_type::not_verbatim, "pipe"}, comps{"p"}}},
      {"//?/dev/p", {pp::device_path{device_path_type::not_verbatim, "dev"}, comps{"p"}}},
      {"\\a/b", {pp::initial_dir_sep{}, comps{"a", "b"}}},
      {"a\\\\b", {pp::no_path_prefix{}, comps{"a", "", "b"}}},
  };
  for (const auto& r : rows) EXPECT_EQ(windows(r.text), r.want) << r.text;

  // These begin like a network or device path but lack the server, the share, the device name or
  // the separator that must follow the device.
  for (const char* bad : {"\\\\", "\\\\srv", "\\\\srv\\", "\\\\\\x", "\\\\?\\C:", "\\\\?\\\\", "\\\\.\\",
                          "\\\\.", "\\\\?\\\\\\x"})
    EXPECT_FALSE(pp::parse_path(pp::path_format::windows_path_format, bad).ok()) << bad;
}

TEST(PathParser, PrintRoundTrip) {
  for (const char* text : {"C:\\a\\b", "C:a", "\\\\srv\\share\\x", "\\\\?\\C:\\x", "\\\\.\\pipe\\p", "\\a\\b", "a\\b"})
    EXPECT_EQ(pp::path_to_string(pp::use_dir_sep::use_backslash_dir_sep, windows(text)), text);
  // A share with no components prints with a trailing separator, so the output is longer than the
  // input.
  EXPECT_EQ(pp::path_to_string(pp::use_dir_sep::use_unix_dir_sep, windows("\\\\srv\\share")), "//srv/share/");
  EXPECT_EQ(pp::path_to_string(pp::use_dir_sep::use_unix_dir_sep, unix_path("")), ".");
  EXPECT_EQ(pp::path_to_string(pp::use_dir_sep::use_unix_dir_sep, unix_path("/a/b/")), "/a/b/");
}

TEST(PathParser, Absolute) {
  const auto W = pp::path_format::windows_path_format;
  const auto U = pp::path_format::unix_path_format;
  EXPECT_TRUE(pp::is_absolute(W, windows("C:\\a")));
  EXPECT_TRUE(pp::is_absolute(W, windows("\\\\s\\h")));
  EXPECT_TRUE(pp::is_absolute(W, windows("\\\\.\\d\\")));
  // The same prefix is absolute in Unix but not in Windows, where a leading separator still leaves
  // the drive open. That is why the format has to be passed along with the parsed path.
  EXPECT_FALSE(pp::is_absolute(W, windows("\\a")));
  EXPECT_TRUE(pp::is_absolute(U, unix_path("/a")));
  EXPECT_FALSE(pp::is_absolute(W, windows("C:a")));
  EXPECT_FALSE(pp::is_absolute(U, unix_path("a")));
  EXPECT_TRUE(pp::is_drive_relative(windows("C:a")));
  EXPECT_FALSE(pp::is_drive_relative(windows("C:\\a")));
}

TEST(PathParser, Append) {
  const auto W = pp::path_format::windows_path_format;
  const auto U = pp::path_format::unix_path_format;
  auto text = [](const pp::parsed_path& p) { return pp::path_to_string(pp::use_dir_sep::use_backslash_dir_sep, p); };
  EXPECT_EQ(text(pp::append_path(W, windows("C:\\a"), windows("b\\c"))), "C:\\a\\b\\c");
  // In Windows a path with just a leading separator replaces the components but keeps the share or
  // drive of the first path.
  EXPECT_EQ(text(pp::append_path(W, windows("\\\\s\\h\\a"), windows("\\x"))), "\\\\s\\h\\x");
  EXPECT_EQ(text(pp::append_path(W, windows("C:\\a"), windows("D:\\x"))), "D:\\x");
  // The drive is kept, but its prefix changes from relative to absolute; otherwise the result
  // would print as "C:x".
  EXPECT_EQ(text(pp::append_path(W, windows("C:a"), windows("\\x"))), "C:\\x");
  EXPECT_EQ(text(pp::append_path(W, windows("a\\b"), windows("\\x"))), "\\x");
  EXPECT_EQ(pp::append_path(U, unix_path("/a"), unix_path("/x")), unix_path("/x"));
  EXPECT_EQ(pp::append_path(U, unix_path("/a/b"), unix_path("c")), unix_path("/a/b/c"));
}

TEST(PathParser, Normalise) {
  const auto keep = pp::trailing_dir_sep::keep_trailing_dir_sep;
  const auto ignore = pp::trailing_dir_sep::ignore_trailing_dir_sep;
  auto unix_text = [](const pp::parsed_path& p) { return pp::path_to_string(pp::use_dir_sep::use_unix_dir_sep, p); };
  auto win_text = [](const pp::parsed_path& p) { return pp::path_to_string(pp::use_dir_sep::use_backslash_dir_sep, p); };

  struct row { const char* in; pp::trailing_dir_sep trailing; const char* want; };
  // Surplus ".." is dropped at the root but kept in a relative path: "a/../../b" cancels a, then
  // keeps one "..". A final "." names a directory, so "a/b/." counts as having a trailing
  // separator.
  const row unix_rows[] = {
      {"/../a", keep, "/a"},     {"../../a", keep, "../../a"}, {"a/../../b", keep, "../b"},
      {"/a/./b//", keep, "/a/b/"}, {"/a/./b//", ignore, "/a/b"}, {"a/b/.", keep, "a/b/"},
      {"a/..", keep, "."},       {"/", keep, "/"},
  };
  for (const auto& r : unix_rows) EXPECT_EQ(unix_text(pp::normalise(r.trailing, unix_path(r.in))), r.want) << r.in;

  // Drive letters and the UNC device name are upper-cased, and ".." can't climb past "C:\". With
  // "C:" alone the ".." stays, since the drive's current directory is unknown. A verbatim path is
  // left as written, lower-case drive and ".." included.
  const row win_rows[] = {
      {"\\\\.\\unc\\srv\\s", keep, "\\\\.\\UNC\\srv\\s"},
      {"\\\\.\\c:\\x\\..\\y", keep, "\\\\.\\C:\\y"},
      {"c:\\a\\..\\..\\b", keep, "C:\\b"},
      {"c:..\\a", keep, "C:..\\a"},
      {"\\\\?\\c:\\a\\..\\b", keep, "\\\\?\\c:\\a\\..\\b"},
  };
  for (const auto& r : win_rows) EXPECT_EQ(win_text(pp::normalise(r.trailing, windows(r.in))), r.want) << r.in;
}

TEST(Realpath, ResolvesAndFails) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that overlap from sharing a directory.
  fs::path dir = fs::temp_directory_path() / ("zelvar_realpath_" + std::to_string(::getpid()));
  // The "sub" directory has to exist, because the file system walks through it before it applies
  // "..".
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "f.txt") << "x";
  // The temporary directory may itself be reached through a symbolic link, so the expected value
  // must be resolved too.
  auto canonical = fs::canonical(dir / "f.txt").string();
  auto r = zelvar::realpath::realpath((dir / "sub" / ".." / "f.txt").string());
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(*r, canonical);

  auto missing = zelvar::realpath::realpath((dir / "nope").string());
  ASSERT_FALSE(missing.ok());
  // The message is the system's own error text, without the path.
  EXPECT_EQ(missing.message(), "No such file or directory");
  fs::remove_all(dir);
}
