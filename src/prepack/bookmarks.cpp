/*
 * Gathers a bookmark's settings from a style and later turns a list of placed bookmarks into a
 * nested outline. Resolving keeps the incoming newest-first order and gives flat entries with a
 * target and finished label text; make_bookmarks then reverses them, because the tree builder
 * finds parents by looking back in document order. Nothing is shared between calls: page
 * positions, counters and label evaluation come in as arguments.
 */
#include "prepack/bookmarks.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8.h"
#include "css/style/style.h"

namespace zelvar::prepack::bookmarks {

// Both the level and the label are checked before convert is called, so an element without a
// bookmark costs no label conversion.
std::optional<bookmark_stuff> make_bookmark_stuff(const css::style::style& s, const label_converter& convert) {
  const auto* level = std::get_if<css::bookmark_props::bookmark_level::level>(&css::style::bookmark_level(s).v);
  const auto* label = std::get_if<css::bookmark_props::bookmark_label::contents>(&css::style::bookmark_label(s).v);
  if (!level || !label) return std::nullopt;
  bookmark_stuff b;
  b.pre_bookmark_level = level->value;
  b.pre_bookmark_state = css::style::bookmark_state(s);
  b.pre_bookmark_content = convert(label->items);
  b.pre_bookmark_link_type = css::style::zelvar_pdf_link_type(s);
  // Without a URL target, bookmark_name keeps its link_self default, which resolve_pre_bookmarks
  // takes as the element's own position.
  if (const auto* url = std::get_if<css::bookmark_props::bookmark_target::url>(&css::style::bookmark_target(s).v))
    b.bookmark_name = link_name_alt::link_locator{url->loc};
  return b;
}

std::string normalise_label(const textbuf::textbuf& text) {
  std::string out;
  bool started = false, pending_space = false;
  for (const char32_t c : textbuf::to_list(text)) {
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
      // White space is only noted here and written once something follows it; before the first
      // other character started is false, so leading space vanishes.
      pending_space = started;
      continue;
    }
    // Writes the space owed so far but not itself, then lets a new run begin: "a", space,
    // zero-width space, space, "b" gives two spaces between the letters.
    if (c == U'\u200B') {
      if (pending_space) out += ' ';
      started = true;
      pending_space = false;
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    started = true;
    utf8::append_encoded(out, c);
  }
  // A pending space is never written at the end, so a final space here was put out by a zero-width
  // space.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The pointers must be non-null and their bookmarks must outlive the call, since each is read in
// place.
flat_bookmarks resolve_pre_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                     std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                     std::span<const pre_bookmark* const> newest_first,
                                     const label_evaluator& evaluate) {
  flat_bookmarks out;
  out.reserve(newest_first.size());
  for (const pre_bookmark* each : newest_first) {
    const pre_bookmark& p = *each;
    // Starts from the bookmark's own page and height; a named target below may replace both the
    // destination and the page whose counters the label sees.
    const targets::page_num* counters_page = &p.page;
    links::link_target target = links::internal{p.page.pdf_page_num, p.y};
    // Declared outside the branch because counters_page may point into it, and the label_page
    // built later refers to those counters until evaluate returns.
    std::optional<std::pair<targets::page_num, double>> found;
    if (const auto* named = std::get_if<link_name_alt::link_locator>(&p.stuff.bookmark_name)) {
      found = targets::target_page_position(target_pages, targets::locator_target_name(loader, named->locator));
      if (found) {
        target = links::internal{found->first.pdf_page_num, found->second};
        counters_page = &found->first;
      } else {
        // The counters stay those of the bookmark's own page, as there is no target page to take
        // them from.
        target = links::external{named->locator};
      }
    }
    const label_page page{counters_page->page_context_counters, target_pages, documents, total_pages};
    flat_bookmark f;
    f.flat_bookmark_level = p.stuff.pre_bookmark_level;
    f.flat_bookmark_content = normalise_label(evaluate(p.stuff.pre_bookmark_content, page));
    f.flat_bookmark_state = p.stuff.pre_bookmark_state == css::bookmark_props::bookmark_state::closed
                                ? links::pdf_bookmark_state::closed
                                : links::pdf_bookmark_state::open;
    f.flat_bookmark_target = std::move(target);
    f.flat_bookmark_link_type = p.stuff.pre_bookmark_link_type;
    out.push_back(std::move(f));
  }
  return out;
}

links::bookmarks bookmark_tree(flat_bookmarks flats) {
  // Each bookmark's parent is the nearest earlier one of a smaller level.
  const std::size_t n = flats.size();
  constexpr std::size_t top = static_cast<std::size_t>(-1);
  // The indexes in open are the chain of possible parents, with levels strictly rising towards the
  // back. Levels 1, 2, 3, 2, 1 give parents top, 0, 1, 0, top: the second 2 pops both 3 and the
  // equal 2 before it finds entry 0.
  std::vector<std::size_t> parent(n, top), open;
  std::vector<std::uint32_t> children(n, 0);
  std::size_t roots_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (!open.empty() && flats[open.back()].flat_bookmark_level >= flats[i].flat_bookmark_level) open.pop_back();
    if (!open.empty()) {
      parent[i] = open.back();
      ++children[open.back()];
    } else {
      ++roots_count;
    }
    open.push_back(i);
  }
  // Every list is made at its final size before anything goes in, so no
  // list moves and each node is built where it stays: the outline is made
  // once, with no spare room (the tree is kept until the document is
  // written) and no second array of nodes beside it.
  links::bookmarks roots;
  roots.reserve(roots_count);
  std::vector<links::bookmark*> placed(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A parent's index is always smaller than its child's, so its placed pointer is already set.
    std::vector<links::bookmark>& into = parent[i] == top ? roots : placed[parent[i]]->bookmark_children;
    links::bookmark& b = into.emplace_back();
    b.bookmark_label = std::move(flats[i].flat_bookmark_content);
    b.bookmark_state = flats[i].flat_bookmark_state;
    b.bookmark_target = std::move(flats[i].flat_bookmark_target);
    b.bookmark_link_type = flats[i].flat_bookmark_link_type;
    // Must come before any child is added: growing this list later would move its nodes and leave
    // pointers in placed dangling.
    b.bookmark_children.reserve(children[i]);
    placed[i] = &b;
  }
  return roots;
}

namespace {

// The pointers lead into the caller's list, which must not change while they are in use.
std::vector<const pre_bookmark*> addresses(const pre_bookmarks& list) {
  std::vector<const pre_bookmark*> out;
  out.reserve(list.size());
  for (const pre_bookmark& p : list) out.push_back(&p);
  return out;
}

}  // namespace

flat_bookmarks resolve_pre_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                     std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                     const pre_bookmarks& newest_first, const label_evaluator& evaluate) {
  // The temporary vector of addresses lives until the call ends, long enough for the span made
  // from it.
  return resolve_pre_bookmarks(loader, documents, total_pages, target_pages, addresses(newest_first), evaluate);
}

links::bookmarks make_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                std::span<const pre_bookmark* const> newest_first, const label_evaluator& evaluate) {
  flat_bookmarks flats = resolve_pre_bookmarks(loader, documents, total_pages, target_pages, newest_first, evaluate);
  std::reverse(flats.begin(), flats.end());
  return bookmark_tree(std::move(flats));
}

links::bookmarks make_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                const pre_bookmarks& newest_first, const label_evaluator& evaluate) {
  return make_bookmarks(loader, documents, total_pages, target_pages, addresses(newest_first), evaluate);
}

}  // namespace zelvar::prepack::bookmarks
