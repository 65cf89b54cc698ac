#include "prepack/prepack.h"

#include <algorithm>
#include <optional>

#include "css/props/pdecls.h"
#include "css/style/compute_style.h"
#include "unicode/language_tag.h"

namespace zelvar::prepack {

std::weak_ordering operator<=>(const pdecls_value& a, const pdecls_value& b) {
  if (a.list == b.list) return std::weak_ordering::equivalent;
  if (!a.list || !b.list) return a.list ? std::weak_ordering::greater : std::weak_ordering::less;
  return std::compare_weak_order_fallback(*a.list, *b.list);
}

element_origin origin_of_element(const dom::element_ref& e) {
  return element_origin_alt::element_origin{element_stuff{element_info_alt::element{element_key{e}}}};
}

const element_stuff* origin_stuff(const element_origin& o) {
  const auto* e = std::get_if<element_origin_alt::element_origin>(&o);
  return e ? &*e->stuff : nullptr;
}

block_list::block_list(blocks front, blocks list, std::size_t from)
    : front_(std::move(front)), list_(std::move(list)), from_(std::min(from, list_->size())) {}

block_list block_list::drop(std::size_t n) const {
  const std::vector<block>& f = *front_;
  block_list out = *this;
  if (n < f.size()) {
    out.front_ = std::vector<block>(f.begin() + static_cast<std::ptrdiff_t>(n), f.end());
    return out;
  }
  out.front_ = {};
  out.from_ = std::min(from_ + (n - f.size()), list_->size());
  return out;
}

block_list block_list::with_front(const std::vector<block>& bs) const {
  if (bs.empty()) return *this;
  std::vector<block> f = bs;
  f.insert(f.end(), front_->begin(), front_->end());
  block_list out = *this;
  out.front_ = std::move(f);
  return out;
}

blocks block_list::whole() const {
  if (front_->empty() && from_ == 0) return list_;
  return to_vector();
}

std::vector<block> block_list::to_vector() const { return std::vector<block>(begin(), end()); }

namespace {

// Where two lists begin to hold the very same blocks of one shared list to
// their ends, if they do: a walk over both stops there, so that comparing
// two rests of a long list costs their fronts, not their length.
std::optional<std::size_t> common_tail(const block_list& a, const block_list& b) {
  const std::size_t fa = a.front_blocks()->size(), fb = b.front_blocks()->size();
  if (!a.shared_list().same(b.shared_list()) || a.from() + fb != b.from() + fa) return std::nullopt;
  return std::max(fa, fb);
}

}  // namespace

bool operator==(const block_list& a, const block_list& b) {
  if (a.same(b)) return true;
  if (a.size() != b.size()) return false;
  const auto n = static_cast<std::ptrdiff_t>(common_tail(a, b).value_or(a.size()));
  return std::equal(a.begin(), a.begin() + n, b.begin());
}

std::weak_ordering operator<=>(const block_list& a, const block_list& b) {
  if (a.same(b)) return std::weak_ordering::equivalent;
  auto by_block = [](const block& x, const block& y) { return std::weak_ordering(std::compare_weak_order_fallback(x, y)); };
  if (const auto n = common_tail(a, b)) {
    const auto at = static_cast<std::ptrdiff_t>(*n);
    return std::lexicographical_compare_three_way(a.begin(), a.begin() + at, b.begin(), b.begin() + at, by_block);
  }
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), by_block);
}

const char* bcontent_name(const bcontent& c) {
  static const char* const names[] = {
      "blocks",   "flex",           "flex_row",         "resolved_flex_row",        "flex_col",
      "computed_flex_col", "flex_rows", "computed_flex_rows", "para", "table_anony_box",
      "computed_table_anony_box", "computed_table", "list_item", "svg", "image", "form_control"};
  static_assert(std::size(names) == std::variant_size_v<bcontent::variant>);
  return names[c.index()];
}

css::style::style_ptr element_info_style(const element_info& info) {
  if (const auto* e = std::get_if<element_info_alt::element>(&info)) return dom::element_style(e->value.element);
  return std::get<element_info_alt::pseudo_element>(info).value->pseudo_element_style.ptr();
}

namespace {

// The root element's computed font size, for rem; the initial size before
// the root is styled.
double root_font_size_of(const dom::element_ref& e) {
  dom::maybe_element root = dom::maybe_document_element(dom::document_of_element(e));
  const dom::style_ref s = root ? dom::element_style(root) : nullptr;
  return (s ? s : css::style::initial_style())->font_size.value;
}

}  // namespace

css::style::style_ptr compute_element_style(const dom::element_ref& e, const css::style::spec_style& specified) {
  // The context the element's own style was computed in: its document's
  // page, the root's font size, its base, attributes and language.
  css::style::compute_style::compute_style_context ctx;
  const dom::page_size_ref page = dom::page_size_info(dom::document_of_element(e));
  ctx.context_page_size_info = page ? *page : css::default_page_size_info();
  ctx.context_root_font_size = root_font_size_of(e);
  if (const dom::locator_ref base = dom::element_base_locator(e)) ctx.context_base = *base;
  ctx.context_attrs = dom::element_attribute_pairs(e);
  if (const auto lang = dom::element_lang(e)) ctx.context_lang = language_tag::from_string(*lang);
  return css::style::compute_style::compute_style(ctx, specified);
}

}  // namespace zelvar::prepack
