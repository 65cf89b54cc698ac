/*
 * Runs the shaping suite's Python script on a feature file and sorts the outcome by exit status
 * and error text into a path, a skip reason or an exception.
 */
#include "support/fixture_fonts.h"

#include <cstdlib>
#include <stdexcept>

#include "support/tools.h"

namespace zelvar::test {

std::optional<std::string> build_fixture_font(const std::string& name, const std::string& dir, std::string& why) {
  const char* root = std::getenv("ZELVAR_SOURCE_DIR");
  const std::string shaping = std::string(root ? root : ".") + "/tests/fonts/shaping/";
  const std::string out = dir + "/" + name + ".ttf";
  // `out` serves twice, as the script's target and as the scratch prefix, so the captured outputs
  // land beside the font as NAME.ttf.out and NAME.ttf.err.
  const tool_run r =
      run({"/usr/bin/python3", shaping + "build_font.py", shaping + "fixtures/" + name + ".fea", out}, out);
  if (r.status == 0) return out;
  if (r.err.find("No module named 'fontTools'") != std::string::npos) {
    why = "fontTools (python3-fonttools) is not installed";
    return std::nullopt;
  }
  throw std::runtime_error("building the fixture font " + name + " failed: " + r.err);
}

}  // namespace zelvar::test
