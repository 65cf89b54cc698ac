/*
 * Gives the suites one common flow: walk the font list, skip paths that do not exist, load a file
 * into memory, call outside tools through the shell and collect the outcomes in a tally. Paths go
 * through quote before they reach run, and run reports success through its ok argument. A suite
 * calls report at its end and then checks the failed count itself, since the tally only counts and
 * prints. The functions are inline so that several source files can include them.
 */
#pragma once
// Shared by the font conformance suites: the fixed list of fonts, reading a
// file, running an oracle command, and the pass/fail/skip tally.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zelvar::glyphery::conformance {

// Fonts of Debian's font packages (installed by scripts/install-deps.sh).
inline const std::vector<std::string>& font_list() {
  // Built on the first call and alive until the program ends, so callers may keep the reference. A
  // listed path need not be installed.
  static const std::vector<std::string> fonts = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSerif-Bold.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
      "/usr/share/fonts/truetype/arphic/uming.ttc",
      "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
      "/usr/share/fonts/opentype/freefont/FreeSans.otf",
      "/usr/share/fonts/opentype/freefont/FreeSerifBoldItalic.otf",
      "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf",
      "/usr/share/fonts-font-awesome/fonts/FontAwesome.otf",
      "/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.woff",
      "/usr/share/fonts-font-awesome/fonts/fontawesome-webfont.woff2",
  };
  return fonts;
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The command's standard output; ok false when it could not run or failed.
inline std::string run(const std::string& command, bool& ok) {
  // popen starts a shell, so it succeeds even for an unknown program; the shell then exits with
  // 127 and pclose makes ok false. Output is read to its end before pclose, which waits for the
  // command.
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  ok = p != nullptr;
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ok = pclose(p) == 0;
  return out;
}

inline std::string quote(const std::string& s) { return "'" + s + "'"; }

// The environment variable wins over the default compiled in by the build.
inline std::string source_dir() {
  const char* s = std::getenv("ZELVAR_SOURCE_DIR");
  return s ? s : ZELVAR_SOURCE_DIR_DEFAULT;
}

inline bool have_python_module(const std::string& module) {
  bool ok = false;
  run("/usr/bin/python3 -c 'import " + module + "' 2>/dev/null", ok);
  return ok;
}

// Skips are grouped by their reason, so a reason should be a fixed text, while the text given to
// fail names the single case.
struct tally {
  long passed = 0, failed = 0, skipped = 0;
  std::map<std::string, long> skip_counts;
  std::vector<std::string> failures;
  void skip(const std::string& reason, long count = 1) {
    skipped += count;
    skip_counts[reason] += count;
  }
  std::map<std::string, long> failed_kinds;
  // Failures are listed up to 10 of each kind.
  void fail(const std::string& what, const std::string& kind = "") {
    ++failed;
    // The old count is tested: of 12 failures of one kind, the first 10 are listed while failed
    // still reaches 12.
    if (failed_kinds[kind]++ < 10) failures.push_back(what);
  }
  void report(const char* suite) const {
    for (const auto& [reason, count] : skip_counts) std::cerr << "skipped " << count << ": " << reason << "\n";
    for (const auto& f : failures) std::cerr << "FAIL " << f << "\n";
    std::cout << suite << ": " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
              << std::endl;
  }
};

}  // namespace zelvar::glyphery::conformance
