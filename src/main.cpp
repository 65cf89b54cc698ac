// Program entry: hands the argument list to the frame.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "frame/zelvar_main.h"
#include "pack/wire/wire.h"
#include "paint/painter.h"

int main(int argc, char** argv) {
  // The layout stages plug into each other, and the job's stages into the
  // engine, before any job can run.
  zelvar::pack::wire::install_stages();
  zelvar::engine::stages job = zelvar::engine::job_stages();
  job.pack_docs = zelvar::engine::paginate;
  job.refresh_margin_boxes = zelvar::engine::refresh_margin_boxes;
  job.page_painter = zelvar::writepdf::painter::make_page_painter;
  zelvar::engine::set_job_stages(std::move(job));
  const std::vector<std::string> args(argv, argv + argc);
  return zelvar::zelvar_main::main("zelvar", args);
}
