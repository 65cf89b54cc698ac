// Program entry: hands the argument list to the frame.
#include <string>
#include <vector>

#include "frame/zelvar_main.h"
#include "pack/wire/wire.h"

int main(int argc, char** argv) {
  // The layout stages plug into each other before any job can run.
  zelvar::pack::wire::install_stages();
  const std::vector<std::string> args(argv, argv + argc);
  return zelvar::zelvar_main::main("zelvar", args);
}
