// The element walk and the boxes made by display.
#include <algorithm>

#include "base/abort.h"
#include "base/keyword.h"
#include "css/props/pdecls.h"
#include "css/select/selector.h"
#include "css/style/queries.h"
#include "log/log.h"
#include "prepack/bg.h"
#include "prepack/counters.h"
#include "prepack/embedded.h"
#include "prepack/flex_old.h"
#include "prepack/generated.h"
#include "prepack/thing.h"
#include "prepack/user_annot.h"

namespace zelvar::pack::flex_old {

prepack::opaque<computed_flex> setup_flex(prepack::blocks items) {
  return prepack::opaque<computed_flex>::make(std::make_shared<const computed_flex>(computed_flex{std::move(items)}));
}

}  // namespace zelvar::pack::flex_old

namespace zelvar::prepack::thing {

namespace {

using css::box::display_kind;

[[noreturn]] void not_built(const std::string& what) { throw abort::program_error(what + " is not built yet"); }

bool is_page_counter(const std::string& name) { return name == "page" || name == "pages"; }

counter_scopes trimmed(counter_scopes s) {
  while (!s.empty() && s.front().empty()) s = s.pop_front();
  return s;
}

void set_slot(const dom::element_ref& e, const counter_scopes& s) {
  dom::set_element_counter_scopes(e, trimmed(s).cell());
}

// The element's counter-reset, then its counter-increment, in its scopes.
counter_scopes apply_counters(const css::style::style& s, counter_scopes scopes) {
  for (const auto& [name, value] : css::style::counter_reset(s)) {
    if (is_page_counter(name)) continue;
    if (scopes.empty()) scopes = scopes.push_front(counter_scope{});
    counter_scope inner = counters::reset_in_scope({name, value}, scopes.front());
    scopes = scopes.pop_front().push_front(std::move(inner));
  }
  const auto& incs = css::style::counter_increment(s);
  if (s.display.kind == display_kind::list_item &&
      std::none_of(incs.begin(), incs.end(), [](const auto& p) { return p.first == "list-item"; }))
    scopes = counters::increment({"list-item", 1}, scopes);
  for (const auto& [name, value] : incs) {
    if (is_page_counter(name)) continue;
    scopes = counters::increment({name, value}, scopes);
  }
  return scopes;
}

// The element's string-set, evaluated at the element (named strings it
// reads are those set before it, never deferred), put first in the values.
void apply_string_set(const walk_env& env, const dom::element_ref& e, const css::style::style& s,
                      text_values& values) {
  const auto& sets = css::style::string_set(s);
  if (sets.empty()) return;
  const generated::eval_env ev{env.loader, env.g, env.host, env.docs};
  for (const auto& [name, items] : sets) {
    const generated::content_context ctx =
        generated::element_content_context{element_info_alt::element{element_key{e}}, false, values};
    text_things value = generated::eval_text_contents(ev, ctx, items);
    std::erase_if(values, [&](const auto& p) { return p.first == name; });
    values.insert(values.begin(), {name, std::move(value)});
  }
}

bool is_static_start(const css::style::style& s) {
  const auto* f = std::get_if<css::box::flow_static>(&s.flow);
  return f != nullptr && f->when == css::box::flow_when::start;
}

// The element's record and background layers. Bookmark data and form
// controls are not built yet: the record carries none.
std::pair<shared<element_stuff>, bgs> element_record(const walk_env& env, const dom::element_ref& e,
                                                     bool deferred, const css::style::style& s,
                                                     const text_values& values,
                                                     images::images& cache) {
  element_stuff stuff;
  stuff.element_info = element_info_alt::element{element_key{e}};
  stuff.text_values = values;
  const auto& tip = css::style::zelvar_tooltip(s);
  if (std::holds_alternative<css::tooltip_props::tooltip_none>(tip.v))
    stuff.tooltip = text_things{text_thing_alt::text{}};
  else if (const auto* c = std::get_if<css::tooltip_props::tooltip_contents>(&tip.v))
    stuff.tooltip = generated::eval_text_contents(
        generated::eval_env{env.loader, env.g, env.host, env.docs},
        generated::element_content_context{element_info_alt::element{element_key{e}}, deferred, values}, c->pieces);
  if (auto annot = user_annot::user_annot_spec(env.g, s))
    stuff.user_annot = opaque<zelvar::user_annot::user_annot_spec>::make(
        std::make_shared<const zelvar::user_annot::user_annot_spec>(std::move(*annot)));
  auto [layers, next] = make_bg_layers(env.g, env.loader, env.fonts, env.docs, s, std::move(cache));
  cache = std::move(next);
  return {shared<element_stuff>(std::move(stuff)), std::move(layers)};
}

// Whether the element's ::before or ::after generates a box.
void check_pseudo(const dom::element_ref& e, const css::style::style_ptr& style, css::selector::pseudo_element which) {
  for (const auto& [path, decls] : dom::element_pseudos(e)) {
    if (path.size() != 1 || path.front() != which || !decls) continue;
    const auto spec = css::pdecls::add_to_spec_style(
        decls->list, css::style::spec_style_without_props(css::style::parent_yes{style}));
    const auto ps = compute_element_style(e, spec);
    const auto& c = css::style::content(*ps);
    if (std::holds_alternative<css::content::ct::contents>(c.v) ||
        std::holds_alternative<css::content::ct::fallback>(c.v))
      not_built("generated content of ::before and ::after");
  }
}

// Applies the string-set of every element below `e` in document order,
// and gives each the counters in effect at `e`.
void hidden_subtree(const walk_env& env, const dom::element_ref& e, const counter_scopes& scopes,
                    text_values& values) {
  for_each_descendant(e, [&](const dom::element_ref& d) {
    set_slot(d, scopes);
    if (auto s = dom::element_style(d)) apply_string_set(env, d, *s, values);
  });
}

struct frame {
  dom::element_ref element;
  css::style::style_ptr style;
  bool deferred = false;
  int depth = 0;
  bool flattened = false;  // beyond the nesting bound: content goes up
  shared<element_stuff> stuff;
  bgs layers;
  things content;
  dom::sibling_node next{};
};

class walker {
 public:
  walker(const walk_env& env, walk_values& v) : env_(env), v_(v) {}

