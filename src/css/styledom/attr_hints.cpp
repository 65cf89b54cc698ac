#include "css/styledom/attr_hints.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "base/canon.h"
#include "base/made_by.h"
#include "css/sheets/sheet.h"
#include "css/style/attr_hints.h"
#include "css/style/style.h"

namespace zelvar::styledom::attr_hints {

namespace {

namespace xn = xmlname;
namespace loc = resource::locator;
using css::style::spec_style;

std::optional<std::string> lowered(std::string v) {
  for (char& ch : v)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return v;
}

thread_local std::uint64_t computed = 0;

bool same_attributes(const dom::element_ref& e, const xml::attributes& attrs) {
  std::size_t k = 0;
  const bool differ = dom::any_attribute(e, [&](xn::xmlname n, const std::string& v) {
    if (k >= attrs.size() || attrs[k].first != n || attrs[k].second != v) return true;
    ++k;
    return false;
  });
  return !differ && k == attrs.size();
}

// Equal attribute lists, in the same order, hash alike.
std::size_t attributes_hash(const dom::element_ref& e) {
  std::size_t h = 0;
  dom::any_attribute(e, [&](xn::xmlname n, const std::string& v) {
    h = (h ^ n.hash()) * 0x9e3779b97f4a7c15ull;
    h = (h ^ std::hash<std::string>()(v)) * 0x9e3779b97f4a7c15ull;
    return false;
  });
  return h;
}

// The hints and the style attribute, typed and in ascending weight; equal
// weights keep their order, hints before the attribute. A walk's elements
// without a style attribute take theirs from remembered_hints instead.
css::pdecls::pdeclarations<> attribute_declarations(const dom::element_ref& e, const element_place& place,
                                                     bool use_author_style, css::warnings::warnings& warnings) {
  css::declarations decls = element_hints(e, *place.base, place.enclosing);
  if (use_author_style)
    if (const std::string* text = dom::find_attribute_value(e, xn::xmlname_style)) {
      css::declarations attr = css::parser::parse_style_attribute(css::origin::style_attribute, *place.base, *text,
                                                                 warnings);
      decls.insert(decls.end(), std::make_move_iterator(attr.begin()), std::make_move_iterator(attr.end()));
    }
  return css::pdecls::select_and_sort(css::specific{}, decls);
}

bool same_declaration(const css::declaration& a, const css::declaration& b) {
  return a.prop_name == b.prop_name && a.origin == b.origin && a.important == b.important && a.index == b.index &&
         a.value == b.value;
}

// Few distinct lists of hints per document: past this many, elements type
// their own.
constexpr std::size_t max_typed_hints = 16;

// The hints typed once per walk, as attribute_declarations types them for an
// element without a style attribute; null when the cache is full.
const css::pdecls::pdeclarations<>* remembered_hints(own_declarations_cache& cache, const css::declarations& hints) {
  for (const auto& h : cache.hints)
    if (std::equal(h.hints.begin(), h.hints.end(), hints.begin(), hints.end(), same_declaration)) return h.typed.get();
  if (cache.hints.size() >= max_typed_hints) return nullptr;
  auto typed = std::make_unique<const css::pdecls::pdeclarations<>>(css::pdecls::select_and_sort(css::specific{}, hints));
  return cache.hints.emplace_back(own_declarations_cache::typed_hints{hints, std::move(typed)}).typed.get();
}

// Images start downloading while the walk goes on.
void prefetch_image(const log::log& g, const resource::loader::loader& loader, const dom::element_ref& e,
                    const element_place& place) {
  if (dom::element_name(e) != xn::xmlname_html_img) return;
  const std::string* src = dom::find_attribute_value(e, xn::xmlname_src);
  if (src == nullptr) return;
  if (std::all_of(src->begin(), src->end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); })) return;
  resource::loader::prefetch(g, loader, loc::resolve(*place.base, *src));
}

