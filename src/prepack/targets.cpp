#include "prepack/targets.h"

#include "resource/loader.h"
#include "resource/path_parser.h"

namespace zelvar::prepack::targets {

namespace pp = path_parser;
namespace loc = resource::locator;

target_docname locator_docname(const resource::loader::loader& l, const loc::locator& locator) {
  const auto* file = std::get_if<loc::file>(&locator.locator_url);
  if (!file) return target_docname_url{locator.locator_url};
  std::string path = resource::loader::file_root_path(l, locator.locator_origin, file->path.text);
  auto parsed = pp::parse_path(pp::path_format::unix_path_format, path);
  if (!parsed.ok()) return target_docname_canon_path{path};
  pp::parsed_path full = parsed.value();
  if (!pp::is_absolute(pp::path_format::unix_path_format, full))
    full = pp::append_path(pp::path_format::unix_path_format, l.loader_curdir, full);
  full = pp::normalise(pp::trailing_dir_sep::ignore_trailing_dir_sep, full);
  return target_docname_canon_path{pp::path_to_string(pp::use_dir_sep::use_unix_dir_sep, full)};
}

}  // namespace zelvar::prepack::targets
