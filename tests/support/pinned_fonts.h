#pragma once
// Pins fontconfig to the fonts of the Debian packages the font tests are
// written against (DejaVu, Liberation 2, Noto core, CJK and colour emoji),
// so the host's other fonts cannot change which face a character gets.
#include <optional>
#include <string>

namespace zelvar::test {

// Writes a configuration naming those folders and points FONTCONFIG_FILE at
// it (once per process). Nothing when a folder is missing: the message
// names it, and the caller skips.
std::optional<std::string> pin_fonts();

}  // namespace zelvar::test

// Skips the current test, saying why, when the pinned fonts are not installed.
#define ZELVAR_REQUIRE_PINNED_FONTS()                                       \
  if (auto missing = ::zelvar::test::pin_fonts()) {                        \
    GTEST_SKIP() << "pinned fonts not installed: " << *missing;             \
  }
