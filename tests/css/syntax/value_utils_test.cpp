#include <gtest/gtest.h>

#include <string>

#include "css/syntax/css.h"
#include "css/syntax/value_utils.h"

namespace zelvar::css::value_utils {
namespace {

using str = std::string;

value id(const char* s) { return values::ident{s}; }

// A test that accepts one identifier (or, with a second name, either of two).
value_test<str> accepts(str name, str other = "") {
  return [name, other](const value& v) -> std::optional<str> {
    const auto* i = v.get_if<values::ident>();
    if (i && (i->name == name || (!other.empty() && i->name == other))) return i->name;
    return std::nullopt;
  };
}

value_parser<str> only(str name) { return one_value(accepts(std::move(name))); }

std::vector<value> list(std::initializer_list<const char*> names) {
  std::vector<value> out;
  for (const char* n : names) out.push_back(id(n));
  return out;
}

// The identifiers of a rest, space-separated.
str names(items rest) {
  str out;
  for (const auto& v : rest) out += (out.empty() ? "" : " ") + v.get_if<values::ident>()->name;
  return out;
}

TEST(ValueUtils, TwoParsersInEitherOrder) {
  auto opt = optional_any_order2(only("x"), str("a"), only("y"), str("b"));
  auto req = any_order2(only("x"), str("a"), only("y"), str("b"));
  auto both = both_any_order(only("x"), only("y"));
  struct row {
    std::vector<value> in;
    std::optional<std::pair<str, str>> opt, req, both;
    str opt_rest;
  };
  const row rows[] = {
      {list({"x", "y"}), {{"x", "y"}}, {{"x", "y"}}, {{"x", "y"}}, ""},
      {list({"y", "x", "w"}), {{"x", "y"}}, {{"x", "y"}}, {{"x", "y"}}, "w"},
      {list({"x", "x"}), {{"x", "b"}}, {{"x", "b"}}, std::nullopt, "x"},
      {list({"y"}), {{"a", "y"}}, {{"a", "y"}}, std::nullopt, ""},
      {list({"w", "x"}), {{"a", "b"}}, std::nullopt, std::nullopt, "w x"},
      {list({}), {{"a", "b"}}, std::nullopt, std::nullopt, ""},
  };
  for (const auto& r : rows) {
    auto o = opt(r.in);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->value, *r.opt);
    EXPECT_EQ(names(o->rest), r.opt_rest);
    auto q = req(r.in);
    EXPECT_EQ(q ? std::optional(q->value) : std::nullopt, r.req);
    if (q) {
      EXPECT_EQ(names(q->rest), r.opt_rest);
    }
    auto b = both(r.in);
    EXPECT_EQ(b ? std::optional(b->value) : std::nullopt, r.both);
  }
}

TEST(ValueUtils, BothAnyOrderRetriesFromTheStart) {
  // A takes x or y, so A-then-B on "y x" takes y and fails on x; B-then-A succeeds.
  auto both = both_any_order(one_value(accepts("x", "y")), only("y"));
  const auto in = list({"y", "x", "w"});
  auto r = both(in);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value, (std::pair<str, str>("x", "y")));
  EXPECT_EQ(names(r->rest), "w");
}

TEST(ValueUtils, ThreeParsersInAnyOrder) {
  auto p = any_order3(only("x"), str("a"), only("y"), str("b"), only("z"), str("c"));
  const auto zx = list({"z", "x"}), y = list({"y"}), yzxy = list({"y", "z", "x", "y"});
  auto r = p(zx);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value, std::make_tuple(str("x"), str("b"), str("z")));
  r = p(y);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value, std::make_tuple(str("a"), str("y"), str("c")));
  r = p(yzxy);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value, std::make_tuple(str("x"), str("y"), str("z")));
  EXPECT_EQ(names(r->rest), "y");
  EXPECT_FALSE(p(list({"w"})));
}

TEST(ValueUtils, OptionalOneValueAndFirstOf) {
  auto p = optional(only("x"), str("d"));
  auto in = list({"w"});
  auto r = p(in);
  EXPECT_EQ(r->value, "d");
  EXPECT_EQ(r->rest.data(), in.data());

  bool called = false;
  auto never = one_value<str>([&](const value&) -> std::optional<str> {
    called = true;
    return std::nullopt;
  });
  EXPECT_FALSE(never({}));
  EXPECT_FALSE(called);

  EXPECT_EQ(first_of(accepts("x"), accepts("y"), id("y")), "y");
  EXPECT_EQ(first_of(accepts("x"), accepts("y"), id("x")), "x");
  EXPECT_FALSE(first_of(accepts("x"), accepts("y"), id("z")));
}

}  // namespace
}  // namespace zelvar::css::value_utils
