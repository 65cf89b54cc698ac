// target-content() inside @page rules, resolved once per job against the
// table of input documents: margin boxes are laid out page by page, long
// after the element walk, and by then the text of a target is the same on
// every page, so it is turned into plain text here.
//
// Only the text-bearing values the page can show are rewritten: the page
// label, and bookmark-label, content and string-set, both in the page's own
// declarations and in its margin boxes. Target counters stay, since they
// depend on the page a target lands on.
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/longhands.h"
#include "prepack/prepare.h"

namespace zelvar::prepack {

namespace {

namespace cc = css::content;
namespace cp = css::property;

struct target_resolver {
  const resource::loader::loader& loader;
  const doc_env::doc_env& docs;

  cc::text_content text_of_target(const resource::locator::locator& loc) const {
    auto text = targets::target_text(docs, targets::locator_target_name(loader, loc));
    return cc::tc::text{text ? std::move(*text) : std::string()};
  }

  // A specified target with attr() references: no attribute can be read in
  // a page rule, so the fallbacks are followed down to the written target.
  cc::text_content text_of_spec_target(const cc::spec_target& t) const {
    const cc::spec_target* cur = &t;
    while (const auto* e = std::get_if<cc::spec_target::expr>(&cur->v)) cur = &*e->value.attr_fallback;
    const cc::target& target = std::get<cc::spec_target::computed>(cur->v).value;
    if (const auto* loc = std::get_if<cc::target_locator>(&target.v)) return text_of_target(loc->loc);
    return cc::tc::text{};
  }

  cc::text_content item(const cc::text_content& i) const {
    if (const auto* t = std::get_if<cc::tc::target_content>(&i.v)) return text_of_target(t->target);
    if (const auto* f = std::get_if<cc::tc::script_func>(&i.v)) return cc::tc::script_func{f->name, items(f->args)};
    return i;
  }
  std::vector<cc::text_content> items(const std::vector<cc::text_content>& is) const {
    std::vector<cc::text_content> out;
    out.reserve(is.size());
    for (const auto& i : is) out.push_back(item(i));
    return out;
  }

  cc::spec_text_content spec_item(const cc::spec_text_content& i) const {
    return std::visit(
        [&](const auto& x) -> cc::spec_text_content {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, cc::spec_text_content::computed>) {
            return cc::spec_text_content::computed{item(x.value)};
          } else if constexpr (std::is_same_v<X, cc::spec_text_content::spec_target_content>) {
            return cc::spec_text_content::computed{text_of_spec_target(x.target)};
          } else if constexpr (std::is_same_v<X, cc::spec_text_content::spec_script_func>) {
            return cc::spec_text_content::spec_script_func{x.name, spec_items(x.args)};
          } else if constexpr (std::is_same_v<X, cc::spec_text_content::expr>) {
            auto e = x.value;
            e.attr_fallback = css::boxed<cc::spec_text_content>(spec_item(*x.value.attr_fallback));
            return cc::spec_text_content::expr{std::move(e)};
          } else {
            return x;  // target counters wait for the page
          }
        },
        i.v);
  }
  std::vector<cc::spec_text_content> spec_items(const std::vector<cc::spec_text_content>& is) const {
    std::vector<cc::spec_text_content> out;
    out.reserve(is.size());
    for (const auto& i : is) out.push_back(spec_item(i));
    return out;
  }

  // The leading text of an expansion stays as written: only what it
  // expands to is the content shown.
  cc::content0 content_item(const cc::content0& c) const {
    if (const auto* t = std::get_if<cc::c0::text_content>(&c.v)) return cc::c0::text_content{item(t->item)};
    if (const auto* e = std::get_if<cc::c0::expansion_text>(&c.v))
      return cc::c0::expansion_text{e->text, items(e->expansion)};
    return c;
  }
  cc::spec_content0 spec_content_item(const cc::spec_content0& c) const {
    return std::visit(
        [&](const auto& x) -> cc::spec_content0 {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, cc::spec_content0::computed>) {
            return cc::spec_content0::computed{content_item(x.value)};
          } else if constexpr (std::is_same_v<X, cc::spec_content0::spec_text_content>) {
            return cc::spec_content0::spec_text_content{spec_item(x.item)};
          } else if constexpr (std::is_same_v<X, cc::spec_content0::spec_expansion_text>) {
            return cc::spec_content0::spec_expansion_text{x.text, spec_items(x.expansion)};
          } else if constexpr (std::is_same_v<X, cc::spec_content0::expr>) {
            auto e = x.value;
            e.attr_fallback = css::boxed<cc::spec_content0>(spec_content_item(*x.value.attr_fallback));
            return cc::spec_content0::expr{std::move(e)};
          } else {
            return x;
          }
        },
        c.v);
  }