// The background images of a displayed element; their locators keep the
// origin of the sheet that named them, so the loader's switches apply.
void prefetch_backgrounds(const log::log& g, const resource::loader::loader& loader, const css::style::style& s) {
  if (s.display.kind == css::box::display_kind::none) return;
  for (const auto& layer : css::style::background_image(s))
    if (const auto* u = std::get_if<css::box::image_url>(&layer)) resource::loader::prefetch(g, loader, u->url);
}

void store(const dom::element_ref& e, styled_element r) {
  dom::set_element_style(e, std::move(r.style));
  dom::set_element_pdecls(e, std::move(r.own));
  dom::pseudo_decls pseudos;
  pseudos.reserve(r.pseudo.size());
  for (auto& [path, list] : r.pseudo)
    pseudos.emplace_back(std::move(path), std::make_shared<const css::pdecls::pdeclaration_list>(
                                              css::pdecls::pdeclaration_list{std::move(list)}));
  dom::set_element_pseudos(e, std::move(pseudos));
}

// Links point to a few targets many times over (a book's cross-references
// to its forty-odd chapters and tables); past this many distinct sets of
// attributes under one key, as where every element carries its own id, a
// set is as unlikely to come back as the copy is costly to keep.
constexpr std::size_t max_attribute_sets = 256;

struct walk_state {
  const log::log& g;
  const resource::loader::loader& loader;
  const prules::prules& index;
  bool use_author_style;
  css::page_size_info page;
  bool prefetching;
};

// A child already styled whose results serve its later siblings of the
// same name and attributes: the items of a list, the cells of a row and
// the paragraphs of a section mostly come alike.
struct shared_child {
  xn::xmlname name;
  // The sibling itself, whose attributes are compared where they are: the
  // tree does not change while it is styled.
  dom::element_ref element;
  styled_element result;
};
// Few entries per parent: a parent's children mostly come in a handful of
// kinds, and a longer list would cost more to search than it saves.
constexpr std::size_t max_shared_children = 8;

// One element of the walk's stack: styled, its children being visited.
struct frame {
  dom::element_ref element;
  element_place place;
  styled_element result;  // its style is the children's parent
  double children_root_font_size;
  dom::maybe_element next_child;
  std::vector<shared_child> shared_children;
};
static_assert(std::is_nothrow_move_constructible_v<frame>);

}  // namespace

std::uint64_t styles_computed() { return computed; }

element_place place_of(const dom::element_ref& e) {
  auto lang = dom::element_lang(e);
  return element_place{dom::element_base_locator(e), std::move(lang), enclosing_of(e)};
}

element_place child_place(const element_place& parent, const dom::element_ref& child) {
  element_place p{parent.base, parent.lang, enclosing_of_child(parent.enclosing, child)};
  if (const std::string* b = dom::find_attribute_value(child, xn::xmlname_xml_base))
    p.base = std::make_shared<const loc::locator>(loc::resolve(*parent.base, *b));
  const std::string* l = dom::find_attribute_value(child, xn::xmlname_xml_lang);
  if (l == nullptr) l = dom::find_attribute_value(child, xn::xmlname_lang);
  if (l != nullptr) p.lang = lowered(*l);
  return p;
}

css::style::compute_style::compute_style_context context_of(const css::page_size_info& page, double root_font_size,
                                                            const element_place& place, const dom::element_ref& e) {
  css::style::compute_style::compute_style_context ctx;
  ctx.context_page_size_info = page;
  ctx.context_root_font_size = root_font_size;
  ctx.context_base = *place.base;
  ctx.context_attrs = dom::element_attribute_pairs(e);
  if (place.lang) ctx.context_lang = language_tag::from_string(*place.lang);
  return ctx;
}

css::page_size_info document_page_size_info(const dom::document_ref& doc) {
  const dom::page_size_ref p = dom::page_size_info(doc);
  return p ? *p : css::default_page_size_info();
}

std::size_t own_declarations_cache::key_hash::operator()(const list_key& k) const {
  std::size_t h = k.size();
  for (const void* p : k) h = (h ^ std::hash<const void*>()(p)) * 0x9e3779b97f4a7c15ull;
  return h;
}

