#include "pack/furniture/thing_blocks.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "css/style/style.h"
#include "log/message_count.h"
#include "pack/furniture/recent_uses.h"
#include "prepack/pseudo.h"
#include "prepack/thing.h"

namespace zelvar::pack::static_ {
namespace {

namespace gen = prepack::generated;

prepack::thing::walk_env walk_of(const content_env& env) {
  return {env.log, env.loader, env.fonts, env.docs, false, nullptr, env.host, nullptr};
}

// The anonymous style is the box style's remembered one, not a fresh copy:
// every page makes its margin content anew from the same box style, and one
// record lets what is kept by a style's identity be found on the next page.
prepack::block block_of_things(const content_env& env, const css::style::style_ptr& box_style,
                               const prepack::thing::things& things) {
  return prepack::thing::container_block(env.log, env.loader, css::style::anonymous_box_style(box_style),
                                         prepack::element_origin_alt::page_margin_box{},
                                         prepack::element_type_alt::original{}, {}, things);
}

// A running header shows the same words on page after page, and each page
// evaluates them anew: the block made of equal things for the same style is
// the one made before. Keeping the one handle also lets what compares the
// content later (the packed-text memo) find it by identity. An entry holds
// its style, so a style's address never comes back as another's; entries
// are kept only when making the block logged nothing, so a hit logs what
// making it again would; and they go with the packed texts when a pass
// ends, since the block was made with that pass's log and loader. A full
// memo gives up the entry used longest ago: a page number's block is new on
// every page and must not push out the running header's.
struct item_block_memo {
  struct entry {
    css::style::style_ptr style;
    prepack::thing::things things;
    prepack::shared<prepack::block> block;
  };
  recent_uses<entry, 8> entries;

  const prepack::shared<prepack::block>* find(const css::style::style_ptr& style,
                                              const prepack::thing::things& things) {
    const entry* e = entries.find([&](const entry& e) { return e.style == style && e.things == things; });
    return e ? &e->block : nullptr;
  }
  void keep(entry e) { entries.keep(std::move(e)); }

  // A page number's things are new on every page: looking for them and
  // keeping them is work no later page uses. Once a style's things have
  // gone unfound on four makings in a row, its blocks are made without
  // either, but on every sixteenth making, which finds things that have come
  // to stay. A block made without the memo is the one making it through the
  // memo would give, so this decides only how much work a making does.
  struct streak {
    css::style::style_ptr style;  // held, so that its address is not another style's
    int misses = 0;               // makings in a row not found
    std::uint32_t skipped = 0;
  };
  static constexpr int misses_before_skipping = 4;
  static constexpr std::uint32_t probe_every = 16;
  std::vector<streak> streaks;  // a page style has seventeen boxes; past 32 the list starts over

  streak& streak_of(const css::style::style_ptr& style) {
    for (streak& s : streaks)
      if (s.style == style) return s;
    if (streaks.size() >= 32) streaks.clear();
    return streaks.emplace_back(streak{style, 0, 0});
  }
  static bool skips(streak& s) { return s.misses >= misses_before_skipping && ++s.skipped % probe_every != 0; }

  static item_block_memo& mine() {
    thread_local item_block_memo m;
    return m;
  }
};

}  // namespace

void forget_item_blocks() {
  item_block_memo::mine().entries.clear();
  item_block_memo::mine().streaks.clear();
}

prepack::shared<prepack::block> items_block(const content_env& env, const css::style::style_ptr& box_style,
                                            const gen::content_context& context,
                                            const std::vector<css::content::content0>& items, images::images& cache) {
  gen::things_result t =
      gen::content_things(walk_of(env), context, css::style::anonymous_box_style(box_style), items,
                          std::move(cache));
  cache = std::move(t.cache);
  item_block_memo& memo = item_block_memo::mine();
  item_block_memo::streak& streak = memo.streak_of(box_style);
  if (item_block_memo::skips(streak)) return prepack::shared<prepack::block>(block_of_things(env, box_style, t.things));
  if (const prepack::shared<prepack::block>* kept = memo.find(box_style, t.things)) {
    streak.misses = 0;
    return *kept;
  }
  ++streak.misses;
  const std::uint64_t messages = log::messages_logged();
  prepack::shared<prepack::block> made(block_of_things(env, box_style, t.things));
  if (log::messages_logged() == messages) memo.keep({box_style, std::move(t.things), made});
  return made;
}

std::optional<prepack::block> image_block(const content_env& env, const css::style::style_ptr& box_style,
                                          const resource::locator::locator& url, images::images& cache) {
  gen::things_result image = gen::image_things(walk_of(env), box_style, url,
                                               images::svg_image_embed_mode::svg_image_embed_by_other,
                                               std::move(cache));
  cache = std::move(image.cache);
  if (image.things.empty()) return std::nullopt;
  return block_of_things(env, box_style, {image.things.front()});
}

}  // namespace zelvar::pack::static_

namespace zelvar::pack::furniture {

prepack::block make_block(const log::log& g, const resource::loader::loader& l, const css::style::style_ptr& style,
                          const prepack::element_origin& origin, const std::vector<made_piece>& pieces) {
  prepack::thing::things things;
  for (const made_piece& p : pieces) {
    switch (p.what) {
      case made_piece::kind::span: things.push_back(prepack::thing::thing_alt::span_thing{*p.span}); break;
      case made_piece::kind::inline_block: things.push_back(prepack::thing::thing_alt::inline_block_thing{*p.block}); break;
      case made_piece::kind::block: things.push_back(prepack::thing::thing_alt::block_thing{*p.block}); break;
    }
  }
  return prepack::thing::container_block(g, l, style, origin, prepack::element_type_alt::original{}, {}, things);
}

}  // namespace zelvar::pack::furniture
