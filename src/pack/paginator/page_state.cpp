/*
 * Builds the next page state when layout meets something to be placed later: a float, a footnote,
 * or a block for a region or a static flow. Each function that adds copies the accum record,
 * replaces one list in the copy and wraps it in a new page_info, so the state it was given still
 * holds the old list. Lists kept per column, region or flow name go through entry_to_front, which
 * leaves a single entry for the key, in front. The other public functions only read or compare.
 */
#include "pack/paginator/page_state.h"

#include "css/style/style.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack {
namespace {

// Page and column floats both come through here, so they take their deferral by pages, side and
// column from the style in the same way. The initializers are positional and must follow the field
// order of page_float.
page_float make_float(shared<prepack::block> block, const css::style::style& style, css::box::float_position position,
                      css::box::float_modifier modifier, double natural_y) {
  const css::box::float_defer_page& defer = css::style::float_defer_page(style);
  return page_float{std::move(block), position, modifier, defer.count, defer.side,
                    css::style::float_defer_column(style), natural_y};
}

// Flags, general and packed stuff carry over from pi; the record passed in is moved from.
page_info with_accum(const page_info& pi, pack::accum&& a) {
  page_info out = pi;
  out.accum = accum_record(std::move(a));
  return out;
}

// The key's entry, its items changed by `change`, in front of the other
// entries; a new entry from an empty list when the key is absent. Only the
// short list of keys is rebuilt; the items grow by sharing.
template <class Entry, class Key, class Items, class Change>
list_of<Entry> entry_to_front(const list_of<Entry>& entries, Key Entry::*key_field, Items Entry::*items_field,
                              const Key& key, Change change) {
  std::vector<Entry> out;
  out.reserve(entries->size() + 1);
  // Stays empty when the key is absent, so change gets a usable list either way.
  Items items{};
  for (const Entry& e : *entries)
    if (e.*key_field == key) items = e.*items_field;
  Entry front{};
  front.*key_field = key;
  front.*items_field = change(items);
  out.push_back(std::move(front));
  // The others keep their order: with keys 3, 1, 2, a change to 1 gives 1, 3, 2. Leaving out the
  // old entry here is what keeps the key from standing in the list twice.
  for (const Entry& e : *entries)
    if (!(e.*key_field == key)) out.push_back(e);
  return out;
}

// Fixes the two fields for lists keyed by a column number; region and flow lists have other entry
// types and name their fields themselves.
template <class Items, class Change>
list_of<keyed<Items>> to_front(const list_of<keyed<Items>>& entries, std::int64_t key, Change change) {
  return entry_to_front(entries, &keyed<Items>::key, &keyed<Items>::items, key, change);
}

}  // namespace

bool is_right_page(const page_info& pi) {
  // The side depends on the PDF page number and the document's progression flags;
  // document_page_num plays no part.
  return !css::page::is_left_page(pi.general->document_progression_flags, pi.general->pdf_page_num);
}

// The page number is narrowed from 64 bits to int for the log.
log::log_context page_log_context(const page_info& pi) { return log::page{static_cast<int>(pi.general->pdf_page_num)}; }

page_info add_page_float(const page_info& pi, shared<prepack::block> block, const css::style::style& block_style,
                         css::box::float_position position, css::box::float_modifier modifier, double natural_y) {
  pack::accum a = *pi.accum;
  a.page_floats = rlist::snoc(a.page_floats, make_float(std::move(block), block_style, position, modifier, natural_y));
  return with_accum(pi, std::move(a));
}

page_info add_column_float(const page_info& pi, std::int64_t column_key, shared<prepack::block> block,
                           const css::style::style& block_style, css::box::float_position position,
                           css::box::float_modifier modifier, double natural_y) {
  // Built before the list is touched, because block is moved into it; the lambda below then only
  // copies the finished float.
  page_float f = make_float(std::move(block), block_style, position, modifier, natural_y);
  pack::accum a = *pi.accum;
  a.column_floats = to_front(a.column_floats, column_key,
                             [&](const grow_list<page_float>& items) { return rlist::snoc(items, f); });
  return with_accum(pi, std::move(a));
}

page_info append_column_footnote(const page_info& pi, std::int64_t column_key, footnote_thing footnote) {
  pack::accum a = *pi.accum;
  a.column_footnotes = to_front(a.column_footnotes, column_key,
                                [&](const pending_list<footnote_thing>& items) { return rlist::snoc(items, footnote); });
  return with_accum(pi, std::move(a));
}

page_info push_column_footnote(const page_info& pi, std::int64_t column_key, footnote_thing footnote) {
  pack::accum a = *pi.accum;
  // Putting back the rest of a split footnote is rare; it copies the
  // column's list, which appends never do.
  a.column_footnotes = to_front(a.column_footnotes, column_key, [&](const pending_list<footnote_thing>& items) {
    // push_front takes the item first and the list second, the reverse of snoc.
    return rlist::push_front(footnote, items);
  });
  return with_accum(pi, std::move(a));
}

namespace page_stuff {

page_info add_region_block(const page_info& pi, css::page::region region, shared<prepack::block> block) {
  using entry = std::pair<css::page::region, grow_list<shared<prepack::block>>>;
  pack::accum a = *pi.accum;
  // The lambda captures block by reference, which is sound because entry_to_front calls it before
  // returning and does not keep it.
  a.regions = entry_to_front(a.regions, &entry::first, &entry::second, region,
                             [&](const grow_list<shared<prepack::block>>& items) { return rlist::snoc(items, block); });
  return with_accum(pi, std::move(a));
}

page_info add_static_flow_block(const page_info& pi, const std::string& name, shared<prepack::block> block) {
  using entry = keyed_name<grow_list<static_flow_entry>>;
  pack::accum a = *pi.accum;
  // Not shown yet: the first margin box that shows it takes it whole.
  a.static_flows = entry_to_front(a.static_flows, &entry::name, &entry::items, name,
                                  [&](const grow_list<static_flow_entry>& items) {
                                    // The true is not_yet_stripped; the block is stored as it
                                    // came, with the footnotes and floats it still carries.
                                    return rlist::snoc(items, static_flow_entry{true, block});
                                  });
  return with_accum(pi, std::move(a));
}

}  // namespace page_stuff

// A plain equality test despite the name: neither state is changed or merged.
bool unify_page_info(const page_info& a, const page_info& b) { return a == b; }
std::weak_ordering compare_page_info(const page_info& a, const page_info& b) { return a <=> b; }
bool unify_block_type(const block_type& a, const block_type& b) { return a == b; }
std::weak_ordering compare_block_type(const block_type& a, const block_type& b) { return a <=> b; }

}  // namespace zelvar::pack
