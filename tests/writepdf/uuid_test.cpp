#include "writepdf/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace zelvar::uuid {
namespace {

TEST(Uuid, TextOfGivenBytes) {
  std::string raw;
  for (int i = 0; i < 16; ++i) raw += static_cast<char>(i * 17);
  auto u = uuid_from_bytes(bytes::adopt(std::string(raw)));
  ASSERT_TRUE(u);
  EXPECT_EQ(uuid_to_string(*u), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(uuid_to_bytes(*u).view(), raw);
  EXPECT_FALSE(uuid_from_bytes(bytes::adopt(std::string(15, 'x'))));
  EXPECT_FALSE(uuid_from_bytes(bytes::adopt(std::string(17, 'x'))));
}

// Version 4 and the RFC 4122 variant on every one, and no two alike.
TEST(Uuid, RandomOnesCarryVersionAndVariant) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto u = new_random_uuid();
    ASSERT_TRUE(u);
    ASSERT_EQ(uuid_to_bytes(*u).length(), 16);
    const std::string text = uuid_to_string(*u);
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[8], '-');
    EXPECT_EQ(text[13], '-');
    EXPECT_EQ(text[18], '-');
    EXPECT_EQ(text[23], '-');
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

// The digest of the bytes with version 3 and the RFC 4122 variant: the MD5
// of the empty string is d41d8cd98f00b204e9800998ecf8427e.
TEST(Uuid, NameBasedOnesAreTheDigestWithVersionAndVariant) {
  EXPECT_EQ(uuid_to_string(name_based_uuid("")), "d41d8cd9-8f00-3204-a980-0998ecf8427e");
  EXPECT_EQ(name_based_uuid("\x01\x02"), name_based_uuid("\x01\x02"));
  EXPECT_NE(name_based_uuid("\x01\x02"), name_based_uuid("\x01\x03"));
}

}  // namespace
}  // namespace zelvar::uuid
