#pragma once
// Fonts with chosen lookups for the tests outside the shaping suite: the
// shaping tests' feature files (tests/fonts/shaping/fixtures/NAME.fea)
// compiled by fontTools, as the shaping suite compiles them, at run time.
#include <optional>
#include <string>

namespace zelvar::test {

// The compiled font's path, NAME.ttf in `dir`; empty with the reason in
// `why` when fontTools is not installed. Throws when the build fails
// otherwise.
std::optional<std::string> build_fixture_font(const std::string& name, const std::string& dir, std::string& why);

}  // namespace zelvar::test