std::size_t own_declarations_cache::style_key_hash::operator()(const style_key& k) const {
  std::size_t h = std::hash<const void*>()(k.parent);
  for (const void* p : {k.own, static_cast<const void*>(k.base.get())})
    h = (h ^ std::hash<const void*>()(p)) * 0x9e3779b97f4a7c15ull;
  h ^= std::hash<double>()(k.root_font_size);
  if (k.lang) h = (h ^ std::hash<std::string>()(*k.lang)) * 0x9e3779b97f4a7c15ull;
  return h;
}

styled_element style_element_at(const log::log& g, const resource::loader::loader& loader,
                                const prules::prules& index, bool use_author_style,
                                const css::page_size_info& page, const spec_style& parent,
                                const dom::element_ref& e, const element_place& place, double root_font_size,
                                css::warnings::warnings& warnings, own_declarations_cache* cache,
                                bool* sibling_shareable) {
  if (resource::loader::can_prefetch(loader)) prefetch_image(g, loader, e, place);
  const std::size_t warnings_before = warnings.size();
  // An element without a style attribute has only its hints, which the
  // cache types once per distinct list; any other goes through
  // attribute_declarations.
  css::pdecls::pdeclarations<> own_attrs;
  const css::pdecls::pdeclarations<>* attrs = &own_attrs;
  if (cache != nullptr && !(use_author_style && dom::find_attribute_value(e, xn::xmlname_style) != nullptr)) {
    const css::declarations hints = element_hints(e, *place.base, place.enclosing);
    if (!hints.empty()) {
      attrs = remembered_hints(*cache, hints);
      if (attrs == nullptr) {
        own_attrs = css::pdecls::select_and_sort(css::specific{}, hints);
        attrs = &own_attrs;
      }
    }
  } else {
    own_attrs = attribute_declarations(e, place, use_author_style, warnings);
  }
  bool sibling_dependent = true;
  // A walk's cache lends its working lists, whose room the elements before
  // left; they are used, and their pseudo-element lists moved out, only
  // until the own declarations are found: the next lookup rewrites every
  // entry.
  prules::matched_lists own_found;
  own_declarations_cache::list_key own_sequence;
  prules::matched_lists& found = cache != nullptr ? cache->matched : own_found;
  own_declarations_cache::list_key& own_lists = cache != nullptr ? cache->own_lists : own_sequence;
  if (cache != nullptr)
    prules::element_rule_lists_into(e, index, place.lang, &cache->relations, &cache->ancestors, &sibling_dependent,
                                    found);
  else
    prules::element_rule_lists_into(e, index, place.lang, nullptr, nullptr, &sibling_dependent, found);
  if (sibling_shareable != nullptr) *sibling_shareable = !sibling_dependent && warnings.size() == warnings_before;
  // Remembered hints lead the key by the address of their typed list, which
  // no other list of the walk shares; any other attribute declarations lead
  // the merge unless the cache keys it and they are empty.
  const bool remembered = attrs != &own_attrs;
  const bool keyed = cache != nullptr && (attrs->empty() || remembered);
  own_lists.clear();
  if (!keyed || remembered) own_lists.push_back(attrs);
  styled_element out;
  for (auto& [path, lists] : found) {
    if (path.empty())
      own_lists.insert(own_lists.end(), lists.begin(), lists.end());
    else
      out.pseudo.emplace_back(std::move(path), prules::merge_all_pdeclarations(lists));
  }
  const auto canonical = [](css::pdecls::pdeclarations<> list) {
    return canon::canonicalize(std::shared_ptr<const css::pdecls::pdeclaration_list>(
        std::make_shared<const css::pdecls::pdeclaration_list>(css::pdecls::pdeclaration_list{std::move(list)})));
  };
  if (keyed) {
    if (const auto it = cache->lists.find(own_lists); it != cache->lists.end()) {
      out.own = it->second;
    } else {
      out.own = canonical(own_lists.empty() ? css::pdecls::pdeclarations<>{}
                                            : prules::merge_all_pdeclarations(own_lists));
      cache->lists.emplace(own_lists, out.own);
    }
  } else {
    out.own = canonical(prules::merge_all_pdeclarations(own_lists));
  }
  const auto compute = [&](bool& reads_attributes) {
    ++computed;
    const auto ctx = context_of(page, root_font_size, place, e);
    const auto* has_parent = std::get_if<css::style::parent_yes>(&parent.spec_style_parent);
    css::style::style_ptr s =
        has_parent != nullptr && parent.spec_style_props.empty()
            ? css::style::compute_style::compute_style_declared(ctx, has_parent->parent, out.own->list)
            : css::style::compute_style::compute_style(ctx, css::pdecls::add_to_spec_style(out.own->list, parent));
    reads_attributes = ctx.context_attrs_read;
    return s;
  };
  const auto* above = std::get_if<css::style::parent_yes>(&parent.spec_style_parent);
  bool reads_attributes = false;
  if (cache == nullptr || above == nullptr || !parent.spec_style_props.empty()) {
    out.style = compute(reads_attributes);
    return out;
  }
  own_declarations_cache::style_key key{above->parent.get(), out.own.get(), root_font_size, place.base, place.lang};
  const auto it = cache->styles.find(key);
  if (it == cache->styles.end()) {
    // Stored only once computed: a computation that throws leaves no entry.
    css::style::style_ptr s = compute(reads_attributes);
    own_declarations_cache::shared_style entry{reads_attributes ? nullptr : s, reads_attributes, {}};
    if (reads_attributes) entry.by_attributes.emplace(attributes_hash(e), std::pair{dom::element_attribute_pairs(e), s});
    out.style = std::move(s);
    cache->styles.emplace(std::move(key), std::move(entry));
    return out;
  }
  own_declarations_cache::shared_style& entry = it->second;
  if (!entry.reads_attributes) {
    out.style = entry.style;
    return out;
  }
  const std::size_t h = attributes_hash(e);
  for (auto [v, end] = entry.by_attributes.equal_range(h); v != end; ++v)
    if (same_attributes(e, v->second.first)) {
      out.style = v->second.second;
      return out;
    }
  out.style = compute(reads_attributes);
  if (entry.by_attributes.size() < max_attribute_sets)
    entry.by_attributes.emplace(h, std::pair{dom::element_attribute_pairs(e), out.style});
  return out;
}

