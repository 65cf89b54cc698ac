/*
 * Turns the bookmark tree into outline entries with an explicit stack, one frame for each open
 * nesting level. A frame walks one list of siblings and gathers their finished entries. When its
 * list is used up, the frame is popped and its entries become the children of the entry the parent
 * frame is waiting on.
 */
#include "writepdf/outline_items.h"

#include "writepdf/link_targets.h"

namespace zelvar::writepdf::outline_items {

namespace {

// Internal targets are kept under every profile. Of the external ones, a named action is judged by
// its name, and other actions survive only outside PDF/X.
pdf::outlines::outline_action target_action(const std::optional<pdf::profile::pdf_profile>& profile,
                                            const page_lookup::pages_lookup& pages, const links::bookmark& b) {
  if (const auto* in = std::get_if<links::internal>(&b.bookmark_target))
    return page_lookup::page_dest(pages, in->page, in->y);
  pdf::action::action a =
      link_targets::link_target_action(b.bookmark_link_type, std::get<links::external>(b.bookmark_target).locator);
  if (!profile) return a;
  if (const auto* named = std::get_if<pdf::action::named_action>(&a))
    return pdf::profile::named_action_allowed(*profile, named->name) ? pdf::outlines::outline_action(a)
                                                                     : pdf::outlines::no_action{};
  return pdf::profile::is_not_pdfx(*profile) ? pdf::outlines::outline_action(a) : pdf::outlines::no_action{};
}

struct frame {
  // Borrowed from the caller's bookmarks, which must stay unchanged during the walk.
  const links::bookmarks* list;
  // Stays on an entry while its children are walked, and advances when the entry is built.
  std::size_t next = 0;
  std::vector<pdf::outlines::outline> done;
};

}  // namespace

std::vector<pdf::outlines::outline> outline_items(const std::optional<pdf::profile::pdf_profile>& profile,
                                                  const page_lookup::pages_lookup& pages,
                                                  const links::bookmarks& bookmarks) {
  std::vector<frame> stack;
  stack.push_back({&bookmarks, 0, {}});
  for (;;) {
    frame& f = stack.back();
    if (f.next < f.list->size()) {
      const links::bookmark& b = (*f.list)[f.next];
      stack.push_back({&b.bookmark_children, 0, {}});  // children first, then the entry itself
      continue;
    }
    if (stack.size() == 1) return std::move(f.done);
    // Taken out before the pop destroys the frame; f must not be used after that.
    std::vector<pdf::outlines::outline> children = std::move(f.done);
    stack.pop_back();
    frame& parent = stack.back();
    const links::bookmark& b = (*parent.list)[parent.next++];
    parent.done.emplace_back(b.bookmark_label, target_action(profile, pages, b),
                             b.bookmark_state == links::pdf_bookmark_state::closed
                                 ? pdf::outlines::outline_state::closed
                                 : pdf::outlines::outline_state::open,
                             std::move(children));
  }
}

}  // namespace zelvar::writepdf::outline_items
