#include "pack/paginator/page_state.h"

#include "css/style/style.h"

namespace zelvar::pack {
namespace {

page_float make_float(held<prepack::block> block, const css::style::style& style, css::box::float_position position,
                      css::box::float_modifier modifier, double natural_y) {
  const css::box::float_defer_page& defer = css::style::float_defer_page(style);
  return page_float{std::move(block), position, modifier, defer.count, defer.side,
                    css::style::float_defer_column(style), natural_y};
}

page_info with_accum(const page_info& pi, pack::accum a) {
  page_info out = pi;
  out.accum = shared<pack::accum>(std::move(a));
  return out;
}

// The key's entry, changed by `change`, in front of the other entries; a
// new entry from an empty list when the key is absent. Only the short list
// of keys is rebuilt; the items grow by sharing.
template <class Items, class Change>
list_of<keyed<Items>> to_front(const list_of<keyed<Items>>& entries, std::int64_t key, Change change) {
  std::vector<keyed<Items>> out;
  out.reserve(entries->size() + 1);
  Items items{};
  for (const keyed<Items>& e : *entries)
    if (e.key == key) items = e.items;
  out.push_back({key, change(items)});
  for (const keyed<Items>& e : *entries)
    if (e.key != key) out.push_back(e);
  return out;
}

}  // namespace

bool is_right_page(const page_info& pi) {
  return !css::page::is_left_page(pi.general->document_progression_flags, pi.general->pdf_page_num);
}

log::log_context page_log_context(const page_info& pi) { return log::page{static_cast<int>(pi.general->pdf_page_num)}; }

page_info add_page_float(const page_info& pi, held<prepack::block> block, const css::style::style& block_style,
                         css::box::float_position position, css::box::float_modifier modifier, double natural_y) {
  pack::accum a = *pi.accum;
  a.page_floats = rlist::snoc(a.page_floats, make_float(std::move(block), block_style, position, modifier, natural_y));
  return with_accum(pi, std::move(a));
}

page_info add_column_float(const page_info& pi, std::int64_t column_key, held<prepack::block> block,
                           const css::style::style& block_style, css::box::float_position position,
                           css::box::float_modifier modifier, double natural_y) {
  page_float f = make_float(std::move(block), block_style, position, modifier, natural_y);
  pack::accum a = *pi.accum;
  a.column_floats = to_front(a.column_floats, column_key,
                             [&](const grow_list<page_float>& items) { return rlist::snoc(items, f); });
  return with_accum(pi, std::move(a));
}

page_info append_column_footnote(const page_info& pi, std::int64_t column_key, footnote_thing footnote) {
  pack::accum a = *pi.accum;
  a.column_footnotes = to_front(a.column_footnotes, column_key,
                                [&](const grow_list<footnote_thing>& items) { return rlist::snoc(items, footnote); });
  return with_accum(pi, std::move(a));
}

page_info push_column_footnote(const page_info& pi, std::int64_t column_key, footnote_thing footnote) {
  pack::accum a = *pi.accum;
  // Putting back the rest of a split footnote is rare; it rebuilds the
  // column's list, which appends never do.
  a.column_footnotes = to_front(a.column_footnotes, column_key, [&](const grow_list<footnote_thing>& items) {
    return rlist::snoc_list(rlist::singleton(footnote), rlist::to_list(items));
  });
  return with_accum(pi, std::move(a));
}

}  // namespace zelvar::pack