  void run(bool deferred, dom::sibling_node first, bool siblings) { visit_list(deferred, std::move(first), siblings); }

 private:
  things& collector() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
      if (!it->flattened) return it->content;
    return v_.things;
  }

  void visit_list(bool deferred, dom::sibling_node first, bool siblings) {
    // The top level has no frame; its nodes are walked one by one, each to
    // its end, in order.
    while (!std::holds_alternative<std::monostate>(first)) {
      auto node = *dom::child_as_node(first);
      first = siblings ? dom::child_next_sibling(node) : dom::sibling_node{};
      visit(deferred, 0, node);
      run_frames();
    }
  }

  void run_frames() {
    while (!stack_.empty()) {
      frame& top = stack_.back();
      if (!std::holds_alternative<std::monostate>(top.next)) {
        auto node = *dom::child_as_node(top.next);
        top.next = dom::child_next_sibling(node);
        visit(top.deferred, top.depth, node);
        continue;
      }
      finish();
    }
  }

  void visit(bool deferred, int parent_depth, const dom::child_node& node) {
    if (const auto* t = std::get_if<dom::text_ref>(&node)) {
      collector().push_back(thing_alt::text_thing{textbuf::from_string(dom::text_data(*t))});
      return;
    }
    const auto* ep = std::get_if<dom::element_ref>(&node);
    if (ep == nullptr) return;
    const dom::element_ref& e = *ep;
    css::style::style_ptr style = dom::element_style(e);
    if (!style) throw abort::program_error("simple_to_thing: element without a computed style");
    if (std::holds_alternative<css::box::flow_static>(style->flow) ||
        std::holds_alternative<css::box::position_running>(style->position))
      deferred = true;
    if (style->display.kind == display_kind::none && !is_hidden_input(e)) {
      apply_string_set(env_, e, *style, v_.text_values);
      hidden_subtree(env_, e, v_.counter_scopes, v_.text_values);
      return;
    }
    frame f;
    f.element = e;
    f.style = style;
    f.deferred = deferred;
    f.depth = parent_depth + 1;
    if (f.depth > max_nesting) {
      // Too deep for a box of its own: its content joins the ancestor at the
      // bound, in order, and nothing is lost.
      if (!warned_) log::warning(env_.g, log::internal{}, std::string(nesting_warning));
      warned_ = true;
      set_slot(e, v_.counter_scopes);
      f.flattened = true;
      f.next = dom::first_child_of_parent(dom::parent_node(e));
      stack_.push_back(std::move(f));
      return;
    }
    v_.counter_scopes = apply_counters(*style, v_.counter_scopes);
    set_slot(e, v_.counter_scopes);
    apply_string_set(env_, e, *style, v_.text_values);
    auto [stuff, layers] = element_record(env_, e, deferred, *style, v_.text_values, v_.image_cache);
    f.stuff = std::move(stuff);
    f.layers = std::move(layers);
    v_.counter_scopes = v_.counter_scopes.push_front(counter_scope{});
    check_pseudo(e, style, css::selector::pseudo_element::before);
    const auto& c = css::style::content(*style).v;
    if (std::holds_alternative<css::content::ct::normal>(c) || std::holds_alternative<css::content::ct::flow>(c)) {
      if (auto drawn = embedded_things(env_, e, v_))
        f.content = std::move(*drawn);
      else
        f.next = dom::first_child_of_parent(dom::parent_node(e));
    }
    else if (!std::holds_alternative<css::content::ct::none>(c))
      not_built("generated content of elements (content)");
    stack_.push_back(std::move(f));
  }

