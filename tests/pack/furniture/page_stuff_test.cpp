#include "pack/furniture/page_stuff.h"

#include <gtest/gtest.h>

#include "support/kept_log.h"

namespace zelvar::pack::page_stuff {
namespace {

link0 link_to(prepack::link_name name) {
  link0 l;
  l.link0_name = std::move(name);
  l.link0_pos = {10, 700};
  l.link0_size = {50, 12};
  return l;
}

prepack::link_name locator_of(resource::locator::locator_url url) {
  resource::locator::locator loc;
  loc.locator_url = std::move(url);
  return prepack::link_name_alt::link_locator{loc};
}

TEST(LinkFinishing, DroppedUnlessTheyLeadSomewhereAllowed) {
  zelvar::test::kept_log log;
  const auto loader = zelvar::test::make_loader(log.handle);
  const prepack::targets::target_page_nums none;
  const allow_named_action only_next = [](const std::string& a) { return a == "NextPage"; };
  const auto web = locator_of(resource::locator::parse_absolute("https://example.org/").locator_url);

  const auto kept = resolve_link(loader, none, only_next, link_to(web));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->link_pos.x, 10);
  EXPECT_TRUE(std::holds_alternative<links::external>(kept->target));

  EXPECT_FALSE(resolve_link(loader, none, only_next, link_to(prepack::link_name_alt::link_self{})))
      << "a link to its own element leads nowhere";
  EXPECT_TRUE(resolve_link(loader, none, only_next,
                           link_to(locator_of(resource::locator::pdf_named_action{"NextPage"}))));
  EXPECT_FALSE(resolve_link(loader, none, only_next,
                            link_to(locator_of(resource::locator::pdf_named_action{"Print"}))));
  EXPECT_FALSE(resolve_link(loader, none, nullptr,
                            link_to(locator_of(resource::locator::pdf_named_action{"NextPage"}))))
      << "without a rule no named action runs";
}

}  // namespace
}  // namespace zelvar::pack::page_stuff
