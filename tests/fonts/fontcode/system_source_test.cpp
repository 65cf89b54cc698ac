// Installed faces read through FreeType as external providers.
#include <gtest/gtest.h>

#include <filesystem>

#include "fonts/fontcode/font_object.h"
#include "fonts/fontcode/system_source.h"
#include "fonts/glyphery/tag.h"

namespace zelvar::fontcode {
namespace {

using glyphery::tag::make;

constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SystemSource : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << dejavu << " is not installed (fonts-dejavu-core)";
    auto lib = freetype::init_freetype();
    ASSERT_TRUE(lib.ok());
    library_ = std::move(*lib);
    auto s = system_font_source_new(library_, {dejavu, 0});
    ASSERT_TRUE(s.ok()) << s.message();
    source_ = std::move(*s);
  }
  // Declared before source_, so the source is destroyed first and the library it was made from
  // afterwards.
  freetype::freetype library_;
  std::unique_ptr<font_source> source_;
};

TEST_F(SystemSource, TableQueries) {
  size_t length = 77;
  // A query returns 0 on success and 1 on failure. The odd starting value 77 would show any write
  // to the length when the table is absent.
  EXPECT_EQ(source_->query(make("SVG "), nullptr, length), 1);
  EXPECT_EQ(length, 77u) << "left unchanged";
  length = 0;
  // A null buffer asks for the size alone. With a buffer, the length goes in as its capacity and
  // comes back as the table's size.
  ASSERT_EQ(source_->query(make("maxp"), nullptr, length), 0);
  ASSERT_EQ(length, 32u);
  // The buffer is larger than the table and filled with 0xEE, so byte 32 shows whether the copy
  // ran past the table's 32 bytes.
  std::vector<uint8_t> big(64, 0xEE);
  size_t in = big.size();
  ASSERT_EQ(source_->query(make("maxp"), big.data(), in), 0);
  EXPECT_EQ(in, 32u);
  EXPECT_EQ(big[32], 0xEE);
  size_t short_length = 31;
  EXPECT_EQ(source_->query(make("maxp"), big.data(), short_length), 1) << "no truncated copy";
  EXPECT_TRUE(source_->has_table(make("glyf")));
  EXPECT_TRUE(source_->is_provider());
}

TEST_F(SystemSource, FontObjectAndWholeFile) {
  // The font takes over the source, leaving source_ null for the rest of this test.
  auto f = font_new(std::move(source_));
  ASSERT_TRUE(f.ok()) << f.message();
  int used = 0;
  EXPECT_NE(lookup_glyph(**f, 'A', 0, false, used), 0);
  bytes::bytes file;
  // Writes the provider's font out as a whole file, then reopens it from memory, so the loop can
  // compare the same tables through both routes.
  ASSERT_EQ(font_file_bytes(**f, file), 0);
  auto again = font_tables_new(file.span(), 0);
  ASSERT_NE(again, nullptr);
  for (const char* t : {"head", "hhea", "cmap", "GSUB", "GPOS", "name", "post", "OS/2"}) {
    uint32_t tag = *glyphery::tag::from_text(t);
    size_t a = 0, b = 0;
    ASSERT_EQ(table_bytes(**f, tag, nullptr, a), 0) << t;
    ASSERT_EQ(again->query(tag, nullptr, b), 0) << t;
    std::vector<uint8_t> x(a), y(b);
    table_bytes(**f, tag, x.data(), a);
    again->query(tag, y.data(), b);
    if (std::string(t) == "head") {
      // The checksum adjustment is the new file's own.
      std::fill_n(x.begin() + 8, 4, 0), std::fill_n(y.begin() + 8, 4, 0);
    }
    EXPECT_EQ(x, y) << t;
  }
}

TEST(SystemSourceErrors, MissingFileGivesFreetypeText) {
  auto lib = freetype::init_freetype();
  ASSERT_TRUE(lib.ok());
  auto s = system_font_source_new(*lib, {"/nonexistent/font.ttf", 0});
  ASSERT_FALSE(s.ok());
  EXPECT_FALSE(s.message().empty());
}

}  // namespace
}  // namespace zelvar::fontcode
