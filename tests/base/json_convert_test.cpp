/*
 * Checks the converters between JSON values and plain C++ values, for scalars, lists and map
 * members, in both directions. The reading tests get their input from JSON text through parse, so
 * they lean on the reader as well. Converters that can fail return a result, which is dereferenced
 * where success is expected; where failure is expected just ok() is looked at, so the contents of
 * the errors are not pinned down here.
 */
#include "base/json_convert.h"

#include <gtest/gtest.h>

namespace zj = zelvar::json;
namespace jc = zelvar::json_convert;

namespace {

// A refused text is recorded as a failure, and a default json is returned so that the caller can
// go on without dereferencing an error.
zj::json parse(std::string_view text) {
  auto r = zj::parse_string(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? *r : zj::json();
}

}  // namespace

TEST(JsonConvert, Scalars) {
  EXPECT_EQ(zj::to_string(jc::from_string("a\"b\n")), R"("a\"b\n")");
  EXPECT_EQ(*jc::to_string(parse(R"("x\u00e9\n")")), "x\xC3\xA9\n");
  EXPECT_FALSE(jc::to_string(parse("1")).ok());
  EXPECT_EQ(*jc::to_int(parse("-3")), -3);
  // 3.0 reads as a float, and to_int takes no float even when its value is whole.
  EXPECT_FALSE(jc::to_int(parse("3.0")).ok());
  EXPECT_FALSE(jc::to_int(parse("\"3\"")).ok());
  EXPECT_EQ(*jc::to_maybe_int(parse("null")), std::nullopt);
  EXPECT_EQ(*jc::to_maybe_int(parse("7")), std::optional<std::int64_t>(7));
  EXPECT_FALSE(jc::to_maybe_int(parse("false")).ok());
  EXPECT_EQ(*jc::to_bool(parse("true")), true);
  EXPECT_FALSE(jc::to_bool(parse("0")).ok());
}

TEST(JsonConvert, Lists) {
  EXPECT_EQ(*jc::to_list(parse(R"(["a","b"])"), jc::to_string), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(jc::to_list(parse("[]"), jc::to_int)->empty());
  EXPECT_FALSE(jc::to_list(parse(R"(["a",1])"), jc::to_string).ok());
  EXPECT_FALSE(jc::to_list(parse(R"("a")"), jc::to_string).ok());
  // A value that is not a list goes to the element converter itself and comes back as a list of
  // one. The number 1 below fails because to_string refuses it.
  EXPECT_EQ(*jc::to_list_or_single(parse(R"("a")"), jc::to_string), (std::vector<std::string>{"a"}));
  EXPECT_EQ(*jc::to_list_or_single(parse(R"(["a","b"])"), jc::to_string), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(jc::to_list_or_single(parse("1"), jc::to_string).ok());
}

TEST(JsonConvert, MapMembers) {
  const zj::json v = parse(R"({"n":5,"s":"x","bad":"y"})");
  const zj::map& m = *v.get_map();
  EXPECT_EQ(*jc::required_field(m, "n", jc::to_int), 5);
  EXPECT_FALSE(jc::required_field(m, "missing", jc::to_int).ok());
  EXPECT_FALSE(jc::required_field(m, "s", jc::to_int).ok());
  EXPECT_EQ(*jc::optional_field(m, "s", jc::to_string), std::optional<std::string>("x"));
  EXPECT_EQ(*jc::optional_field(m, "missing", jc::to_string), std::nullopt);
  // Optional covers absence alone: a member that is present but does not convert is an error, not
  // nullopt. The default in field_or_default follows the same rule.
  EXPECT_FALSE(jc::optional_field(m, "bad", jc::to_int).ok());
  EXPECT_EQ(*jc::field_or_default(m, "missing", jc::to_int, 9), 9);
  EXPECT_EQ(*jc::field_or_default(m, "n", jc::to_int, 9), 5);
  EXPECT_FALSE(jc::field_or_default(m, "bad", jc::to_int, 9).ok());
}

TEST(JsonConvert, BuildingMembers) {
  const auto as_int = [](std::int64_t i) { return zj::json(i); };
  zj::map m;
  jc::put_maybe_field(m, "a", std::optional<std::int64_t>(1), as_int);
  jc::put_maybe_field(m, "b", std::optional<std::int64_t>(), as_int);
  EXPECT_EQ(zj::to_string(zj::json(m)), R"({"a":1})");
  // The builders return a list of no members or one, so a skipped field is an empty list and not a
  // null value.
  EXPECT_TRUE(jc::field_if(false, "k", std::int64_t{1}, as_int).empty());
  const auto on = jc::field_if(true, "k", std::int64_t{1}, as_int);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0], jc::member("k", zj::json(1)));
  EXPECT_TRUE(jc::maybe_field("k", std::optional<std::string>(), jc::from_string).empty());
  EXPECT_EQ(jc::maybe_field("k", std::optional<std::string>("v"), jc::from_string).at(0).second, jc::from_string("v"));
}
