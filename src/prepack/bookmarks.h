#pragma once
// Bookmarks: an element's outline settings, carried through layout in its
// element data, paired by the paginator with the page and height of the
// element's first box, and turned after the last layout pass into the
// outline tree.
//
// Labels stay text things until that last pass, because they may hold page
// counters and cross-references. Evaluating them is generated content's
// work; the caller hands that evaluation in as a function, so this module
// only chooses the page whose counters a label sees and normalises the
// white space of what comes back. No bookmark is dropped: a target that
// was not laid out becomes an external one. The tree is built and freed
// with loops, so any run of rising levels is safe.
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/textbuf.h"
#include "css/props/bookmark_props.h"
#include "css/props/link_props.h"
#include "prepack/links.h"
#include "prepack/origin.h"
#include "prepack/targets.h"
#include "prepack/text_thing.h"
#include "resource/loader.h"

namespace zelvar::css::style {
struct style;
}

namespace zelvar::prepack::bookmarks {

struct bookmark_stuff {
  std::int64_t pre_bookmark_level = 0;
  css::bookmark_props::bookmark_state pre_bookmark_state = css::bookmark_props::bookmark_state::open;
  text_things pre_bookmark_content{};
  css::link_props::zelvar_pdf_link_type pre_bookmark_link_type{};
  link_name bookmark_name = link_name_alt::link_self{};
  ZELVAR_PREPACK_ORDER(bookmark_stuff)
};

struct pre_bookmark {
  bookmark_stuff stuff{};
  targets::page_num page{};  // the page of the element's first box
  double y = 0;              // that box's height on it
  ZELVAR_PREPACK_ORDER(pre_bookmark)
};
using pre_bookmarks = std::vector<pre_bookmark>;

struct flat_bookmark {
  std::int64_t flat_bookmark_level = 0;
  std::string flat_bookmark_content{};
  links::pdf_bookmark_state flat_bookmark_state = links::pdf_bookmark_state::open;
  links::link_target flat_bookmark_target{};
  css::link_props::zelvar_pdf_link_type flat_bookmark_link_type{};
  ZELVAR_PREPACK_ORDER(flat_bookmark)
};
using flat_bookmarks = std::vector<flat_bookmark>;

// Turns a label's content list into text things in the element's content
// context: what is known at the element is fixed, page-dependent content
// stays generated content.
using label_converter = std::function<text_things(const std::vector<css::content::text_content>& label)>;

// What a label is evaluated against.
struct label_page {
  const std::vector<std::pair<std::string, std::int64_t>>& page_counters;
  const targets::target_page_nums& target_pages;
  const targets::document_table& documents;
  std::int64_t total_pages = 0;
};
// Evaluates a label's text things as generated content on a page.
using label_evaluator = std::function<textbuf::textbuf(const text_things& label, const label_page& page)>;

// None when the level or the label is none.
std::optional<bookmark_stuff> make_bookmark_stuff(const css::style::style& s, const label_converter& convert);

// White space before the first other character and at the end dropped,
// runs of it made one space; a zero-width space is dropped and ends a run.
std::string normalise_label(const textbuf::textbuf& text);

// One flat bookmark per pre-bookmark, in the same order. The pre-bookmarks
// may be given where they lie: the paginator's are shared handles, and a
// copy of each beside them would only be read once, at the end of layout.
flat_bookmarks resolve_pre_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                     std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                     std::span<const pre_bookmark* const> newest_first,
                                     const label_evaluator& evaluate);
flat_bookmarks resolve_pre_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                     std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                     const pre_bookmarks& newest_first, const label_evaluator& evaluate);
// Each bookmark takes the following ones of a greater level as children.
links::bookmarks bookmark_tree(flat_bookmarks in_document_order);
// The outline of the last pass, from its pre-bookmarks newest first.
links::bookmarks make_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                std::span<const pre_bookmark* const> newest_first, const label_evaluator& evaluate);
links::bookmarks make_bookmarks(const resource::loader::loader& loader, const targets::document_table& documents,
                                std::int64_t total_pages, const targets::target_page_nums& target_pages,
                                const pre_bookmarks& newest_first, const label_evaluator& evaluate);

}  // namespace zelvar::prepack::bookmarks