  void finish() {
    frame f = std::move(stack_.back());
    stack_.pop_back();
    if (f.flattened) return;
    check_pseudo(f.element, f.style, css::selector::pseudo_element::after);
    if (v_.counter_scopes.empty()) throw abort::program_error("simple_to_thing: empty scope list.");
    v_.counter_scopes = v_.counter_scopes.pop_front();
    things& out = collector();
    if (f.content.size() == 1) {
      if (const auto* r = std::get_if<thing_alt::inline_block_strippable_thing>(&f.content.front())) {
        // The element holding a replaced item alone becomes the item's box.
        prepack::block b{r->block->block_content, f.style, element_origin_alt::element_origin{f.stuff},
                         element_type_alt::original{}, list_of<bg>(f.layers), block_size_info::no_info{}};
        if (is_static_start(*f.style))
          v_.static_flows = set_static_flow(std::move(v_.static_flows),
                                            std::get<css::box::flow_static>(f.style->flow).name, b);
        if (f.style->display.kind == display_kind::block)
          out.push_back(thing_alt::block_thing{std::move(b)});
        else
          out.push_back(thing_alt::inline_block_thing{std::move(b)});
        return;
      }
    }
    auto made = things_by_display(env_, f.deferred, f.stuff, f.layers, std::move(v_.static_flows),
                                  merge_text_things(std::move(f.content)), std::move(v_.image_cache));
    v_.static_flows = std::move(made.static_flows);
    v_.image_cache = std::move(made.image_cache);
    things& target = collector();
    for (auto& t : made.things) target.push_back(std::move(t));
  }

  const walk_env& env_;
  walk_values& v_;
  std::vector<frame> stack_;
  bool warned_ = false;
};

}  // namespace

bool is_hidden_input(const dom::element_ref& e) {
  if (!e || dom::element_name(e) != xmlname::xmlname_html_input) return false;
  const std::string* type = dom::find_attribute_value(e, xmlname::xmlname_type);
  return type != nullptr && keyword::ascii_lower(*type) == "hidden";
}

walk_values simple_to_thing(const walk_env& env, bool deferred, const dom::child_node& node, walk_values values) {
  walker w(env, values);
  w.run(deferred, std::visit([](const auto& n) -> dom::sibling_node { return n; }, node), false);
  return values;
}

walk_values children_to_things(const walk_env& env, bool deferred, const dom::sibling_node& first,
                               walk_values values) {
  walker w(env, values);
  w.run(deferred, first, true);
  return values;
}

