/*
 * Checks the thin layer over FreeType: error codes become texts, bytes that are no font fail with
 * such a text, and a library handle can be released.
 */
#include "fonts/system/freetype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvar::freetype {
namespace {

TEST(FreeType, ErrorTextsComeFromItsOwnTable) {
  EXPECT_EQ(error_string(0), "no error");
  EXPECT_EQ(error_string(2), "unknown file format");
  // A code without an entry and a negative one share the same text.
  EXPECT_EQ(error_string(0xBB), "unknown error");
  EXPECT_EQ(error_string(-1), "unknown error");
}

TEST(FreeType, BytesThatAreNoFontGiveItsMessage) {
  auto lib = init_freetype();
  ASSERT_TRUE(lib.ok()) << lib.message();
  std::string text;
  while (text.size() < 4096) text += "this is plain text, not a font\n";
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  auto face = new_memory_face(*lib, bytes, 0);
  ASSERT_FALSE(face.ok());
  EXPECT_EQ(face.message(), "unknown file format");
  auto empty = new_memory_face(*lib, {}, 0);
  EXPECT_FALSE(empty.ok());
}

TEST(FreeType, ALibraryThatMadeNoFaceIsReleasedAtOnce) {
  auto lib = init_freetype();
  ASSERT_TRUE(lib.ok());
  EXPECT_EQ(done_freetype(*lib), 0);
  // Release also empties the caller's handle, so it no longer points at the library.
  EXPECT_EQ(lib->get(), nullptr);
}

}  // namespace
}  // namespace zelvar::freetype
