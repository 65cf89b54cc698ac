#include "pinned_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace zelvar::test {

namespace {

const char* const folders[] = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/truetype/liberation2",
    "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/opentype/noto",
};

std::optional<std::string> write_config() {
  for (const char* f : folders)
    if (!std::filesystem::is_directory(f)) return std::string(f);
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("zelvar-fonts-" + std::to_string(::getuid()));
  fs::create_directories(dir / "cache");
  // Written aside and renamed, so test processes running at once never
  // read a half-written file.
  fs::path conf = dir / "fonts.conf";
  fs::path temp = dir / ("fonts.conf." + std::to_string(::getpid()));
  {
    std::ofstream out(temp);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const char* f : folders) out << "  <dir>" << f << "</dir>\n";
    // The system cache first (read only when stale), then one of our own.
    out << "  <cachedir>/var/cache/fontconfig</cachedir>\n";
    out << "  <cachedir>" << (dir / "cache").string() << "</cachedir>\n";
    out << "</fontconfig>\n";
  }
  fs::rename(temp, conf);
  ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> pin_fonts() {
  static std::once_flag once;
  static std::optional<std::string> missing;
  std::call_once(once, [] { missing = write_config(); });
  return missing;
}

}  // namespace zelvar::test
