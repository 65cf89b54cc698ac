// Program entry: hands the argument list to the frame.
#include <string>
#include <vector>

#include "frame/zelvar_main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  return zelvar::zelvar_main::main("zelvar", args);
}