static_flows set_static_flow(static_flows flows, const std::string& name, const prepack::block& block) {
  std::erase_if(flows, [&](const static_flow& f) { return f.first == name; });
  flows.insert(flows.begin(), static_flow{name, {{true, block}}});
  return flows;
}

by_display things_by_display(const walk_env& env, bool, const shared<element_stuff>& stuff, const std::vector<bg>& bgs,
                             prepack::thing::static_flows flows, things content, images::images cache) {
  by_display out{std::move(flows), {}, std::move(cache)};
  const css::style::style_ptr style = element_info_style(stuff->element_info);
  const element_origin origin = element_origin_alt::element_origin{stuff};
  const auto place = [&](prepack::block b, bool inline_level, bool flow_rule) {
    if (flow_rule && is_static_start(*style)) {
      out.static_flows = set_static_flow(std::move(out.static_flows),
                                         std::get<css::box::flow_static>(style->flow).name, b);
      return;
    }
    if (inline_level)
      out.things.push_back(thing_alt::inline_block_thing{std::move(b)});
    else
      out.things.push_back(thing_alt::block_thing{std::move(b)});
  };
  const auto plain = [&](bcontent c) {
    return prepack::block{std::move(c), style, origin, element_type_alt::original{}, list_of<bg>(bgs),
                          block_size_info::no_info{}};
  };
  if (std::holds_alternative<css::box::float_placement_footnote>(style->float_placement))
    not_built("footnote calls and markers");
  switch (style->display.kind) {
    case display_kind::block:
    case display_kind::inline_block:
    case display_kind::run_in:
    case display_kind::table_caption: {
      auto b = container_block(env.g, env.loader, style, origin, element_type_alt::original{}, bgs, content);
      if (style->display.kind == display_kind::table_caption)
        out.things.push_back(thing_alt::caption_thing{std::move(b)});
      else
        place(std::move(b), style->display.kind == display_kind::inline_block,
              style->display.kind != display_kind::run_in);
      break;
    }
    case display_kind::flex:
    case display_kind::inline_flex: {
      blocks items(things_to_blocks(env.g, env.loader, true, style, content));
      const bool row = css::style::flex_direction(*style) == css::box::flex_direction::flex_row ||
                       css::style::flex_direction(*style) == css::box::flex_direction::flex_row_reverse;
      const bool wraps = css::style::flex_wrap(*style) != css::box::flex_wrap::flex_nowrap;
      bcontent c = row ? (wraps ? bcontent(bcontent_alt::flex_rows{items}) : bcontent(bcontent_alt::flex_row{items}))
                       : (wraps ? bcontent(bcontent_alt::flex{pack::flex_old::setup_flex(items)})
                                : bcontent(bcontent_alt::flex_col{items}));
      place(plain(std::move(c)), style->display.kind == display_kind::inline_flex, true);
      break;
    }
    case display_kind::none:
      break;
    case display_kind::inline_: {
      auto [first, rest] = inline_runs(env.g, env.loader, style, content);
      const auto piece = [&](spans_blocks run, const css::style::style_ptr& s) {
        if (auto* sp = std::get_if<spans_blocks_alt::spans>(&run)) {
          out.things.push_back(thing_alt::span_thing{
              nested_span{spans(std::move(sp->value)), s, std::nullopt, origin, element_type_alt::original{},
                          list_of<bg>(bgs)}});
        } else {
          out.things.push_back(thing_alt::block_thing{
              prepack::block{bcontent_alt::blocks{blocks(std::move(std::get<spans_blocks_alt::blocks>(run).value)), {}},
                             s, origin, element_type_alt::original{}, list_of<bg>(bgs), block_size_info::no_info{}}});
        }
      };
      piece(std::move(first), style);
      if (!rest.empty()) {
        const auto cont = css::style::queries::continuation_style(style);
        for (auto& r : rest) piece(std::move(r), cont);
      }
      break;
    }
    case display_kind::list_item:
      not_built("list-item markers");
    case display_kind::footnote:
      not_built("footnote calls and markers");
    default:
      not_built("tables from things");
  }
  return out;
}

}  // namespace zelvar::prepack::thing
