#include "base/abort.h"
#include "base/result.h"

#include <gtest/gtest.h>

using namespace zelvar;

TEST(Abort, ExceptionMessages) {
  try {
    abort::abort("pack_docs: no input documents");
    FAIL() << "abort returned";
  } catch (...) {
    EXPECT_EQ(abort::exception_message(std::current_exception()), "pack_docs: no input documents");
  }
  EXPECT_EQ(abort::exception_message(std::make_exception_ptr(abort::broken_pipe_exception{})), "Broken pipe");
  EXPECT_EQ(abort::exception_message(std::make_exception_ptr(std::runtime_error("x"))), "x");
  EXPECT_EQ(abort::exception_message(std::make_exception_ptr(42)), "unknown exception");
}

TEST(Result, ValueAndError) {
  result<int> good = 3;
  result<int> bad = make_error("no such file");
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(*good, 3);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.message(), "no such file");
  EXPECT_EQ(bad.value_or(7), 7);
  EXPECT_THROW((void)bad.value(), abort::program_error);
  result<void> done;
  result<void> failed = make_error("e");
  EXPECT_TRUE(done.ok());
  EXPECT_EQ(failed.message(), "e");
}
