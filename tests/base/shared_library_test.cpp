// Libraries opened on first use: what a missing library or function gives,
// and that the reason is kept for the one report.
#include "base/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

// Declared only, for its type: no library defines it.
extern "C" int zelvar_no_such_function();

namespace zelvar::shared_library {
namespace {

#define ZELVAR_TEST_FOUND(F) F(length, strlen) F(compare, strcmp)
#define ZELVAR_TEST_ONE_MISSING(F) F(length, strlen) F(missing, zelvar_no_such_function) F(compare, strcmp)
ZELVAR_LIBRARY_FUNCTIONS(found_table, ZELVAR_TEST_FOUND)
ZELVAR_LIBRARY_FUNCTIONS(missing_table, ZELVAR_TEST_ONE_MISSING)

// A table is whole or not given: one missing function among found ones
// withholds it, and the reason names that function.
TEST(SharedLibrary, TableIsGivenOnlyWhenEveryFunctionIsFound) {
  functions<found_table> found{"libc.so.6"};
  ASSERT_NE(found.get(), nullptr);
  EXPECT_EQ(found.get()->length("four"), 4u);
  EXPECT_EQ(found.get()->compare("a", "a"), 0);

  functions<missing_table> missing{"libc.so.6"};
  EXPECT_EQ(missing.get(), nullptr);
  const auto failure = missing.lib().take_failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("zelvar_no_such_function"), std::string::npos) << *failure;
}

TEST(SharedLibrary, OpensAndResolvesOrRecordsWhyNot) {
  struct row {
    const char* soname;
    const char* function;
    bool found;
    const char* failure;  // part of the reason, when not found
  } rows[] = {
      {"libc.so.6", "strlen", true, ""},
      {"libc.so.6", "zelvar_no_such_function", false, "libc.so.6 has no zelvar_no_such_function: "},
      {"libzelvar_missing.so.1", "strlen", false, "cannot open libzelvar_missing.so.1: "},
  };
  for (const auto& r : rows) {
    library lib{r.soname};
    auto* f = lib.function<decltype(std::strlen)>(r.function);
    EXPECT_EQ(f != nullptr, r.found) << r.soname << " " << r.function;
    EXPECT_EQ(lib.complete(), r.found) << r.soname << " " << r.function;
    if (f) {
      EXPECT_EQ(f("four"), 4u);
    }
    const auto failure = lib.take_failure();
    EXPECT_EQ(failure.has_value(), !r.found) << r.soname;
    if (!failure) continue;
    // The loader's own words follow the name.
    EXPECT_EQ(failure->rfind(r.failure, 0), 0u) << *failure;
    EXPECT_GT(failure->size(), std::strlen(r.failure)) << *failure;
    EXPECT_EQ(lib.take_failure(), std::nullopt) << "reported twice";
  }
}

// One function missing among found ones still leaves the set incomplete.
TEST(SharedLibrary, AnyMissingFunctionMakesItIncomplete) {
  library lib{"libc.so.6"};
  EXPECT_NE(lib.function<decltype(std::strlen)>("strlen"), nullptr);
  EXPECT_EQ(lib.function<decltype(std::strlen)>("zelvar_no_such_function"), nullptr);
  EXPECT_NE(lib.function<decltype(std::strlen)>("strlen"), nullptr);
  EXPECT_FALSE(lib.complete());
}

// Every symbol is bound at open: a library with a reference nothing defines
// fails there, with the loader naming it, and not at its first call.
TEST(SharedLibrary, BindsEverySymbolAtOpen) {
  library lib{ZELVAR_UNBOUND_LIBRARY};
  EXPECT_EQ(lib.function<int()>("zelvar_calls_undefined"), nullptr);
  const auto failure = lib.take_failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("zelvar_undefined_function"), std::string::npos) << *failure;
}

}  // namespace
}  // namespace zelvar::shared_library