styled_element style_element(const log::log& g, const resource::loader::loader& loader, const prules::prules& index,
                             bool use_author_style, const spec_style& parent, const dom::element_ref& e,
                             double root_font_size, css::warnings::warnings& warnings) {
  return style_element_at(g, loader, index, use_author_style, document_page_size_info(dom::document_of_element(e)),
                          parent, e, place_of(e), root_font_size, warnings, nullptr);
}

css::warnings::warnings style_subtree(const log::log& g, const resource::loader::loader& loader,
                                      const prules::prules& index, bool use_author_style, const spec_style& parent,
                                      const dom::element_ref& e, double root_font_size,
                                      css::warnings::warnings warnings) {
  const walk_state w{g, loader, index, use_author_style, document_page_size_info(dom::document_of_element(e)),
                     resource::loader::can_prefetch(loader)};
  own_declarations_cache cache;
  // Lists of shareable children given back by finished frames, emptied: a
  // parent's first shareable child takes one, with its room, instead of
  // growing a list of its own.
  std::vector<std::vector<shared_child>> spare_shared;
  // Styles an element and makes its frame; its children come next. A child
  // of `parent_frame` may take the results of an earlier sibling.
  const auto enter = [&](const dom::element_ref& el, element_place&& place, const spec_style& above, double rfs,
                         frame* parent_frame) -> frame {
    styled_element r;
    const xn::xmlname name = dom::element_name(el);
    const shared_child* earlier = nullptr;
    if (parent_frame != nullptr)
      for (const shared_child& c : parent_frame->shared_children)
        if (c.name == name && dom::same_attribute_pairs(el, c.element)) {
          earlier = &c;
          break;
        }
    if (earlier != nullptr) {
      if (w.prefetching) prefetch_image(w.g, w.loader, el, place);
      r = earlier->result;
    } else {
      bool shareable = false;
      r = style_element_at(w.g, w.loader, w.index, w.use_author_style, w.page, above, el, place, rfs, warnings,
                           &cache, &shareable);
      if (parent_frame != nullptr && shareable && parent_frame->shared_children.size() < max_shared_children) {
        std::vector<shared_child>& kept = parent_frame->shared_children;
        if (kept.capacity() == 0) {
          if (spare_shared.empty()) {
            kept.reserve(max_shared_children);
          } else {
            kept = std::move(spare_shared.back());
            spare_shared.pop_back();
          }
        }
        kept.push_back(shared_child{name, el, r});
      }
    }
    const double below = dom::parent_is_element(el) ? rfs : r.style->font_size.value;
    dom::maybe_element first = dom::first_element_child(el);
    return frame{el, std::move(place), std::move(r), below, std::move(first), {}};
  };
  // What a child sees of its parent: the parent's style and no declarations
  // of its own. One record serves the whole walk, pointed at each parent in
  // turn: a record for every element with children cost a property list of
  // its own (two blocks to allocate and free) that stayed empty.
  css::style::spec_style children_parent = css::style::spec_style_without_props(css::style::parent_yes{});
  css::style::style_ptr& children_parent_style = std::get<css::style::parent_yes>(children_parent.spec_style_parent).parent;
  // The filter starts with the ancestors of the subtree's root.
  std::vector<dom::element_ref> above_root;
  for (auto p = dom::element_parent(e); std::holds_alternative<dom::element_ref>(p);)
    p = dom::element_parent(above_root.emplace_back(std::get<dom::element_ref>(p)));
  for (auto a = above_root.rbegin(); a != above_root.rend(); ++a) cache.ancestors.push(*a);
  std::vector<frame> stack;
  stack.push_back(enter(e, place_of(e), parent, root_font_size, nullptr));
  cache.ancestors.push(e);
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next_child) {
      dom::element_ref child = std::move(top.next_child);
      top.next_child = dom::next_element_sibling(child);
      element_place place = child_place(top.place, child);
      if (children_parent_style != top.result.style) children_parent_style = top.result.style;
      // The child's frame is made where it stays, not made and moved in:
      // room for it is made first (moving the frames, `top` among them), so
      // that the frame `enter` reads as the parent stays where it is while
      // the child is styled.
      frame* parent_frame = &top;
      if (stack.size() == stack.capacity()) {
        stack.reserve(stack.size() * 2);
        parent_frame = &stack.back();
      }
      const double rfs = parent_frame->children_root_font_size;
      stack.emplace_back(
          made::made_by{[&] { return enter(child, std::move(place), children_parent, rfs, parent_frame); }});
      cache.ancestors.push(stack.back().element);
      continue;
    }
    if (w.prefetching) prefetch_backgrounds(w.g, w.loader, *top.result.style);
    store(top.element, std::move(top.result));
    if (top.shared_children.capacity() != 0) {
      top.shared_children.clear();
      spare_shared.push_back(std::move(top.shared_children));
    }
    stack.pop_back();
    cache.ancestors.pop();
  }
  return warnings;
}

css::warnings::warnings style_tree(const log::log& g, const resource::loader::loader& loader,
                                   const css::style::quirk_set& quirks, const css::selector::rules& rules,
                                   bool use_author_style, const dom::element_ref& root,
                                   css::warnings::warnings warnings) {
  const prules::prules index = prules::build(rules);
  return style_subtree(g, loader, index, use_author_style, css::style::root_spec_style(quirks), root,
                       css::style::initial_style()->font_size.value, std::move(warnings));
}

}  // namespace zelvar::styledom::attr_hints
