// fuzz-libs: zelvar_resource
// Texts that name resources come from documents, the network and the command
// line: MIME types, Windows and Unix paths, locators and remapping must take
// any bytes without a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "resource/locator.h"
#include "resource/mime.h"
#include "resource/path.h"
#include "resource/path_parser.h"
#include "resource/remap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  namespace pp = zelvar::path_parser;
  namespace L = zelvar::resource::locator;

  (void)zelvar::resource::mime::parse_mime_type(text);
  // The same text goes through both path grammars, since bytes that one refuses may parse under
  // the other; only a parsed path reaches the normaliser and the printer.
  for (auto format : {pp::path_format::unix_path_format, pp::path_format::windows_path_format}) {
    if (auto parsed = pp::parse_path(format, text)) {
      auto normal = pp::normalise(pp::trailing_dir_sep::keep_trailing_dir_sep, *parsed);
      (void)pp::path_to_string(pp::use_dir_sep::use_backslash_dir_sep, normal);
    }
  }
  (void)zelvar::path::join("/base/dir", text);
  (void)zelvar::path::url_path(text);

  // Bases of three kinds, so that relative input is resolved against a local path, a URL with a
  // user and password, and a job resource; bases[1] serves again below for remapping.
  const L::locator bases[] = {
      L::parse_command_line("/docs/a.html"),
      L::parse_command_line("https://user:pw@example.com/d/p.html"),
      L::parse_command_line("job-resource:0"),
  };
  for (const auto& base : bases) {
    auto l = L::resolve(base, text);
    (void)L::display_string(l);
    (void)L::string_with_fragment(L::without_password(l));
  }
  (void)L::display_string(L::parse_command_line(text));

  auto ignore = [](const std::string&) {};
  // The input is the first option, whatever its shape. The second is fixed, and the last call puts
  // the input behind that option's own left side, so matching is tried even when the input is no
  // usable pattern.
  auto patterns = zelvar::remap::parse_remap_options(ignore, {std::string(text), "http://h/a=/d"});
  (void)zelvar::remap::apply_remap(patterns, L::resolve(bases[1], text));
  (void)zelvar::remap::apply_remap(patterns, L::parse_command_line("http://h/a/" + std::string(text)));
  return 0;
}