  // A fall-back chain is at most cc::max_fallback_chain long, so following
  // it by recursion is bounded.
  cc::content content(const cc::content& c) const {
    if (const auto* cs = std::get_if<cc::content::contents>(&c.v)) {
      cc::content::contents out;
      out.items.reserve(cs->items.size());
      for (const auto& i : cs->items) out.items.push_back(content_item(i));
      return out;
    }
    if (const auto* f = std::get_if<cc::content::fallback>(&c.v))
      return cc::content::fallback{f->target, css::boxed<cc::content>(content(*f->rest))};
    return c;
  }
  cc::spec_content spec_content(const cc::spec_content& c) const {
    return std::visit(
        [&](const auto& x) -> cc::spec_content {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, cc::spec_content::computed>) {
            return cc::spec_content::computed{content(x.value)};
          } else if constexpr (std::is_same_v<X, cc::spec_content::contents>) {
            cc::spec_content::contents out;
            out.items.reserve(x.items.size());
            for (const auto& i : x.items) out.items.push_back(spec_content_item(i));
            return out;
          } else {
            return cc::spec_content::fallback{x.target, css::boxed<cc::spec_content>(spec_content(*x.rest))};
          }
        },
        c.v);
  }

  cc::spec_string_set string_set(const cc::spec_string_set& s) const {
    if (const auto* c = std::get_if<cc::spec_string_set::computed>(&s.v)) {
      cc::string_set out;
      for (const auto& [name, is] : c->value) out.emplace_back(name, items(is));
      return cc::spec_string_set::computed{std::move(out)};
    }
    std::vector<std::pair<std::string, std::vector<cc::spec_text_content>>> out;
    for (const auto& [name, is] : std::get<cc::spec_string_set::to_compute>(s.v).value)
      out.emplace_back(name, spec_items(is));
    return cc::spec_string_set::to_compute{std::move(out)};
  }

  css::bookmark_props::spec_bookmark_label bookmark_label(const css::bookmark_props::spec_bookmark_label& l) const {
    using L = css::bookmark_props::spec_bookmark_label;
    if (const auto* c = std::get_if<L::computed>(&l.v)) {
      if (const auto* is = std::get_if<css::bookmark_props::blab::contents>(&c->value.v))
        return L::computed{css::bookmark_props::blab::contents{items(is->items)}};
      return l;
    }
    return L::contents{spec_items(std::get<L::contents>(l.v).value)};
  }

  // A longhand's declared value rewritten by `f`; keywords and values still
  // holding var() are left as they are.
  template <class A, class F>
  std::optional<cp::property> rewrite(const cp::property& p, F f) const {
    const auto* spec = p.get_if<A>();
    if (spec == nullptr) return std::nullopt;
    const auto* v = std::get_if<cp::spec_value<typename A::value_type>>(&spec->v);
    if (v == nullptr) return std::nullopt;
    return cp::property(A{cp::spec<typename A::value_type>(cp::spec_value<typename A::value_type>{f(v->typed)})});
  }

  cp::property property(const cp::property& p) const {
    if (auto r = rewrite<cp::content>(p, [&](const auto& v) { return spec_content(v); })) return *r;
    if (auto r = rewrite<cp::string_set>(p, [&](const auto& v) { return string_set(v); })) return *r;
    if (auto r = rewrite<cp::bookmark_label>(p, [&](const auto& v) { return bookmark_label(v); })) return *r;
    return p;
  }

  css::page::page_property page_property(const css::page::page_property& p) const {
    if (const auto* s = std::get_if<css::page::alt::style_prop>(&p)) return css::page::alt::style_prop{property(s->prop)};
    if (const auto* l = std::get_if<css::page::alt::zelvar_pdf_page_label>(&p)) {
      const auto* v = std::get_if<cp::spec_value<css::page::spec_zelvar_pdf_page_label>>(&l->spec.v);
      if (v == nullptr) return p;
      const auto* label = std::get_if<css::page::spec_page_label>(&v->typed);
      if (label == nullptr) return p;
      return css::page::alt::zelvar_pdf_page_label{cp::spec<css::page::spec_zelvar_pdf_page_label>(
          cp::spec_value<css::page::spec_zelvar_pdf_page_label>{css::page::spec_page_label{spec_items(label->items)}})};
    }
    return p;
  }
};

}  // namespace

css::page::pages resolve_page_rule_targets(const resource::loader::loader& loader, const doc_env::doc_env& docs,
                                           css::page::pages pages) {
  const target_resolver r{loader, docs};
  for (auto& [selector, rule] : pages) {
    for (auto& d : rule.decls) d.decl = r.page_property(d.decl);
    for (auto& [region, decls] : rule.regions)
      for (auto& d : decls) d.decl = r.property(d.decl);
  }
  return pages;
}

}  // namespace zelvar::prepack
