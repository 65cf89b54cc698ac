#pragma once
// A scratch folder, a log that keeps its lines and a loader of local files
// below the folder: what the metadata tests that read user files need.
#include "log/log.h"
#include "resource/loader.h"
#include "support/scratch.h"

namespace zelvar::test {

struct files_fixture {
  scratch_dir dir;
  log::log g;
  resource::loader::loader ld;
  files_fixture();
};

}  // namespace zelvar::test
