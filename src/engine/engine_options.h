#pragma once
// The settings every command of one process shares: where the installation
// is, the current directory, how resources are loaded, whether installed
// fonts are used, and the CSS pixel resolution.
#include "resource/loader.h"
#include "resource/path_parser.h"
#include "resource/virtual_path.h"

namespace zelvar::engine {

enum class use_system_fonts_opt { use_system_fonts = 0, dont_use_system_fonts = 1 };

struct engine_options {
  virtual_path::physical_path prefix;
  path_parser::parsed_path curdir;
  resource::loader::loader_options loader_options;
  use_system_fonts_opt system_fonts = use_system_fonts_opt::use_system_fonts;
  int dpi = 96;
};

}  // namespace zelvar::engine
