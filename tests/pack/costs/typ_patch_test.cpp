/*
 * Checks how a typesetting patch file becomes the shared block of paragraph costs, and that a
 * rejected file changes nothing. The tests build the bytes in memory, hand them to parse_patch
 * while holding the foreign-call lock, and read the outcome back through para_costs. That block
 * outlives a single test, so the fixture restores it before and after each one. The last test
 * takes the same path from a file on disk through load_patch and checks what is logged as well.
 */
#include "pack/costs/typ_patch.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "base/foreign_lock.h"
#include "pack/costs/para_costs.h"
#include "support/kept_log.h"
#include "support/scratch.h"

namespace zelvar::typ_patch {
namespace {

// Patch files made here: the magic, A and B, four unread bytes, then the
// 16.16 values given; `tail` more zero bytes after them.
std::string make_patch(std::uint16_t a, std::uint16_t b, const std::vector<std::int32_t>& values,
                       int tail = 0) {
  std::string s = "\xFE\x74\x79\x70\x0D\x0A\x1A\x0A";
  auto put = [&](std::uint32_t v, int n) {
    // Most significant byte first: put(0x00010000, 4) appends 00 01 00 00. A negative value keeps
    // its two's complement bits through the cast to unsigned.
    for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(a, 2);
  put(b, 2);
  put(0, 4);
  for (auto v : values) put(static_cast<std::uint32_t>(v), 4);
  s.append(static_cast<size_t>(tail), '\0');
  return s;
}

// 50.0 becomes 3276800. The cast drops what lies below 1/65536, so exact comparisons need inputs
// that are multiples of it.
std::int32_t fixed(double v) { return static_cast<std::int32_t>(v * 65536); }

// Every test starts from the built-in block and leaves it so.
class TypPatch : public ::testing::Test {
 protected:
  void SetUp() override { para_costs::restore(para_costs::built_in_block()); }
  // gtest runs this after a failed ASSERT too, so a test that stops early does not pass its block
  // on.
  void TearDown() override { para_costs::restore(para_costs::built_in_block()); }

  static int parse(const std::string& file) {
    std::lock_guard hold(foreign_lock::foreign_calls());
    return parse_patch(file.size(), bytes::from_string(file));
  }
};

TEST_F(TypPatch, ShortFilesTakeThePatchDefaultsForWhatTheyLack) {
  ASSERT_EQ(parse(make_patch(1, 1, {})), 0);
  EXPECT_EQ(para_costs::snapshot(), para_costs::block_from_inputs(para_costs::patch_defaults()));
  EXPECT_EQ(para_costs::stretch_y4(), 10.0);  // the built-in block has 0 there

  ASSERT_EQ(parse(make_patch(1, 2, {fixed(50.0)})), 0);
  auto expected = para_costs::patch_defaults();
  expected[0] = 50.0;
  EXPECT_EQ(para_costs::snapshot(), para_costs::block_from_inputs(expected));
  EXPECT_EQ(para_costs::shrink_y1(), 50.0);
}

TEST_F(TypPatch, FullFileAndBytesPastTheLastValue) {
  std::vector<std::int32_t> values;
  for (int i = 0; i < 66; ++i) values.push_back(fixed(i + 1));
  // The header takes 16 bytes and 66 values take 264, which makes 280.
  values.push_back(fixed(999));  // a 67th value: beyond offset 280, ignored
  ASSERT_EQ(parse(make_patch(0, 0, values)), 0);
  const auto block = para_costs::snapshot();
  // From value 16 on, each value lands 32 places further in the block: value 16, which is 17.0, is
  // block[48].
  for (int i = 16; i < 66; ++i) EXPECT_EQ(block[i + 32], i + 1) << "value " << i;
  EXPECT_EQ(block[2], 1.0);  // shrink_y1 is the p2 of the first shrink piece

  // As a signed number 0xFFFF8000 is -32768, and divided by 65536 that is -0.5.
  ASSERT_EQ(parse(make_patch(0, 0, {static_cast<std::int32_t>(0xFFFF8000u), 0x00010000})), 0);
  EXPECT_EQ(para_costs::shrink_y1(), -0.5);
  EXPECT_EQ(para_costs::shrink_y2(), 1.0);
}

TEST_F(TypPatch, RejectedFilesLeaveTheBlock) {
  std::string bad_magic = make_patch(1, 1, {});
  bad_magic[7] = 0x0B;
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"18 bytes", make_patch(1, 1, {}) + std::string(2, '\0')},
      {"B below A", make_patch(2, 1, {})},
      {"eighth magic byte", bad_magic},
      {"shorter than a header", make_patch(1, 1, {}).substr(0, 12)},
      {"empty", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.file), -2) << c.what;
  EXPECT_EQ(para_costs::snapshot(), para_costs::built_in_block());

  // A length beyond the bytes given is never read, nor one past 4 GiB
  // whose low 32 bits would fit them.
  for (const std::uint64_t length : {std::uint64_t{20}, (std::uint64_t{1} << 32) + 16}) {
    // Calls parse_patch directly because the helper would pass the true size. The second length
    // cut to 32 bits is 16, exactly the bytes given.
    std::lock_guard hold(foreign_lock::foreign_calls());
    EXPECT_EQ(parse_patch(length, bytes::from_string(make_patch(1, 1, {}))), -2) << length;
  }
  EXPECT_EQ(para_costs::snapshot(), para_costs::built_in_block());
}

TEST_F(TypPatch, LoadingFromTheInstallation) {
  test::scratch_dir prefix;
  test::kept_log log;
  auto options = resource::loader::default_loader_options(
      "zelvar-test", resource::loader::use_network::dont_use_network,
      resource::loader::local_files::use_local_files{});
  auto made = resource::loader::new_loader(log.handle, options, {prefix.path.string()},
                                           {prefix.path.string()}, {});
  ASSERT_TRUE(made.ok()) << made.message();

  load_patch(log.handle, *made);  // no file: nothing at all, at debug verbosity too
  EXPECT_EQ(log.count(""), 0);
  EXPECT_EQ(para_costs::snapshot(), para_costs::built_in_block());

  const auto path = prefix.write("patch.typ", make_patch(2, 1, {}));
  load_patch(log.handle, *made);
  EXPECT_EQ(log.count("loading typesetting style: " + path), 1);
  EXPECT_EQ(log.count("failed to read typesetting style file"), 1);
  EXPECT_EQ(para_costs::snapshot(), para_costs::built_in_block());

  prefix.write("patch.typ", make_patch(1, 1, {fixed(3.0)}));
  load_patch(log.handle, *made);
  EXPECT_EQ(para_costs::shrink_y1(), 3.0);
  // The log is cumulative: this one entry is from the rejected file above.
  EXPECT_EQ(log.count("failed"), 1);
}

}  // namespace
}  // namespace zelvar::typ_patch
